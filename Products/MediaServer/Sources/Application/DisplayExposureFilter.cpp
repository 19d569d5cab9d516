/*
 * Reports paint, size and show events of up to four watched windows through a callback, using a
 * toolkit-wide event filter that is installed from Watch until Stop.
 */
#include "Application/DisplayExposureFilter.h"

#include <algorithm>

#include <wx/event.h>
#include <wx/window.h>

DisplayExposureFilter::~DisplayExposureFilter()
{
    Stop();
}

void DisplayExposureFilter::Watch(const std::array<wxWindow*, kMaxWindows>& windows)
{
    for (size_t i = 0; i < kMaxWindows; ++i) {
        windows_[i] = windows[i];
    }
    // A repeated Watch only swaps the windows; the filter is added once, so one removal is enough.
    if (!installed_) {
        wxEvtHandler::AddFilter(this);
        installed_ = true;
    }
}

void DisplayExposureFilter::Stop()
{
    if (installed_) {
        wxEvtHandler::RemoveFilter(this);
        installed_ = false;
    }
    windows_.fill(nullptr);
}

int DisplayExposureFilter::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_PAINT || type == wxEVT_SIZE || type == wxEVT_SHOW) {
        const wxObject* object = event.GetEventObject();
        const bool watched = object != nullptr && std::find(windows_.begin(), windows_.end(), object) != windows_.end();
        if (watched && exposed_) {
            exposed_();
        }
    }
    // Lets the event go on to its usual handlers.
    return Event_Skip;
}
