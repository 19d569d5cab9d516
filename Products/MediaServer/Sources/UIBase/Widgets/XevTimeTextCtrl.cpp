/*
 * Keeps time_ in step with the text in both directions. OnText parses what the user types into
 * time_, and Reformat writes time_ back in its normal form, with updating_ set so that this text
 * isn't parsed again.
 */
#include "UIBase/Widgets/XevTimeTextCtrl.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevTimeTextCtrl, wxTextCtrl);

wxBEGIN_EVENT_TABLE(XevTimeTextCtrl, wxTextCtrl)
    EVT_TEXT(wxID_ANY, XevTimeTextCtrl::OnText)
    EVT_KILL_FOCUS(XevTimeTextCtrl::OnKillFocus)
wxEND_EVENT_TABLE()

XevTimeTextCtrl::XevTimeTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& position,
                                 const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, position, size, style, validator, name)
{
    // The derived handlers aren't active while the base constructor runs, so the initial text is
    // parsed here.
    time_ = TimeText::Parse(value.utf8_string());
}

void XevTimeTextCtrl::SetTimeMs(int64_t milliseconds)
{
    time_ = TimeText::FromMilliseconds(milliseconds);
    Reformat();
}

void XevTimeTextCtrl::Reformat()
{
    updating_ = true;
    SetValue(wxString::FromUTF8(time_.Format()));
    updating_ = false;
}

void XevTimeTextCtrl::OnText(wxCommandEvent& event)
{
    if (!updating_) {
        time_ = TimeText::Parse(GetValue().utf8_string());
    }
    // The parent commits on every change, ours included.
    event.Skip();
}

void XevTimeTextCtrl::OnKillFocus(wxFocusEvent& event)
{
    Reformat();
    event.Skip();
}
