/*
 * Lets the user edit a template's name and description, and closes with OK only once the name is
 * acceptable. The texts travel from the constructor's strings into two wxString buffers, through
 * validators into the fields, and back the same way on OK. The results are stored only after the
 * checks pass, so a cancelled dialog still reports the values it was given.
 */
#include "UI/XevRenameControllerTemplateDialog.h"

#include <utility>

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>
#include <wx/xrc/xmlres.h>

#include "File/ZelFileName.h"
#include "UI/XevMessageBoxService.h"
#include "UI/XevSimpleModeShowSettingsDialogNew.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevRenameControllerTemplateDialog, FixedDPIFontDialog);

XevRenameControllerTemplateDialog::XevRenameControllerTemplateDialog()
{
    BindEvents();
}

// The name is copied into name_ before the parameter is moved into formerName_. Members initialise
// in declaration order, so name_ must stay declared ahead of formerName_ or it would be built from
// a moved-from string.
XevRenameControllerTemplateDialog::XevRenameControllerTemplateDialog(std::wstring name, std::wstring description,
                                                                     std::wstring extension)
    : name_(name)
    , formerName_(std::move(name))
    , description_(std::move(description))
    , extension_(std::move(extension))
{
    BindEvents();
}

XevRenameControllerTemplateDialog::~XevRenameControllerTemplateDialog() = default;

void XevRenameControllerTemplateDialog::BindEvents()
{
    Bind(wxEVT_BUTTON, &XevRenameControllerTemplateDialog::OnOK, this, wxID_OK);
    Bind(wxEVT_BUTTON, &XevRenameControllerTemplateDialog::OnCancel, this, wxID_CANCEL);
    Bind(wxEVT_CLOSE_WINDOW, &XevRenameControllerTemplateDialog::OnClose, this);
    Bind(wxEVT_INIT_DIALOG, &XevRenameControllerTemplateDialog::OnInitDialog, this);
}

void XevRenameControllerTemplateDialog::OnInitDialog(wxInitDialogEvent&)
{
    nameValue_ = wxString(name_);
    descriptionValue_ = wxString(description_);
    auto* nameField = XRCCTRL(*this, "ID_TEXTCTRL_PRESET_NAME", wxTextCtrl);
    auto* descriptionField = XRCCTRL(*this, "ID_TEXTCTRL_DESCRIPTION", wxTextCtrl);
    if (nameField != nullptr) {
        // The validator keeps a pointer to the buffer, not a copy, so the buffer has to be a
        // member that lives as long as the field.
        nameField->SetValidator(wxTextValidator(wxFILTER_NONE, &nameValue_));
    }
    if (descriptionField != nullptr) {
        descriptionField->SetValidator(wxTextValidator(wxFILTER_NONE, &descriptionValue_));
    }
    // This handler does not skip the event, so the toolkit's default handler, which would fill the
    // fields, never runs.
    TransferDataToWindow();
    if (nameField != nullptr) {
        nameField->SetFocus();
        nameField->SelectAll();
    }
}

void XevRenameControllerTemplateDialog::OnOK(wxCommandEvent&)
{
    // A field absent from the layout has no validator, so its buffer keeps the initial text and
    // that value passes through unchanged.
    if (!Validate() || !TransferDataFromWindow()) {
        return;
    }
    const std::wstring name = nameValue_.ToStdWstring();
    // An unchanged name bypasses both checks; otherwise editing just the description would be
    // refused because the template's own file already exists.
    if (name != formerName_) {
        if (!Zel::IsValidFileName(name.c_str(), name.size())) {
            XevMessageBoxService::ShowMessage(
                L"Invalid template name.\nPlease use only characters allowed in a filename.", L"Invalid filename",
                wxOK | wxICON_ERROR | wxCENTRE);
            return;
        }
        Path existing = GetUserControllerTemplateFolder();
        // A true result from Append is taken to mean that the file is already there.
        if (!name.empty() && existing.Append(name + extension_)) {
            XevMessageBoxService::ShowMessage(L"A Controller Template with this name already exists.",
                                              L"Rename Controller Template", wxOK | wxICON_ERROR | wxCENTRE);
            return;
        }
    }
    name_ = name;
    description_ = descriptionValue_.ToStdWstring();
    EndModal(wxID_OK);
}

void XevRenameControllerTemplateDialog::OnCancel(wxCommandEvent&)
{
    EndModal(wxID_CANCEL);
}

void XevRenameControllerTemplateDialog::OnClose(wxCloseEvent&)
{
    if (IsModal()) {
        EndModal(wxID_CANCEL);
    }
}
