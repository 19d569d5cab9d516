/*
 * Makes a child X window inside a toolkit window and keeps its size in step with the parent.
 * Create asks the user-interface thread for the parent's X window, then does the remaining work on
 * the calling thread over its own X connection. That connection selects exposure events on the
 * child and structure events on the parent. TakeExposure and FollowParent later pull those events
 * from the queue without waiting.
 */
#include "Renderer/platform_specific/OGL/Linux/LinuxGLView.h"

#include <optional>

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <wx/window.h>

#include "Log/ZelLog.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "System/MainThreadTasks.h"

namespace GPU_OLD {

Window FindToolkitXWindow(wxWindow* window)
{
    if (window == nullptr) {
        return 0;
    }
    GdkWindow* drawing = window->GTKGetDrawingWindow();
    if (drawing == nullptr) {
        // A GTK widget has no GDK window until it is realised, so one not yet shown is realised
        // here and asked again.
        if (auto* widget = static_cast<GtkWidget*>(window->GetHandle())) {
            gtk_widget_realize(widget);
            drawing = gtk_widget_get_window(widget);
        }
    }
    // Under a GDK backend other than X11 there is no X window id to return.
    if (drawing == nullptr || !GDK_IS_X11_WINDOW(drawing)) {
        return 0;
    }
    // A child widget may share its parent's X window; ours needs its own.
    gdk_window_ensure_native(drawing);
    // The toolkit's connection may still hold the request that makes it;
    // our own connection must find it on the server.
    gdk_display_sync(gdk_window_get_display(drawing));
    return gdk_x11_window_get_xid(drawing);
}

std::unique_ptr<LinuxGLView> LinuxGLView::Create(Display* display, wxWindow* parent, int width, int height,
                                                 VisualID visual, std::chrono::milliseconds wait)
{
    if (display == nullptr || parent == nullptr || width < 1 || height < 1) {
        return nullptr;
    }
    // Two failures are kept apart: an empty optional means no answer came in time, while a value
    // of 0 means the thread answered but found no X window.
    const std::optional<Window> parentWindow =
        MainThreadTasks::Instance()->RunAndWait<Window>([parent] { return FindToolkitXWindow(parent); }, wait);
    if (!parentWindow) {
        ZEL_LOG_ERROR("The user-interface thread did not answer within %lld ms", static_cast<long long>(wait.count()));
        return nullptr;
    }
    if (*parentWindow == 0) {
        ZEL_LOG_ERROR("The display's window has no X window");
        return nullptr;
    }
    XVisualInfo pattern{};
    pattern.visualid = visual;
    int count = 0;
    // XCreateWindow needs the visual's depth and Visual pointer as well as its id, and this lookup
    // supplies both.
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &pattern, &count);
    if (info == nullptr || count < 1) {
        if (info != nullptr) {
            XFree(info);
        }
        return nullptr;
    }
    // The visual may differ from the parent's. X then rejects a window that inherits the parent's
    // colormap or border, so both are set explicitly.
    const Colormap colormap = XCreateColormap(display, *parentWindow, info->visual, AllocNone);
    XSetWindowAttributes attributes{};
    attributes.colormap = colormap;
    attributes.background_pixel = 0;
    attributes.border_pixel = 0;
    // Mouse and keys go to the toolkit window behind; only the parts that
    // another window uncovered, whose picture the server dropped, are told.
    attributes.event_mask = ExposureMask;
    const Window window = XCreateWindow(display, *parentWindow, 0, 0, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, info->depth, InputOutput, info->visual,
                                        CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    XFree(info);
    if (window == 0) {
        XFreeColormap(display, colormap);
        return nullptr;
    }
    XMapWindow(display, window);
    // The parent's size changes reach this connection as well.
    XSelectInput(display, *parentWindow, StructureNotifyMask);
    // Waits until the server has handled the requests, so the window exists there before EGL or
    // another connection uses its id.
    XSync(display, False);
    return std::unique_ptr<LinuxGLView>(new LinuxGLView(display, window, *parentWindow, colormap, width, height));
}

LinuxGLView::LinuxGLView(Display* display, Window window, Window parent, Colormap colormap, int width, int height)
    : display_(display)
    , window_(window)
    , parent_(parent)
    , colormap_(colormap)
    , width_(width)
    , height_(height)
{
}

LinuxGLView::~LinuxGLView()
{
    // The window refers to the colormap, so it goes first; the sync makes sure both are gone on
    // the server when the destructor returns.
    XDestroyWindow(display_, window_);
    XFreeColormap(display_, colormap_);
    XSync(display_, False);
}

const char* OpenGLErrorText(unsigned code)
{
    switch (code) {
    case GL_NO_ERROR:
        return "no error";
    case GL_INVALID_ENUM:
        return "invalid enumerant";
    case GL_INVALID_VALUE:
        return "invalid value";
    case GL_INVALID_OPERATION:
        return "invalid operation";
    case GL_STACK_OVERFLOW:
        return "stack overflow";
    case GL_STACK_UNDERFLOW:
        return "stack underflow";
    case GL_OUT_OF_MEMORY:
        return "out of memory";
    case GL_INVALID_FRAMEBUFFER_OPERATION:
        return "invalid framebuffer operation";
    case GL_TABLE_TOO_LARGE:
        return "table too large";
    default:
        return "unknown error";
    }
}

bool HasOpenGLError()
{
    // Reading the error also clears it, so a second call does not report the same one again.
    const GLenum code = glGetError();
    if (code == GL_NO_ERROR) {
        return false;
    }
    ZEL_LOG_ERROR("OpenGL error: %s", OpenGLErrorText(code));
    return true;
}

bool LinuxGLView::TakeExposure()
{
    XEvent event;
    bool exposed = false;
    // Empties the queue of exposures, so several uncovered parts lead to one redraw. The check
    // returns at once when no such event is queued.
    while (XCheckTypedWindowEvent(display_, window_, Expose, &event)) {
        exposed = true;
    }
    return exposed;
}

bool LinuxGLView::FollowParent()
{
    XEvent event;
    int width = 0;
    int height = 0;
    // Later events overwrite earlier ones: after 800 x 600 and then 1024 x 768, the window is
    // resized once, to 1024 x 768. With no event both sides stay 0 and the test below returns
    // false.
    while (XCheckTypedWindowEvent(display_, parent_, ConfigureNotify, &event)) {
        width = event.xconfigure.width;
        height = event.xconfigure.height;
    }
    if (width <= 0 || height <= 0) {
        return false;
    }
    // The child sits at the parent's origin, so matching the size is enough to cover it.
    XResizeWindow(display_, window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XFlush(display_);
    width_ = width;
    height_ = height;
    glViewport(0, 0, width, height);
    // Reported, and drawing goes on.
    HasOpenGLError();
    return true;
}

} // namespace GPU_OLD
