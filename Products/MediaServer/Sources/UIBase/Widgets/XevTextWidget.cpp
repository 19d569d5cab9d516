/*
 * Raises a flag while code sets the text, so that OnText can hold back the event
 * wxTextCtrl::SetValue sends during the call.
 */
#include "UIBase/Widgets/XevTextWidget.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevTextWidget, wxTextCtrl);

wxBEGIN_EVENT_TABLE(XevTextWidget, wxTextCtrl)
    EVT_TEXT(wxID_ANY, XevTextWidget::OnText)
wxEND_EVENT_TABLE()

void XevTextWidget::SetValue(const wxString& value)
{
    settingValue_ = true;
    wxTextCtrl::SetValue(value);
    settingValue_ = false;
}

void XevTextWidget::OnText(wxCommandEvent& event)
{
    if (!settingValue_) {
        event.Skip();
    }
}
