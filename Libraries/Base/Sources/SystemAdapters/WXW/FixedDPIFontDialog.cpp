#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

#include <wx/display.h>

bool FixedDPIFontDialog::SetFont(const wxFont& font)
{
    const wxFont copy(font);
    return wxDialog::SetFont(copy);
}

void FixedDPIFontDialog::CentreOverParentsDisplay()
{
    wxWindow* parent = GetParent();
    if (parent == nullptr) {
        return;
    }
    const int own = wxDisplay::GetFromWindow(this);
    const int parents = wxDisplay::GetFromWindow(parent);
    if (own != parents) {
        CentreOnParent(wxBOTH);
    }
}

bool FixedDPIFontDialog::Show(bool show)
{
    if (show) {
        CentreOverParentsDisplay();
    }
    return wxDialog::Show(show);
}
