/*
 * Draws the face of a drop-down list into the back buffer, with the picture chosen by isOpen and
 * the label shortened by FitLabel when it is too wide for its area.
 */
#include "UIBase/Widgets/XevChoice.h"

#include <algorithm>

#include <wx/dcmemory.h>

#include "System/BitmapResourceService.h"
#include "System/Path.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevChoice, wxPanel);

void XevChoice::LoadBitmaps(const std::wstring& name)
{
    BitmapResourceService* bitmaps = BitmapResourceService::Instance();
    openImage_ = bitmaps->GetBitmap(Path(L"bitmap:choice/" + name + L"-on.png"));
    closedImage_ = bitmaps->GetBitmap(Path(L"bitmap:choice/" + name + L"-off.png"));
}

void XevChoice::SetLabel(const wxString& label)
{
    XevBackBufferWidget::SetLabel(label);
    Refresh(false);
}

wxString XevChoice::FitLabel(const wxString& label, int available, int labelWidth)
{
    if (labelWidth <= 0 || static_cast<float>(available) / static_cast<float>(labelWidth) >= 1.0f) {
        return label;
    }
    const float share = static_cast<float>(available) / static_cast<float>(labelWidth);
    // The cut goes by average character width: 20 characters that need 100 pixels but get 50 keep
    // 10 - 2 = 8, the two making room for the dots. A negative width keeps none and leaves just
    // the dots.
    const int keep = std::max(0, static_cast<int>(share * static_cast<float>(label.length())) - 2);
    return label.Left(static_cast<size_t>(keep)) + "...";
}

void XevChoice::DrawContent(wxBitmap& backBuffer, bool)
{
    const std::shared_ptr<wxBitmap>& image = isOpen ? openImage_ : closedImage_;
    // Both pointers are tested before image, which refers to one of them, is followed.
    if (!openImage_ || !closedImage_ || !image->IsOk()) {
        return;
    }
    const int width = backBuffer.GetWidth();
    const int height = backBuffer.GetHeight();
    const int imageWidth = image->GetWidth();
    const int imageHeight = image->GetHeight();
    wxMemoryDC dc(backBuffer);
    dc.SetFont(GetFont());
    dc.SetBrush(fillColour.IsOk() ? wxBrush(fillColour, wxBRUSHSTYLE_SOLID) : *wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(GetForegroundColour(), 1, wxPENSTYLE_SOLID));
    dc.DrawRectangle(0, 0, width - imageWidth - 2, height);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(width - imageWidth - 2, 0, imageWidth + 2, height);
    dc.DrawBitmap(*image, width - imageWidth, (height - imageHeight) / 2, true);
    dc.SetTextForeground(GetForegroundColour());
    const wxString label = GetLabel();
    // With a width of 120 and an 18 pixel picture, the frame is 100 wide, the picture starts at
    // 102 and the label gets 90 pixels from 5 on.
    const int available = width - imageWidth - 12;
    const wxString shown = FitLabel(label, available, dc.GetTextExtent(label).x);
    dc.DrawLabel(shown, wxRect(5, 0, available, height), wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL);
    // The bitmap must leave the device context before the base class converts or draws it.
    dc.SelectObject(wxNullBitmap);
}
