#pragma once

#include <wx/event.h>

// Every scroll event of the control with the id, to the window's own handler,
// as a command-scroll entry of an event table takes them.
template <typename Window, typename Owner>
void BindCommandScroll(Window& window, void (Owner::*handler)(wxScrollEvent&), int id)
{
    const wxEventTypeTag<wxScrollEvent> types[] = {
        wxEVT_SCROLL_TOP,        wxEVT_SCROLL_BOTTOM,     wxEVT_SCROLL_LINEUP,
        wxEVT_SCROLL_LINEDOWN,   wxEVT_SCROLL_PAGEUP,     wxEVT_SCROLL_PAGEDOWN,
        wxEVT_SCROLL_THUMBTRACK, wxEVT_SCROLL_THUMBRELEASE, wxEVT_SCROLL_CHANGED,
    };
    for (const auto& type : types) {
        window.Bind(type, handler, &window, id);
    }
}
