#pragma once

#include <wx/stattext.h>

// A static text whose font is always shown larger (and bold) than the font
// it is given, whoever sets it: the layout loader, code or the parent.
class XevTitleText : public wxStaticText {
public:
    // The layout loader's: 3 points larger, bold.
    XevTitleText() = default;
    XevTitleText(wxWindow* parent, wxWindowID id, const wxString& label, const wxPoint& position,
                 const wxSize& size, long style, const wxString& name, int pointSizeIncrease, int bold);
    ~XevTitleText() override = default;

    bool SetFont(const wxFont& font) override;

private:
    int pointSizeIncrease_ = 3;
    int bold_ = 1;

    wxDECLARE_DYNAMIC_CLASS(XevTitleText);
};
