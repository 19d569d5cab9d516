#pragma once

// A display connection of the test's own, so that a question to the X server
// never waits on the toolkit's connection. Errors on it (a window gone
// between its look-up and the read) are ignored while it is open.

#include <X11/Xlib.h>

// Last: it takes back Xlib's macros.
#include "ZelTest/WindowScreenshot.h"

namespace ZelTest {

class XConnection {
public:
    XConnection()
        : display_(XOpenDisplay(nullptr))
    {
        if (display_ != nullptr) {
            previous_ = XSetErrorHandler(Detail::IgnoreError);
        }
    }
    ~XConnection()
    {
        if (display_ != nullptr) {
            XSync(display_, 0);
            XSetErrorHandler(previous_);
            XCloseDisplay(display_);
        }
    }
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    Display* Get() const { return display_; }
    Window Root() const { return DefaultRootWindow(display_); }

private:
    Display* display_;
    XErrorHandler previous_ = nullptr;
};

} // namespace ZelTest
