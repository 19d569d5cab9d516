#pragma once

#include <memory>
#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

class PixelBuffer;
class XevBackBufferGLView;

// The base of the custom-drawn widgets. A subclass draws its whole face into
// the back buffer in DrawContent; the base owns that bitmap, makes it anew
// only when the widget's size or position changed, and copies it to the
// screen in its paint handler, by one of two routes fixed at construction:
//
// - plain: a paint device context draws the bitmap;
// - OpenGL (the Ultor edition with ENABLEOPENGLUI on): the bitmap goes into a
//   pixel buffer, is uploaded as a texture and drawn into a GL-capable child
//   window that covers the widget and hands its mouse events to the widget.
//   All such widgets share the OpenGL objects of the first one's context. A
//   widget whose GL window cannot be made takes the plain route.
//
// User-interface thread only.
class XevBackBufferWidget : public wxPanel {
public:
    XevBackBufferWidget();
    ~XevBackBufferWidget() override;

    // isNew: the bitmap was made for this paint and holds nothing yet; false
    // hands back the bitmap of the previous paint with what was drawn then.
    virtual void DrawContent(wxBitmap& backBuffer, bool isNew) = 0;

    bool UsesOpenGL() const noexcept { return useOpenGL_; }
    // Null before the first paint.
    const wxBitmap* GetBackBuffer() const noexcept { return backBuffer_.get(); }
    // The GL child window: null on the plain route and before the first paint.
    const XevBackBufferGLView* GetGLView() const noexcept { return glView_; }

    // The widgets that take the OpenGL route, in order of construction; the
    // head's context is the one the others share.
    static const std::vector<XevBackBufferWidget*>& GetOpenGLWidgets() noexcept;
    // Whether a widget made now takes the OpenGL route.
    static bool WantsOpenGLRoute();

    // The GL child window is refreshed with the widget.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;

protected:
    void OnPaint(wxPaintEvent& event);

private:
    friend class XevBackBufferGLView;

    // Steps 1 to 5 of a paint: the bitmap (made anew when the size or the
    // position changed) and DrawContent. Whether the bitmap is new.
    bool UpdateBackBuffer();
    // The OpenGL route's paint, also run by the GL child window's own paint
    // events. False when the route cannot draw (the plain route then does).
    bool PaintThroughOpenGL();
    // Makes the GL child window on first use; false when it cannot be made.
    bool PrepareOpenGL();
    void OnSize(wxSizeEvent& event);

    std::unique_ptr<wxBitmap> backBuffer_;
    wxPoint lastPosition_{0, 0};
    wxSize lastSize_{0, 0};
    std::unique_ptr<PixelBuffer> pixelBuffer_;
    // A child window: the toolkit owns it.
    XevBackBufferGLView* glView_ = nullptr;
    bool useOpenGL_ = false;
    bool glFailed_ = false;

    wxDECLARE_EVENT_TABLE();
};
