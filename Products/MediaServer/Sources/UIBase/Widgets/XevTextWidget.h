#pragma once

#include <wx/textctrl.h>

// A text field whose value changes made in code never reach the owner as
// text events: the owner's handler sees only what the user types.
class XevTextWidget : public wxTextCtrl {
public:
    XevTextWidget() = default;
    ~XevTextWidget() override = default;

    void SetValue(const wxString& value) override;

private:
    void OnText(wxCommandEvent& event);

    bool settingValue_ = false;

    wxDECLARE_DYNAMIC_CLASS(XevTextWidget);
    wxDECLARE_EVENT_TABLE();
};
