// A control-mappings file a colleague hands the user: parsed and read into
// the mappings as a load does, then edited through selections over every
// place, as the settings pages do, and written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <tinyxml2.h>

#include "Model/CellMapping.h"
#include "Model/ControlMappingSelection.h"
#include "Model/ControlMappings.h"

namespace {

// A binding text that the builder makes must be read back, and once read
// it must build the same text again.
template <typename Mapping>
void RoundTrip(const Mapping& mapping)
{
    const std::string text = mapping.BuildChannelName();
    if (text.empty()) {
        return;
    }
    Mapping reread;
    if (!reread.ParseChannelName(text)) {
        std::abort();
    }
    const std::string again = reread.BuildChannelName();
    Mapping twice;
    if (!twice.ParseChannelName(again) || twice.BuildChannelName() != again) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS) {
        return 0;
    }
    ControlMappings mappings;
    mappings.Read(document);

    ControlMappingSelection selection;
    bool first = true;
    auto fold = [&](const ControlMappingEntry& entry) {
        RoundTrip(entry.GetMidiMapping());
        RoundTrip(entry.GetKeyboardMapping());
        RoundTrip(entry.GetDmxMapping());
        if (first) {
            selection = ControlMappingSelection::FromEntry(entry);
            first = false;
        } else {
            selection.MergeEntry(entry);
        }
    };
    for (const ControlMappingEntry& control : mappings.GetControls()) {
        fold(control);
    }
    for (const PatchMapping& patch : mappings.GetPatches()) {
        for (const CellMapping& cell : patch.GetCellMappings()) {
            for (const ControlMappingEntry& control : cell.GetControls()) {
                fold(control);
            }
            for (const CellParameterMapping& parameter : cell.GetParameterMappings()) {
                fold(parameter.GetEntry());
            }
        }
    }
    ControlMappingSelection partial = selection;
    partial.MergeSelection(ControlMappingSelection());
    for (const PatchMapping& patch : mappings.GetPatches()) {
        for (CellMapping cell : patch.GetCellMappings()) {
            cell.ApplySelection(selection);
            cell.SetTargetFromSelection("INTENSITY", partial);
            for (uint8_t index = 0; index < 4; ++index) {
                cell.SetParameterFromSelection(index, selection);
            }
            tinyxml2::XMLDocument written;
            tinyxml2::XMLElement* parent = written.NewElement("Patch");
            written.InsertEndChild(parent);
            cell.Write(written, *parent);
            CellMapping reread;
            if (const tinyxml2::XMLElement* element = parent->FirstChildElement("Cell")) {
                reread.Read(*element);
            }
        }
    }
    return 0;
}
