#pragma once

// The pointer moved and its buttons pressed through the X server's test
// extension, on a display connection of its own: usable from any thread,
// also while the toolkit of the test's process runs a loop of its own (a
// drag and drop). Use it on an X server of the test's own.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// Last: it takes back Xlib's macros.
#include "ZelTest/WindowScreenshot.h"

namespace ZelTest {

class XPointer {
public:
    XPointer()
        : display_(XOpenDisplay(nullptr))
    {
    }
    ~XPointer()
    {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    XPointer(const XPointer&) = delete;
    XPointer& operator=(const XPointer&) = delete;

    bool IsOpen() const noexcept { return display_ != nullptr; }

    // To the point of the screen.
    void MoveTo(int x, int y)
    {
        if (display_ != nullptr) {
            XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
            XSync(display_, 0);
        }
    }
    // Button 1 is the left one.
    void Button(unsigned int button, bool pressed)
    {
        if (display_ != nullptr) {
            XTestFakeButtonEvent(display_, button, pressed ? 1 : 0, CurrentTime);
            XSync(display_, 0);
        }
    }
    // An X key-symbol name such as "Escape", pressed and let go.
    void Key(const char* name)
    {
        if (display_ == nullptr) {
            return;
        }
        const KeyCode code = XKeysymToKeycode(display_, XStringToKeysym(name));
        if (code != 0) {
            XTestFakeKeyEvent(display_, code, 1, CurrentTime);
            XTestFakeKeyEvent(display_, code, 0, CurrentTime);
            XSync(display_, 0);
        }
    }

private:
    Display* display_;
};

} // namespace ZelTest

