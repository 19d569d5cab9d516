/*
 * Draws a two-bar rate meter and switches the pictures of an indicator lamp. For the meter,
 * SetRates stores the rates and marks them dirty; DrawContent then turns them into bar widths,
 * paints bars and numbers into the back buffer and records where each text went. For the lamp,
 * LoadBitmaps has to fill all six pictures before SetState accepts a change.
 */
#include "UIBase/Widgets/XevStatusWidgets.h"

#include <algorithm>
#include <cmath>

#include <wx/dcmemory.h>

#include "Engine/GPU/DisplayerService.h"
#include "System/BitmapResourceService.h"
#include "System/Path.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevStatusText, wxPanel);
wxIMPLEMENT_DYNAMIC_CLASS(XevStatusLED, wxStaticBitmap);

namespace {

// Scales a ratio to whole pixels, cut down, within 0 to 146: 0.5 gives 73 and 1.2 gives 146. The
// negated test also sends NaN to 0, and the upper limit is tested while the value is still a
// float, because converting one too large for an int is undefined.
int BarWidth(float ratio)
{
    if (!(ratio > 0.0f)) {
        return 0;
    }
    const float width = std::trunc(ratio * static_cast<float>(XevStatusText::kBarWidth));
    return width >= static_cast<float>(XevStatusText::kBarWidth) ? XevStatusText::kBarWidth : static_cast<int>(width);
}

bool DisplayServiceHasOwnDisplays()
{
    const DisplayerService* displays = DisplayerService::Get();
    return displays != nullptr && displays->HasOwnDisplays();
}

} // namespace

void XevStatusText::Init()
{
    dirty_ = true;
    // At least 60 x 42; a layout that gives the bars their full 150 pixels keeps them.
    const wxSize size(std::max(60, GetSize().x), std::max(42, GetSize().y));
    SetMinSize(size);
    SetSize(size);
}

void XevStatusText::SetRates(float graph, float engine, float display)
{
    if (graph == graph_ && engine == engine_ && display == display_) {
        return;
    }
    graph_ = graph;
    engine_ = engine;
    display_ = display;
    dirty_ = true;
    Refresh(false);
}

int XevStatusText::UpperBarWidth(float engine, float display)
{
    return display > 0.0f ? BarWidth(engine / display) : 0;
}

int XevStatusText::LowerBarWidth(float graph)
{
    // A graph rate of 50 is a quarter of the scale: 36.5 pixels, cut to 36.
    return BarWidth(graph / kGraphScale);
}

void XevStatusText::DrawContent(wxBitmap& backBuffer, bool isNew)
{
    // The back buffer still holds the last drawing, so work is needed only after a rate change or
    // in a new buffer.
    if (!dirty_ && !isNew) {
        return;
    }
    const wxColour fg = GetForegroundColour();
    const wxColour bg = GetBackgroundColour();
    wxMemoryDC dc(backBuffer);
    dc.SetBackground(wxBrush(bg, wxBRUSHSTYLE_SOLID));
    dc.Clear();
    dc.SetPen(wxPen(fg, 1, wxPENSTYLE_SOLID));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Each frame leaves two pixels around its bar: 150 - 4 is kBarWidth, and 19 - 4 is the bar
    // height of 15.
    const wxRect upperRow(0, 1, 150, 19);
    const wxRect lowerRow(0, 23, 150, 19);
    dc.DrawRectangle(upperRow);
    dc.DrawRectangle(lowerRow);

    const bool shown = DisplayServiceHasOwnDisplays();
    // Read before upperShown_ is overwritten, as the text step below compares the two.
    const bool previous = upperShown_;
    upperShown_ = shown;

    dc.SetBrush(wxBrush(fg, wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    int upper = 0;
    if (shown) {
        upper = UpperBarWidth(engine_, display_);
        dc.DrawRectangle(2, 3, upper, 15);
    }
    const int lower = LowerBarWidth(graph_);
    dc.DrawRectangle(2, 25, lower, 15);

    // Each text is kept once with the place it is painted at, whichever
    // colours it takes there.
    painted_.clear();
    const auto note = [&](const wxString& text, const wxPoint& at, const wxRect& row) {
        painted_.push_back({text.ToStdWstring(), wxRect(at, dc.GetTextExtent(text)), row});
    };
    const wxString engineText = wxString::Format("%3.2f", static_cast<double>(engine_));
    // A drawing that switches the upper bar on or off leaves its text for the next one.
    if (shown == previous) {
        if (shown) {
            const wxPoint engineAt(3, 1);
            // Numbers have to stay readable on and off the bar. The whole text goes down in the
            // background colour, then the part right of the bar is repainted in the foreground
            // colour. With a 73 pixel bar the colours change at x = 75.
            dc.SetTextForeground(bg);
            dc.DrawText(engineText, engineAt);
            dc.SetClippingRegion(upper + 2, 3, kBarWidth, 15);
            dc.SetTextForeground(fg);
            dc.DrawText(engineText, engineAt);
            dc.DestroyClippingRegion();
            note(engineText, engineAt, upperRow);
            const wxString displayText = wxString::Format("display %3.2f", static_cast<double>(display_));
            // Right-aligned to end at x = 146. Here the foreground colour comes first, and only
            // the part over the bar is repainted.
            const wxPoint displayAt(kBarWidth - dc.GetTextExtent(displayText).x, 1);
            dc.SetTextForeground(fg);
            dc.DrawText(displayText, displayAt);
            if (upper > 0) {
                dc.SetClippingRegion(2, 3, upper, 15);
                dc.SetTextForeground(bg);
                dc.DrawText(displayText, displayAt);
                dc.DestroyClippingRegion();
            }
            note(displayText, displayAt, upperRow);
        } else {
            const wxPoint labelAt(3, 1);
            const wxPoint engineAt(29, 1);
            // No bar lies under this row, so one pass in the foreground colour is enough.
            dc.SetTextForeground(fg);
            dc.DrawText("gpu", labelAt);
            dc.DrawText(engineText, engineAt);
            note("gpu", labelAt, upperRow);
            note(engineText, engineAt, upperRow);
        }
    }

    const wxString graphText = wxString::Format("%3.2f", static_cast<double>(graph_));
    const wxPoint labelAt(3, 23);
    const wxPoint graphAt(29, 23);
    // The same two passes as for the engine's number, split where the lower bar ends.
    dc.SetTextForeground(bg);
    dc.DrawText("cpu", labelAt);
    dc.DrawText(graphText, graphAt);
    dc.SetClippingRegion(lower + 2, 25, kBarWidth, 15);
    dc.SetTextForeground(fg);
    dc.DrawText("cpu", labelAt);
    dc.DrawText(graphText, graphAt);
    dc.DestroyClippingRegion();
    note("cpu", labelAt, lowerRow);
    note(graphText, graphAt, lowerRow);
    dc.SelectObject(wxNullBitmap);
    dirty_ = false;
}

void XevStatusLED::LoadBitmaps(const Path& folder, const std::wstring& prefix)
{
    // The order has to match the State values, since the same index picks the file name here and
    // the picture in SetState.
    static constexpr const wchar_t* kColours[kStateCount] = {L"blue", L"green", L"off", L"red", L"orange", L"yellow"};
    for (int i = 0; i < kStateCount; ++i) {
        Path path(folder);
        // Emptied first, so a path that can't be built leaves no picture from an earlier load.
        pictures_[static_cast<size_t>(i)].reset();
        if (path.Append(prefix + L"-" + kColours[i] + L".png")) {
            pictures_[static_cast<size_t>(i)] = BitmapResourceService::Instance()->GetBitmap(path);
        }
    }
    if (const auto& off = pictures_[kOff]; off && off->IsOk()) {
        SetBitmap(*off);
    }
}

void XevStatusLED::SetState(int state)
{
    if (state == state_) {
        return;
    }
    // All six are checked before state_ is stored. A call that comes too early therefore changes
    // nothing, and the same call works once the pictures are loaded.
    for (const auto& picture : pictures_) {
        if (!picture || !picture->IsOk()) {
            return;
        }
    }
    state_ = state;
    if (state >= 0 && state < kStateCount) {
        SetBitmap(*pictures_[static_cast<size_t>(state)]);
    }
}
