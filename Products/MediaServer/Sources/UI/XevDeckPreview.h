#pragma once

#include <wx/panel.h>

class wxEraseEvent;
class wxMouseEvent;
class wxPaintEvent;

// A plain surface a displayer draws into (the master preview). It never
// erases, so the rendered picture does not flicker; with the layer previews
// off it shows black.
class XevDeckPreview : public wxPanel {
public:
    XevDeckPreview();
    XevDeckPreview(wxWindow* parent, wxWindowID id, const wxSize& size);

private:
    void BindEvents();
    void OnPaint(wxPaintEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnLeftDown(wxMouseEvent& event);

    wxDECLARE_DYNAMIC_CLASS(XevDeckPreview);
};
