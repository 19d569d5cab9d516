#pragma once

// For tests that read an X window's picture back from the X server: a
// window of their own, or a top-level window of another process found by
// its title.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ZelTest/BgraPixels.h"

namespace ZelTest {

namespace Detail {

inline std::vector<Bgra> ReadImage(Display* display, Window window, int width, int height)
{
    std::vector<Bgra> pixels;
    if (XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                                  static_cast<unsigned>(height), AllPlanes, ZPixmap)) {
        pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long value = XGetPixel(image, x, y);
                pixels.push_back({static_cast<uint8_t>(value & 0xFF), static_cast<uint8_t>((value >> 8) & 0xFF),
                                  static_cast<uint8_t>((value >> 16) & 0xFF), 255});
            }
        }
        XDestroyImage(image);
    }
    return pixels;
}

} // namespace Detail

// The window's pixels as the X server holds them, top row first, opaque;
// empty when the display or the window cannot be read.
inline std::vector<Bgra> Screenshot(Window window, int width, int height)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return {};
    }
    std::vector<Bgra> pixels = Detail::ReadImage(display, window, width, height);
    XCloseDisplay(display);
    return pixels;
}

struct CapturedWindow {
    int width = 0;
    int height = 0;
    // Top row first, opaque.
    std::vector<Bgra> pixels;
    bool Empty() const { return pixels.empty(); }
    const Bgra& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

namespace Detail {

inline std::string WindowTitle(Display* display, Window window)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

// Depth first: the first mapped window whose title holds the text.
inline Window FindTitled(Display* display, Window parent, const std::string& text)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return 0;
    }
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            WindowTitle(display, children[i]).find(text) != std::string::npos) {
            found = children[i];
        } else {
            found = FindTitled(display, children[i], text);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found;
}

// A window may go or lie partly off the screen between the look-up and the
// read: Xlib's own handler would end the test program for that.
inline int IgnoreError(Display*, XErrorEvent*)
{
    return 0;
}

// Reads the window that find picks on a display of its own, at its size now.
template <typename Find>
CapturedWindow CaptureFound(Find find)
{
    CapturedWindow capture;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return capture;
    }
    XErrorHandler previous = XSetErrorHandler(IgnoreError);
    const Window window = find(display);
    XWindowAttributes attributes{};
    if (window != 0 && XGetWindowAttributes(display, window, &attributes) != 0) {
        capture.pixels = ReadImage(display, window, attributes.width, attributes.height);
        if (!capture.pixels.empty()) {
            capture.width = attributes.width;
            capture.height = attributes.height;
        }
    }
    XSync(display, False);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return capture;
}

} // namespace Detail

// The pixels of the window at its size now, as the X server holds them;
// empty when it cannot be read.
inline CapturedWindow CaptureWindow(Window window)
{
    return Detail::CaptureFound([window](Display*) { return window; });
}

// The pixels of the first viewable window whose title holds the text, as
// the X server holds them; empty when there is no such window.
inline CapturedWindow CaptureWindowTitled(const std::string& text)
{
    return Detail::CaptureFound(
        [&text](Display* display) { return Detail::FindTitled(display, DefaultRootWindow(display), text); });
}

} // namespace ZelTest

// Xlib's macros would rename words of the headers included after this one.
#undef None
#undef Bool
#undef Status
#undef True
#undef False
#undef Always
#undef Success
