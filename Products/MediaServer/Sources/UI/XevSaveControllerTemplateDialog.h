#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"
#include "UI/ControllerTemplateEntry.h"

class ControlMappings;
class wxButton;
class wxCloseEvent;
class wxComboBox;
class wxCommandEvent;
class wxInitDialogEvent;
class wxRadioButton;
class wxTextCtrl;

// Asks how to keep the bindings being edited as a controller template: under
// a new name or over one of the user's templates, with a description, and
// with which of the kinds the bindings hold. Writes nothing itself. Built
// from the layout "ID_SAVECURRENTCONTROLLERMAPPING"; ends with wxID_SAVE or
// wxID_CANCEL.
class XevSaveControllerTemplateDialog : public FixedDPIFontDialog {
public:
    // Required by the toolkit's class registry; the opener passes the rest.
    XevSaveControllerTemplateDialog();
    XevSaveControllerTemplateDialog(std::vector<ControllerTemplateEntry> entries,
                                    std::shared_ptr<const ControlMappings> mappings, std::wstring extension);
    ~XevSaveControllerTemplateDialog() override;

    // After Save: the name without extension (empty after Cancel), the
    // description and the kinds to keep.
    const std::wstring& GetChosenName() const noexcept { return name_; }
    const std::wstring& GetDescription() const noexcept { return description_; }
    const ControllerTemplateKinds& GetChosenKinds() const noexcept { return chosen_; }

private:
    void BindEvents();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnNewTemplate(wxCommandEvent& event);
    void OnReplaceTemplate(wxCommandEvent& event);
    void OnTemplateChosen(wxCommandEvent& event);
    void OnKindCheckBox(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);
    void ShowChosenTemplateDescription();
    // Shows the refusal; false when the name was refused.
    bool AcceptNewName(const std::wstring& name) const;

    std::vector<ControllerTemplateEntry> entries_;
    std::shared_ptr<const ControlMappings> mappings_;
    std::wstring extension_;
    ControllerTemplateKinds held_{};
    ControllerTemplateKinds chosen_{};
    std::wstring name_;
    std::wstring description_;
    ControllerTemplateKindOffer offer_;
    // Children of the dialog: the toolkit owns them.
    wxRadioButton* newTemplate_ = nullptr;
    wxRadioButton* replaceTemplate_ = nullptr;
    wxTextCtrl* nameField_ = nullptr;
    wxComboBox* templates_ = nullptr;
    wxTextCtrl* descriptionField_ = nullptr;
    wxButton* save_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(XevSaveControllerTemplateDialog);
};
