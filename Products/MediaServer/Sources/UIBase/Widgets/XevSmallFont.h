#pragma once

#include <algorithm>

#include <wx/font.h>

// The smaller font of the compact rows (the simple-mode cells, the patch row,
// the cue player's bar): three points below the window's, never under six.
inline wxFont XevSmallFont(const wxFont& font)
{
    wxFont small(font);
    small.SetPointSize(std::max(6, font.GetPointSize() - 3));
    return small;
}
