#pragma once

// For tests that read an X window's picture back from the X server.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "ZelTest/BgraPixels.h"

namespace ZelTest {

// The window's pixels as the X server holds them, top row first, opaque;
// empty when the display or the window cannot be read.
inline std::vector<Bgra> Screenshot(Window window, int width, int height)
{
    std::vector<Bgra> pixels;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return pixels;
    }
    if (XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long value = XGetPixel(image, x, y);
                pixels.push_back({static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
                                  static_cast<uint8_t>((value >> 16) & 0xFF), 255});
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

} // namespace ZelTest
