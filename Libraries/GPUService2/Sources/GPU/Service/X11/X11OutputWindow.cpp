/*
 * Makes, moves, resizes and destroys borderless windows on an X connection that window objects
 * share through a shared pointer. The connection keeps the adopted and the lost window ids in two
 * sets under one lock; a reported destruction moves an id from the first to the second, and the
 * window's destructor asks Release which case it has. The free rectangle functions are plain
 * arithmetic between a space with y upwards and X11's with y downwards. Requests that change a
 * window are followed by XSync, so the server has handled them when the call returns.
 */
#include "GPU/Service/X11/X11OutputWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace GPU {

std::shared_ptr<X11Connection> X11Connection::Open()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return nullptr;
    }
    return std::shared_ptr<X11Connection>(new X11Connection(display));
}

X11Connection::X11Connection(Display* display)
    : display_(display)
    , deleteWindow_(XInternAtom(display, "WM_DELETE_WINDOW", False))
{
}

X11Connection::~X11Connection() { XCloseDisplay(display_); }

void X11Connection::Adopt(unsigned long window)
{
    const std::lock_guard<std::mutex> lock(windowsLock_);
    adopted_.insert(window);
}

void X11Connection::NoteDestroyed(unsigned long window)
{
    const std::lock_guard<std::mutex> lock(windowsLock_);
    // An id that was not adopted is ignored, so a widget's window, or a second notice for the same
    // window, changes nothing.
    if (adopted_.erase(window) != 0) {
        lost_.insert(window);
    }
}

bool X11Connection::IsLost(unsigned long window) const
{
    const std::lock_guard<std::mutex> lock(windowsLock_);
    return lost_.count(window) != 0;
}

bool X11Connection::Release(unsigned long window)
{
    const std::lock_guard<std::mutex> lock(windowsLock_);
    // Both sets must let the id go: X ids can be used again, and an entry left in lost_ would make
    // a later window with that id look lost.
    adopted_.erase(window);
    return lost_.erase(window) != 0;
}

FrameRect FullScreenContentRect(const GPUAdapterOutput& display, int32_t outputWidth, int32_t outputHeight)
{
    // The top edge is what stays fixed. With desktopBottom 520, extent 1080 and height 720, an
    // output 720 high starts at y 560 and one 600 high at 680; both end at 1280.
    return {display.desktopLeft, display.desktopExtentBottom - display.desktopBottom + display.height - outputHeight,
            outputWidth, outputHeight};
}

FrameRect FrameToX11(const FrameRect& frame, int64_t extentBottom)
{
    // Applying it twice gives the first rectangle back. For y 560, height 720 and extent 1080 the
    // result is -200, a display reaching above the desktop's origin.
    return {frame.x, extentBottom - frame.y - frame.height, frame.width, frame.height};
}

int64_t ResizedFrameOriginY(int64_t originY, int64_t oldHeight, int64_t newHeight)
{
    // The top, origin plus height, is kept: 300 + 600 is 900, so a height of 800 needs the origin
    // 100.
    return originY + oldHeight - newHeight;
}

namespace {

// A window manager that honours these leaves the window without frame and
// above the others; without one the window stands where it is put.
void AskForBorderlessAbove(Display* display, Window window, unsigned long deleteWindow)
{
    // Xlib takes property data of format 32 as an array of long, also where long has 64 bits, so
    // each field has that size and the count passed is 5.
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } hints = {2, 0, 0, 0, 0};
    const Atom motif = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(display, window, motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
    // Written directly as a property, which window managers read when the window is mapped; this
    // must therefore run before XMapRaised.
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&above), 1);
    // With this protocol announced, a close request arrives as a ClientMessage instead of the
    // window manager cutting the client off.
    Atom protocols[] = {deleteWindow};
    XSetWMProtocols(display, window, protocols, 1);
}

Cursor BlankCursor(Display* display, Window window)
{
    // The one-pixel bitmap is both shape and mask; a mask bit of 0 leaves the pixel undrawn, so
    // nothing of the cursor shows.
    static const char kEmpty[1] = {0};
    const Pixmap pixmap = XCreateBitmapFromData(display, window, kEmpty, 1, 1);
    XColor black = {};
    const Cursor cursor = XCreatePixmapCursor(display, pixmap, pixmap, &black, &black, 0, 0);
    XFreePixmap(display, pixmap);
    return cursor;
}

} // namespace

X11OutputWindow::~X11OutputWindow()
{
    // Clones and widget windows leave here, so the window and cursor are destroyed by one object
    // alone.
    if (!ownsNativeObjects_ || !connection_) {
        return;
    }
    Display* display = connection_->GetDisplay();
    // Release runs for every owned window, lost or not, so the connection's sets keep no trace of
    // it. Destroying a lost window would raise BadWindow.
    if (window_ != 0 && !connection_->Release(window_)) {
        XDestroyWindow(display, window_);
    }
    // The cursor is a server resource of its own and outlives a lost window, so it is freed in
    // both cases.
    if (cursor_ != 0) {
        XFreeCursor(display, cursor_);
    }
    XSync(display, False);
}

void X11OutputWindow::CreateWindow_From_GPUAdapterOutput(const DisplaySettingsOutput& output,
                                                         const GPUAdapterOutput& adapterOutput,
                                                         const ZEL_OUTPUTWINDOW_PROPS& properties)
{
    // A window already held, even a lost one, is kept: a second call does nothing.
    if (!connection_ || window_ != 0) {
        return;
    }
    Display* display = connection_->GetDisplay();
    const FrameRect rect = FrameToX11(FullScreenContentRect(adapterOutput, output.width_, output.height_),
                                      adapterOutput.desktopExtentBottom);
    // X refuses a size of 0, and a negative one would become huge in the cast to unsigned below.
    if (rect.width <= 0 || rect.height <= 0) {
        return;
    }
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attributes = {};
    attributes.background_pixel = WhitePixel(display, screen);
    // Exposures too: what the window shows is drawn again only when asked.
    attributes.event_mask = KeyPressMask | StructureNotifyMask | ExposureMask;
    const Window window =
        XCreateWindow(display, RootWindow(display, screen), static_cast<int>(rect.x), static_cast<int>(rect.y),
                      static_cast<unsigned>(rect.width), static_cast<unsigned>(rect.height), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
    if (window == 0) {
        return;
    }
    XSizeHints size = {};
    // Marks position and size as chosen by the user, so that a window manager respects them rather
    // than placing the window itself.
    size.flags = USPosition | USSize;
    size.x = static_cast<int>(rect.x);
    size.y = static_cast<int>(rect.y);
    size.width = static_cast<int>(rect.width);
    size.height = static_cast<int>(rect.height);
    XSetWMNormalHints(display, window, &size);
    AskForBorderlessAbove(display, window, connection_->GetDeleteWindowAtom());
    if (!properties.showCursor) {
        cursor_ = BlankCursor(display, window);
        XDefineCursor(display, window, cursor_);
    }
    window_ = window;
    ownsNativeObjects_ = true;
    // Adopted before it is shown, since NoteDestroyed ignores ids it does not know.
    connection_->Adopt(window);
    XMapRaised(display, window);
    XSync(display, False);
}

void X11OutputWindow::ResizeWindow(int32_t width, int32_t height)
{
    // X11 keeps the top-left corner where it is: the top edge stays.
    if (window_ == 0 || IsLost() || width <= 0 || height <= 0) {
        return;
    }
    XResizeWindow(connection_->GetDisplay(), window_, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(connection_->GetDisplay(), False);
}

void X11OutputWindow::GetSize(int32_t& width, int32_t& height) const
{
    // Set first, so that each early return and a failed query report 0 x 0.
    width = 0;
    height = 0;
    if (window_ == 0 || !connection_ || IsLost()) {
        return;
    }
    XWindowAttributes attributes = {};
    if (XGetWindowAttributes(connection_->GetDisplay(), window_, &attributes) != 0) {
        width = attributes.width;
        height = attributes.height;
    }
}

void X11OutputWindow::MoveWindow(int32_t x, int32_t y)
{
    if (window_ == 0 || IsLost()) {
        return;
    }
    XMoveWindow(connection_->GetDisplay(), window_, x, y);
    XSync(connection_->GetDisplay(), False);
}

std::unique_ptr<DisplaySettingsOutputWindow> X11OutputWindow::clone() const
{
    auto copy = std::make_unique<X11OutputWindow>();
    // The copy keeps the connection open and sees the same lost state, which lives in the
    // connection. Its view render target starts empty.
    copy->connection_ = connection_;
    copy->window_ = window_;
    copy->cursor_ = cursor_;
    copy->ownsNativeObjects_ = false;
    return copy;
}

} // namespace GPU
