#pragma once

#include <wx/panel.h>

class XevDeckPreview;
class XevPlaybackTimingText;
class XevSlider;
class wxStaticText;

// The box of one layer in the layout: a label, a deck preview at 4:3, a
// slider and a timing text, which the layout places in it and the box lays
// out itself whenever its size changes. A box that does not hold exactly
// those four children keeps them as the layout placed them.
// User-interface thread only.
class XevLayerBox : public wxPanel {
public:
    XevLayerBox();
    ~XevLayerBox() override = default;

    XevDeckPreview* GetPreview() const noexcept { return preview_; }
    XevSlider* GetSlider() const noexcept { return slider_; }
    wxStaticText* GetLabelText() const noexcept { return label_; }
    XevPlaybackTimingText* GetTimingText() const noexcept { return timingText_; }

    // Adopts the children when none is held yet, then places them for the size.
    void LayOut(const wxSize& size);

private:
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);

    // Children: the toolkit owns them.
    XevDeckPreview* preview_ = nullptr;
    XevSlider* slider_ = nullptr;
    wxStaticText* label_ = nullptr;
    XevPlaybackTimingText* timingText_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(XevLayerBox);
    wxDECLARE_EVENT_TABLE();
};
