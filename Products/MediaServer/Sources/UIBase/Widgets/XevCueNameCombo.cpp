/*
 * Passes its arguments unchanged to wxChoice; the action entry count starts at zero until the
 * owner sets it.
 */
#include "UIBase/Widgets/XevCueNameCombo.h"

XevCueNameCombo::XevCueNameCombo(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size,
                                 const wxArrayString& choices, long style, const wxValidator& validator,
                                 const wxString& name)
    : wxChoice(parent, id, position, size, choices, style, validator, name)
{
}
