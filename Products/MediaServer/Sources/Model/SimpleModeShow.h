#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Model/ControlMappings.h"
#include "Model/SimpleModePatch.h"
#include "Model/SimpleModeShowSettings.h"
#include "System/Observer.h"
#include "System/T_Singleton.h"

class SimpleModePreset;

// The show of the simple mode: 64 patches of 128 cells, the show's control
// settings ("SimpleModeShow/Settings.xml") and its controller bindings
// ("SimpleModeShow/Controls.xml"), under the media library root.
//
// The engine's frame notification runs Update on the engine thread; all else
// runs on the user-interface thread. The patches and cells are made once,
// before the engine runs, and are never reallocated afterwards, so the
// engine's walk stays valid while loading replaces their contents in place.
class SimpleModeShow : public T_Singleton<SimpleModeShow>, public Observer {
public:
    static constexpr int32_t kPatchCount = 64;
    static constexpr int32_t kCellsPerPatch = 128;
    static constexpr const wchar_t* kSettingsFile = L"SimpleModeShow/Settings.xml";

    ~SimpleModeShow() override;

    // count patches of 128 cells with the default trigger keys. True.
    bool CreatePatches(int32_t count);
    // The settings file; false when it is missing or cannot be parsed (the
    // settings stay as they are).
    bool Load();
    // False (logged) when the file could not be written.
    bool Save() const;
    bool LoadPatches();
    // False when a patch could not be written.
    bool SaveAllPatches() const;

    bool LoadControlMappings();
    bool SaveControlMappings() const;
    // The show controls and every cell's bindings from the settings, saved.
    bool BuildControlMappings();
    void SetControlMappings(const ControlMappings& mappings);
    const ControlMappings& GetControlMappings() const noexcept { return *mappings_; }
    ControlMappings& GetControlMappings() noexcept { return *mappings_; }

    SimpleModeCell* FindCell(int32_t patchId, int32_t cellIndex);
    SimpleModePatch* GetPatch(int32_t position);
    int32_t GetPatchCount() const noexcept { return static_cast<int32_t>(patches_.size()); }
    // Saves the patch that holds the cell, unless saving is suspended.
    bool SavePatchOfCell(const SimpleModeCell* cell);
    void SetSavingSuspended(bool suspended) noexcept { savingSuspended_ = suspended; }

    // Every user-interface heartbeat.
    void UpdateFadeTimes();

    void ApplyMixingPreset(const SimpleModePreset& preset);
    void RenameMixingPreset(std::wstring_view oldName, std::wstring_view newName);
    void ReplaceMixingPreset(std::wstring_view oldName, const SimpleModePreset& preset);
    void ApplyPositionPreset(const SimpleModePreset& preset);
    void RenamePositionPreset(std::wstring_view oldName, std::wstring_view newName);
    void ReplacePositionPreset(std::wstring_view oldName, const SimpleModePreset& preset);
    void ApplyEffectPreset(const SimpleModePreset& preset);
    void RenameEffectPreset(std::wstring_view oldName, std::wstring_view newName);
    void ReplaceEffectPreset(std::wstring_view oldName, const SimpleModePreset& preset);
    void FadeOutAll();

    const SimpleModeShowSettings& GetSettings() const noexcept { return settings_; }
    SimpleModeShowSettings& GetSettings() noexcept { return settings_; }
    bool IsDmxEnabled(int32_t index) const;
    bool IsMidiEnabled(int32_t index) const;
    bool GetFadeOutOnPatch() const noexcept { return settings_.fadeOutOnPatch != 0; }
    // How many patches the MIDI and key patch selector spans (unclamped).
    int32_t GetMidiPatchSelectionRange() const noexcept
    {
        return settings_.midi[SimpleModeShowSettings::kMidiPatchSelectionRangeChannel];
    }
    // No trigger key and no set control key is this key (case counts).
    bool IsKeyFree(std::wstring_view key) const;

    // The engine's frame: every cell's fader, once per frame.
    void Update(Observable* source, ObservableData* data) override;

private:
    friend class T_Singleton<SimpleModeShow>;
    SimpleModeShow();

    template <typename Operation>
    void ForEachPatch(Operation operation);
    void ReadKeyboard(const TiXmlElement& keyboard);

    std::vector<SimpleModePatch> patches_;
    SimpleModeShowSettings settings_;
    bool savingSuspended_ = false;
    std::unique_ptr<ControlMappings> mappings_;
};
