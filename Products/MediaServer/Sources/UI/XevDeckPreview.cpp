/*
 * Paints black only when preferences exist and their layer preview style is 0; otherwise the
 * surface keeps whatever was drawn into it.
 */
#include "UI/XevDeckPreview.h"

#include <wx/dcclient.h>

#include "Model/Preferences.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevDeckPreview, wxPanel);

XevDeckPreview::XevDeckPreview()
{
    BindEvents();
}

XevDeckPreview::XevDeckPreview(wxWindow* parent, wxWindowID id, const wxSize& size)
    : wxPanel(parent, id, wxDefaultPosition, size)
{
    BindEvents();
}

void XevDeckPreview::BindEvents()
{
    Bind(wxEVT_PAINT, &XevDeckPreview::OnPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &XevDeckPreview::OnEraseBackground, this);
    Bind(wxEVT_LEFT_DOWN, &XevDeckPreview::OnLeftDown, this);
}

void XevDeckPreview::OnPaint(wxPaintEvent&)
{
    // Constructed even when nothing is drawn: a paint handler must create its wxPaintDC, or on
    // Windows the area stays invalid and paint events keep coming.
    wxPaintDC dc(this);
    const Preferences* preferences = Preferences::Existing();
    if (preferences != nullptr && preferences->GetLayerPreviewStyle() == 0) {
        SetBackgroundColour(*wxBLACK);
        dc.SetBackground(*wxBLACK_BRUSH);
        dc.Clear();
    }
}

void XevDeckPreview::OnEraseBackground(wxEraseEvent&)
{
}

void XevDeckPreview::OnLeftDown(wxMouseEvent&)
{
}
