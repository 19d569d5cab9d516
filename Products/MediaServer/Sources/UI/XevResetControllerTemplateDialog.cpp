/*
 * Offers a check box for each kind of binding, ticks those the mappings hold, and asks for
 * confirmation before closing with OK. Initialisation sets the boxes and the OK button from the
 * held kinds; each later click recomputes the button from the ticks. The chosen kinds are
 * meaningful only when the dialog ends with wxID_OK.
 */
#include "UI/XevResetControllerTemplateDialog.h"

#include <algorithm>
#include <utility>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/xrc/xmlres.h>

#include "Model/ControlMappings.h"
#include "UI/XevMessageBoxService.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevResetControllerTemplateDialog, FixedDPIFontDialog);

XevResetControllerTemplateDialog::XevResetControllerTemplateDialog()
{
    BindEvents();
}

XevResetControllerTemplateDialog::XevResetControllerTemplateDialog(std::shared_ptr<const ControlMappings> mappings)
    : mappings_(std::move(mappings))
{
    BindEvents();
}

XevResetControllerTemplateDialog::~XevResetControllerTemplateDialog() = default;

void XevResetControllerTemplateDialog::BindEvents()
{
    Bind(wxEVT_BUTTON, &XevResetControllerTemplateDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &XevResetControllerTemplateDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &XevResetControllerTemplateDialog::OnClose, this);
    Bind(wxEVT_INIT_DIALOG, &XevResetControllerTemplateDialog::OnInitDialog, this);
    // Binding by id on the dialog works before the boxes exist, because check box events propagate
    // up to their parent.
    for (const char* name : kControllerTemplateKindBoxes) {
        Bind(wxEVT_CHECKBOX, &XevResetControllerTemplateDialog::OnKindCheckBox, this, XRCID(name));
    }
}

void XevResetControllerTemplateDialog::OnInitDialog(wxInitDialogEvent& event)
{
    offer_.Find(*this);
    ok_ = XRCCTRL(*this, "wxID_OK", wxButton);
    // Without mappings no kind counts as held, so all boxes are disabled and OK stays unavailable.
    const ControllerTemplateKinds held = mappings_ ? HeldControllerTemplateKinds(*mappings_) : ControllerTemplateKinds{};
    // Every kind has its box here, however few are held.
    for (std::size_t kind = 0; kind < kControllerTemplateKindCount; ++kind) {
        if (auto* box = XRCCTRL(*this, kControllerTemplateKindBoxes[kind], wxCheckBox)) {
            // A kind that is not held is both cleared and disabled, so the user cannot tick it for
            // removal.
            box->SetValue(held[kind]);
            box->Enable(held[kind]);
        }
    }
    const bool any = std::find(held.begin(), held.end(), true) != held.end();
    if (ok_ != nullptr) {
        ok_->Enable(any);
    }
    // A disabled button cannot take the focus, so Cancel gets it when there is nothing to remove.
    if (ok_ != nullptr && any) {
        ok_->SetFocus();
    } else if (wxWindow* cancel = FindWindow(wxID_CANCEL)) {
        cancel->SetFocus();
    }
    event.Skip();
}

void XevResetControllerTemplateDialog::OnKindCheckBox(wxCommandEvent&)
{
    if (ok_ != nullptr) {
        ok_->Enable(offer_.AnyTicked());
    }
}

void XevResetControllerTemplateDialog::OnOK(wxCommandEvent&)
{
    // Stored before the question is asked. Answering No leaves the dialog open, and the next OK
    // overwrites the value with the ticks of that moment.
    chosen_ = offer_.Ticked();
    if (XevMessageBoxService::ShowMessage(
            L"Current controller mappings will be definitely lost.\nAre you sure you want to continue?",
            L"Reset Controller Template", wxYES_NO | wxICON_WARNING | wxCENTRE) == wxYES) {
        EndModal(wxID_OK);
    }
}

void XevResetControllerTemplateDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void XevResetControllerTemplateDialog::OnClose(wxCloseEvent&)
{
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    }
}
