#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <boost/container/small_vector.hpp>
#include <boost/container/static_vector.hpp>

#include "Model/ControlMapping.h"
#include "Model/PatchMapping.h"

class Path;

// Every control and cell that listens to one input, in control order and
// then in patch order (only patches with a matching cell).
struct ControlMatches {
    boost::container::small_vector<std::string, 1> controlNames;
    boost::container::static_vector<PatchMatch, PatchMapping::kPatchCount> patches;
};

// The controller bindings of the simple-mode show: the show controls
// ("BRIGHTNESS", "CUEPLAYERPLAY", ...) and the cells of up to 64 patches.
// Stored as "SimpleModeShow/Controls.xml" under the media library root; the
// controller templates (".jyrt", on disk or in the resource archive) use the
// same format. In the file, patches are written as their difference to a
// default patch computed at saving, the cell mappings most patches share.
//
// A plain value, used on the user-interface thread; a copy is independent.
class ControlMappings {
public:
    static constexpr int32_t kDefaultPatchSelectorControllerRange = 64;
    static constexpr const wchar_t* kLibraryFile = L"SimpleModeShow/Controls.xml";

    using Controls = boost::container::small_vector<ControlMappingEntry, 2>;

    ControlMappings() = default;

    // Loading adds to what the set holds. False (logged) when the file is
    // missing, malformed or lacks the "Controls" root or its "Description".
    bool LoadFromLibrary();
    bool LoadFile(std::wstring_view path);
    // A path in the resource archive is read from there, any other from disk.
    bool Load(const Path& path);
    bool Read(const tinyxml2::XMLDocument& document);
    // The last read met more patches than the set holds and left the rest out.
    bool LeftPatchesOut() const noexcept { return leftPatchesOut_; }

    // Replaces the file through a temporary file in the same folder, so a
    // failed save leaves the previous file as it was. False (logged) when the
    // file could not be written.
    bool SaveToLibrary() const;
    // failure, when given, receives the system's reason of a failed save.
    bool Save(std::wstring_view path, std::error_code* failure = nullptr) const;

    // The description of a control-mappings file from its first 4096 bytes,
    // without parsing it (to list templates). valid tells whether the file
    // looked like one.
    static std::string ReadDescription(const Path& path, bool& valid);

    const std::string& GetDescription() const { return description_; }
    void SetDescription(std::string_view description) { description_ = description; }
    int32_t GetPatchSelectorControllerRange() const { return patchSelectorControllerRange_; }
    // 16, 32 or 64; other values are refused.
    bool SetPatchSelectorControllerRange(int32_t range);

    std::span<const ControlMappingEntry> GetControls() const { return {controls_.data(), controls_.size()}; }
    std::span<const PatchMapping> GetPatches() const { return {patches_.data(), patches_.size()}; }

    const ControlMappingEntry* FindControl(std::string_view name) const;
    // Takes the entry over the control of the same name, or adds it, when it
    // has a target and a binding; otherwise removes that control.
    void UpdateControl(const ControlMappingEntry& entry);
    void AddControl(const ControlMappingEntry& entry) { controls_.push_back(entry); }

    const PatchMapping* FindPatch(int32_t patchIndex) const;
    PatchMapping* FindPatch(int32_t patchIndex);
    const CellMapping* FindPatchCellMapping(int32_t patchIndex, int32_t cellIndex) const;
    std::span<const CellParameterMapping> GetPatchCellParameterMappings(int32_t patchIndex, int32_t cellIndex) const;

    // Stores a cell's binding: patch -1 means every patch 0..63, cell -1
    // every cell 0..127. Patches and cells are added when absent (at most 64
    // and 128, the rest logged) and removed again when nothing in them is
    // bound.
    void SetCellTargetBinding(int32_t patchIndex, int32_t cellIndex, std::string_view target,
                              const ControlMappingEntry& entry);
    void SetCellParameterBinding(int32_t patchIndex, int32_t cellIndex, uint8_t slot,
                                 const ControlMappingEntry& entry);
    // Removes the first patch of that index; the later ones move down.
    void ErasePatch(int32_t patchIndex);
    // An indexed patch behind the others; a 65th throws std::bad_alloc.
    PatchMapping& AppendPatch(int32_t patchIndex);

    bool HasMidiBindings() const;
    bool HasKeyboardBindings() const;
    bool HasDmxBindings() const;
    // Some cell parameter names a destination.
    bool HasPatchBindings() const;

    // Reset one kind of binding everywhere; controls and cells stay.
    void ClearMidiBindings();
    void ClearKeyboardBindings();
    void ClearDmxBindings();
    void ResetPatchMappings();

    std::unique_ptr<ControlMatches> MatchKeyboardEvent(const KeyboardMapping& binding) const;
    std::unique_ptr<ControlMatches> MatchMidiEvent(const MidiMapping& binding) const;
    std::unique_ptr<ControlMatches> MatchDmxEvent(const DmxMapping& binding) const;

    // The name shown for a control keyword; empty (logged) for an unknown one.
    static std::string_view GetControlDisplayName(std::string_view keyword);

    // For each cell, the mapping most patches share, when at least as many
    // patches share it as lack the cell.
    PatchMapping BuildDefaultPatch() const;
    // Drops unbound cells, then patches without a bound cell.
    void Compact();

private:
    template <typename Store>
    void StoreInCells(int32_t patchIndex, int32_t cellIndex, Store store);
    void ReadPatches(const tinyxml2::XMLElement& patches);
    void FillFromDefaultPatch(const PatchMapping& defaults);
    template <typename Uses, typename MatchPatch>
    std::unique_ptr<ControlMatches> Match(Uses uses, MatchPatch matchPatch) const;

    Controls controls_;
    // At most 64; room for all is taken with the first patch.
    std::vector<PatchMapping> patches_;
    std::string description_;
    int32_t patchSelectorControllerRange_ = kDefaultPatchSelectorControllerRange;
    // The last LoadFile found a file it could not read as control mappings.
    bool parseFailed_ = false;
    bool leftPatchesOut_ = false;
};
