#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The control settings of the simple-mode show as its settings file holds
// them: DMX channels, MIDI numbers and channels, enable switches, keyboard
// keys. The cells read them when they build their bindings. A plain value of
// the user-interface thread.
struct SimpleModeShowSettings {
    static constexpr int32_t kTriggerKeyCount = 128;

    // In the order of the file's "DMX" group.
    enum Dmx : int32_t {
        kDmxTriggerFirstChannel, kDmxTriggerChannelCount, kDmxControlFirstChannel, kDmxControlChannelCount,
        kDmxContrastChannel, kDmxBrightnessChannel, kDmxMasterVolumeChannel, kDmxPatchSelectionChannel,
        kDmxPatchSelectionRangeChannel, kDmxPatchDisplayOffsetChannel, kDmxCuePlayerPlayControlsChannel,
        kDmxCuePlayerJumpToCueChannel, kDmxCuePlayerSwitchToCueListChannel, kDmxCuePlayerPlay,
        kDmxCuePlayerPlayPause, kDmxCuePlayerPause, kDmxCuePlayerStop, kDmxCuePlayerPrev, kDmxCuePlayerNext,
        kDmxCuePlayerChangeCueList, kDmxCuePlayerJumpToCue, kDmxStrandelMode, kDmxMergerIntensity,
        kDmxCount
    };
    // The DMX enable switches by index.
    enum DmxEnable : int32_t {
        kDmxTriggerEnabled, kDmxParameterEnabled, kDmxPatchSelectorEnabled, kDmxPatchDisplayOffsetEnabled,
        kDmxBrightnessEnabled, kDmxContrastEnabled, kDmxVolumeEnabled, kDmxCuePlayerCueListEnabled,
        kDmxCuePlayerCueEnabled, kDmxCuePlayerControlEnabled, kDmxCuePlayerPlayEnabled, kDmxCuePlayerPauseEnabled,
        kDmxCuePlayerStopEnabled, kDmxCuePlayerNextEnabled, kDmxCuePlayerPrevEnabled,
        kDmxCuePlayerPlayPauseEnabled, kDmxCuePlayerChangeCueListEnabled, kDmxCuePlayerJumpToCueEnabled,
        kDmxStrandelModeEnabled, kDmxMergerIntensityEnabled,
        kDmxEnableCount
    };
    // In the order of the file's "MIDI" group.
    enum Midi : int32_t {
        kMidiTriggerFirstChannel, kMidiTriggerMidiChannel, kMidiTriggerChannelCount,
        kMidiTriggerNoteFirstChannel, kMidiTriggerNoteMidiChannel, kMidiTriggerNoteChannelCount,
        kMidiControlFirstChannel, kMidiControlMidiChannel, kMidiControlChannelCount,
        kMidiContrastChannel, kMidiContrastMidiChannel, kMidiBrightnessChannel, kMidiBrightnessMidiChannel,
        kMidiMasterVolumeChannel, kMidiMasterVolumeMidiChannel, kMidiPatchSelectionChannel,
        kMidiPatchSelectionMidiChannel, kMidiPatchSelectionRangeChannel, kMidiPatchDisplayOffsetChannel,
        kMidiPatchDisplayOffsetMidiChannel, kMidiCuePlayerPlayChannel, kMidiCuePlayerPlayMidiChannel,
        kMidiCuePlayerPlayPauseChannel, kMidiCuePlayerPlayPauseMidiChannel, kMidiCuePlayerPauseChannel,
        kMidiCuePlayerPauseMidiChannel, kMidiCuePlayerStopChannel, kMidiCuePlayerStopMidiChannel,
        kMidiCuePlayerNextCueChannel, kMidiCuePlayerNextCueMidiChannel, kMidiCuePlayerPreviousCueChannel,
        kMidiCuePlayerPreviousCueMidiChannel, kMidiCuePlayerSwitchToCueListChannel,
        kMidiCuePlayerSwitchToCueListMidiChannel, kMidiCuePlayerJumpToCueChannel,
        kMidiCuePlayerJumpToCueMidiChannel,
        kMidiCount
    };
    enum MidiEnable : int32_t {
        kMidiTriggerEnabled, kMidiNotesEnabled, kMidiParameterEnabled, kMidiPatchSelectorEnabled,
        kMidiPatchDisplayOffsetEnabled, kMidiBrightnessEnabled, kMidiContrastEnabled, kMidiVolumeEnabled,
        kMidiCuePlayerCueListEnabled, kMidiCuePlayerCueEnabled, kMidiCuePlayerPlayEnabled,
        kMidiCuePlayerPauseEnabled, kMidiCuePlayerStopEnabled, kMidiCuePlayerPrevEnabled,
        kMidiCuePlayerNextEnabled, kMidiCuePlayerPlayPauseEnabled,
        kMidiEnableCount
    };
    enum ControlKey : int32_t {
        kKeyCuePlayerPlay, kKeyCuePlayerPause, kKeyCuePlayerStop, kKeyCuePlayerNext, kKeyCuePlayerPrevious,
        kKeyLatch, kKeyCuePlayerPlayPause,
        kControlKeyCount
    };

    // Everything at the defaults of the tables; trigger key j is the one
    // character 65 + j ("A", "B", ...).
    SimpleModeShowSettings();

    static std::string_view DmxName(Dmx setting);
    static std::string_view DmxEnableName(DmxEnable setting);
    static std::string_view MidiName(Midi setting);
    static std::string_view MidiEnableName(MidiEnable setting);
    static std::string_view ControlKeyName(ControlKey key);
    // The orders in which the file lists the switches and the keys.
    static const std::array<DmxEnable, kDmxEnableCount>& DmxEnableFileOrder();
    static const std::array<MidiEnable, kMidiEnableCount>& MidiEnableFileOrder();
    static const std::array<ControlKey, kControlKeyCount>& ControlKeyFileOrder();

    bool IsDmxEnabled(DmxEnable setting) const { return dmxEnables[setting] == 1; }
    bool IsMidiEnabled(MidiEnable setting) const { return midiEnables[setting] == 1; }
    // A channel setting c of 1..16 is MIDI channel c - 1; 0 (and any other
    // value) binds every channel.
    static int32_t MidiChannelOf(int32_t setting);

    std::array<int32_t, kDmxCount> dmx{};
    std::array<int32_t, kDmxEnableCount> dmxEnables{};
    std::array<int32_t, kMidiCount> midi{};
    std::array<int32_t, kMidiEnableCount> midiEnables{};
    std::vector<std::wstring> triggerKeys;
    std::vector<std::wstring> triggerKeyDisplayNames;
    std::array<std::wstring, kControlKeyCount> controlKeys;
    int32_t fadeOutOnPatch = 0;
};
