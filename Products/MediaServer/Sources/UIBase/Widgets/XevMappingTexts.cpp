#include "UIBase/Widgets/XevMappingTexts.h"

#include <wx/dcmemory.h>
#include <wx/settings.h>

#include "UI/XevApplication.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevCellMappingText, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevOutputText, wxPanel);

namespace {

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
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawRectangle(0, 0, width, height);

    const auto centred = [width](int textWidth) { return (width - 4 - textWidth) / 2 + 2; };
    const wxFont large(13, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);
    const wxFont small(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);

    dc.SetFont(large);
    const wxSize title = dc.GetTextExtent(title_);
    dc.DrawText(title_, centred(title.x), 3);
    dc.DrawLine(0, title.y + 5, width, title.y + 5);

    dc.SetFont(small);
    const wxSize dmxLabel = dc.GetTextExtent("DMX");
    dc.DrawText("DMX", centred(dmxLabel.x), title.y + 9);
    const int y1 = title.y + dmxLabel.y + 10;
    int h1 = dc.GetTextExtent("123").y;
    if (!dmx_.empty()) {
        const wxSize dmx = dc.GetTextExtent(dmx_);
        dc.DrawText(dmx_, centred(dmx.x), y1);
        h1 = dmx.y;
    }
    const int y2 = y1 + h1 + 2;
    dc.DrawLine(0, y2, width, y2);

    const wxSize midiLabel = dc.GetTextExtent("MIDI");
    dc.DrawText("MIDI", centred(midiLabel.x), y2 + 4);
    const int y3 = y2 + midiLabel.y + 5;
    int h2 = dc.GetTextExtent("123").y;
    if (!midi_.empty()) {
        const wxSize midi = dc.GetTextExtent(midi_);
        dc.DrawText(midi_, centred(midi.x), y3);
        h2 = midi.y;
    }
    dc.DrawText(fourth_, centred(dc.GetTextExtent(fourth_).x), y3 + h2 + 1);
    dc.SelectObject(wxNullBitmap);
    dirty = false;
}

XevOutputText::XevOutputText()
    : font_(*wxNORMAL_FONT)
{
}

void XevOutputText::FitToWidget()
{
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
    dc.DrawText(text_, 4, (boxHeight_ - textHeight) / 2);
    dc.SelectObject(wxNullBitmap);
    dirty_ = false;
}
