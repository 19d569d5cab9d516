/*
 * Lets the user type a number and keeps it within 0 to 1. Init puts the start value into the text
 * field and remembers it, so GetValue returns that value if the dialog is cancelled or the text
 * cannot be read. Both handlers end the modal loop with their own code, which tells the opener
 * whether to use the value.
 */
#include "UI/EditInputValue.h"

#include <algorithm>
#include <cmath>

#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

wxIMPLEMENT_DYNAMIC_CLASS(EditInputValue, FixedDPIFontDialog);

wxBEGIN_EVENT_TABLE(EditInputValue, FixedDPIFontDialog)
    EVT_BUTTON(EditInputValue::kAccepted, EditInputValue::OnAccept)
    EVT_BUTTON(EditInputValue::kCancelled, EditInputValue::OnCancel)
wxEND_EVENT_TABLE()

bool EditInputValue::Init(const wxString& controlName, double value)
{
    value_ = value;
    valueText_ = XRCCTRL(*this, "ID_VALTEXTCTRL", wxTextCtrl);
    if (valueText_ != nullptr) {
        valueText_->SetValue(wxString::FromCDouble(value, 2));
        valueText_->SelectAll();
        valueText_->Bind(wxEVT_TEXT_ENTER, &EditInputValue::OnAccept, this);
    }
    controlName_ = XRCCTRL(*this, "ID_CONTROLNAME", wxStaticText);
    if (!controlName.empty()) {
        SetTitle(controlName + " Value");
        if (controlName_ != nullptr) {
            controlName_->SetLabel(controlName);
        }
    }
    return true;
}

void EditInputValue::OnAccept(wxCommandEvent& /*event*/)
{
    // A dot is the decimal separator whatever the user's locale.
    double typed = 0.0;
    // NaN is refused because std::clamp would pass it through. Typing 1.7 gives 1, and -3 gives 0.
    if (valueText_ != nullptr && valueText_->GetValue().ToCDouble(&typed) && !std::isnan(typed)) {
        value_ = std::clamp(typed, 0.0, 1.0);
    }
    EndModal(kAccepted);
}

void EditInputValue::OnCancel(wxCommandEvent& /*event*/)
{
    EndModal(kCancelled);
}
