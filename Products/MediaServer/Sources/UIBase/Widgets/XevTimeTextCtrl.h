#pragma once

#include <cstdint>

#include <wx/textctrl.h>

#include "UIBase/Widgets/TimeText.h"

// A one-line field for a duration. The user types a loose form (see
// TimeText); the field keeps the time and shows the normal form again when it
// loses the focus. Text events go on to the parent's handlers, also those of
// the field's own rewrites.
class XevTimeTextCtrl : public wxTextCtrl {
public:
    XevTimeTextCtrl() = default;
    XevTimeTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                    const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
                    const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr);
    ~XevTimeTextCtrl() override = default;

    // Shows the normal form; the rewrite is a text change.
    void SetTimeMs(int64_t milliseconds);
    int64_t GetTimeMs() const { return time_.ToMilliseconds(); }
    void Reformat();

private:
    void OnText(wxCommandEvent& event);
    void OnKillFocus(wxFocusEvent& event);

    bool updating_ = false;
    TimeText time_;

    wxDECLARE_DYNAMIC_CLASS(XevTimeTextCtrl);
    wxDECLARE_EVENT_TABLE();
};
