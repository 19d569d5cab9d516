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
    Window GetParent() const noexcept { return parent_; }
    // The window's size as last made or resized.
    int GetWidth() const noexcept { return width_; }
    int GetHeight() const noexcept { return height_; }
    // Takes the parent's size from its latest move or resize, when both of
    // its sides are positive; true when it took one. With the view's context
    // current, the viewport then covers the new size and an OpenGL error
    // pending at that point is logged.
    bool FollowParent();
    // Whether the server dropped part of the window's picture since the last
    // call (another window lay over it and went): it must be drawn again.
    // Takes the notices; never waits.
    bool TakeExposure();

private:
    LinuxGLView(Display* display, Window window, Window parent, Colormap colormap, int width, int height);

    Display* display_;
    Window window_;
    Window parent_;
    Colormap colormap_;
    int width_;
    int height_;
};

// Whether OpenGL has an error pending (taking it): logs "OpenGL error: %s"
// with the error's text once. The context must be current.
bool HasOpenGLError();
// The text of an OpenGL error code, as the GL utility library words it.
const char* OpenGLErrorText(unsigned code);

// The X window of a toolkit window's drawing area, 0 when it has none; on the
// user-interface thread only.
Window FindToolkitXWindow(wxWindow* window);

} // namespace GPU_OLD
