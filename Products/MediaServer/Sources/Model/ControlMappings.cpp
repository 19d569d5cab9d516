/*
 * Holds the controls and patches that input events are matched against, and edits, queries, clears
 * and compacts them. Lookups go by a control's target or a patch's index and take the first hit;
 * work on cells is passed on to PatchMapping. The event matchers share one template, as do the two
 * cell setters. When a file is read, ReadPatches appends its patches, FillFromDefaultPatch gives
 * them the shared cells and Compact then drops what is unbound, in that order; BuildDefaultPatch
 * works out those shared cells for saving. Pointers and references handed out point into the
 * containers, so an erase can leave them on another element.
 */
#include "Model/ControlMappings.h"

#include <algorithm>
#include <array>
#include <new>
#include <utility>

#include <tinyxml2.h>

#include "Log/ZelLog.h"

namespace {

// Both views refer to string literals, so a name handed out by GetControlDisplayName stays valid
// for the whole run.
struct DisplayName {
    std::string_view keyword;
    std::string_view name;
};

// The size must follow the number of rows. A row too many does not compile, but too large a size
// adds rows with an empty keyword at the end, and an empty keyword would then be found instead of
// logged.
constexpr std::array<DisplayName, 22> kDisplayNames = {{
    {"BRIGHTNESS", "Brightness"},
    {"CONTRAST", "Contrast"},
    {"MASTERVOLUME", "Master Volume"},
    {"STRANDELMERGERMODE", "Strandel Merger Mode"},
    {"STRANDELMERGERINTENSITY", "Strandel Merger Intensity"},
    {"PATCHDISPLAYOFFSET", "Patch Display Offset"},
    {"TOGGLELATCH", "Toggle Latch"},
    {"PATCHSELECTOR", "Patch Selector"},
    {"BLACKOUT", "Blackout"},
    {"CUEPLAYERCUELIST", "Cue List"},
    {"CUEPLAYERCUE", "Cue"},
    {"CUEPLAYERCONTROLS", "Controls"},
    {"CUEPLAYERPLAY", "Play"},
    {"CUEPLAYERPAUSE", "Pause"},
    {"CUEPLAYERSTOP", "Stop"},
    {"CUEPLAYERPREVIOUSCUE", "Previous Cue"},
    {"CUEPLAYERNEXTCUE", "Next Cue"},
    {"CUEPLAYERTOGGLEPLAYPAUSE", "Toggle Play / Pause"},
    {"CUEPLAYERCHANGECUELIST", "Change Cue List"},
    {"CUEPLAYERJUMPTOCUE", "Jump To Cue"},
    {"INTENSITY", "Trigger"},
    {"MOVIEPLAYPAUSE", "Pause"},
}};

} // namespace

// A refused value leaves the current range in place. Read ignores the result, so a file that asks
// for 48 keeps the range the set had, 64 in a new one.
bool ControlMappings::SetPatchSelectorControllerRange(int32_t range)
{
    if (range != 16 && range != 32 && range != 64) {
        return false;
    }
    patchSelectorControllerRange_ = range;
    return true;
}

// The pointer goes stale when a control is added or removed, as the container may move its
// elements.
const ControlMappingEntry* ControlMappings::FindControl(std::string_view name) const
{
    const auto found = std::find_if(controls_.begin(), controls_.end(),
                                    [name](const ControlMappingEntry& control) { return control.target == name; });
    return found != controls_.end() ? &*found : nullptr;
}

void ControlMappings::UpdateControl(const ControlMappingEntry& entry)
{
    const bool bound = entry.HasTarget() && entry.IsMapped();
    // Only the first control of that target is replaced or removed. AddControl and Read append
    // without looking for one of the same name, so a second one can exist and stays as it is.
    const auto found = std::find_if(controls_.begin(), controls_.end(), [&entry](const ControlMappingEntry& control) {
        return control.target == entry.target;
    });
    if (found == controls_.end()) {
        if (bound) {
            controls_.push_back(entry);
        }
    } else if (bound) {
        *found = entry;
    } else {
        controls_.erase(found);
    }
}

PatchMapping& ControlMappings::AppendPatch(int32_t patchIndex)
{
    // StoreInCells and ReadPatches test the count before they call this, so a full set is logged
    // there and does not throw.
    if (patches_.size() >= static_cast<std::size_t>(PatchMapping::kPatchCount)) {
        throw std::bad_alloc();
    }
    // A patch holds its cells inline: one allocation for all of them.
    patches_.reserve(PatchMapping::kPatchCount);
    // With room for 64 taken, later appends do not move this patch and the reference stays good.
    // Erasing a patch in front of it still shifts it.
    return patches_.emplace_back(patchIndex);
}

const PatchMapping* ControlMappings::FindPatch(int32_t patchIndex) const
{
    const auto found = std::find_if(patches_.begin(), patches_.end(),
                                    [patchIndex](const PatchMapping& patch) { return patch.GetIndex() == patchIndex; });
    return found != patches_.end() ? &*found : nullptr;
}

PatchMapping* ControlMappings::FindPatch(int32_t patchIndex)
{
    // Without as_const this overload would call itself without end. Taking the const off the
    // result is allowed because the object is not const here.
    return const_cast<PatchMapping*>(std::as_const(*this).FindPatch(patchIndex));
}

const CellMapping* ControlMappings::FindPatchCellMapping(int32_t patchIndex, int32_t cellIndex) const
{
    const PatchMapping* patch = FindPatch(patchIndex);
    // Null stands for an absent patch as well as for an absent cell; BuildDefaultPatch counts both
    // as missing.
    return patch != nullptr ? patch->FindCellMapping(cellIndex) : nullptr;
}

std::span<const CellParameterMapping> ControlMappings::GetPatchCellParameterMappings(int32_t patchIndex,
                                                                                     int32_t cellIndex) const
{
    const PatchMapping* patch = FindPatch(patchIndex);
    return patch != nullptr ? patch->GetCellParameterMappings(cellIndex) : std::span<const CellParameterMapping>();
}

template <typename Store>
void ControlMappings::StoreInCells(int32_t patchIndex, int32_t cellIndex, Store store)
{
    // Any negative index opens the full range, not just -1. Patch -1 with cell 5 visits patches 0
    // to 63 and only cell 5 in each; patch 3 with cell -1 visits cells 0 to 127 of patch 3.
    const int32_t firstPatch = patchIndex < 0 ? 0 : patchIndex;
    const int32_t lastPatch = patchIndex < 0 ? PatchMapping::kPatchCount - 1 : patchIndex;
    const int32_t firstCell = cellIndex < 0 ? 0 : cellIndex;
    const int32_t lastCell = cellIndex < 0 ? CellMapping::kCellCount - 1 : cellIndex;
    for (int32_t patchId = firstPatch; patchId <= lastPatch; ++patchId) {
        // Looked up afresh for each index, because an ErasePatch in an earlier pass moves the
        // later patches down and would leave a kept pointer on the wrong one.
        PatchMapping* patch = FindPatch(patchId);
        if (patch == nullptr) {
            if (patches_.size() >= static_cast<std::size_t>(PatchMapping::kPatchCount)) {
                ZEL_LOG_ERROR("The control mappings hold %d patches: patch %d is not bound", PatchMapping::kPatchCount,
                              patchId);
                // Goes on rather than stopping: a later index may already have its patch and can
                // still take the binding.
                continue;
            }
            patch = &AppendPatch(patchId);
        }
        for (int32_t cell = firstCell; cell <= lastCell; ++cell) {
            store(*patch, cell);
        }
        // Tested only after the cells are stored. A patch added above just to receive an unbound
        // entry is taken out again here, and so is an older one that has lost its last binding.
        if (!patch->HasBoundCell()) {
            ErasePatch(patchId);
        }
    }
}

void ControlMappings::SetCellTargetBinding(int32_t patchIndex, int32_t cellIndex, std::string_view target,
                                           const ControlMappingEntry& entry)
{
    // The target is set on a copy, so the caller's entry keeps its own and one named entry serves
    // all the cells visited.
    ControlMappingEntry named = entry;
    named.target = target;
    StoreInCells(patchIndex, cellIndex,
                 [&named](PatchMapping& patch, int32_t cell) { patch.SetCellTargetBinding(cell, named); });
}

void ControlMappings::SetCellParameterBinding(int32_t patchIndex, int32_t cellIndex, uint8_t slot,
                                              const ControlMappingEntry& entry)
{
    StoreInCells(patchIndex, cellIndex, [&entry, slot](PatchMapping& patch, int32_t cell) {
        patch.SetCellParameterBinding(cell, slot, entry);
    });
}

void ControlMappings::ErasePatch(int32_t patchIndex)
{
    const auto found = std::find_if(patches_.begin(), patches_.end(),
                                    [patchIndex](const PatchMapping& patch) { return patch.GetIndex() == patchIndex; });
    if (found != patches_.end()) {
        patches_.erase(found);
    }
}

bool ControlMappings::HasMidiBindings() const
{
    // The patches are searched only when no control has such a binding. An empty set gives false.
    return std::any_of(controls_.begin(), controls_.end(),
                       [](const ControlMappingEntry& control) { return control.HasMidiBinding(); }) ||
        std::any_of(patches_.begin(), patches_.end(), [](const PatchMapping& patch) { return patch.HasMidiBindings(); });
}

bool ControlMappings::HasKeyboardBindings() const
{
    return std::any_of(controls_.begin(), controls_.end(),
                       [](const ControlMappingEntry& control) { return control.HasKeyboardBinding(); }) ||
        std::any_of(patches_.begin(), patches_.end(),
                    [](const PatchMapping& patch) { return patch.HasKeyboardBindings(); });
}

bool ControlMappings::HasDmxBindings() const
{
    return std::any_of(controls_.begin(), controls_.end(),
                       [](const ControlMappingEntry& control) { return control.HasDmxBinding(); }) ||
        std::any_of(patches_.begin(), patches_.end(), [](const PatchMapping& patch) { return patch.HasDmxBindings(); });
}

bool ControlMappings::HasPatchBindings() const
{
    return std::any_of(patches_.begin(), patches_.end(),
                       [](const PatchMapping& patch) { return patch.HasParameterBindings(); });
}

void ControlMappings::ClearMidiBindings()
{
    // Nothing is erased, even when an entry loses its last binding here. Save leaves out controls
    // that are no longer mapped.
    for (ControlMappingEntry& control : controls_) {
        control.ResetMidiMapping();
    }
    for (PatchMapping& patch : patches_) {
        patch.ClearMidiBindings();
    }
}

void ControlMappings::ClearKeyboardBindings()
{
    for (ControlMappingEntry& control : controls_) {
        control.ResetKeyboardMapping();
    }
    for (PatchMapping& patch : patches_) {
        patch.ClearKeyboardBindings();
    }
}

void ControlMappings::ClearDmxBindings()
{
    for (ControlMappingEntry& control : controls_) {
        control.ResetDmxMapping();
    }
    for (PatchMapping& patch : patches_) {
        patch.ClearDmxBindings();
    }
}

void ControlMappings::ResetPatchMappings()
{
    for (PatchMapping& patch : patches_) {
        patch.ResetParameterMappings();
    }
}

template <typename Uses, typename MatchPatch>
std::unique_ptr<ControlMatches> ControlMappings::Match(Uses uses, MatchPatch matchPatch) const
{
    // The result has room for 64 patch matches inside itself, so it is made on the heap. It is
    // returned even when nothing matched, with both lists empty; callers need not test for null.
    auto matches = std::make_unique<ControlMatches>();
    for (const ControlMappingEntry& control : controls_) {
        if (uses(control)) {
            // The name is copied, so the matches stay usable after the control is changed or
            // removed.
            matches->controlNames.push_back(control.target);
        }
    }
    for (const PatchMapping& patch : patches_) {
        // Each patch adds at most one match and the set holds at most 64 patches, so the
        // fixed-size list cannot overflow.
        PatchMatch found = matchPatch(patch);
        if (!found.cells.empty()) {
            matches->patches.push_back(std::move(found));
        }
    }
    return matches;
}

std::unique_ptr<ControlMatches> ControlMappings::MatchKeyboardEvent(const KeyboardMapping& binding) const
{
    // The lambdas refer to the caller's binding, which is enough because Match runs them before it
    // returns.
    return Match([&binding](const ControlMappingEntry& control) { return control.UsesKeyboardBinding(binding); },
                 [&binding](const PatchMapping& patch) { return patch.MatchKeyboard(binding); });
}

std::unique_ptr<ControlMatches> ControlMappings::MatchMidiEvent(const MidiMapping& binding) const
{
    return Match([&binding](const ControlMappingEntry& control) { return control.UsesMidiBinding(binding); },
                 [&binding](const PatchMapping& patch) { return patch.MatchMidi(binding); });
}

std::unique_ptr<ControlMatches> ControlMappings::MatchDmxEvent(const DmxMapping& binding) const
{
    return Match([&binding](const ControlMappingEntry& control) { return control.UsesDmxBinding(binding); },
                 [&binding](const PatchMapping& patch) { return patch.MatchDmx(binding); });
}

std::string_view ControlMappings::GetControlDisplayName(std::string_view keyword)
{
    // An exact comparison, case included: "brightness" is not found and ends in the log line
    // below.
    for (const DisplayName& entry : kDisplayNames) {
        if (entry.keyword == keyword) {
            return entry.name;
        }
    }
    ZEL_LOG_ERROR("Unsupported control type");
    return {};
}

PatchMapping ControlMappings::BuildDefaultPatch() const
{
    struct Group {
        const CellMapping* cell;
        int count;
    };

    PatchMapping defaults(false);
    for (int32_t cellIndex = 0; cellIndex < CellMapping::kCellCount; ++cellIndex) {
        // One group for each distinct mapping of this cell. A patch index opens at most one group,
        // so 64 places are enough. Groups point at cells inside patches_, which this const method
        // does not change.
        boost::container::static_vector<Group, PatchMapping::kPatchCount> groups;
        int missing = 0;
        for (int32_t patchIndex = 0; patchIndex < PatchMapping::kPatchCount; ++patchIndex) {
            // Goes by index, so only the first patch of an index has a say, and an index without a
            // patch counts as lacking the cell.
            const CellMapping* cell = FindPatchCellMapping(patchIndex, cellIndex);
            if (cell == nullptr) {
                ++missing;
                continue;
            }
            const auto group = std::find_if(groups.begin(), groups.end(),
                                            [cell](const Group& known) { return *known.cell == *cell; });
            if (group != groups.end()) {
                ++group->count;
            } else {
                groups.push_back({cell, 1});
            }
        }
        // The first of the largest groups wins a tie.
        const Group* best = nullptr;
        // The strict comparison keeps the earlier group on a tie. Groups stand in the order of the
        // lowest patch index that opened them, so the same patches give the same default each
        // time.
        for (const Group& group : groups) {
            if (best == nullptr || group.count > best->count) {
                best = &group;
            }
        }
        // With 30 patches sharing one mapping, 4 another and 30 without the cell, 30 >= 30 makes
        // the first the default. With 24 sharing it and 40 without, the cell gets no default.
        if (best != nullptr && best->count >= missing) {
            defaults.SetCellMapping(*best->cell);
        }
    }
    return defaults;
}

void ControlMappings::Compact()
{
    for (PatchMapping& patch : patches_) {
        patch.RemoveUnboundCells();
    }
    // The kept patches hold their order but move forward, so pointers from FindPatch are stale
    // after this.
    patches_.erase(std::remove_if(patches_.begin(), patches_.end(),
                                  [](const PatchMapping& patch) { return !patch.HasBoundCell(); }),
                   patches_.end());
}

void ControlMappings::ReadPatches(const tinyxml2::XMLElement& patches)
{
    for (const tinyxml2::XMLElement* element = patches.FirstChildElement("Patch"); element != nullptr;
         element = element->NextSiblingElement("Patch")) {
        // Patches already in the set count too: with 60 held, the file can add 4. An element that
        // fails to read gives its place back and does not count.
        if (patches_.size() == static_cast<std::size_t>(PatchMapping::kPatchCount)) {
            // A hand-edited file must not end the program: keep what fits.
            ZEL_LOG_ERROR("Control mappings hold more than %d patches: tag %s at line %d and the rest are left out",
                          PatchMapping::kPatchCount, "Patch", element->GetLineNum());
            // Read still succeeds after this; LeftPatchesOut is how a caller learns that the set
            // is incomplete.
            leftPatchesOut_ = true;
            break;
        }
        // The patch is filled in place, at the end of the vector, with -1 as its index until Read
        // has run. Both failure paths below must remove it, or a half-read patch would stay in the
        // set.
        PatchMapping& patch = AppendPatch(-1);
        bool read = false;
        try {
            read = patch.Read(*element);
        } catch (...) {
            patches_.pop_back();
            throw;
        }
        if (!read) {
            patches_.pop_back();
        }
    }
}

void ControlMappings::FillFromDefaultPatch(const PatchMapping& defaults)
{
    // Leaves before the loops below, which would otherwise drop repeated indices for nothing.
    if (defaults.GetCellMappings().empty()) {
        return;
    }
    // Every index gets a patch below, so a second patch of an index (never
    // found, never saved) would take the room of a missing one.
    std::array<bool, PatchMapping::kPatchCount> seen{};
    // The first patch of an index stays and later ones go: indices 3, 5, 3 leave 3, 5. The flags
    // are captured by reference because the algorithm may copy the predicate, and the copies must
    // share them.
    patches_.erase(std::remove_if(patches_.begin(), patches_.end(),
                                  [&seen](const PatchMapping& patch) {
                                      const int32_t index = patch.GetIndex();
                                      // An index outside 0 to 63 has no flag to look up, so such a
                                      // patch is kept without a test.
                                      if (index < 0 || index >= PatchMapping::kPatchCount) {
                                          return false;
                                      }
                                      return std::exchange(seen[static_cast<std::size_t>(index)], true);
                                  }),
                   patches_.end());
    for (const CellMapping& cell : defaults.GetCellMappings()) {
        for (int32_t patchIndex = 0; patchIndex < PatchMapping::kPatchCount; ++patchIndex) {
            PatchMapping* patch = FindPatch(patchIndex);
            if (patch == nullptr) {
                patch = &AppendPatch(patchIndex);
            }
            // A cell the patch already has wins over the default, even an unbound one. That is how
            // a patch can refuse a default cell.
            if (!patch->HasCellMapping(cell.GetCellIndex())) {
                patch->AddCellMapping(cell);
            }
        }
    }
}

// Reading and writing the file: ControlMappingsFile.cpp.
