/*
 * Drives the dialog from its init event: the layout's controls are looked up, the template is
 * loaded, and the kinds it holds decide what is shown and whether OK is enabled. Toggling a box
 * only updates the OK button; the loaded mappings are reduced to the ticked kinds when OK is
 * pressed. Cancel leaves them unreduced, so the opener has to go by the modal result.
 */
#include "UI/XevLoadControllerTemplateDialog.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "Model/ControlMappings.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevLoadControllerTemplateDialog, FixedDPIFontDialog);

namespace {

const ControlMappings& NoMappings()
{
    // One shared empty set lets GetControlMappings return a reference even before anything is
    // loaded.
    static const ControlMappings empty;
    return empty;
}

} // namespace

XevLoadControllerTemplateDialog::XevLoadControllerTemplateDialog()
{
    BindEvents();
}

XevLoadControllerTemplateDialog::XevLoadControllerTemplateDialog(const Path& templateFile)
    : templateFile_(templateFile)
{
    BindEvents();
}

// Defined here because unique_ptr needs the complete ControlMappings type to delete it, and the
// header only declares that class.
XevLoadControllerTemplateDialog::~XevLoadControllerTemplateDialog() = default;

const ControlMappings& XevLoadControllerTemplateDialog::GetControlMappings() const
{
    return loaded_ ? *loaded_ : NoMappings();
}

void XevLoadControllerTemplateDialog::BindEvents()
{
    Bind(wxEVT_BUTTON, &XevLoadControllerTemplateDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &XevLoadControllerTemplateDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &XevLoadControllerTemplateDialog::OnClose, this);
    Bind(wxEVT_INIT_DIALOG, &XevLoadControllerTemplateDialog::OnInitDialog, this);
    for (const char* name : kControllerTemplateKindBoxes) {
        // XRCID gives the id for a name before the control exists, and check box events travel up
        // to the dialog, so binding already works in the constructor.
        Bind(wxEVT_CHECKBOX, &XevLoadControllerTemplateDialog::OnKindToggled, this, XRCID(name));
    }
}

void XevLoadControllerTemplateDialog::OnInitDialog(wxInitDialogEvent& event)
{
    offer_.Find(*this);
    pick_ = XRCCTRL(*this, "ID_STATIC_PICK", wxStaticText);
    replace_ = XRCCTRL(*this, "ID_STATIC_REPLACE", wxStaticText);
    ok_ = XRCCTRL(*this, "wxID_OK", wxButton);

    // A file the loader refuses, or one beyond what the set holds, would
    // bring only part of a template: it offers nothing.
    loaded_ = std::make_unique<ControlMappings>();
    if (!loaded_->Load(templateFile_) || loaded_->LeftPatchesOut()) {
        // A fresh set replaces the one just used, since a refused load may have left some entries
        // in it.
        loaded_ = std::make_unique<ControlMappings>();
    }

    held_ = HeldControllerTemplateKinds(*loaded_);
    heldCount_ = static_cast<int>(std::count(held_.begin(), held_.end(), true));
    // Two held kinds show the pick text; one shows the replace text with OK enabled, as there is
    // nothing to choose; none shows the replace text with OK disabled.
    const bool choice = OffersChoice();
    offer_.Show(held_);
    if (pick_ != nullptr) {
        pick_->Show(choice);
    }
    if (replace_ != nullptr) {
        replace_->Show(!choice);
    }
    if (ok_ != nullptr) {
        ok_->Enable(heldCount_ >= 1);
    }
    // Fitting comes after the Show calls because it depends on which controls are visible.
    FitToShownControls(*this);
    // Keys reach a dialog through its focused control: Enter confirms, Escape
    // cancels, also before the user clicked anything.
    if (ok_ != nullptr && ok_->IsEnabled()) {
        ok_->SetFocus();
    } else if (wxWindow* cancel = FindWindow(wxID_CANCEL)) {
        cancel->SetFocus();
    }
    event.Skip();
}

void XevLoadControllerTemplateDialog::OnKindToggled(wxCommandEvent&)
{
    if (ok_ != nullptr) {
        ok_->Enable(offer_.AnyTicked());
    }
}

void XevLoadControllerTemplateDialog::OnOK(wxCommandEvent&)
{
    if (loaded_ && OffersChoice()) {
        // With a single kind the boxes are not consulted and the mappings stay whole.
        KeepControllerTemplateKinds(*loaded_, offer_.Ticked());
    }
    EndModal(wxID_OK);
}

void XevLoadControllerTemplateDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void XevLoadControllerTemplateDialog::OnClose(wxCloseEvent&)
{
    // EndModal may only be called while the dialog runs modally.
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    }
}
