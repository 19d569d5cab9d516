#pragma once

// For tests that answer another process's windows as a person at the
// keyboard would: key presses through the X server's test extension. The
// keys go to the window that has the focus, so use it on an X server of the
// test's own (PrivateDisplay). Include it before WindowScreenshot.h, which
// takes back Xlib's macros that the extension's header still needs.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "ZelTest/WindowScreenshot.h"

namespace ZelTest {

// Whether a viewable window whose title holds the text is on the screen.
inline bool IsWindowShown(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XErrorHandler previous = XSetErrorHandler(Detail::IgnoreError);
    const Window window = Detail::FindTitled(display, DefaultRootWindow(display), title);
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return window != 0;
}

// Gives the first viewable window whose title holds the text the keyboard
// focus, then presses and releases the key (an X key-symbol name such as
// "Return" or "Escape"). False when there is no such window, no such key or
// no test extension.
inline bool PressKeyIn(const std::string& title, const char* key, std::initializer_list<const char*> modifiers);

inline bool PressKeyIn(const std::string& title, const char* key, const char* modifier = nullptr)
{
    if (modifier != nullptr) {
        return PressKeyIn(title, key, {modifier});
    }
    return PressKeyIn(title, key, std::initializer_list<const char*>{});
}

// The same with every modifier key of the list held around the key.
inline bool PressKeyIn(const std::string& title, const char* key, std::initializer_list<const char*> modifiers)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    int event = 0;
    int error = 0;
    int major = 0;
    int minor = 0;
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
    bool pressed = false;
    XErrorHandler previous = XSetErrorHandler(Detail::IgnoreError);
    const Window window = Detail::FindTitled(display, DefaultRootWindow(display), title);
    if (window != 0 && code != 0 && XTestQueryExtension(display, &event, &error, &major, &minor)) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        // Modifier keys ("Control_L") are held around the key.
        std::vector<KeyCode> held;
        for (const char* modifier : modifiers) {
            const KeyCode down = XKeysymToKeycode(display, XStringToKeysym(modifier));
            if (down != 0) {
                XTestFakeKeyEvent(display, down, 1, CurrentTime);
                held.push_back(down);
            }
        }
        pressed = XTestFakeKeyEvent(display, code, 1, CurrentTime) != 0 &&
            XTestFakeKeyEvent(display, code, 0, CurrentTime) != 0;
        for (auto up = held.rbegin(); up != held.rend(); ++up) {
            XTestFakeKeyEvent(display, *up, 0, CurrentTime);
        }
    }
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return pressed;
}

// What a window manager sends when the close button of the first viewable
// window whose title holds the text is pressed. False without such a window.
inline bool AskToClose(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XErrorHandler previous = XSetErrorHandler(Detail::IgnoreError);
    const Window window = Detail::FindTitled(display, DefaultRootWindow(display), title);
    if (window != 0) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", 0);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", 0));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, window, 0, NoEventMask, &event);
    }
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return window != 0;
}

} // namespace ZelTest
