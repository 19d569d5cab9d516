/*
 * Supplies the default values and the setting names behind the simple-mode show's control
 * settings. Constant tables hold one row per enumerator, and the enum value is the row index, so
 * table and enum must keep the same order. The constructor copies the default numbers into the
 * instance's arrays, while the static name lookups and file-order lists read constant data and
 * need no instance. Code that walks a file-order list gets enumerators from it, which index both
 * the value arrays and the name lookups.
 */
#include "Model/SimpleModeShowSettings.h"

namespace {

// Pairs a name with its default so that the two cannot drift apart when a row is moved.
struct NamedDefault {
    const char* name;
    int32_t value;
};

// Row order must follow the Dmx enum. The default blocks adjoin: triggers start at 1 and span 12
// channels (1 to 12), controls start at 13 and span 12 (13 to 24), and patch selection follows at
// 25. The array size is fixed by the enum, so an extra row fails to compile, but a forgotten one
// leaves a null name and a 0.
constexpr NamedDefault kDmx[SimpleModeShowSettings::kDmxCount] = {
    {"TriggerFirstChannel", 1}, {"TriggerChannelCount", 12}, {"ControlFirstChannel", 13},
    {"ControlChannelCount", 12}, {"ContrastChannel", 28}, {"BrightnessChannel", 27},
    {"MasterVolumeChannel", 29}, {"PatchSelectionChannel", 25}, {"PatchSelectionRangeChannel", 64},
    {"PatchDisplayOffsetChannel", 26}, {"CuePlayerPlayControlsChannel", 32}, {"CuePlayerJumpToCueChannel", 31},
    {"CuePlayerSwitchToCueListChannel", 30}, {"CuePlayerPlay", 33}, {"CuePlayerPlayPause", 38},
    {"CuePlayerPause", 34}, {"CuePlayerStop", 35}, {"CuePlayerPrev", 36}, {"CuePlayerNext", 37},
    {"CuePlayerChangeCueList", 39}, {"CuePlayerJumpToCue", 40}, {"StrandelMode", 41}, {"MergerIntensity", 42},
};

// Indexed by DmxEnable, not by file position: brightness comes before contrast here, the reverse
// of DmxEnableFileOrder.
constexpr const char* kDmxEnables[SimpleModeShowSettings::kDmxEnableCount] = {
    "TriggerEnabled", "ParameterEnabled", "PatchSelectorEnabled", "PatchDisplayOffsetEnabled",
    "BrightnessEnabled", "ContrastEnabled", "VolumeEnabled", "CuePlayerCueListEnabled", "CuePlayerCueEnabled",
    "CuePlayerControlEnabled", "CuePlayerPlayEnabled", "CuePlayerPauseEnabled", "CuePlayerStopEnabled",
    "CuePlayerNextEnabled", "CuePlayerPrevEnabled", "CuePlayerPlayPauseEnabled", "CuePlayerChangeCueListEnabled",
    "CuePlayerJumpToCueEnabled", "StrandelModeEnabled", "MergerIntensityEnabled",
};

// The MidiChannel rows default to 0, which MidiChannelOf turns into 16, the value for every
// channel. PatchSelectionRangeChannel holds a number of patches in spite of its name, and has no
// MidiChannel row of its own.
constexpr NamedDefault kMidi[SimpleModeShowSettings::kMidiCount] = {
    {"TriggerFirstChannel", 1}, {"TriggerMidiChannel", 0}, {"TriggerChannelCount", 10},
    {"TriggerNoteFirstChannel", 48}, {"TriggerNoteMidiChannel", 0}, {"TriggerNoteChannelCount", 48},
    {"ControlFirstChannel", 20}, {"ControlMidiChannel", 0}, {"ControlChannelCount", 10},
    {"ContrastChannel", 43}, {"ContrastMidiChannel", 0}, {"BrightnessChannel", 42}, {"BrightnessMidiChannel", 0},
    {"MasterVolumeChannel", 44}, {"MasterVolumeMidiChannel", 0}, {"PatchSelectionChannel", 40},
    {"PatchSelectionMidiChannel", 0}, {"PatchSelectionRangeChannel", 64}, {"PatchDisplayOffsetChannel", 41},
    {"PatchDisplayOffsetMidiChannel", 0}, {"CuePlayerPlayChannel", 102}, {"CuePlayerPlayMidiChannel", 0},
    {"CuePlayerPlayPauseChannel", 107}, {"CuePlayerPlayPauseMidiChannel", 0}, {"CuePlayerPauseChannel", 103},
    {"CuePlayerPauseMidiChannel", 0}, {"CuePlayerStopChannel", 104}, {"CuePlayerStopMidiChannel", 0},
    {"CuePlayerNextCueChannel", 106}, {"CuePlayerNextCueMidiChannel", 0}, {"CuePlayerPreviousCueChannel", 105},
    {"CuePlayerPreviousCueMidiChannel", 0}, {"CuePlayerSwitchToCueListChannel", 100},
    {"CuePlayerSwitchToCueListMidiChannel", 0}, {"CuePlayerJumpToCueChannel", 101},
    {"CuePlayerJumpToCueMidiChannel", 0},
};

// Several names, such as TriggerEnabled, also occur in the DMX table, so a name identifies a
// switch only together with its group.
constexpr const char* kMidiEnables[SimpleModeShowSettings::kMidiEnableCount] = {
    "TriggerEnabled", "NotesEnabled", "ParameterEnabled", "PatchSelectorEnabled", "PatchDisplayOffsetEnabled",
    "BrightnessEnabled", "ContrastEnabled", "VolumeEnabled", "CuePlayerCueListEnabled", "CuePlayerCueEnabled",
    "CuePlayerPlayEnabled", "CuePlayerPauseEnabled", "CuePlayerStopEnabled", "CuePlayerPrevEnabled",
    "CuePlayerNextEnabled", "CuePlayerPlayPauseEnabled",
};

constexpr const char* kControlKeys[SimpleModeShowSettings::kControlKeyCount] = {
    "KeyboardCuePlayerPlay", "KeyboardCuePlayerPause", "KeyboardCuePlayerStop", "KeyboardCuePlayerNext",
    "KeyboardCuePlayerPrevious", "KeyboardLatch", "KeyboardCuePlayerPlayPause",
};

} // namespace

// Control keys stay empty strings and fadeOutOnPatch stays 0, as their member initialisation
// leaves them.
SimpleModeShowSettings::SimpleModeShowSettings()
{
    for (int32_t i = 0; i < kDmxCount; ++i) {
        dmx[static_cast<std::size_t>(i)] = kDmx[i].value;
    }
    for (int32_t i = 0; i < kMidiCount; ++i) {
        midi[static_cast<std::size_t>(i)] = kMidi[i].value;
    }
    // The switches count as on only when they equal 1, so the zero-initialised arrays would
    // otherwise start with everything off.
    dmxEnables.fill(1);
    midiEnables.fill(1);
    triggerKeys.reserve(kTriggerKeyCount);
    for (int32_t j = 0; j < kTriggerKeyCount; ++j) {
        // Makes a string of one character. The run goes past the letters: j = 25 gives "Z", j = 26
        // gives "[", j = 32 gives "a", and the last, j = 127, is character 192.
        triggerKeys.emplace_back(1, static_cast<wchar_t>(65 + j));
    }
    // Copied after the loop so both lists have 128 entries; later changes to one do not reach the
    // other.
    triggerKeyDisplayNames = triggerKeys;
}

// The view points at a string literal, so it stays valid for the whole run. The index is not
// checked: kDmxCount itself is out of range.
std::string_view SimpleModeShowSettings::DmxName(Dmx setting)
{
    return kDmx[setting].name;
}

std::string_view SimpleModeShowSettings::DmxEnableName(DmxEnable setting)
{
    return kDmxEnables[setting];
}

std::string_view SimpleModeShowSettings::MidiName(Midi setting)
{
    return kMidi[setting].name;
}

std::string_view SimpleModeShowSettings::MidiEnableName(MidiEnable setting)
{
    return kMidiEnables[setting];
}

std::string_view SimpleModeShowSettings::ControlKeyName(ControlKey key)
{
    return kControlKeys[key];
}

const std::array<SimpleModeShowSettings::DmxEnable, SimpleModeShowSettings::kDmxEnableCount>&
SimpleModeShowSettings::DmxEnableFileOrder()
{
    // Must list each switch once. A missing entry would be filled with value 0,
    // kDmxTriggerEnabled, without a compile error.
    static const std::array<DmxEnable, kDmxEnableCount> order = {
        kDmxTriggerEnabled, kDmxParameterEnabled, kDmxPatchSelectorEnabled, kDmxPatchDisplayOffsetEnabled,
        kDmxContrastEnabled, kDmxBrightnessEnabled, kDmxVolumeEnabled, kDmxCuePlayerCueListEnabled,
        kDmxCuePlayerCueEnabled, kDmxCuePlayerControlEnabled, kDmxCuePlayerPlayEnabled, kDmxCuePlayerPauseEnabled,
        kDmxCuePlayerStopEnabled, kDmxCuePlayerNextEnabled, kDmxCuePlayerPrevEnabled,
        kDmxCuePlayerPlayPauseEnabled, kDmxCuePlayerChangeCueListEnabled, kDmxCuePlayerJumpToCueEnabled,
        kDmxStrandelModeEnabled, kDmxMergerIntensityEnabled,
    };
    return order;
}

const std::array<SimpleModeShowSettings::MidiEnable, SimpleModeShowSettings::kMidiEnableCount>&
SimpleModeShowSettings::MidiEnableFileOrder()
{
    // Differs from the enum in two places: contrast precedes brightness, and next precedes
    // previous.
    static const std::array<MidiEnable, kMidiEnableCount> order = {
        kMidiTriggerEnabled, kMidiNotesEnabled, kMidiParameterEnabled, kMidiPatchSelectorEnabled,
        kMidiPatchDisplayOffsetEnabled, kMidiContrastEnabled, kMidiBrightnessEnabled, kMidiVolumeEnabled,
        kMidiCuePlayerCueListEnabled, kMidiCuePlayerCueEnabled, kMidiCuePlayerPlayEnabled,
        kMidiCuePlayerPauseEnabled, kMidiCuePlayerStopEnabled, kMidiCuePlayerNextEnabled,
        kMidiCuePlayerPrevEnabled, kMidiCuePlayerPlayPauseEnabled,
    };
    return order;
}

const std::array<SimpleModeShowSettings::ControlKey, SimpleModeShowSettings::kControlKeyCount>&
SimpleModeShowSettings::ControlKeyFileOrder()
{
    // Latch comes last here although its enum value is 5, so a position in this list must not be
    // used as an index into controlKeys.
    static const std::array<ControlKey, kControlKeyCount> order = {
        kKeyCuePlayerNext, kKeyCuePlayerPrevious, kKeyCuePlayerPlay, kKeyCuePlayerPause,
        kKeyCuePlayerStop, kKeyCuePlayerPlayPause, kKeyLatch,
    };
    return order;
}

int32_t SimpleModeShowSettings::MidiChannelOf(int32_t setting)
{
    // Settings count from 1, results from 0: 1 gives 0 and 16 gives 15. The result 16 lies just
    // past the real channels, so 0, 17 or a negative setting cannot be mistaken for one of them.
    return setting >= 1 && setting <= 16 ? setting - 1 : 16;
}
