#pragma once

#include <wx/event.h>
#include <wx/window.h>

// Tells the owner of a value widget that the user changed it: a thumb-track
// scroll event with the widget's id, handled at once and passed on to the
// parents like a command event.
inline void SendValueChanged(wxWindow& widget, int position)
{
    wxScrollEvent event(wxEVT_SCROLL_THUMBTRACK, widget.GetId(), position, 0);
    event.SetEventObject(&widget);
    widget.GetEventHandler()->ProcessEvent(event);
}

// The drag of a value widget: the press captures the mouse, the release or
// a lost capture ends the drag.
class ValueDrag {
public:
    bool IsDragging() const noexcept { return dragging_; }
    int GetGrabOffset() const noexcept { return grabOffset_; }

    // A press at row y with the thumb centred at row centre, half its height
    // either way: a press on the thumb keeps its offset, one elsewhere jumps
    // (offset 0). Whether the press jumped.
    bool Press(wxWindow& widget, int y, int centre, int half)
    {
        dragging_ = true;
        if (!widget.HasCapture()) {
            widget.CaptureMouse();
        }
        const bool onThumb = y >= centre - half && y <= centre + half;
        grabOffset_ = onThumb ? y - centre : 0;
        return !onThumb;
    }
    void Release(wxWindow& widget)
    {
        if (dragging_ && widget.HasCapture()) {
            widget.ReleaseMouse();
        }
        dragging_ = false;
    }
    void CaptureLost() noexcept { dragging_ = false; }

private:
    bool dragging_ = false;
    int grabOffset_ = 0;
};
