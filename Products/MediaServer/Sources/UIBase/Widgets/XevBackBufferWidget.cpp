/*
 * Paints a widget by letting the subclass draw into a bitmap and then copying that bitmap to the
 * screen. OnPaint first tries PaintThroughOpenGL, which gets its child window from PrepareOpenGL,
 * and otherwise uses a paint device context; both routes get the bitmap from UpdateBackBuffer. The
 * last size and position decide whether the bitmap can be kept. Widgets on the OpenGL route also
 * stand in one static list, whose first entry supplies the context to share.
 */
#include "UIBase/Widgets/XevBackBufferWidget.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/toplevel.h>

#include "Model/Preferences.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"
#include "UI/XevApplication.h"
#include "UIBase/Widgets/XevBackBufferGLView.h"

namespace {

// User-interface thread only, like the widgets in it.
std::vector<XevBackBufferWidget*>& OpenGLWidgets()
{
    static std::vector<XevBackBufferWidget*> widgets;
    return widgets;
}

constexpr int32_t kPixelFormat = 3;

} // namespace

wxBEGIN_EVENT_TABLE(XevBackBufferWidget, wxPanel)
    EVT_PAINT(XevBackBufferWidget::OnPaint)
wxEND_EVENT_TABLE()

XevBackBufferWidget::XevBackBufferWidget()
    : useOpenGL_(WantsOpenGLRoute())
{
    if (useOpenGL_) {
        OpenGLWidgets().push_back(this);
        Bind(wxEVT_SIZE, &XevBackBufferWidget::OnSize, this);
    }
}

XevBackBufferWidget::~XevBackBufferWidget()
{
    // A widget closed in the middle of a drag gives the mouse back, or the
    // toolkit keeps it among its captures and a later release reaches it.
    if (HasCapture()) {
        ReleaseMouse();
    }
    backBuffer_.reset();
    if (pixelBuffer_) {
        pixelBuffer_->ReleaseData();
        pixelBuffer_.reset();
    }
    // PrepareOpenGL follows the pointer at the head of the list, so a destroyed widget must not
    // stay in it.
    if (useOpenGL_) {
        std::vector<XevBackBufferWidget*>& widgets = OpenGLWidgets();
        const auto found = std::find(widgets.begin(), widgets.end(), this);
        if (found != widgets.end()) {
            widgets.erase(found);
        }
    }
}

const std::vector<XevBackBufferWidget*>& XevBackBufferWidget::GetOpenGLWidgets() noexcept
{
    return OpenGLWidgets();
}

bool XevBackBufferWidget::WantsOpenGLRoute()
{
    const XevApplication* application = XevApplication::GetInstance();
    if (application == nullptr || application->GetApplicationMode() == 1) {
        return false;
    }
    return Preferences::Instance()->GetEnableOpenGLUI();
}

void XevBackBufferWidget::Refresh(bool eraseBackground, const wxRect* rect)
{
    wxPanel::Refresh(eraseBackground, rect);
    if (glView_ != nullptr) {
        glView_->Refresh(false);
    }
}

bool XevBackBufferWidget::UpdateBackBuffer()
{
    const wxSize size = GetClientSize();
    wxPoint position = ClientToScreen(wxPoint(0, 0));
    // On the OpenGL route the position counts from the top-level window, so dragging that window
    // keeps the bitmap; on the plain route it is a screen position and the same drag makes a new
    // one.
    if (useOpenGL_) {
        if (const wxWindow* top = wxGetTopLevelParent(this)) {
            position -= top->ClientToScreen(wxPoint(0, 0));
        }
    }
    if (position == lastPosition_ && size == lastSize_ && backBuffer_) {
        DrawContent(*backBuffer_, false);
        return false;
    }
    // An empty size is recorded too and drops the bitmap, so at 0 by 40 nothing is left to copy
    // until the widget grows again.
    if (position != lastPosition_ || size != lastSize_) {
        backBuffer_.reset();
        lastPosition_ = position;
        lastSize_ = size;
    }
    if (size.x <= 0 || size.y <= 0) {
        return false;
    }
    backBuffer_ = std::make_unique<wxBitmap>(size.x, size.y, -1);
    if (useOpenGL_) {
        if (pixelBuffer_) {
            pixelBuffer_->ReleaseData();
        }
        pixelBuffer_ = PixelBuffer::Create(size.x, size.y, kPixelFormat, true);
    }
    DrawContent(*backBuffer_, true);
    return true;
}

void XevBackBufferWidget::OnPaint(wxPaintEvent&)
{
    if (useOpenGL_ && !glFailed_ && PaintThroughOpenGL()) {
        // A paint handler must make a paint device context even when it draws nothing with it; on
        // Windows the area would otherwise stay invalid and paint events would keep coming.
        const wxPaintDC dc(this);
        return;
    }
    wxPaintDC dc(this);
    PrepareDC(dc);
    UpdateBackBuffer();
    if (backBuffer_) {
        dc.DrawBitmap(*backBuffer_, 0, 0, false);
    }
}

bool XevBackBufferWidget::PrepareOpenGL()
{
    if (glView_ != nullptr) {
        return true;
    }
    // A hidden widget is only put off: glFailed_ stays false and a later paint tries again,
    // whereas a failed view below rules the route out for good.
    if (glFailed_ || !IsShownOnScreen()) {
        return false;
    }
    const XevBackBufferGLView* share = nullptr;
    const std::vector<XevBackBufferWidget*>& widgets = OpenGLWidgets();
    if (!widgets.empty() && widgets.front() != this) {
        share = widgets.front()->glView_;
    }
    auto* view = new XevBackBufferGLView(this, share); // a child window: the toolkit owns it
    if (!view->IsUsable()) {
        view->Destroy();
        glFailed_ = true;
        return false;
    }
    glView_ = view;
    return true;
}

bool XevBackBufferWidget::PaintThroughOpenGL()
{
    if (!PrepareOpenGL()) {
        return false;
    }
    const bool isNew = UpdateBackBuffer();
    // True although nothing was drawn: an empty widget has no pixels, and false would send OnPaint
    // on to the plain route.
    if (!backBuffer_ || !pixelBuffer_) {
        return true;
    }
    if (isNew) {
        glView_->SetSize(0, 0, lastSize_.x, lastSize_.y);
    }
    // Done for a kept bitmap as well, since DrawContent may have changed it.
    const wxImage image = backBuffer_->ConvertToImage();
    if (BlitterService* blitter = BlitterService::Get()) {
        blitter->FromImage(image, *pixelBuffer_);
    }
    glView_->Present(*pixelBuffer_, isNew);
    return true;
}

void XevBackBufferWidget::OnSize(wxSizeEvent& event)
{
    if (glView_ != nullptr) {
        glView_->SetSize(0, 0, event.GetSize().x, event.GetSize().y);
    }
    event.Skip();
}
