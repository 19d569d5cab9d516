/*
 * Draws a playback bar with three draggable handles, for the loop's begin, its end and the start
 * point, plus a line at the play position. Positions are fractions of the bar's width, 0 to 1 in a
 * drag. Init loads the markers and fixes the layout; the setters and the mouse change the
 * fractions and mark the content dirty, and DrawContent renders it again. Only the mouse path
 * sends a value event, so setting a value from outside does not echo back.
 */
#include "UIBase/Widgets/XevPlaybackControl.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include <wx/dcmemory.h>

#include "Controllers/ControlRoom.h"
#include "System/Path.h"
#include "System/ZelResourcesService.h"
#include "UIBase/Widgets/XevValueEvent.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevPlaybackControl, wxPanel);

wxBEGIN_EVENT_TABLE(XevPlaybackControl, XevBackBufferWidget)
    EVT_LEFT_DOWN(XevPlaybackControl::OnMouseDown)
    EVT_LEFT_UP(XevPlaybackControl::OnMouseUp)
    EVT_MOTION(XevPlaybackControl::OnMouseMove)
    EVT_MOUSE_CAPTURE_LOST(XevPlaybackControl::OnCaptureLost)
wxEND_EVENT_TABLE()

namespace {

// The order matters: these index handles_, and dragMode_ holds the index plus one, so 1 is begin,
// 2 end, 3 start and 0 no drag.
enum { kBegin, kEnd, kStart };

wxBitmap LoadMarker(const wchar_t* name)
{
    ZelResourcesService* resources = ZelResourcesService::Get();
    if (resources == nullptr || name == nullptr) {
        return wxBitmap();
    }
    const std::wstring path = std::wstring(L"bitmap:playbackcontrol/") + name;
    const std::unique_ptr<wxImage> image = resources->LoadImage(Path(path.c_str()), wxBITMAP_TYPE_ANY);
    // A failed load gives an invalid bitmap, not an error; Width and Height then count it as 0,
    // and IsUsable turns the control off if a handle marker is affected.
    return image && image->IsOk() ? wxBitmap(*image) : wxBitmap();
}

int Width(const wxBitmap& bitmap)
{
    return bitmap.IsOk() ? bitmap.GetWidth() : 0;
}

int Height(const wxBitmap& bitmap)
{
    return bitmap.IsOk() ? bitmap.GetHeight() : 0;
}

bool StartPointRouted()
{
    // Without an existing control room this is false, and a drag then keeps the start point
    // bounded by the loop.
    const ControlRoom* room = ControlRoom::Existing();
    return room != nullptr && room->IsMovieStartPointRouted();
}

} // namespace

void XevPlaybackControl::Init(const wchar_t* background, const wchar_t* startMarker, const wchar_t* beginMarker,
                              const wchar_t* endMarker)
{
    background_ = LoadMarker(background);
    startMarker_ = LoadMarker(startMarker);
    beginMarker_ = LoadMarker(beginMarker);
    endMarker_ = LoadMarker(endMarker);
    const wxSize size = GetClientSize();
    const int bw = Width(beginMarker_);
    const int bh = Height(beginMarker_);
    const int sw = Width(startMarker_);
    const int sh = Height(startMarker_);
    handles_[kBegin] = {0, 0, bw, bh};
    handles_[kEnd] = {0, 0, Width(endMarker_), Height(endMarker_)};
    handles_[kStart] = {0, 0, sw, sh};
    // The start marker sits above the frame and the loop markers below it. With a client area of
    // 400 x 60, a start marker of 10 x 12 and a begin marker of 8 x 10, the frame is 390 x 38 at
    // (5, 12) and the bar 370 x 28 at (15, 17). This is worked out only here, so a new size takes
    // effect with the next Init.
    frame_ = {sw / 2, sh, size.x - sw, size.y - bh - sh};
    barInset_ = wxPoint(10, 5);
    barSize_ = wxSize(size.x - sw - 20, size.y - bh - sh - 10);
    loopBegin_ = 0.0f;
    loopEnd_ = 1.0f;
    playPosition_ = 0.0f;
    dragMode_ = 0;
    dirty_ = true;
}

bool XevPlaybackControl::IsUsable() const noexcept
{
    return beginMarker_.IsOk() && endMarker_.IsOk() && startMarker_.IsOk() && barSize_.x > 0 && barSize_.y > 0;
}

void XevPlaybackControl::Store(float& field, float value)
{
    // NaN is unequal even to itself, so storing it marks the control dirty each time. Values are
    // not clamped here; only a drag limits them to 0 to 1.
    if (value != field || std::isnan(value)) {
        field = value;
        dirty_ = true;
        Refresh(false);
    }
}

void XevPlaybackControl::SetStartPoint(float value)
{
    Store(startPoint_, value);
}

void XevPlaybackControl::SetLoopBegin(float value)
{
    Store(loopBegin_, value);
}

void XevPlaybackControl::SetLoopEnd(float value)
{
    Store(loopEnd_, value);
}

void XevPlaybackControl::SetPlayPosition(float value)
{
    Store(playPosition_, value);
}

wxRect XevPlaybackControl::GetBarRect() const
{
    return {frame_[0] + barInset_.x, frame_[1] + barInset_.y, barSize_.x, barSize_.y};
}

wxRect XevPlaybackControl::GetHandleRect(int handle)
{
    // Handles are placed on demand, so the rectangle is right even if a value changed since the
    // last drawing. A number outside 0 to 2 is taken as the nearest handle.
    PlaceHandles();
    const auto& h = handles_[static_cast<size_t>(std::clamp(handle, 0, 2))];
    return {h[0], h[1], h[2], h[3]};
}

void XevPlaybackControl::PlaceHandles()
{
    const auto bw = static_cast<float>(barSize_.x);
    const int left = frame_[0] + 10;
    // Centres the marker on its value: on a 370 pixel bar starting at x 15, a begin of 0.5 puts an
    // 8 pixel marker at 185 + 15 - 4 = 196, so its middle is at 200.
    handles_[kBegin][0] = static_cast<int>(loopBegin_ * bw + static_cast<float>(left - handles_[kBegin][2] / 2));
    handles_[kBegin][1] = frame_[1] + frame_[3];
    handles_[kEnd][0] = static_cast<int>(loopEnd_ * bw + static_cast<float>(left - handles_[kEnd][2] / 2));
    handles_[kEnd][1] = frame_[1] + frame_[3];
    handles_[kStart][0] = static_cast<int>(startPoint_ * bw + static_cast<float>(left - handles_[kStart][2] / 2));
    handles_[kStart][1] = frame_[1] - handles_[kStart][3];
}

void XevPlaybackControl::DrawContent(wxBitmap& backBuffer, bool isNew)
{
    // A new buffer holds no drawing yet, so it is filled even when no value has changed.
    if (!dirty_ && !isNew) {
        return;
    }
    ++drawCount_;
    const wxSize size = GetClientSize();
    wxMemoryDC dc(backBuffer);
    dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    if (IsUsable()) {
        PlaceHandles();
        const wxRect bar = GetBarRect();
        dc.SetBrush(wxBrush(wxColour(93, 93, 93), wxBRUSHSTYLE_SOLID));
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawRectangle(frame_[0], frame_[1], frame_[2], frame_[3]);
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetPen(*wxWHITE_PEN);
        dc.DrawRectangle(bar);
        dc.DrawBitmap(beginMarker_, handles_[kBegin][0], handles_[kBegin][1], true);
        dc.DrawBitmap(endMarker_, handles_[kEnd][0], handles_[kEnd][1], true);
        dc.DrawBitmap(startMarker_, handles_[kStart][0], handles_[kStart][1], true);

        dc.SetBrush(*wxWHITE_BRUSH);
        dc.SetPen(*wxTRANSPARENT_PEN);
        const int a = handles_[kBegin][0] + handles_[kBegin][2] / 2;
        const auto bw = static_cast<float>(bar.width);
        // A begin after the end means a loop that wraps round. With 0.75 and 0.25 on a 370 pixel
        // bar, two pieces of 92 pixels are filled, one from the begin handle to the right end and
        // one from the left end. Equal values fill nothing.
        if (loopBegin_ < loopEnd_) {
            dc.DrawRectangle(a, bar.y, static_cast<int>(bw * (loopEnd_ - loopBegin_)), bar.height);
        } else if (loopBegin_ > loopEnd_) {
            dc.DrawRectangle(a, bar.y, static_cast<int>((1.0 - static_cast<double>(loopBegin_)) * bar.width),
                             bar.height);
            dc.DrawRectangle(bar.x, bar.y, static_cast<int>(bw * loopEnd_), bar.height);
        }
        dc.SetBrush(wxBrush(GetBackgroundColour(), wxBRUSHSTYLE_SOLID));
        // Drawn last and in the background colour, so the line shows as a gap in the white loop
        // area.
        dc.DrawRectangle(static_cast<int>(bw * playPosition_ + static_cast<float>(bar.x)), bar.y, 2, bar.height);
    }
    dc.SelectObject(wxNullBitmap);
    dirty_ = false;
}

void XevPlaybackControl::OnMouseDown(wxMouseEvent& event)
{
    dragMode_ = 0;
    if (!IsUsable()) {
        return;
    }
    // The setters may have moved the values since the last drawing, so the handles are placed anew
    // before the hit test.
    PlaceHandles();
    const wxPoint at = event.GetPosition();
    // A later hit wins: the end handle over the begin, the start over both.
    for (int i = 0; i < 3; ++i) {
        const auto& h = handles_[static_cast<size_t>(i)];
        if (h[0] <= at.x && at.x <= h[0] + h[2] && h[1] <= at.y && at.y <= h[1] + h[3]) {
            dragMode_ = i + 1;
            // Remembering where the handle was gripped keeps it from jumping to the pointer on the
            // first move.
            grabOffset_ = at.x - h[0];
        }
    }
    if (dragMode_ != 0 && !HasCapture()) {
        CaptureMouse();
    }
}

void XevPlaybackControl::OnMouseUp(wxMouseEvent&)
{
    if (dragMode_ != 0) {
        dragMode_ = 0;
        // The capture may be gone already, and wxWidgets asserts when a window releases a mouse it
        // does not hold.
        if (HasCapture()) {
            ReleaseMouse();
        }
    }
}

void XevPlaybackControl::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // wxWidgets requires a window that captures the mouse to handle this event. The capture is
    // already lost here, so only the drag ends.
    dragMode_ = 0;
}

void XevPlaybackControl::OnMouseMove(wxMouseEvent& event)
{
    if (dragMode_ == 0) {
        return;
    }
    // Reverses PlaceHandles for the start handle: gripped 3 pixels in and moved to x 235 on a 370
    // pixel bar, it gives (235 - 3 - 10) / 370 = 0.6. The width cannot be zero, since a drag
    // begins only when IsUsable holds.
    const float d = std::clamp(
        static_cast<float>(event.GetPosition().x - grabOffset_ - 10) / static_cast<float>(barSize_.x), 0.0f, 1.0f);
    if (dragMode_ == 3) {
        startPoint_ = d;
    } else if (dragMode_ == 2) {
        loopEnd_ = d;
    } else {
        loopBegin_ = d;
    }
    if (!StartPointRouted()) {
        const float b = loopBegin_;
        const float e = loopEnd_;
        const float s = startPoint_;
        bool bounded = true;
        float lo = s;
        float hi = s;
        // In a loop that does not wrap, the start point is held inside it, whichever handle moves:
        // with begin 0.2 and start 0.5, pulling the end down to 0.4 takes the start to 0.4 as
        // well.
        if (e > b) {
            lo = b;
            hi = e;
        } else if (e > s) {
            lo = 0.0f;
            hi = e;
        } else if (s > b) {
            lo = b;
            hi = 1.0f;
        } else if (dragMode_ == 3) {
            lo = e;
            hi = b;
        } else {
            // The start point lies between the loop's end and begin: it stays.
            bounded = false;
        }
        if (bounded) {
            startPoint_ = std::max(lo, std::min(s, hi));
        }
    }
    // Sent after the bounds are applied, so that a handler reading the values sees the final ones.
    SendValueChanged(*this, 0);
    dirty_ = true;
    Refresh(false);
}
