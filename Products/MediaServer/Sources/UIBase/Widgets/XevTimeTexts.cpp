/*
 * Draws three kinds of time display into back buffers. Setters store the new value, set dirty_ and
 * ask for a repaint; DrawContent returns at once unless dirty_ is set or the buffer is new, and
 * clears the flag when done. Text is formatted by static functions that depend only on their
 * arguments.
 */
#include "UIBase/Widgets/XevTimeTexts.h"

#include <cwchar>

#include <wx/dcmemory.h>

#include "Engine/VisualSources/SecondsToTimecode.h"
#include "UI/XevApplication.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevTimeCodeText, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevPlaybackSingleTimingText, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevPlaybackTimingText, wxPanel);

wxBEGIN_EVENT_TABLE(XevTimeCodeText, XevBackBufferWidget)
    EVT_ENTER_WINDOW(XevTimeCodeText::OnMouseEnter)
    EVT_LEAVE_WINDOW(XevTimeCodeText::OnMouseLeave)
wxEND_EVENT_TABLE()

namespace {

// Clears the bitmap to the widget's background colour.
void ClearToBackground(wxDC& dc, const wxWindow& window)
{
    dc.SetBackground(wxBrush(window.GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.Clear();
}

} // namespace

XevTimeCodeText::XevTimeCodeText() = default;

void XevTimeCodeText::SetTime(int64_t seconds, int32_t frames)
{
    if (seconds == seconds_ && frames == frames_) {
        return;
    }
    seconds_ = seconds;
    frames_ = frames;
    dirty_ = true;
    Refresh(false);
}

void XevTimeCodeText::Clear()
{
    // The label stays, and while it isn't empty it is still shown instead of the dashes.
    seconds_ = 0;
    frames_ = 0;
    dirty_ = true;
    Refresh(true);
}

void XevTimeCodeText::SetLabel(const wxString& label)
{
    // The text is kept only in label_; the base class's SetLabel isn't called.
    label_ = label.ToStdWstring();
    dirty_ = true;
    Refresh(false);
}

wxString XevTimeCodeText::FormatValue(const std::wstring& label, int64_t seconds, int32_t frames)
{
    if (!label.empty()) {
        return label;
    }
    // Zero seconds with zero frames stands for no time, so a time of exactly zero shows dashes
    // too.
    if (seconds == 0 && frames == 0) {
        return " - - : - - : - - : - -";
    }
    // 3725 seconds and 7 frames give 1 hour, 62 - 60 = 2 minutes and 5 seconds: 01:02:05:07. Hours
    // don't wrap at 24. The casts below are needed because %d takes an int.
    const int64_t hours = seconds / 3600;
    const int64_t minutes = seconds / 60 - hours * 60;
    return wxString::Format("%02d:%02d:%02d:%02d", static_cast<int>(hours), static_cast<int>(minutes),
                            static_cast<int>(seconds % 60), static_cast<int>(frames));
}

void XevTimeCodeText::DrawContent(wxBitmap& backBuffer, bool isNew)
{
    if (!dirty_ && !isNew) {
        return;
    }
    const int height = backBuffer.GetHeight();
    const wxColour colour = colour_.IsOk() ? colour_ : GetForegroundColour();
    wxMemoryDC dc(backBuffer);
    ClearToBackground(dc, *this);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(wxPen(colour, 1, wxPENSTYLE_SOLID));
    dc.SetTextForeground(colour);
    // Kept because the bold font is for "TC" only; the value is drawn in the font the DC started
    // with.
    const wxFont remembered = dc.GetFont();
    wxFont bold = XevApplication::GetDefaultFont();
    bold.MakeBold();
    bold.SetPointSize(11);
    dc.SetFont(bold);
    // Starting at -1 and two pixels higher than the bitmap, the box has its left, top and bottom
    // edges outside it. Only the right edge shows, at labelBoxWidth_ + 41, the column where the
    // value box begins.
    dc.DrawRectangle(-1, -1, labelBoxWidth_ + 43, height + 2);
    dc.DrawText("TC", tcLabelX_, 0);
    dc.DrawRectangle(labelBoxWidth_ + 41, 0, valueBoxEnd_ - labelBoxWidth_, height);
    dc.SetFont(remembered);
    dc.DrawText(FormatValue(label_, seconds_, frames_), labelBoxWidth_ + 44, 0);
    dc.SelectObject(wxNullBitmap);
    dirty_ = false;
}

void XevTimeCodeText::OnMouseEnter(wxMouseEvent& event)
{
    // Applied on entry, so a text given to SetToolTipText shows from the next time the mouse comes
    // in.
    SetToolTip(toolTipText_);
    event.Skip();
}

void XevTimeCodeText::OnMouseLeave(wxMouseEvent& event)
{
    event.Skip();
}

XevPlaybackSingleTimingText::XevPlaybackSingleTimingText()
    : font_(13, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD)
{
}

std::wstring XevPlaybackSingleTimingText::FormatTime(float seconds)
{
    const Timecode timecode = SecondsToTimecode(static_cast<double>(seconds));
    const auto prefix = [](int value) { return value < 10 ? L"0" : L""; };
    wchar_t text[54];
    // Hours 1, minutes 2, seconds 5 and hundredths 48 give 01:02'05"4; the tenths are cut, not
    // rounded.
    std::swprintf(text, 54, L"%ls%d:%ls%d'%ls%d\"%d", prefix(timecode.hours), timecode.hours, prefix(timecode.minutes),
                  timecode.minutes, prefix(timecode.seconds), timecode.seconds, timecode.hundredths / 10);
    return text;
}

void XevPlaybackSingleTimingText::SetTime(float seconds)
{
    // lastTime_ starts at -1, so a first time of 0 isn't taken for a repeat.
    if (seconds == lastTime_) {
        return;
    }
    lastTime_ = seconds;
    const std::wstring text = FormatTime(seconds);
    std::wcsncpy(text_, text.c_str(), 53);
    // wcsncpy adds no terminator when the text fills all 53 characters.
    text_[53] = L'\0';
    dirty_ = true;
    Refresh(false);
}

void XevPlaybackSingleTimingText::Reset()
{
    // Set here as well because SetTime returns early when the time is already 0, and the next
    // drawing still has to pick up the white.
    dirty_ = true;
    SetTime(0.0f);
    textColour_ = wxColour(255, 255, 255);
}

void XevPlaybackSingleTimingText::DrawContent(wxBitmap& backBuffer, bool isNew)
{
    if (!dirty_ && !isNew) {
        return;
    }
    wxMemoryDC dc(backBuffer);
    ClearToBackground(dc, *this);
    dc.SetFont(font_);
    // Until Reset has set a colour, textColour_ is invalid and the window's foreground is used.
    dc.SetTextForeground(textColour_.IsOk() ? textColour_ : GetForegroundColour());
    dc.DrawText(text_, 4, 4);
    dc.SelectObject(wxNullBitmap);
    dirty_ = false;
}

void XevPlaybackTimingText::DrawContent(wxBitmap& backBuffer, bool isNew)
{
    if (!dirty_ && !isNew) {
        return;
    }
    wxMemoryDC dc(backBuffer);
    ClearToBackground(dc, *this);
    dc.SetFont(wxFont(11, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    dc.SetTextForeground(labelColour_.IsOk() ? labelColour_ : GetForegroundColour());
    dc.DrawText("E", 0, 0);
    dc.DrawText("R", 0, 16);
    // labelColour_ applies to the two letters only; the values use the window's foreground.
    dc.SetTextForeground(GetForegroundColour());
    dc.DrawText(firstValue_, 12, 0);
    dc.DrawText(secondValue_, 12, 16);
    dc.SelectObject(wxNullBitmap);
    dirty_ = false;
}
