/*
 * Puts a fixed table of cue player controls into the inherited mapping page and turns the selected
 * list row back into a control name. The row number is the link between both directions: rows are
 * added in table order, and the same number later indexes the table. From the name on, the
 * inherited BuildSelectionForControl and ApplySelection read and write the binding.
 */
#include "UI/XevSimpleModeShowSettingsCuePlayerPage.h"

#include <wx/link.h>

#include <array>

#include "Model/ControlMappings.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevSimpleModeShowSettingsCuePlayerPage, wxPanel);
wxFORCE_LINK_THIS_MODULE(XevSimpleModeShowSettingsCuePlayerPage)

namespace {

struct CuePlayerRow {
    const char* control;
    int32_t kind;
    uint64_t controllerTypes;
};

using Page = XevSimpleModeShowSettingsMappingPage;
constexpr uint64_t kMidiDmx = Page::kMidiMask | Page::kDmxMask;
constexpr uint64_t kAll = kMidiDmx | Page::kKeyboardMask;
// The commands are never latched.
constexpr int32_t kCommand = Page::kNeverLatched;

// The order here is the order on screen. Each entry's last value limits which of the MIDI,
// keyboard and DMX editors the page offers.
constexpr std::array<CuePlayerRow, 11> kRows = {{
    {"CUEPLAYERCUELIST", 1, kMidiDmx},
    {"CUEPLAYERCUE", 1, kMidiDmx},
    {"CUEPLAYERCONTROLS", 1, Page::kDmxMask},
    {"CUEPLAYERPLAY", kCommand, kAll},
    {"CUEPLAYERPAUSE", kCommand, kAll},
    {"CUEPLAYERSTOP", kCommand, kAll},
    {"CUEPLAYERPREVIOUSCUE", kCommand, kAll},
    {"CUEPLAYERNEXTCUE", kCommand, kAll},
    {"CUEPLAYERTOGGLEPLAYPAUSE", kCommand, kAll},
    {"CUEPLAYERCHANGECUELIST", kCommand, Page::kDmxMask},
    {"CUEPLAYERJUMPTOCUE", kCommand, Page::kDmxMask},
}};

} // namespace

std::string_view XevSimpleModeShowSettingsCuePlayerPage::CuePlayerControlOfRow(int32_t row)
{
    return row >= 0 && static_cast<size_t>(row) < kRows.size() ? kRows[static_cast<size_t>(row)].control : "";
}

void XevSimpleModeShowSettingsCuePlayerPage::PopulateControls()
{
    for (const CuePlayerRow& row : kRows) {
        AddControlRow(ControlMappings::GetControlDisplayName(row.control), row.kind, row.controllerTypes);
    }
}

ControlMappingSelection XevSimpleModeShowSettingsCuePlayerPage::BuildSelection()
{
    // With no row selected GetSelectedRow gives 0, which is CUEPLAYERCUELIST here.
    const std::string_view name = CuePlayerControlOfRow(GetSelectedRow());
    return name.empty() ? ControlMappingSelection() : BuildSelectionForControl(name);
}
