#include "UI/ConfirmDeleteDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "UIBase/LayoutEvents.h"

ConfirmDeleteDialog::ConfirmDeleteDialog()
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    Bind(wxEVT_BUTTON, &ConfirmDeleteDialog::OnYes, this, XRCID("ID_BUTTON_YES"));
    Bind(wxEVT_BUTTON, &ConfirmDeleteDialog::OnNo, this, XRCID("ID_BUTTON_NO"));
    Bind(wxEVT_CHECKBOX, &ConfirmDeleteDialog::OnDontShowAgain, this, XRCID("ID_CHECKBOX_DONT_SHOW"));
}

bool ConfirmDeleteDialog::Load(wxWindow* parent)
{
    return wxXmlResource::Get()->LoadDialog(this, parent, "ID_CONFIRMDELETEDIALOG");
}

bool ConfirmDeleteDialog::Init(const std::wstring& question)
{
    question_ = XRCCTRL(*this, "ID_CONFIRM_DELETE_LABEL", wxStaticText);
    yes_ = XRCCTRL(*this, "ID_BUTTON_YES", wxButton);
    no_ = XRCCTRL(*this, "ID_BUTTON_NO", wxButton);
    dontShow_ = XRCCTRL(*this, "ID_CHECKBOX_DONT_SHOW", wxCheckBox);
    if (question_ == nullptr || yes_ == nullptr || no_ == nullptr || dontShow_ == nullptr) {
        return false;
    }
    if (!question.empty()) {
        question_->SetLabel(question);
        Fit();
    }
    return true;
}

void ConfirmDeleteDialog::OnYes(wxCommandEvent&)
{
    EndModal(1);
}

void ConfirmDeleteDialog::OnNo(wxCommandEvent&)
{
    EndModal(0);
}

void ConfirmDeleteDialog::OnDontShowAgain(wxCommandEvent&)
{
    dontShowAgain_ = dontShow_ != nullptr && dontShow_->GetValue();
}
