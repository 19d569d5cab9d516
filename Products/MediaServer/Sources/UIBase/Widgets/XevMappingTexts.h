#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <wx/font.h>
#include <wx/gdicmn.h>

class wxDC;

#include "UIBase/Widgets/XevBackBufferWidget.h"

// The mapping card of a simple-mode cell: a title, a "DMX" and a "MIDI"
// section with the cell's assignments, on a grey gradient that turns blue
// while either highlight flag is set. Owners write the flags and dirty, then
// refresh.
class XevCellMappingText : public XevBackBufferWidget {
public:
    XevCellMappingText() = default;
    ~XevCellMappingText() override = default;

    // A text the card paints and its place in the card.
    struct TextPlace {
        std::wstring text;
        wxRect place;
    };

    void SetTexts(const std::wstring& title, const std::wstring& dmx, const std::wstring& midi,
                  const std::wstring& fourth);
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;
    // The texts as the card paints them at its size now.
    std::vector<TextPlace> TextPlaces() const;

    bool highlighted = false;
    bool secondHighlighted = false;
    bool dirty = true;

private:
    // The texts' places and the two rules' heights, in the largest fonts
    // that hold every text inside the card's frame.
    struct Layout {
        wxFont large;
        wxFont small;
        std::vector<TextPlace> texts;
        int firstRule = 0;
        int secondRule = 0;
    };
    Layout LayOut(wxDC& dc, const wxSize& size) const;

    std::wstring title_;
    std::wstring dmx_;
    std::wstring midi_;
    std::wstring fourth_;

    wxDECLARE_DYNAMIC_CLASS(XevCellMappingText);
};

// One line of black text, centred vertically in a black frame.
class XevOutputText : public XevBackBufferWidget {
public:
    XevOutputText();
    ~XevOutputText() override = default;

    // The frame takes the widget's current size; the font the normal one.
    void FitToWidget();
    void SetText(const std::wstring& text);
    const std::wstring& GetText() const noexcept { return text_; }
    void DrawContent(wxBitmap& backBuffer, bool isNew) override;

private:
    bool dirty_ = true;
    wxFont font_;
    std::wstring text_;
    int32_t boxWidth_ = 140;
    int32_t boxHeight_ = 21;

    wxDECLARE_DYNAMIC_CLASS(XevOutputText);
};
