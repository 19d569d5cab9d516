#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Model/SimpleModeCell.h"

class ControlMappings;
class LayerDispatcher;
class SimpleModePreset;
struct SimpleModeShowSettings;

// One page of simple-mode cells, stored as "SimpleModeShow/Patch_<id>.xml"
// under the media library root: cells 0..63 under "Patch", the rest under
// "Patch2". Loading, saving and the preset operations run on the
// user-interface thread; the engine walks the cells every frame, so the cell
// vector is resized only by Init and CopyFrom, before the engine runs.
class SimpleModePatch {
public:
    static constexpr int32_t kCellsInFirstHalf = 64;
    static constexpr int32_t kMaxCells = 128;

    SimpleModePatch() = default;

    bool Init(int32_t patchId, int32_t cellCount);
    // True when the file was read and parsed; the cells' presets are applied
    // either way.
    bool Load();
    // False when the file could not be written (the old one stays).
    bool Save() const;

    SimpleModeCell* FindCell(int32_t cellIndex);
    // Takes other's cells under the new id; the file name follows the id.
    void CopyFrom(const SimpleModePatch& other, int32_t patchId);
    void FadeOutAll();
    void ClearCellBindings();
    void UpdateFadeTimes();
    void UpdateFaders(LayerDispatcher& dispatcher, double now);
    void BuildControlMappings(ControlMappings& mappings, const SimpleModeShowSettings& settings) const;

    // Each saves the patch when a cell matched.
    void ApplyMixingPreset(const SimpleModePreset& preset);
    void RenameMixingPreset(std::wstring_view oldName, std::wstring_view newName);
    void ReplaceMixingPreset(std::wstring_view oldName, const SimpleModePreset& preset);
    void ApplyPositionPreset(const SimpleModePreset& preset);
    void RenamePositionPreset(std::wstring_view oldName, std::wstring_view newName);
    void ReplacePositionPreset(std::wstring_view oldName, const SimpleModePreset& preset);
    void ApplyEffectPreset(const SimpleModePreset& preset);
    void RenameEffectPreset(std::wstring_view oldName, std::wstring_view newName);
    void ReplaceEffectPreset(std::wstring_view oldName, const SimpleModePreset& preset);

    int32_t GetPatchId() const noexcept { return patchId_; }
    const std::wstring& GetFileName() const noexcept { return fileName_; }
    std::vector<SimpleModeCell>& GetCells() noexcept { return cells_; }
    const std::vector<SimpleModeCell>& GetCells() const noexcept { return cells_; }
    bool Contains(const SimpleModeCell* cell) const noexcept;

    static std::wstring FileNameOf(int32_t patchId);

private:
    using NameOf = const std::wstring& (SimpleModeCell::*)() const noexcept;
    using SetName = void (SimpleModeCell::*)(std::wstring);
    void Apply(NameOf name, const SimpleModePreset& preset);
    void Rename(NameOf name, SetName setName, std::wstring_view oldName, std::wstring_view newName);
    void Replace(NameOf name, SetName setName, std::wstring_view oldName, const SimpleModePreset& preset);

    std::vector<SimpleModeCell> cells_;
    std::wstring fileName_;
    int32_t patchId_ = -1;
};
