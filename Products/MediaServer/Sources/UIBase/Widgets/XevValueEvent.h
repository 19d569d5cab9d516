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
