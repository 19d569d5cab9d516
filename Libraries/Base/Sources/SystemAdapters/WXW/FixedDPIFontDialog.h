#pragma once

#include <wx/dialog.h>

// The base of the program's dialogs. The layout-built ones are made empty
// and their openers load the layout resource into them. A font given to the
// dialog reaches the toolkit window as it stands, whatever the screen's
// resolution; showing a dialog on another display than its parent's first
// brings it over the parent.
class FixedDPIFontDialog : public wxDialog {
public:
    FixedDPIFontDialog() = default;
    FixedDPIFontDialog(wxWindow* parent, wxWindowID id, const wxString& title,
                       const wxPoint& position = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxDEFAULT_DIALOG_STYLE, const wxString& name = wxASCII_STR(wxDialogNameStr))
        : wxDialog(parent, id, title, position, size, style, name)
    {
    }

    bool SetFont(const wxFont& font) override;
    bool Show(bool show = true) override;
};
