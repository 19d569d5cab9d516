#pragma once

#include <string>

#include <wx/dialog.h>

class wxCommandEvent;

// "Are you sure?" before a deletion, from the resource
// "ID_CONFIRMDELETEDIALOG": a message, yes (modal result 1), no (0) and a
// do-not-show-again box.
class ConfirmDeleteDialog : public wxDialog {
public:
    ConfirmDeleteDialog() = default;
    ~ConfirmDeleteDialog() override = default;

    // False when the resource is missing.
    bool Load(wxWindow* parent);
    // An empty text keeps the resource's message.
    void SetMessage(const std::wstring& text);
    bool IsDontShowAgainChecked() const;

private:
    void OnYes(wxCommandEvent& event);
    void OnNo(wxCommandEvent& event);
};
