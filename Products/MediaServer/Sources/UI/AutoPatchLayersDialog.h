#pragma once

#include <cstdint>

#include <wx/dialog.h>

class wxCheckBox;
class wxCommandEvent;
class wxSpinCtrl;

// Asks where an automatic layer patch starts and what it keeps; it computes
// nothing. The opener loads "ID_AUTOPATCH_LAYERS_DIALOG" into it, calls
// Init, shows it modally and reads the values after kPatch.
class AutoPatchLayersDialog : public wxDialog {
public:
    static constexpr int kPatch = 5100;
    static constexpr int kCancel = 5101;

    AutoPatchLayersDialog();
    ~AutoPatchLayersDialog() override = default;

    // The universe spin is limited to lowest..highest. Always true.
    bool Init(int32_t startUniverse, int32_t startChannel, int32_t lowest, int32_t highest);

    int32_t GetStartUniverse() const noexcept { return startUniverse_; }
    int32_t GetStartChannel() const noexcept { return startChannel_; }
    bool GetPreserveMaster() const noexcept { return preserveMaster_; }
    bool GetPreserveUniverses() const noexcept { return preserveUniverses_; }

private:
    void OnAutoPatch(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);

    wxSpinCtrl* universeSpin_ = nullptr;
    wxSpinCtrl* channelSpin_ = nullptr;
    wxCheckBox* preserveMasterBox_ = nullptr;
    wxCheckBox* preserveUniversesBox_ = nullptr;
    int32_t startUniverse_ = 0;
    int32_t startChannel_ = 1;
    bool preserveMaster_ = false;
    bool preserveUniverses_ = false;

    wxDECLARE_DYNAMIC_CLASS(AutoPatchLayersDialog);
};
