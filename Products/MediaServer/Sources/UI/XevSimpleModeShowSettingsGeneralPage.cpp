/*
 * Lists the show's own controls and connects them to the working copy by name. A selected row
 * gives a name, the name gives either the stored entry or a new one for that target, and the
 * page's editors show it. After an edit, ApplySelection turns the selection back into an entry and
 * updates the working copy. The cue player page inherits the last two steps with its own names.
 */
#include "UI/XevSimpleModeShowSettingsGeneralPage.h"

#include <wx/link.h>

#include <array>

#include "Model/ControlMappings.h"

wxIMPLEMENT_DYNAMIC_CLASS(XevSimpleModeShowSettingsGeneralPage, wxPanel);
wxFORCE_LINK_THIS_MODULE(XevSimpleModeShowSettingsGeneralPage)

namespace {

struct ShowControlRow {
    const char* control;
    int32_t kind;
    uint64_t controllerTypes;
};

constexpr uint64_t kMidiDmx = XevSimpleModeShowSettingsMappingPage::kMidiMask |
    XevSimpleModeShowSettingsMappingPage::kDmxMask;
constexpr uint64_t kAll = kMidiDmx | XevSimpleModeShowSettingsMappingPage::kKeyboardMask;

// PopulateControls adds the rows in this order and ControlNameOfRow indexes by it, so moving an
// entry moves both together.
constexpr std::array<ShowControlRow, 9> kRows = {{
    {"PATCHSELECTOR", 1, kMidiDmx},
    {"PATCHDISPLAYOFFSET", 1, kMidiDmx},
    {"TOGGLELATCH", XevSimpleModeShowSettingsMappingPage::kNeverLatched, kAll},
    {"BRIGHTNESS", 1, kMidiDmx},
    {"CONTRAST", 1, kMidiDmx},
    {"MASTERVOLUME", 1, kMidiDmx},
    {"STRANDELMERGERMODE", 1, kMidiDmx},
    {"STRANDELMERGERINTENSITY", 1, kAll},
    {"BLACKOUT", 0, kAll},
}};

} // namespace

std::string_view XevSimpleModeShowSettingsGeneralPage::ControlNameOfRow(int32_t row)
{
    // The sign is tested first, since a negative row cast to size_t would become a huge index.
    return row >= 0 && static_cast<size_t>(row) < kRows.size() ? kRows[static_cast<size_t>(row)].control : "";
}

void XevSimpleModeShowSettingsGeneralPage::PopulateControls()
{
    for (const ShowControlRow& row : kRows) {
        AddControlRow(ControlMappings::GetControlDisplayName(row.control), row.kind, row.controllerTypes);
    }
}

ControlMappingSelection XevSimpleModeShowSettingsGeneralPage::BuildSelection()
{
    const std::string_view name = ControlNameOfRow(GetSelectedRow());
    return name.empty() ? ControlMappingSelection() : BuildSelectionForControl(name);
}

ControlMappingSelection XevSimpleModeShowSettingsGeneralPage::BuildSelectionForControl(std::string_view name) const
{
    if (!GetWorkingCopy()) {
        return {};
    }
    if (const ControlMappingEntry* entry = GetWorkingCopy()->FindControl(name)) {
        return ControlMappingSelection::FromEntry(*entry);
    }
    // A control without a stored entry still gets a selection that carries its name, so that a
    // first edit has a target to be stored under.
    return ControlMappingSelection::FromEntry(ControlMappingEntry::ControlMappingEntryForTarget(name.data(), name.size()));
}

void XevSimpleModeShowSettingsGeneralPage::ApplySelection(const ControlMappingSelection& selection)
{
    if (!GetWorkingCopy()) {
        return;
    }
    // The entry starts blank: whatever UpdateControl receives comes from the selection, including
    // the target.
    ControlMappingEntry entry;
    selection.ApplyTo(entry);
    GetWorkingCopy()->UpdateControl(entry);
}
