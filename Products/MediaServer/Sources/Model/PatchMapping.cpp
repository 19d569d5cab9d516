/*
 * Keeps the cell bindings of one patch in a list of fixed capacity, edits them, matches them
 * against an input, and reads and writes them as XML. Lookups scan the list and stop at the first
 * cell with the index, so a later duplicate stays hidden until the first is erased. Writing stores
 * just the difference to a reference patch, so the same reference is needed to make sense of the
 * file. The list never reallocates: appending leaves pointers to cells valid, while erasing shifts
 * the later cells.
 */
#include "Model/PatchMapping.h"

#include <algorithm>
#include <new>
#include <utility>

#include <tinyxml2.h>

#include "Log/ZelLog.h"
#include "Model/MappingXml.h"

bool PatchMapping::Read(const tinyxml2::XMLElement& element)
{
    // The index is checked before any cell is read, so a false return leaves the patch as it was.
    // A patch without index skips this and never looks for the child.
    if (indexed_) {
        int value = 0;
        switch (MappingXml::QueryIndex(element, value)) {
        case MappingXml::IndexText::kMissing:
            ZEL_LOG_ERROR("Tag %s at line %d has no index child", MappingXml::NameOf(element), element.GetLineNum());
            return false;
        case MappingXml::IndexText::kNotInteger:
            ZEL_LOG_ERROR("Tag %s at line %d has wrong or missing index value", "Index", element.GetLineNum());
            return false;
        case MappingXml::IndexText::kRead:
            break;
        }
        if (value < 0 || value >= kPatchCount) {
            ZEL_LOG_ERROR("Tag %s at line %d has index value out of range", "Index", element.GetLineNum());
            return false;
        }
        index_ = value;
    }

    for (const tinyxml2::XMLElement* child = element.FirstChildElement("Cell"); child != nullptr;
         child = child->NextSiblingElement("Cell")) {
        CellMapping cell;
        // A cell that fails to read costs only itself; the rest of the patch still loads and the
        // result stays true.
        if (!cell.Read(*child)) {
            continue;
        }
        if (cells_.size() == cells_.capacity()) {
            // A hand-edited file must not end the program: keep what fits.
            ZEL_LOG_ERROR("Patch holds more than %d cells: tag %s at line %d and the rest are left out",
                          CellMapping::kCellCount, "Cell", child->GetLineNum());
            break;
        }
        // Appends without looking for the same index, and cells held before the call are kept:
        // Read adds to the patch, it does not replace it.
        AddCellMapping(cell);
    }
    return true;
}

void PatchMapping::Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent,
                         const PatchMapping& reference) const
{
    // The new element belongs to the document but hangs nowhere yet; it is linked or deleted at
    // the end, once it is known whether a cell was written.
    tinyxml2::XMLElement* patch = document.NewElement("Patch");
    if (indexed_) {
        MappingXml::AppendInteger(document, *patch, "Index", index_);
    }
    bool wroteCell = false;
    // Walking the indices instead of the list gives ascending order in the file whatever the
    // insertion order, and writes one cell at most for each index.
    for (int32_t cellIndex = 0; cellIndex < CellMapping::kCellCount; ++cellIndex) {
        const CellMapping* own = FindCellMapping(cellIndex);
        const CellMapping* referenced = reference.FindCellMapping(cellIndex);
        // With cell 5 equal in both patches nothing is written; if it differs, or the reference
        // lacks it, the own cell is written whole.
        if (own != nullptr && (referenced == nullptr || !(*own == *referenced))) {
            own->Write(document, *patch);
            wroteCell = true;
        } else if (own == nullptr && referenced != nullptr) {
            // Overrides the reference's cell with one that holds nothing.
            CellMapping(cellIndex).Write(document, *patch);
            wroteCell = true;
        }
    }
    if (wroteCell) {
        parent.InsertEndChild(patch);
    } else {
        document.DeleteNode(patch);
    }
}

const CellMapping* PatchMapping::FindCellMapping(int32_t cellIndex) const
{
    const auto found = std::find_if(cells_.begin(), cells_.end(),
                                    [cellIndex](const CellMapping& cell) { return cell.GetCellIndex() == cellIndex; });
    return found != cells_.end() ? &*found : nullptr;
}

CellMapping* PatchMapping::FindCellMapping(int32_t cellIndex)
{
    // Casting const away is allowed here because this overload runs on a patch that is not const.
    return const_cast<CellMapping*>(std::as_const(*this).FindCellMapping(cellIndex));
}

std::span<const CellParameterMapping> PatchMapping::GetCellParameterMappings(int32_t cellIndex) const
{
    const CellMapping* cell = FindCellMapping(cellIndex);
    // The span owns nothing, so use it before the patch's cells change again.
    return cell != nullptr ? cell->GetParameterMappings() : std::span<const CellParameterMapping>();
}

void PatchMapping::AddCellMapping(const CellMapping& cell)
{
    if (cells_.size() == cells_.capacity()) {
        throw std::bad_alloc();
    }
    cells_.push_back(cell);
}

void PatchMapping::SetCellMapping(const CellMapping& cell)
{
    // Replacing needs no free place, so it also works on a full patch; only a new index can run
    // into the limit.
    if (CellMapping* existing = FindCellMapping(cell.GetCellIndex())) {
        *existing = cell;
    } else {
        AddCellMapping(cell);
    }
}

// Shared path of the two binding setters: finds or appends the cell, lets store edit it, then
// drops it if no mapping is left. Storing an entry that empties the cell therefore removes it, and
// still returns true.
template <typename Store>
bool PatchMapping::StoreInCell(int32_t cellIndex, Store store)
{
    CellMapping* cell = FindCellMapping(cellIndex);
    if (cell == nullptr) {
        // Tested before emplace_back, which would throw on a full list; on this path store is not
        // called and the patch is unchanged.
        if (cells_.size() == cells_.capacity()) {
            ZEL_LOG_ERROR("Patch %d holds %d cells: cell %d is not bound", index_, CellMapping::kCellCount, cellIndex);
            return false;
        }
        cell = &cells_.emplace_back(cellIndex);
    }
    store(*cell);
    if (!cell->HasAnyMapping()) {
        // Erasing by index hits the cell just edited, since both searches stop at the first match.
        // The pointer must not be used after this.
        EraseCellMapping(cellIndex);
    }
    return true;
}

bool PatchMapping::SetCellTargetBinding(int32_t cellIndex, const ControlMappingEntry& entry)
{
    return StoreInCell(cellIndex, [&entry](CellMapping& cell) { cell.SetControl(entry); });
}

bool PatchMapping::SetCellParameterBinding(int32_t cellIndex, uint8_t slot, const ControlMappingEntry& entry)
{
    return StoreInCell(cellIndex, [&entry, slot](CellMapping& cell) { cell.SetParameterEntry(slot, entry); });
}

void PatchMapping::EraseCellMapping(int32_t cellIndex)
{
    const auto found = std::find_if(cells_.begin(), cells_.end(),
                                    [cellIndex](const CellMapping& cell) { return cell.GetCellIndex() == cellIndex; });
    // An index that is not held is ignored.
    if (found != cells_.end()) {
        cells_.erase(found);
    }
}

bool PatchMapping::HasMidiBindings() const
{
    return std::any_of(cells_.begin(), cells_.end(), [](const CellMapping& cell) { return cell.HasMidiBindings(); });
}

bool PatchMapping::HasKeyboardBindings() const
{
    return std::any_of(cells_.begin(), cells_.end(),
                       [](const CellMapping& cell) { return cell.HasKeyboardBindings(); });
}

bool PatchMapping::HasDmxBindings() const
{
    return std::any_of(cells_.begin(), cells_.end(), [](const CellMapping& cell) { return cell.HasDmxBindings(); });
}

bool PatchMapping::HasParameterBindings() const
{
    return std::any_of(cells_.begin(), cells_.end(),
                       [](const CellMapping& cell) { return cell.HasNamedParameters(); });
}

bool PatchMapping::HasBoundCell() const
{
    return std::any_of(cells_.begin(), cells_.end(), [](const CellMapping& cell) { return cell.HasAnyMapping(); });
}

void PatchMapping::ClearMidiBindings()
{
    // Cells stay in the list even when this took their last binding; RemoveUnboundCells is what
    // drops them.
    for (CellMapping& cell : cells_) {
        cell.ClearMidiBindings();
    }
}

void PatchMapping::ClearKeyboardBindings()
{
    for (CellMapping& cell : cells_) {
        cell.ClearKeyboardBindings();
    }
}

void PatchMapping::ClearDmxBindings()
{
    for (CellMapping& cell : cells_) {
        cell.ClearDmxBindings();
    }
}

void PatchMapping::ResetParameterMappings()
{
    for (CellMapping& cell : cells_) {
        cell.ClearParameterTargets();
    }
}

void PatchMapping::RemoveUnboundCells()
{
    // remove_if moves the bound cells to the front in their order, and erase cuts off the rest in
    // one go.
    cells_.erase(std::remove_if(cells_.begin(), cells_.end(),
                                [](const CellMapping& cell) { return !cell.HasAnyMapping(); }),
                 cells_.end());
}

// Runs match on each cell and keeps the results that are not empty. The result list has the same
// capacity as the cell list, so it cannot overflow. The patch index is set even when no cell
// matched, so callers must look at the cells to know whether anything was found.
template <typename MatchCell>
PatchMatch PatchMapping::Collect(MatchCell match) const
{
    PatchMatch matches;
    matches.patchIndex = index_;
    for (const CellMapping& cell : cells_) {
        CellMatch found = match(cell);
        if (!found.IsEmpty()) {
            // Copied: GCC 12 at -O3 takes the move of a small vector's inline
            // storage for an overread.
            matches.cells.push_back(found);
        }
    }
    return matches;
}

PatchMatch PatchMapping::MatchKeyboard(const KeyboardMapping& binding) const
{
    return Collect([&binding](const CellMapping& cell) { return cell.MatchKeyboardBinding(binding); });
}

PatchMatch PatchMapping::MatchMidi(const MidiMapping& binding) const
{
    return Collect([&binding](const CellMapping& cell) { return cell.MatchMidiBinding(binding); });
}

PatchMatch PatchMapping::MatchDmx(const DmxMapping& binding) const
{
    return Collect([&binding](const CellMapping& cell) { return cell.MatchDmxBinding(binding); });
}
