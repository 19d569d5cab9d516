#pragma once

#include <memory>

#include <wx/glcanvas.h>

class PixelBuffer;
class XevBackBufferWidget;

// The GL-capable child window of a back-buffer widget on the OpenGL route:
// it covers the widget, draws the widget's pixel buffer as a texture and
// passes its mouse events on to the widget.
class XevBackBufferGLView final : public wxGLCanvas {
public:
    // shareWith: the view whose context this one shares, or null.
    XevBackBufferGLView(XevBackBufferWidget* owner, const XevBackBufferGLView* shareWith);
    ~XevBackBufferGLView() override;

    bool IsUsable() const noexcept { return context_ != nullptr && context_->IsOK(); }
    // The view whose OpenGL objects this one's context shares; null for an
    // independent context. Not to be used after that view went.
    const XevBackBufferGLView* GetShareSource() const noexcept { return shareWith_; }
    // Uploads the pixels (new texture storage when newSize) and presents them.
    bool Present(const PixelBuffer& pixels, bool newSize);

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouse(wxMouseEvent& event);

    XevBackBufferWidget* owner_;
    const XevBackBufferGLView* shareWith_;
    std::unique_ptr<wxGLContext> context_;
    unsigned int texture_ = 0;
};
