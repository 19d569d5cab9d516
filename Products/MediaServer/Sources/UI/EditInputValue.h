#pragma once

#include <wx/string.h>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

class wxCommandEvent;
class wxStaticText;
class wxTextCtrl;

// The modal dialog in which the user types a knob's exact value (0 to 1).
// Made empty; the opener loads the layout "ID_EDITINPUTVALUE" into it, then
// calls Init. Ends with kAccepted (OK or Enter) or kCancelled.
class EditInputValue : public FixedDPIFontDialog {
public:
    static constexpr int kAccepted = 5100;
    static constexpr int kCancelled = 5101;

    EditInputValue() = default;

    // An empty name keeps the layout's title and label. True.
    bool Init(const wxString& controlName, double value);
    double GetValue() const noexcept { return value_; }

private:
    void OnAccept(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    // Children of the layout: the toolkit owns them.
    wxTextCtrl* valueText_ = nullptr;
    wxStaticText* controlName_ = nullptr;
    double value_ = 0.0;

    wxDECLARE_DYNAMIC_CLASS(EditInputValue);
    wxDECLARE_EVENT_TABLE();
};
