/*
 * Asks the X server directly what is on the screen and where the pointer is, and feeds it pointer
 * and wheel events through the XTest extension. The functions keep no state between calls: those
 * that talk to the server here open a connection for the one call, so they do not depend on the
 * toolkit's event loop. When no display opens they fall back to an empty title, false, the origin
 * or doing nothing, rather than failing the test themselves. The key press is handed on to the
 * shared test helper.
 */
#include "WidgetInput.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

// Last: it takes back Xlib's macros.
#include "ZelTest/XConnection.h"
#include "ZelTest/XKeyboard.h"

namespace {

// A display connection of its own for each question, so it never waits on
// the toolkit's; windows may go between the look-up and the read.
using OwnDisplay = ZelTest::XConnection;

} // namespace

std::string WidgetInput::TopWindowTitleAt(const wxPoint& screen)
{
    const OwnDisplay own;
    if (own.Get() == nullptr) {
        return {};
    }
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Xlib lists the children in stacking order, bottom to top, in memory the caller must free.
    // Zero means the query failed.
    if (XQueryTree(own.Get(), own.Root(), &root, &parent, &children, &count) == 0) {
        return {};
    }
    // Without a window manager the toolkit's top-level windows lie directly
    // under the root.
    std::string title;
    // Bottom first: the last one that holds the point is uppermost.
    for (unsigned i = count; i-- > 0;) {
        XWindowAttributes attributes{};
        // A window destroyed since the query fails here and is passed over. Input-only windows can
        // cover the point but show nothing, so they do not count.
        if (XGetWindowAttributes(own.Get(), children[i], &attributes) == 0 || attributes.map_state != IsViewable ||
            attributes.c_class != InputOutput) {
            continue;
        }
        // The right and bottom edges are exclusive: a window at x 100 with width 50 holds 100 to
        // 149.
        if (screen.x >= attributes.x && screen.y >= attributes.y && screen.x < attributes.x + attributes.width &&
            screen.y < attributes.y + attributes.height) {
            title = ZelTest::Detail::WindowTitle(own.Get(), children[i]);
            break;
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return title;
}

bool WidgetInput::IsDrawn(const wxRect& screen)
{
    const OwnDisplay own;
    if (own.Get() == nullptr || screen.IsEmpty()) {
        return false;
    }
    // Reading the root window includes the windows shown over it. The rectangle must lie within
    // the screen, or the server answers with an error.
    XImage* image = XGetImage(own.Get(), own.Root(), screen.x, screen.y,
                              static_cast<unsigned>(screen.width), static_cast<unsigned>(screen.height), AllPlanes,
                              ZPixmap);
    if (image == nullptr) {
        return false;
    }
    const unsigned long first = XGetPixel(image, 0, 0);
    bool varied = false;
    // Both loops end at the first pixel that differs, so a single-pixel rectangle is never drawn.
    for (int y = 0; y < screen.height && !varied; ++y) {
        for (int x = 0; x < screen.width && !varied; ++x) {
            varied = XGetPixel(image, x, y) != first;
        }
    }
    XDestroyImage(image);
    return varied;
}

wxPoint WidgetInput::ServerPointer()
{
    const OwnDisplay own;
    if (own.Get() == nullptr) {
        return {};
    }
    Window root = 0;
    Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned int buttons = 0;
    // Zero means the pointer is on another screen than this root.
    if (XQueryPointer(own.Get(), own.Root(), &root, &child, &x, &y, &windowX, &windowY,
                      &buttons) == 0) {
        return {};
    }
    return {x, y};
}

void WidgetInput::PutPointer(const wxPoint& screen)
{
    const OwnDisplay own;
    if (own.Get() != nullptr) {
        // Screen -1 is the one the pointer is on now; the last argument is a delay, and
        // CurrentTime is 0, so none.
        XTestFakeMotionEvent(own.Get(), -1, screen.x, screen.y, CurrentTime);
    }
}

void WidgetInput::WheelNotch(bool down)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return;
    }
    const unsigned int button = down ? 5 : 4;
    // X reports a wheel notch as a button click, so the press needs its release.
    XTestFakeButtonEvent(display, button, 1, CurrentTime);
    XTestFakeButtonEvent(display, button, 0, CurrentTime);
    XFlush(display);
    XCloseDisplay(display);
}

bool WidgetInput::PressKeyIn(const std::string& title, const char* key)
{
    return ZelTest::PressKeyIn(title, key);
}
