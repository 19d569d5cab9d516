#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <boost/container/small_vector.hpp>
#include <boost/container/static_vector.hpp>

#include "Model/ControlMapping.h"

class ControlMappingSelection;

// The bindings of one of a cell's three parameters; the entry's target names
// the destination that the parameter drives (empty for none). XML element
// "Parameter" with "Index" and one "Control".
struct CellParameterMapping {
    static constexpr uint8_t kCount = 3;

    CellParameterMapping() = default;
    CellParameterMapping(uint8_t parameterIndex, const ControlMappingEntry& parameterEntry)
        : index(parameterIndex)
        , entry(parameterEntry)
    {
    }

    // False (logged) when "Index" is missing, not an integer, or its low
    // eight bits are 3 or more.
    bool Read(const tinyxml2::XMLElement& element);
    // Appends "Parameter" to the "Parameters" element.
    void Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parameters) const;

    // Worth writing: a valid index and a destination or a binding.
    bool HasContent() const { return index < kCount && (entry.HasTarget() || entry.IsMapped()); }

    uint8_t GetIndex() const { return index; }
    const ControlMappingEntry& GetEntry() const { return entry; }
    void SetEntry(const ControlMappingEntry& newEntry) { entry = newEntry; }

    bool operator==(const CellParameterMapping& other) const = default;

    uint8_t index = 0;
    ControlMappingEntry entry;
};

// Which entries of one cell listen to a given input.
struct CellBindingMatches {
    bool IsEmpty() const { return targets.empty() && parameters.empty(); }

    int32_t cellIndex = -1;
    boost::container::small_vector<std::string, 1> targets;
    boost::container::small_vector<uint8_t, 8> parameters;
};

// The controller bindings of one simple-mode cell of a patch: its own
// controls ("INTENSITY", "MOVIEPLAYPAUSE", ...) kept sorted by name, and up
// to three parameter mappings kept sorted by parameter index. XML element
// "Cell". Used on the user-interface thread only.
class CellMapping {
public:
    static constexpr int32_t kCellCount = 128;

    using Controls = boost::container::small_vector<ControlMappingEntry, 2>;
    using Parameters = boost::container::static_vector<CellParameterMapping, CellParameterMapping::kCount>;

    CellMapping() = default;
    explicit CellMapping(int32_t cellIndex)
        : cellIndex_(cellIndex)
    {
    }

    // False (logged) when "Index" is missing, not an integer or not 0..127;
    // the cell is then not read.
    bool Read(const tinyxml2::XMLElement& element);
    // Appends "Cell" to the patch element: "Index", the controls that have a
    // target and a binding, and "Parameters" when a parameter has content.
    void Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& patch) const;

    int32_t GetCellIndex() const { return cellIndex_; }
    std::span<const ControlMappingEntry> GetControls() const { return {controls_.data(), controls_.size()}; }
    std::span<const CellParameterMapping> GetParameterMappings() const
    {
        return {parameters_.data(), parameters_.size()};
    }

    // The first control entry with that target, or null.
    const ControlMappingEntry* FindTarget(std::string_view name) const;
    // The first parameter mapping with that index, or null; an index of 3
    // or more is logged.
    const CellParameterMapping* FindParameter(uint8_t index) const;
    const ControlMappingEntry* GetParameterMapping(uint8_t index) const;

    bool HasAnyMapping() const;
    bool HasMidiBindings() const;
    bool HasKeyboardBindings() const;
    bool HasDmxBindings() const;
    bool HasNamedParameters() const;

    // Reset one kind of binding in every entry; the entries stay.
    void ClearMidiBindings();
    void ClearKeyboardBindings();
    void ClearDmxBindings();
    void ClearParameterTargets();

    // Every entry, mapped or not, that listens to the same input.
    CellBindingMatches MatchKeyboardBinding(const KeyboardMapping& binding) const;
    CellBindingMatches MatchMidiBinding(const MidiMapping& binding) const;
    CellBindingMatches MatchDmxBinding(const DmxMapping& binding) const;

    // Replaces the control of the entry's target, or adds it in name order.
    void SetControl(const ControlMappingEntry& entry);
    // Replaces the mapping of the slot index (0..2), or adds it in index order.
    void SetParameterEntry(uint8_t index, const ControlMappingEntry& entry);

    // Stores an edited selection: into the control of the selection's target
    // (removed when it no longer has a target and a binding), or as a new
    // control in name order when it has both.
    void ApplySelection(const ControlMappingSelection& selection);
    // The selection applied to the control of that name.
    void SetTargetFromSelection(std::string_view name, const ControlMappingSelection& selection);
    // Into the parameter mapping of that index (removed when it holds
    // neither a destination nor a binding), or as a new one in index order.
    void SetParameterFromSelection(uint8_t index, const ControlMappingSelection& selection);

    // Appends a copy; false when the cell already holds three.
    bool AddParameter(const CellParameterMapping& parameter);
    // Removes a parameter mapping of this cell (from FindParameter); the
    // others keep their order.
    void EraseParameter(const CellParameterMapping* parameter);

    bool operator==(const CellMapping& other) const = default;

private:
    template <typename Match>
    CellBindingMatches Collect(Match uses) const;
    template <typename Has>
    bool AnyEntry(Has has) const;
    template <typename Change>
    void ForEachEntry(Change change);
    void SortControls();
    void SortParameters();

    int32_t cellIndex_ = -1;
    Controls controls_;
    Parameters parameters_;
};
