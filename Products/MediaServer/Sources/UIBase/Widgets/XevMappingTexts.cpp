/*
 * Paints two text widgets into back buffers: a card with three sections and a single framed line.
 * Setters store the text, mark the widget dirty and call Refresh; DrawContent then repaints only
 * if the widget is dirty or the buffer is new, and clears the mark. For the card, LayOut chooses
 * fonts and places, and both painting and TextPlaces use it, so reported places follow the same
 * rules as painted ones.
 */
#include "UIBase/Widgets/XevMappingTexts.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "UI/XevApplication.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevCellMappingText, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevOutputText, wxPanel);

namespace {

// Weighted average per channel in integer arithmetic, rounded down: weights 4 and 6 on reds of 200
// and 100 give 1400 / 10 = 140. The weights must not add up to zero.
wxColour Mix(const wxColour& a, int weightA, const wxColour& b, int weightB)
{
    const int total = weightA + weightB;
    return {static_cast<unsigned char>((weightA * a.Red() + weightB * b.Red()) / total),
            static_cast<unsigned char>((weightA * a.Green() + weightB * b.Green()) / total),
            static_cast<unsigned char>((weightA * a.Blue() + weightB * b.Blue()) / total)};
}

} // namespace

void XevCellMappingText::SetTexts(const std::wstring& title, const std::wstring& dmx, const std::wstring& midi,
                                  const std::wstring& fourth)
{
    title_ = title;
    dmx_ = dmx;
    midi_ = midi;
    fourth_ = fourth;
    dirty = true;
    Refresh(false);
}

void XevCellMappingText::DrawContent(wxBitmap& backBuffer, bool isNew)
{
    // The buffer still holds the last picture, so a clean widget has nothing to do. The highlight
    // flags are not compared here, which is why a change to them needs dirty set as well.
    if (!dirty && !isNew) {
        return;
    }
    const int width = backBuffer.GetWidth();
    const int height = backBuffer.GetHeight();
    const wxColour foreground = GetForegroundColour();
    const wxColour background = GetBackgroundColour();
    wxColour top;
    wxColour bottom;
    if (highlighted || secondHighlighted) {
        top = Mix(XevApplication::GetHighlightColour(), 4, XevApplication::GetDarkHighlightColour(), 6);
        bottom = Mix(XevApplication::GetHighlightColour(), 1, XevApplication::GetDarkHighlightColour(), 9);
    } else {
        top = Mix(foreground, 1, background, 4);
        bottom = background;
    }
    wxMemoryDC dc(backBuffer);
    dc.GradientFillLinear(wxRect(0, 0, width, height), top, bottom, wxDOWN);
    dc.SetTextForeground(foreground);
    dc.SetPen(wxPen(foreground, 1, wxPENSTYLE_SOLID));
    // The transparent brush lets the frame be drawn over the gradient without filling it.
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, width, height);

    const Layout layout = LayOut(dc, wxSize(width, height));
    dc.DrawLine(0, layout.firstRule, width, layout.firstRule);
    dc.DrawLine(0, layout.secondRule, width, layout.secondRule);
    // LayOut leaves its last measuring font selected, so the font is set for each text. An empty
    // title is missing from the list; entry 0 is then the DMX heading and takes the small font.
    for (size_t i = 0; i < layout.texts.size(); ++i) {
        // The title in the large font, the rest in the small one.
        dc.SetFont(i == 0 && !title_.empty() ? layout.large : layout.small);
        dc.DrawText(layout.texts[i].text, layout.texts[i].place.GetTopLeft());
    }
    dc.SelectObject(wxNullBitmap);
    dirty = false;
}

XevCellMappingText::Layout XevCellMappingText::LayOut(wxDC& dc, const wxSize& size) const
{
    // Inside the one-pixel frame.
    const wxRect inside(1, 1, size.x - 2, size.y - 2);
    Layout layout;
    // Tries sizes from 11 down to 5 points, with the title 2 points larger, and stops at the first
    // that fits. If none does, the 5-point layout is returned and texts may cross the frame.
    for (int points = 11; points >= 5; --points) {
        layout = Layout();
        layout.large = wxFont(points + 2, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
        layout.small = wxFont(points, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
        bool fits = true;
        int y = 2;
        // Places the text centred from y down; an empty one keeps its line.
        const auto line = [&](const std::wstring& text, const wxFont& font) {
            dc.SetFont(font);
            const wxSize extent = dc.GetTextExtent(text.empty() ? std::wstring(L"123") : text);
            if (!text.empty()) {
                const wxRect place(wxPoint((size.x - extent.x) / 2, y), extent);
                fits = fits && inside.Contains(place);
                layout.texts.push_back({text, place});
            }
            y += extent.y;
        };
        line(title_, layout.large);
        // The rule gets one free pixel row on either side: if the title ends at y = 20, the rule
        // lies at 21 and the next line starts at 23.
        layout.firstRule = y + 1;
        y += 3;
        line(L"DMX", layout.small);
        line(dmx_, layout.small);
        layout.secondRule = y + 1;
        y += 3;
        line(L"MIDI", layout.small);
        line(midi_, layout.small);
        // Unlike the DMX and MIDI lines, an empty fourth text reserves no height, which can leave
        // room for a larger font.
        if (!fourth_.empty()) {
            line(fourth_, layout.small);
        }
        if (fits && layout.secondRule < inside.GetBottom()) {
            break;
        }
    }
    return layout;
}

std::vector<XevCellMappingText::TextPlace> XevCellMappingText::TextPlaces() const
{
    // A memory DC needs a selected bitmap before it can measure text; one pixel is enough, as
    // nothing is drawn.
    wxBitmap scratch(1, 1);
    wxMemoryDC dc(scratch);
    return LayOut(dc, GetClientSize()).texts;
}

XevOutputText::XevOutputText()
    : font_(*wxNORMAL_FONT)
{
}

void XevOutputText::FitToWidget()
{
    // Only marks the content stale and does not call Refresh, so the new frame appears with the
    // next paint.
    dirty_ = true;
    const wxSize size = GetSize();
    boxWidth_ = size.x;
    boxHeight_ = size.y;
    font_ = *wxNORMAL_FONT;
}

void XevOutputText::SetText(const std::wstring& text)
{
    if (text == text_) {
        return;
    }
    text_ = text;
    dirty_ = true;
    Refresh(false);
}

void XevOutputText::DrawContent(wxBitmap& backBuffer, bool isNew)
{
    if (!dirty_ && !isNew) {
        return;
    }
    wxMemoryDC dc(backBuffer);
    dc.SetBackground(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.Clear();
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(*wxBLACK_PEN);
    dc.DrawRectangle(0, 0, boxWidth_, boxHeight_);
    dc.SetFont(font_);
    dc.SetTextForeground(*wxBLACK);
    const int textHeight = dc.GetTextExtent(text_).y;
    // The text starts 4 pixels in and is centred by its measured height: a 15-pixel line in a box
    // of 21 starts at y = 3.
    dc.DrawText(text_, 4, (boxHeight_ - textHeight) / 2);
    dc.SelectObject(wxNullBitmap);
    dirty_ = false;
}
