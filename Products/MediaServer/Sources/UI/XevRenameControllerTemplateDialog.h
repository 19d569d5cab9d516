#pragma once

#include <string>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"

class wxCloseEvent;
class wxCommandEvent;
class wxInitDialogEvent;

// Edits the name and the description of one user controller template;
// refuses a changed name that cannot name a file or that names an existing
// template file. Writes nothing itself. Built from the layout
// "ID_RENAMECONTROLMAPPING"; ends with wxID_OK or wxID_CANCEL.
class XevRenameControllerTemplateDialog : public FixedDPIFontDialog {
public:
    // Required by the toolkit's class registry; the opener passes the rest.
    XevRenameControllerTemplateDialog();
    XevRenameControllerTemplateDialog(std::wstring name, std::wstring description, std::wstring extension);
    ~XevRenameControllerTemplateDialog() override;

    // The edited name (also the toolkit's window name).
    wxString GetName() const override { return wxString(name_); }
    const std::wstring& GetEditedName() const noexcept { return name_; }
    const std::wstring& GetDescription() const noexcept { return description_; }

private:
    void BindEvents();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    std::wstring name_;
    std::wstring formerName_;
    std::wstring description_;
    std::wstring extension_;
    // Bound to the fields by their validators.
    wxString nameValue_;
    wxString descriptionValue_;

    wxDECLARE_DYNAMIC_CLASS(XevRenameControllerTemplateDialog);
};
