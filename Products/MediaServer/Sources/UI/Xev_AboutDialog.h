#pragma once

#include <cstdint>

#include <wx/string.h>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

class wxBoxSizer;
class wxWindow;

// The modal about box: side picture, version title, build line, credits and
// the notices of the outside components this build uses, laid out from a
// small markup: "<br/>" ends a row, "<a>...</a>" is a link whose text is
// its address, other text is a label in the toolkit's label markup (so
// "<b>...</b>" is bold) and a line feed separates two labels of a row.
// Made empty; the opener loads the layout "ID_ABOUT_DIALOG" into it, then
// calls Init.
class Xev_AboutDialog : public FixedDPIFontDialog {
public:
    static constexpr int kFirstControlId = 6000;

    Xev_AboutDialog() = default;

    void Init();
    // One block of markup, from a new row on.
    void AddText(const wxString& text);

    // The text panel's rows: each item a horizontal sizer. Null before Init.
    wxBoxSizer* GetTextSizer() const noexcept { return sizer_; }

    // The build's texts.
    static wxString BuildLine();
    static wxString CreditsText();
    static wxString NoticesText();

private:
    void StartRow();

    // Child of the layout: the toolkit owns it, and the sizers with it.
    wxWindow* panel_ = nullptr;
    wxBoxSizer* sizer_ = nullptr;
    wxBoxSizer* row_ = nullptr;
    int32_t controls_ = 0;

    wxDECLARE_DYNAMIC_CLASS(Xev_AboutDialog);
};
