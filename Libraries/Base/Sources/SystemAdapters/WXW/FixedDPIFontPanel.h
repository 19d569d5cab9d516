#pragma once

#include <wx/panel.h>

// The base of the program's layout-built settings pages. As for the
// dialogs, a font given to the page reaches the toolkit window as it stands,
// whatever the screen's resolution.
class FixedDPIFontPanel : public wxPanel {
public:
    FixedDPIFontPanel() = default;

    bool SetFont(const wxFont& font) override;
};
