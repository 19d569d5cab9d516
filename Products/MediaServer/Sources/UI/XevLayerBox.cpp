/*
 * Lays out one layer's row of controls by hand instead of with a sizer. Each size event leads to
 * LayOut, which adopts the four children on first success and then derives every position from the
 * given size. A size too small for the fixed margins leaves the children where they were.
 */
#include "UI/XevLayerBox.h"

#include <wx/dcclient.h>
#include <wx/stattext.h>

#include "UI/XevDeckPreview.h"
#include "UIBase/Widgets/XevSliders.h"
#include "UIBase/Widgets/XevTimeTexts.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevLayerBox, wxPanel);

wxBEGIN_EVENT_TABLE(XevLayerBox, wxPanel)
    EVT_PAINT(XevLayerBox::OnPaint)
    EVT_SIZE(XevLayerBox::OnSize)
wxEND_EVENT_TABLE()

XevLayerBox::XevLayerBox()
{
    SetMinSize(wxSize(100, 70));
}

void XevLayerBox::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    const wxSize size = GetClientSize();
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(GetBackgroundColour(), 2));
    dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
}

void XevLayerBox::OnSize(wxSizeEvent& event)
{
    event.Skip();
    LayOut(event.GetSize());
}

void XevLayerBox::LayOut(const wxSize& size)
{
    // Adoption relies on the order of the children: label, preview, slider, timing text. A child
    // of another type leaves its pointer null, and the placement below skips it.
    if (preview_ == nullptr && slider_ == nullptr && label_ == nullptr && timingText_ == nullptr) {
        const wxWindowList& children = GetChildren();
        if (children.size() != 4) {
            return;
        }
        auto child = children.begin();
        label_ = dynamic_cast<wxStaticText*>(*child++);
        preview_ = dynamic_cast<XevDeckPreview*>(*child++);
        slider_ = dynamic_cast<XevSlider*>(*child++);
        timingText_ = dynamic_cast<XevPlaybackTimingText*>(*child);
    }
    const int w = size.x;
    const int h = size.y;
    if (w == 0 || h == 0 || w - 135 <= 0 || h - 11 <= 0) {
        return;
    }
    const int c = (w - 135) / 4;
    // The preview is 4g by 3g, so g is the smaller of what width and height allow. A box of 535 by
    // 161 gives c = 100, but 300 exceeds 150, so g = 50 and the preview is 200 by 150.
    const int g = 3 * c <= h - 11 ? c : (h - 11) / 3;
    if (label_ != nullptr) {
        label_->SetSize(label_->GetLabel().length() == 1 ? 9 : 5, 5, -1, -1, 0);
    }
    if (preview_ != nullptr) {
        preview_->SetSize(25, 5, 4 * g, 3 * g, wxSIZE_FORCE);
    }
    if (slider_ != nullptr) {
        slider_->SetSize(4 * g + 25, 5, 30, 3 * g, wxSIZE_AUTO_WIDTH);
    }
    if (timingText_ != nullptr) {
        timingText_->SetSize(4 * g + 55, 5, -1, -1, 0);
    }
}
