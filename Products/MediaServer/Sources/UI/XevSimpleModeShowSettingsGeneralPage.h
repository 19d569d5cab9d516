#pragma once

#include <string_view>

#include "UI/XevSimpleModeShowSettingsMappingPage.h"

// The show settings page of the nine show controls (patch selector,
// brightness, blackout, ...), bound in the working copy's control list.
class XevSimpleModeShowSettingsGeneralPage : public XevSimpleModeShowSettingsMappingPage {
public:
    XevSimpleModeShowSettingsGeneralPage() = default;

    // The control name of a row; empty beyond the rows.
    static std::string_view ControlNameOfRow(int32_t row);
    ControlMappingSelection BuildSelectionForControl(std::string_view name) const;

protected:
    void PopulateControls() override;
    ControlMappingSelection BuildSelection() override;
    void ApplySelection(const ControlMappingSelection& selection) override;
    void OnSelectionShown(const ControlMappingSelection&) override {}
    bool ShowsLockControls() override { return false; }

private:
    wxDECLARE_DYNAMIC_CLASS(XevSimpleModeShowSettingsGeneralPage);
};
