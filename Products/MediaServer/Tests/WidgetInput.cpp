#include "WidgetInput.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

void WidgetInput::WheelNotch(bool down)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    const unsigned int button = down ? 5 : 4;
    XTestFakeButtonEvent(display, button, True, CurrentTime);
    XTestFakeButtonEvent(display, button, False, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
}
