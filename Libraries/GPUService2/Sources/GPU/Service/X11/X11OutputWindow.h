#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>

#include "GPU/DisplaySettings.h"
#include "GPU/Service/ViewRenderTarget.h"

// Forward declared so that callers need no X11 headers.
typedef struct _XDisplay Display;

namespace GPU {

// An X connection of the window layer's own, closed with its last user.
class X11Connection {
public:
    // Null when the X server cannot be reached.
    static std::shared_ptr<X11Connection> Open();
    ~X11Connection();
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    Display* GetDisplay() const { return display_; }
    unsigned long GetDeleteWindowAtom() const { return deleteWindow_; }

    // The windows made on this connection, and those of them destroyed by
    // someone else (another X client): what is drawn into a lost window is
    // never shown, and it is not destroyed a second time.
    void Adopt(unsigned long window);
    // A window's destruction as the X server reported it; only adopted windows are lost.
    void NoteDestroyed(unsigned long window);
    bool IsLost(unsigned long window) const;
    // Forgets the window; whether it was lost.
    bool Release(unsigned long window);

private:
    explicit X11Connection(Display* display);
    Display* display_;
    unsigned long deleteWindow_;
    // The event pump and the presenting engine may run on different threads.
    mutable std::mutex windowsLock_;
    std::set<unsigned long> adopted_;
    std::set<unsigned long> lost_;
};

// A rectangle in the system's frame space: origin bottom-left, y upwards.
struct FrameRect {
    int64_t x = 0;
    int64_t y = 0;
    int64_t width = 0;
    int64_t height = 0;
    bool operator==(const FrameRect&) const = default;
};

// The window's content rectangle with its top edge on the display's top edge.
FrameRect FullScreenContentRect(const GPUAdapterOutput& display, int32_t outputWidth, int32_t outputHeight);
// To X11's space, y downwards from the top of the desktop extent.
FrameRect FrameToX11(const FrameRect& frame, int64_t extentBottom);
// The frame's new origin y when it is resized keeping its top edge.
int64_t ResizedFrameOriginY(int64_t originY, int64_t oldHeight, int64_t newHeight);

// A borderless X11 window over a display, kept above other windows.
class X11OutputWindow final : public DisplaySettingsOutputWindow {
public:
    X11OutputWindow() = default;
    ~X11OutputWindow() override;

    // The connection the window is made on; without one no window is made.
    void UseConnection(std::shared_ptr<X11Connection> connection) { connection_ = std::move(connection); }

    // Shows into a window made elsewhere (a widget's), never destroyed here.
    void ShowInto(unsigned long window)
    {
        window_ = window;
        ownsNativeObjects_ = false;
    }
    void CreateWindow_From_GPUAdapterOutput(const DisplaySettingsOutput& output, const GPUAdapterOutput& adapterOutput,
                                            const ZEL_OUTPUTWINDOW_PROPS& properties) override;
    void ResizeWindow(int32_t width, int32_t height) override;
    void MoveWindow(int32_t x, int32_t y) override;
    std::unique_ptr<DisplaySettingsOutputWindow> clone() const override;

    unsigned long GetWindow() const { return window_; }
    // Whether the window made here was destroyed from outside.
    bool IsLost() const { return window_ != 0 && connection_ && connection_->IsLost(window_); }
    // The window's size as the X server has it; 0 x 0 without a window.
    void GetSize(int32_t& width, int32_t& height) const;
    bool OwnsNativeObjects() const { return ownsNativeObjects_; }
    bool IsCursorHidden() const { return cursor_ != 0; }
    // What the window shows when it is a view of the user interface.
    ViewRenderTarget& GetViewRenderTarget() { return viewRenderTarget_; }

private:
    std::shared_ptr<X11Connection> connection_;
    unsigned long window_ = 0;
    unsigned long cursor_ = 0;
    bool ownsNativeObjects_ = false;
    ViewRenderTarget viewRenderTarget_;
};

} // namespace GPU
