/*
 * Moves a dialog onto its parent's centre when the two are on different displays; a null window
 * leaves everything in place.
 */
#include "SystemAdapters/WXW/CentreOnParentDisplay.h"

#include <wx/display.h>
#include <wx/window.h>

void CentreOnParentDisplay(wxWindow* parent, wxWindow* dialog, const DisplayOfWindow& displayOf)
{
    if (parent == nullptr || dialog == nullptr) {
        return;
    }
    const auto display = [&](const wxWindow* window) {
        return displayOf ? displayOf(window) : wxDisplay::GetFromWindow(window);
    };
    if (display(parent) == display(dialog)) {
        return;
    }
    const wxPoint at = parent->GetPosition();
    const wxSize size = parent->GetSize();
    const wxSize own = dialog->GetSize();
    // Parent at x 100 and 800 wide, dialog 300 wide: 100 + 400 - 150 = 350, so both centres are at
    // 500.
    dialog->Move(at.x + size.x / 2 - own.x / 2, at.y + size.y / 2 - own.y / 2);
}
