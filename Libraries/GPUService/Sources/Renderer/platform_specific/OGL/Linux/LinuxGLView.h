#pragma once

#include <chrono>
#include <memory>

#include <X11/Xlib.h>

class wxWindow;

namespace GPU_OLD {

// The X window a renderer draws into on screen: a child of the toolkit
// window's drawing area, made on our own X connection. Finding the toolkit
// window's X window is toolkit work, so that step runs on the user-interface
// thread through its task queue.
class LinuxGLView {
public:
    // Null when the toolkit window has no X window, the user-interface thread
    // did not answer within the wait, or the window cannot be made.
    static std::unique_ptr<LinuxGLView> Create(Display* display, wxWindow* parent, int width, int height,
                                               VisualID visual, std::chrono::milliseconds wait);
    ~LinuxGLView();

    LinuxGLView(const LinuxGLView&) = delete;
    LinuxGLView& operator=(const LinuxGLView&) = delete;

    Window GetWindow() const noexcept { return window_; }
    // Follows the parent's size when both sides are positive.
    void Resize(int width, int height);

private:
    LinuxGLView(Display* display, Window window, Colormap colormap);

    Display* display_;
    Window window_;
    Colormap colormap_;
};

// The X window of a toolkit window's drawing area, 0 when it has none; on the
// user-interface thread only.
Window FindToolkitXWindow(wxWindow* window);

} // namespace GPU_OLD
