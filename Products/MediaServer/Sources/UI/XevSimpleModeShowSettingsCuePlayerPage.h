#pragma once

#include <string_view>

#include "UI/XevSimpleModeShowSettingsGeneralPage.h"

// The show settings page of the cue player's eleven controls (cue-list and
// cue selectors, the transport commands, the combined DMX channel), each
// bound as one named control of the working copy, as the general page's.
class XevSimpleModeShowSettingsCuePlayerPage : public XevSimpleModeShowSettingsGeneralPage {
public:
    XevSimpleModeShowSettingsCuePlayerPage() = default;

    // The control name of a row; empty beyond the rows.
    static std::string_view CuePlayerControlOfRow(int32_t row);

protected:
    void PopulateControls() override;
    ControlMappingSelection BuildSelection() override;

private:
    wxDECLARE_DYNAMIC_CLASS(XevSimpleModeShowSettingsCuePlayerPage);
};
