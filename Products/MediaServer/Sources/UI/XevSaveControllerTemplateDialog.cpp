/*
 * Collects a name, a description and a choice of binding kinds for saving a controller template,
 * either as a new one or over an existing user template. The two radio buttons swap the name field
 * and the template list in the layout, and saving reads the mode back from which of them is shown.
 * A new name must pass three checks, while a replacement needs a confirmation. Name and
 * description are stored only after that step succeeds, and cancelling clears the name. The dialog
 * ends with wxID_SAVE or wxID_CANCEL and writes no file itself.
 */
#include "UI/XevSaveControllerTemplateDialog.h"

#include <algorithm>
#include <utility>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>
#include <wx/xrc/xmlres.h>

#include "File/ZelFileName.h"
#include "Model/ControlMappings.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevSimpleModeShowSettingsDialogNew.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevSaveControllerTemplateDialog, FixedDPIFontDialog);

XevSaveControllerTemplateDialog::XevSaveControllerTemplateDialog()
{
    BindEvents();
}

XevSaveControllerTemplateDialog::XevSaveControllerTemplateDialog(std::vector<ControllerTemplateEntry> entries,
                                                                 std::shared_ptr<const ControlMappings> mappings,
                                                                 std::wstring extension)
    : entries_(std::move(entries))
    , mappings_(std::move(mappings))
    , extension_(std::move(extension))
{
    BindEvents();
}

XevSaveControllerTemplateDialog::~XevSaveControllerTemplateDialog() = default;

void XevSaveControllerTemplateDialog::BindEvents()
{
    Bind(wxEVT_BUTTON, &XevSaveControllerTemplateDialog::OnSave, this, wxID_SAVE);
    Bind(wxEVT_BUTTON, &XevSaveControllerTemplateDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &XevSaveControllerTemplateDialog::OnClose, this);
    Bind(wxEVT_INIT_DIALOG, &XevSaveControllerTemplateDialog::OnInitDialog, this);
    Bind(wxEVT_RADIOBUTTON, &XevSaveControllerTemplateDialog::OnNewTemplate, this,
         XRCID("ID_RADIOBUTTON_NEW_TEMPLATE"));
    Bind(wxEVT_RADIOBUTTON, &XevSaveControllerTemplateDialog::OnReplaceTemplate, this,
         XRCID("ID_RADIOBUTTON_REPLACE_TEMPLATE"));
    Bind(wxEVT_COMBOBOX, &XevSaveControllerTemplateDialog::OnTemplateChosen, this, XRCID("ID_COMBOBOX_PRESETS"));
    for (const char* name : kControllerTemplateKindBoxes) {
        Bind(wxEVT_CHECKBOX, &XevSaveControllerTemplateDialog::OnKindCheckBox, this, XRCID(name));
    }
}

void XevSaveControllerTemplateDialog::OnInitDialog(wxInitDialogEvent& event)
{
    newTemplate_ = XRCCTRL(*this, "ID_RADIOBUTTON_NEW_TEMPLATE", wxRadioButton);
    replaceTemplate_ = XRCCTRL(*this, "ID_RADIOBUTTON_REPLACE_TEMPLATE", wxRadioButton);
    nameField_ = XRCCTRL(*this, "ID_TEXTCTRL_PRESET_NAME", wxTextCtrl);
    templates_ = XRCCTRL(*this, "ID_COMBOBOX_PRESETS", wxComboBox);
    descriptionField_ = XRCCTRL(*this, "ID_TEXTCTRL_DESCRIPTION", wxTextCtrl);
    save_ = XRCCTRL(*this, "wxID_SAVE", wxButton);
    offer_.Find(*this);

    if (templates_ != nullptr) {
        // The dialog starts in new-template mode, so the list is hidden until the replace button
        // is chosen.
        templates_->Hide();
        for (const ControllerTemplateEntry& entry : entries_) {
            // Preinstalled templates are left out of the list, so they cannot be picked for
            // overwriting.
            if (!entry.preinstalled) {
                templates_->Append(wxString(entry.name));
            }
        }
        // Preselecting the first entry gives replace mode a valid name and description even if the
        // user never opens the list.
        if (templates_->GetCount() > 0) {
            templates_->SetSelection(0);
        }
    }
    held_ = mappings_ ? HeldControllerTemplateKinds(*mappings_) : ControllerTemplateKinds{};
    // With no held kinds there is nothing to save: the count is 0, and Save, both radio buttons
    // and the name field are all disabled below.
    const auto held = static_cast<int>(std::count(held_.begin(), held_.end(), true));
    offer_.Show(held_);
    if (save_ != nullptr) {
        save_->Enable(held >= 1);
    }
    if (newTemplate_ != nullptr) {
        // Setting the value in code sends no radio button event, so OnNewTemplate does not run
        // here; the list was hidden by hand above for that reason.
        newTemplate_->SetValue(true);
        newTemplate_->Enable(held >= 1);
    }
    if (nameField_ != nullptr) {
        nameField_->Enable(held >= 1);
    }
    if (replaceTemplate_ != nullptr) {
        // The list's count is tested rather than entries_: with three preinstalled entries and no
        // user template the list is empty, and replacing stays disabled.
        replaceTemplate_->Enable(held >= 1 && templates_ != nullptr && templates_->GetCount() > 0);
    }
    // Comes after the kind boxes and the list have been shown or hidden, since the fit depends on
    // what is visible; the resulting size then becomes the minimum.
    FitToShownControls(*this);
    // Smaller than its content, the dialog would hide its controls.
    SetMinSize(GetSize());
    // Keys reach a dialog through its focused control: typing names the
    // template, Enter saves, Escape cancels.
    if (nameField_ != nullptr && nameField_->IsEnabled()) {
        nameField_->SetFocus();
    } else if (wxWindow* cancel = FindWindow(wxID_CANCEL)) {
        cancel->SetFocus();
    }
    event.Skip();
}

// Returning to new-template mode empties the description, so text taken from an existing template
// does not end up in the new one. Anything typed there is dropped as well.
void XevSaveControllerTemplateDialog::OnNewTemplate(wxCommandEvent&)
{
    if (templates_ != nullptr) {
        templates_->Hide();
    }
    if (nameField_ != nullptr) {
        nameField_->Show();
    }
    Layout();
    if (descriptionField_ != nullptr) {
        descriptionField_->ChangeValue(wxString());
    }
}

void XevSaveControllerTemplateDialog::OnReplaceTemplate(wxCommandEvent&)
{
    if (templates_ != nullptr) {
        templates_->Show();
    }
    if (nameField_ != nullptr) {
        nameField_->Hide();
    }
    // Hiding and showing controls does not move them; the sizers have to run again to give the
    // visible one its place.
    Layout();
    ShowChosenTemplateDescription();
}

void XevSaveControllerTemplateDialog::OnTemplateChosen(wxCommandEvent&)
{
    ShowChosenTemplateDescription();
}

// Looks the selected name up among the user entries and copies its description into the field. If
// no entry matches, the field keeps its text.
void XevSaveControllerTemplateDialog::ShowChosenTemplateDescription()
{
    if (templates_ == nullptr || descriptionField_ == nullptr) {
        return;
    }
    const std::wstring chosen = templates_->GetValue().ToStdWstring();
    const auto found = std::find_if(entries_.begin(), entries_.end(), [&](const ControllerTemplateEntry& entry) {
        // A preinstalled entry may carry the same name, so the flag is tested too; otherwise its
        // description could be shown instead.
        return !entry.preinstalled && entry.name == chosen;
    });
    if (found != entries_.end()) {
        // The entry's description is UTF-8 bytes and is converted with its explicit length, unlike
        // the name, which is already wide text.
        descriptionField_->ChangeValue(wxString::FromUTF8(found->description.data(), found->description.size()));
    }
}

void XevSaveControllerTemplateDialog::OnKindCheckBox(wxCommandEvent&)
{
    if (save_ != nullptr) {
        save_->Enable(offer_.AnyTicked());
    }
}

// Checks a new name in order: valid as a file name, not yet present in the user template folder,
// not used by a preinstalled entry. The first failure shows its own message and returns false,
// which keeps the dialog open for another try.
bool XevSaveControllerTemplateDialog::AcceptNewName(const std::wstring& name) const
{
    if (!Zel::IsValidFileName(name.c_str(), name.size())) {
        XevMessageBoxService::ShowMessage(
            L"Invalid template name.\nPlease use only characters allowed in a filename.", L"Invalid filename",
            wxOK | wxICON_ERROR | wxCENTRE);
        return false;
    }
    Path existing = GetUserControllerTemplateFolder();
    if (!name.empty() && existing.Append(name + extension_)) {
        XevMessageBoxService::ShowMessage(L"A Controller Template with this name already exists.\nUse \"Replace "
                                          L"existing template\" instead to overwrite a template.",
                                          L"Save Controller Template", wxOK | wxICON_ERROR | wxCENTRE);
        return false;
    }
    // Preinstalled templates are matched through the entry list, because the folder check above
    // covers only the user's templates. The comparison is exact, including case.
    const bool predefined = std::any_of(entries_.begin(), entries_.end(), [&](const ControllerTemplateEntry& entry) {
        return entry.preinstalled && entry.name == name;
    });
    if (predefined) {
        XevMessageBoxService::ShowMessage(
            L"A Predefined Controller Template with this name already exists.\nUse a different name",
            L"Save Controller Template", wxOK | wxICON_ERROR | wxCENTRE);
        return false;
    }
    return true;
}

void XevSaveControllerTemplateDialog::OnSave(wxCommandEvent&)
{
    // The mode follows the name field's visibility, which the radio handlers switch, so those
    // handlers must keep showing exactly one of field and list.
    const bool newMode = nameField_ != nullptr && nameField_->IsShown();
    std::wstring name;
    if (newMode) {
        name = nameField_->GetValue().ToStdWstring();
    } else if (templates_ != nullptr) {
        name = templates_->GetValue().ToStdWstring();
    }
    // When the boxes offer no choice, their ticks are not consulted and every held kind is saved.
    chosen_ = offer_.OffersChoice() ? offer_.Ticked() : held_;
    if (newMode) {
        if (!AcceptNewName(name)) {
            return;
        }
    } else if (XevMessageBoxService::ShowMessage(L"Are you sure you want to overwrite the existing template?",
                                                 L"Save Controller Template",
                                                 wxYES_NO | wxICON_WARNING | wxCENTRE) != wxYES) {
        return;
    }
    // Reached only after the name was accepted or the overwrite confirmed; an earlier return
    // leaves the stored name and description untouched.
    name_ = name;
    description_ = descriptionField_ != nullptr ? descriptionField_->GetValue().ToStdWstring() : std::wstring();
    EndModal(wxID_SAVE);
}

void XevSaveControllerTemplateDialog::OnCancel(wxCommandEvent&)
{
    // A caller that reads the name after a cancel finds it empty.
    name_.clear();
    EndModal(wxID_CANCEL);
}

void XevSaveControllerTemplateDialog::OnClose(wxCloseEvent&)
{
    name_.clear();
    // EndModal is valid only while the dialog runs modally, so a close event outside that state
    // just clears the name.
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    }
}
