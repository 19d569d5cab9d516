/*
 * Carries four choices from the opener to the controls and back. Init finds the controls in the
 * loaded layout and fills them; the patch button copies them into the members and ends the dialog
 * with kPatch, while the cancel button ends it with kCancel and copies nothing. The getters read
 * only the members, so they show the user's edits only after kPatch.
 */
#include "UI/AutoPatchLayersDialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/xrc/xmlres.h>

#include "UIBase/LayoutEvents.h"

wxIMPLEMENT_DYNAMIC_CLASS(AutoPatchLayersDialog, wxDialog);

AutoPatchLayersDialog::AutoPatchLayersDialog()
{
    // The layout's controls take their ids from the toolkit each time it starts, so
    // their handlers are bound with the window, not in a table made once per process.
    Bind(wxEVT_BUTTON, &AutoPatchLayersDialog::OnAutoPatch, this, XRCID("ID_BUTTON_AUTO_PATCH"));
    Bind(wxEVT_BUTTON, &AutoPatchLayersDialog::OnCancel, this, XRCID("ID_BUTTON_CANCEL"));
}

bool AutoPatchLayersDialog::Init(int32_t startUniverse, int32_t startChannel, int32_t lowest, int32_t highest)
{
    universeSpin_ = XRCCTRL(*this, "ID_START_UNIVERSE", wxSpinCtrl);
    channelSpin_ = XRCCTRL(*this, "ID_START_CHANNEL", wxSpinCtrl);
    preserveMasterBox_ = XRCCTRL(*this, "ID_PRESERVE_MASTER", wxCheckBox);
    preserveUniversesBox_ = XRCCTRL(*this, "ID_ID_PRESERVE_UNIVERSES", wxCheckBox);
    wxASSERT(universeSpin_ != nullptr && channelSpin_ != nullptr && preserveMasterBox_ != nullptr &&
             preserveUniversesBox_ != nullptr);
    startUniverse_ = startUniverse;
    startChannel_ = startChannel;
    if (universeSpin_ != nullptr) {
        // The range goes first, because the control fits a new value into the range it has at that
        // moment.
        universeSpin_->SetRange(lowest, highest);
        universeSpin_->SetValue(startUniverse_);
    }
    if (channelSpin_ != nullptr) {
        channelSpin_->SetValue(startChannel_);
    }
    if (preserveMasterBox_ != nullptr) {
        // Init takes no argument for either box, so a second Init on the same object shows the
        // choices last accepted.
        preserveMasterBox_->SetValue(preserveMaster_);
    }
    if (preserveUniversesBox_ != nullptr) {
        preserveUniversesBox_->SetValue(preserveUniverses_);
    }
    return true;
}

void AutoPatchLayersDialog::OnAutoPatch(wxCommandEvent&)
{
    // The four values are taken together or not at all: with one control missing, the members keep
    // what they held.
    if (channelSpin_ != nullptr && universeSpin_ != nullptr && preserveMasterBox_ != nullptr &&
        preserveUniversesBox_ != nullptr) {
        startChannel_ = channelSpin_->GetValue();
        startUniverse_ = universeSpin_->GetValue();
        preserveMaster_ = preserveMasterBox_->GetValue();
        preserveUniverses_ = preserveUniversesBox_->GetValue();
    }
    EndModal(kPatch);
}

void AutoPatchLayersDialog::OnCancel(wxCommandEvent&)
{
    EndModal(kCancel);
}
