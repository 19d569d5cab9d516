/*
 * Shows a widget's pixel buffer through OpenGL, in a canvas that covers the widget's client area.
 * Present uploads the pixels into one texture and draws it over the whole view. Painting and mouse
 * input go back to the owning widget, which must outlive the view.
 */
#include "UIBase/Widgets/XevBackBufferGLView.h"

#include <GL/gl.h>

#include <wx/dcclient.h>

#include "System/PixelBuffer.h"
#include "UIBase/Widgets/XevBackBufferWidget.h"

#ifndef GL_BGRA
// Some platforms ship a gl.h that stops at OpenGL 1.1, which lacks this constant.
#define GL_BGRA 0x80E1
#endif

namespace {

wxGLAttributes ViewAttributes()
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    return attributes;
}

} // namespace

XevBackBufferGLView::XevBackBufferGLView(XevBackBufferWidget* owner, const XevBackBufferGLView* shareWith)
    : wxGLCanvas(owner, ViewAttributes(), wxID_ANY, wxPoint(0, 0), owner->GetClientSize())
    , owner_(owner)
    , shareWith_(shareWith)
{
    wxGLContextAttrs contextAttributes;
    contextAttributes.PlatformDefaults().EndList();
    // Passing the other view's context makes the two share textures. If that view has no context,
    // this one gets an unshared context.
    context_ = std::make_unique<wxGLContext>(this, shareWith != nullptr ? shareWith->context_.get() : nullptr,
                                             &contextAttributes);
    if (!context_->IsOK()) {
        context_.reset();
    }
    Bind(wxEVT_PAINT, &XevBackBufferGLView::OnPaint, this);
    // wxWidgets does not pass mouse events up to the parent window, so each kind is caught here
    // and forwarded.
    for (const auto& type :
         {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP, wxEVT_MIDDLE_DCLICK,
          wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW,
          wxEVT_MOUSEWHEEL}) {
        Bind(type, &XevBackBufferGLView::OnMouse, this);
    }
}

XevBackBufferGLView::~XevBackBufferGLView()
{
    // Deleting a texture acts on the current context, so this view's context must be made current
    // first.
    if (texture_ != 0 && context_ && IsShownOnScreen() && SetCurrent(*context_)) {
        glDeleteTextures(1, &texture_);
    }
}

// Returns false without drawing when there is nothing to show or the context cannot be made
// current. The caller must pass newSize as true whenever the buffer's size has changed, because
// the texture is otherwise updated in place.
bool XevBackBufferGLView::Present(const PixelBuffer& pixels, bool newSize)
{
    if (!IsUsable() || !IsShownOnScreen() || pixels.GetData() == nullptr || !SetCurrent(*context_)) {
        return false;
    }
    const int width = pixels.GetWidth();
    const int height = pixels.GetHeight();
    if (texture_ == 0) {
        glGenTextures(1, &texture_);
        // A new texture has no storage yet, and glTexSubImage2D can only fill existing storage.
        newSize = true;
    }
    glBindTexture(GL_TEXTURE_2D, texture_);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The row length counts pixels, not bytes: a pitch of 448 bytes means 112 pixels, even if only
    // 100 are shown. Without it, padded rows would come out slanted.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.GetPitch() / 4);
    if (newSize) {
        // The default minifying filter expects mipmaps, and without them the texture would not be
        // drawn.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.GetData());
    } else {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.GetData());
    }
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);

    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The vertical axis points down, so the first row of the buffer appears at the top.
    glOrtho(0.0, 1.0, 1.0, 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_BLEND);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(0.0f, 0.0f);
    glTexCoord2f(1.0f, 0.0f);
    glVertex2f(1.0f, 0.0f);
    glTexCoord2f(1.0f, 1.0f);
    glVertex2f(1.0f, 1.0f);
    glTexCoord2f(0.0f, 1.0f);
    glVertex2f(0.0f, 1.0f);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, 0);
    SwapBuffers();
    return true;
}

void XevBackBufferGLView::OnPaint(wxPaintEvent&)
{
    // A paint handler must create a wxPaintDC even if it draws by other means; on Windows the area
    // otherwise stays invalid and paint events keep coming.
    const wxPaintDC dc(this);
    owner_->PaintThroughOpenGL();
}

void XevBackBufferGLView::OnMouse(wxMouseEvent& event)
{
    // The widget handles its mouse as if the view were not there.
    wxMouseEvent forwarded(event);
    // The position needs no conversion, since the view is placed at the origin of the owner's
    // client area.
    forwarded.SetEventObject(owner_);
    forwarded.SetId(owner_->GetId());
    owner_->GetEventHandler()->ProcessEvent(forwarded);
}
