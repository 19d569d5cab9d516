#pragma once

#include <cstdint>
#include <span>

#include <boost/container/static_vector.hpp>

#include "Model/CellMapping.h"

using CellMatch = CellBindingMatches;

// The cells of one patch that listen to a given input.
struct PatchMatch {
    int32_t patchIndex = -1;
    boost::container::static_vector<CellMatch, CellMapping::kCellCount> cells;
};

// The controller bindings of one patch of the simple-mode show: one cell
// mapping per bound cell, at most 128, in insertion order (lookups take the
// first of a cell index). In the file a patch is the element "Patch", written
// as its difference to a reference patch (the show's default patch).
class PatchMapping {
public:
    static constexpr int32_t kPatchCount = 64;

    using Cells = boost::container::static_vector<CellMapping, CellMapping::kCellCount>;

    // A patch without index: the default patch (indexed false).
    explicit PatchMapping(bool indexed)
        : indexed_(indexed)
    {
    }
    explicit PatchMapping(int32_t index)
        : index_(index)
        , indexed_(true)
    {
    }

    // False (logged) only when an indexed patch has no valid "Index" 0..63.
    // Cells that fail to read are skipped; a 129th cell throws std::bad_alloc.
    bool Read(const tinyxml2::XMLElement& element);
    // Appends "Patch" to parent with the cells that differ from reference (an
    // empty cell where only the reference has one); nothing when none differ.
    void Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent, const PatchMapping& reference) const;

    int32_t GetIndex() const { return index_; }
    bool IsIndexed() const { return indexed_; }
    std::span<const CellMapping> GetCellMappings() const { return {cells_.data(), cells_.size()}; }
    const CellMapping* FindCellMapping(int32_t cellIndex) const;
    CellMapping* FindCellMapping(int32_t cellIndex);
    bool HasCellMapping(int32_t cellIndex) const { return FindCellMapping(cellIndex) != nullptr; }
    // Empty when the cell is missing.
    std::span<const CellParameterMapping> GetCellParameterMappings(int32_t cellIndex) const;

    // Appends a copy; a 129th throws std::bad_alloc.
    void AddCellMapping(const CellMapping& cell);
    // Replaces the cell of the same index, or appends a copy.
    void SetCellMapping(const CellMapping& cell);
    // Stores the entry as the cell's control (by its target) or as the slot's
    // parameter mapping, adding the cell when absent (false, logged, when 128
    // are held); a cell left without a binding is removed again.
    bool SetCellTargetBinding(int32_t cellIndex, const ControlMappingEntry& entry);
    bool SetCellParameterBinding(int32_t cellIndex, uint8_t slot, const ControlMappingEntry& entry);
    // Removes the first cell of that index; the later ones move down.
    void EraseCellMapping(int32_t cellIndex);

    bool HasMidiBindings() const;
    bool HasKeyboardBindings() const;
    bool HasDmxBindings() const;
    bool HasParameterBindings() const;
    bool HasBoundCell() const;

    void ClearMidiBindings();
    void ClearKeyboardBindings();
    void ClearDmxBindings();
    void ResetParameterMappings();
    // Drops the cells that carry no binding; the others keep their order.
    void RemoveUnboundCells();

    // The cells, in list order, with at least one entry on the same input.
    PatchMatch MatchKeyboard(const KeyboardMapping& binding) const;
    PatchMatch MatchMidi(const MidiMapping& binding) const;
    PatchMatch MatchDmx(const DmxMapping& binding) const;

private:
    template <typename Store>
    bool StoreInCell(int32_t cellIndex, Store store);
    template <typename MatchCell>
    PatchMatch Collect(MatchCell match) const;

    int32_t index_ = -1;
    bool indexed_ = false;
    Cells cells_;
};
