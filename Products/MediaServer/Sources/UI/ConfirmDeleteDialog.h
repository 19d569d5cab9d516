#pragma once

#include <string>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

class wxButton;
class wxCheckBox;
class wxCommandEvent;
class wxStaticText;

// "Are you sure?" before a deletion. The opener loads the layout
// "ID_CONFIRMDELETEDIALOG" into it, calls Init, shows it modally (1 yes,
// 0 no) and reads the do-not-show-again choice, which the dialog stores
// nowhere.
class ConfirmDeleteDialog : public FixedDPIFontDialog {
public:
    ConfirmDeleteDialog();
    ~ConfirmDeleteDialog() override = default;

    // Loads the layout with the parent; false when it is missing.
    bool Load(wxWindow* parent);
    // An empty question keeps the layout's own text.
    bool Init(const std::wstring& question);
    // Follows the box only through its change events.
    bool GetDontShowAgain() const noexcept { return dontShowAgain_; }

private:
    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);
    void OnDontShowAgain(wxCommandEvent& event);

    bool dontShowAgain_ = false;
    wxStaticText* question_ = nullptr;
    wxButton* yes_ = nullptr;
    wxButton* no_ = nullptr;
    wxCheckBox* dontShow_ = nullptr;
};
