/*
 * Enlarges each font given to SetFont before wxStaticText gets it: with the defaults, 10 points
 * become 13 and bold.
 */
#include "UIBase/Widgets/XevTitleText.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevTitleText, wxStaticText);

XevTitleText::XevTitleText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                           const wxSize& size, long style, const wxString& name, int pointSizeIncrease, int bold)
    : wxStaticText(parent, id, label, position, size, style, name)
    , pointSizeIncrease_(pointSizeIncrease)
    , bold_(bold)
{
}

bool XevTitleText::SetFont(const wxFont& font)
{
    wxFont larger(font);
    // An invalid font has no size to raise, so it goes to the base unchanged.
    if (larger.IsOk()) {
        larger.SetPointSize(larger.GetPointSize() + pointSizeIncrease_);
        if (bold_ != 0) {
            larger.MakeBold();
        }
    }
    return wxStaticText::SetFont(larger);
}
