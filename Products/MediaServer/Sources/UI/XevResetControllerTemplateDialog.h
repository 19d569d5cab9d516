#pragma once

#include <memory>

#include "SystemAdapters/WXW/FixedDPIFontDialog.h"
#include "UI/ControllerTemplateEntry.h"

class ControlMappings;
class wxButton;
class wxCloseEvent;
class wxCommandEvent;
class wxInitDialogEvent;

// Chooses the kinds of bindings to remove from the bindings being edited,
// among those they hold, and confirms the loss. Changes nothing itself.
// Built from the layout "ID_RESETCONTROLLERTEMPLATE"; ends with wxID_OK or
// wxID_CANCEL.
class XevResetControllerTemplateDialog : public FixedDPIFontDialog {
public:
    // Required by the toolkit's class registry; the opener passes the mappings.
    XevResetControllerTemplateDialog();
    explicit XevResetControllerTemplateDialog(std::shared_ptr<const ControlMappings> mappings);
    ~XevResetControllerTemplateDialog() override;

    // After OK: the kinds to remove.
    const ControllerTemplateKinds& GetChosenKinds() const noexcept { return chosen_; }

private:
    void BindEvents();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnKindCheckBox(wxCommandEvent& event);
    void OnOK(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    std::shared_ptr<const ControlMappings> mappings_;
    ControllerTemplateKinds chosen_{};
    ControllerTemplateKindOffer offer_;
    // A child of the dialog: the toolkit owns it.
    wxButton* ok_ = nullptr;

    wxDECLARE_DYNAMIC_CLASS(XevResetControllerTemplateDialog);
};
