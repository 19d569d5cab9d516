#include "UI/ConfirmDeleteDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

bool ConfirmDeleteDialog::Load(wxWindow* parent)
{
    if (!wxXmlResource::Get()->LoadDialog(this, parent, "ID_CONFIRMDELETEDIALOG")) {
        return false;
    }
    Bind(wxEVT_BUTTON, &ConfirmDeleteDialog::OnYes, this, XRCID("ID_BUTTON_YES"));
    Bind(wxEVT_BUTTON, &ConfirmDeleteDialog::OnNo, this, XRCID("ID_BUTTON_NO"));
    return true;
}

void ConfirmDeleteDialog::SetMessage(const std::wstring& text)
{
    if (text.empty()) {
        return;
    }
    if (auto* label = XRCCTRL(*this, "ID_CONFIRM_DELETE_LABEL", wxStaticText)) {
        label->SetLabel(text);
        Fit();
    }
}

bool ConfirmDeleteDialog::IsDontShowAgainChecked() const
{
    const auto* box = XRCCTRL(*this, "ID_CHECKBOX_DONT_SHOW", wxCheckBox);
    return box != nullptr && box->GetValue();
}

void ConfirmDeleteDialog::OnYes(wxCommandEvent&)
{
    EndModal(1);
}

void ConfirmDeleteDialog::OnNo(wxCommandEvent&)
{
    EndModal(0);
}
