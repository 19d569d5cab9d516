/*
 * Hands wxPanel a copy of the font with nothing adjusted.
 */
#include "SystemAdapters/WXW/FixedDPIFontPanel.h"

bool FixedDPIFontPanel::SetFont(const wxFont& font)
{
    const wxFont copy(font);
    return wxPanel::SetFont(copy);
}
