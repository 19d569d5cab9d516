#pragma once

#include <array>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace ZelTest {

// Red, green and blue of one pixel of a window, as the X server holds it;
// -1 each when the server or the window cannot be read.
inline std::array<int, 3> WindowPixel(unsigned long window, int x, int y)
{
    std::array<int, 3> rgb{-1, -1, -1};
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return rgb;
    }
    if (XImage* image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap)) {
        const unsigned long value = XGetPixel(image, 0, 0);
        rgb = {static_cast<int>((value >> 16) & 0xFF), static_cast<int>((value >> 8) & 0xFF),
               static_cast<int>(value & 0xFF)};
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return rgb;
}

} // namespace ZelTest
