/*
 * Forwards both overrides to wxDialog, placing the dialog over its parent's display before hiding
 * as well as showing.
 */
#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

#include "SystemAdapters/WXW/CentreOnParentDisplay.h"

bool FixedDPIFontDialog::SetFont(const wxFont& font)
{
    const wxFont copy(font);
    return wxDialog::SetFont(copy);
}

bool FixedDPIFontDialog::Show(bool show)
{
    CentreOnParentDisplay(GetParent(), this);
    return wxDialog::Show(show);
}
