/*
 * Reads one control's bindings over a choice of cells as one merged selection, and writes an
 * edited selection back into those cells. Both directions resolve the patch first and then the
 * cell, with -1 widening either choice: ReadChosen merges what it finds, WriteChosen goes cell by
 * cell down to StoreInCell. Targets and parameters share these templates and differ in the small
 * lambdas handed in. Reading adds nothing to the mappings, while writing adds the patch and cell
 * mappings it needs and afterwards drops those left without a binding.
 */
#include "Model/CellBindingSelections.h"

#include <array>

#include "Log/ZelLog.h"
#include "Model/ControlMappings.h"
#include "Model/PatchMapping.h"

namespace {

constexpr int32_t kPatchCount = PatchMapping::kPatchCount;
constexpr int32_t kCellCount = CellMapping::kCellCount;

// Tested on the 32-bit value before it is narrowed to uint8_t; after narrowing, 256 would pass as
// parameter 0.
bool IsParameterIndex(int32_t index)
{
    return index >= 0 && index < CellParameterMapping::kCount;
}

// The first cell mapping of each index, so a merge over a patch looks each
// cell up once instead of searching the list 128 times.
std::array<const CellMapping*, kCellCount> CellsByIndex(const PatchMapping& patch)
{
    std::array<const CellMapping*, kCellCount> cells{};
    for (const CellMapping& cell : patch.GetCellMappings()) {
        const int32_t index = cell.GetCellIndex();
        // Skips an index that does not fit the array, such as the -1 of a default-constructed cell
        // mapping. A filled place is kept, so of two mappings with index 5 the earlier one in the
        // list counts.
        if (index >= 0 && index < kCellCount && cells[static_cast<std::size_t>(index)] == nullptr) {
            cells[static_cast<std::size_t>(index)] = &cell;
        }
    }
    return cells;
}

const ControlMappingEntry* TargetEntryOf(const CellMapping* cell, std::string_view target)
{
    return cell != nullptr ? cell->FindTarget(target) : nullptr;
}

// A bad index ends here as null, before FindParameter, which would log it once for each cell of a
// merge.
const ControlMappingEntry* ParameterEntryOf(const CellMapping* cell, int32_t parameterIndex)
{
    if (cell == nullptr || !IsParameterIndex(parameterIndex)) {
        return nullptr;
    }
    const CellParameterMapping* parameter = cell->FindParameter(static_cast<uint8_t>(parameterIndex));
    return parameter != nullptr ? &parameter->GetEntry() : nullptr;
}

// Cells 0..127 in order; a missing entry merges as an empty one.
template <typename EntryOf>
ControlMappingSelection MergePatch(const PatchMapping& patch, EntryOf entryOf)
{
    // Static, because entryAt returns a reference to it that must outlive the lambda call.
    static const ControlMappingEntry kEmpty;
    const auto cells = CellsByIndex(patch);
    auto entryAt = [&](std::size_t cell) -> const ControlMappingEntry& {
        const ControlMappingEntry* entry = entryOf(cells[cell]);
        return entry != nullptr ? *entry : kEmpty;
    };
    ControlMappingSelection selection = ControlMappingSelection::FromEntry(entryAt(0));
    for (std::size_t cell = 1; cell < cells.size(); ++cell) {
        selection.MergeEntry(entryAt(cell));
    }
    return selection;
}

// readPatch merges one patch mapping, readCell reads one cell mapping (null
// when absent).
template <typename ReadPatch, typename ReadCell>
ControlMappingSelection ReadChosen(const ControlMappings& mappings, int32_t patch, int32_t cell, ReadPatch readPatch,
                                   ReadCell readCell)
{
    // Each inner call has a patch of 0 or more, so the recursion is one level deep. Patch 0 seeds
    // the result and the others are merged into it; one without a mapping contributes an empty
    // selection.
    if (patch < 0) {
        ControlMappingSelection selection = ReadChosen(mappings, 0, cell, readPatch, readCell);
        for (int32_t i = 1; i < kPatchCount; ++i) {
            selection.MergeSelection(ReadChosen(mappings, i, cell, readPatch, readCell));
        }
        return selection;
    }
    const PatchMapping* patchMapping = mappings.FindPatch(patch);
    if (patchMapping == nullptr) {
        return {};
    }
    if (cell < 0) {
        return readPatch(*patchMapping);
    }
    const ControlMappingEntry* entry = readCell(patchMapping->FindCellMapping(cell));
    return entry != nullptr ? ControlMappingSelection::FromEntry(*entry) : ControlMappingSelection();
}

// Finds or adds the cell's mapping, lets store change it, then removes it again if nothing is
// bound. Clearing an unmapped cell in a patch with room therefore leaves no mapping behind and
// still returns true.
template <typename Store>
bool StoreInCell(PatchMapping& patch, int32_t cell, Store store)
{
    CellMapping* mapping = patch.FindCellMapping(cell);
    if (mapping == nullptr) {
        if (patch.GetCellMappings().size() >= static_cast<std::size_t>(kCellCount)) {
            ZEL_LOG_ERROR("Patch %d holds %d cells: cell %d is not bound", patch.GetIndex(), kCellCount, cell);
            return false;
        }
        patch.AddCellMapping(CellMapping(cell));
        mapping = patch.FindCellMapping(cell);
    }
    store(*mapping);
    if (!mapping->HasAnyMapping()) {
        patch.EraseCellMapping(cell);
    }
    return true;
}

template <typename StoreCell>
void WriteChosen(ControlMappings& mappings, int32_t patch, int32_t cell, StoreCell storeCell)
{
    // Unlike the read side, which takes any negative number as all, only -1 is accepted here; -2
    // or patch 64 changes nothing.
    if (patch < -1 || patch >= kPatchCount || cell < -1 || cell >= kCellCount) {
        ZEL_LOG_ERROR("No simple-mode cell %d in patch %d: the binding is not stored", cell, patch);
        return;
    }
    if (patch < 0) {
        for (int32_t i = 0; i < kPatchCount; ++i) {
            WriteChosen(mappings, i, cell, storeCell);
        }
        return;
    }
    PatchMapping* patchMapping = mappings.FindPatch(patch);
    if (patchMapping == nullptr) {
        // A file may hold one index several times, filling the list.
        if (mappings.GetPatches().size() >= static_cast<std::size_t>(kPatchCount)) {
            ZEL_LOG_ERROR("The control mappings hold %d patches: patch %d is not bound", kPatchCount, patch);
            return;
        }
        patchMapping = &mappings.AppendPatch(patch);
    }
    // Walks all 128 indexes rather than the existing mappings, so a cell without a mapping gets
    // one too when the selection binds something.
    if (cell < 0) {
        for (int32_t i = 0; i < kCellCount; ++i) {
            storeCell(*patchMapping, i);
        }
    } else {
        storeCell(*patchMapping, cell);
    }
    // Checked once after the last cell, because erasing the patch earlier would leave patchMapping
    // dangling for the cells still to come. This also drops a patch appended above for a selection
    // that bound nothing.
    if (!patchMapping->HasBoundCell()) {
        mappings.ErasePatch(patch);
    }
}

} // namespace

const ControlMappingEntry* FindCellTargetEntry(const PatchMapping& patch, int32_t cell, std::string_view target)
{
    return TargetEntryOf(patch.FindCellMapping(cell), target);
}

const ControlMappingEntry* FindCellParameterEntry(const PatchMapping& patch, int32_t cell, int32_t parameterIndex)
{
    return ParameterEntryOf(patch.FindCellMapping(cell), parameterIndex);
}

ControlMappingSelection ReadPatchTargetSelection(const PatchMapping& patch, std::string_view target)
{
    return MergePatch(patch, [target](const CellMapping* cell) { return TargetEntryOf(cell, target); });
}

ControlMappingSelection ReadPatchParameterSelection(const PatchMapping& patch, int32_t parameterIndex)
{
    return MergePatch(patch,
                      [parameterIndex](const CellMapping* cell) { return ParameterEntryOf(cell, parameterIndex); });
}

ControlMappingSelection ReadTargetSelection(const ControlMappings& mappings, int32_t patch, int32_t cell,
                                            std::string_view target)
{
    return ReadChosen(
        mappings, patch, cell, [target](const PatchMapping& p) { return ReadPatchTargetSelection(p, target); },
        [target](const CellMapping* c) { return TargetEntryOf(c, target); });
}

ControlMappingSelection ReadParameterSelection(const ControlMappings& mappings, int32_t patch, int32_t cell,
                                               int32_t parameterIndex)
{
    return ReadChosen(
        mappings, patch, cell,
        [parameterIndex](const PatchMapping& p) { return ReadPatchParameterSelection(p, parameterIndex); },
        [parameterIndex](const CellMapping* c) { return ParameterEntryOf(c, parameterIndex); });
}

bool SetCellTargetEntry(PatchMapping& patch, int32_t cell, std::string_view target,
                        const ControlMappingSelection& selection)
{
    // SetTargetFromSelection puts target into a copy of the selection, so the target name that the
    // selection itself carries does not matter.
    return StoreInCell(patch, cell,
                       [&](CellMapping& mapping) { mapping.SetTargetFromSelection(target, selection); });
}

bool SetCellParameterEntry(PatchMapping& patch, int32_t cell, int32_t parameterIndex,
                           const ControlMappingSelection& selection)
{
    if (!IsParameterIndex(parameterIndex)) {
        ZEL_LOG_ERROR("A simple-mode cell has no parameter %d", parameterIndex);
        return false;
    }
    return StoreInCell(patch, cell, [&](CellMapping& mapping) {
        mapping.SetParameterFromSelection(static_cast<uint8_t>(parameterIndex), selection);
    });
}

void WriteTargetSelection(ControlMappings& mappings, int32_t patch, int32_t cell, std::string_view target,
                          const ControlMappingSelection& selection)
{
    // The result of SetCellTargetEntry is dropped: a refused cell has been logged there, and the
    // remaining cells are still written.
    WriteChosen(mappings, patch, cell, [&](PatchMapping& p, int32_t c) { SetCellTargetEntry(p, c, target, selection); });
}

void WriteParameterSelection(ControlMappings& mappings, int32_t patch, int32_t cell, int32_t parameterIndex,
                             const ControlMappingSelection& selection)
{
    if (!IsParameterIndex(parameterIndex)) {
        ZEL_LOG_ERROR("A simple-mode cell has no parameter %d", parameterIndex);
        return;
    }
    WriteChosen(mappings, patch, cell,
                [&](PatchMapping& p, int32_t c) { SetCellParameterEntry(p, c, parameterIndex, selection); });
}
