/*
 * Holds the patches, settings and control mappings of the simple-mode show and drives its cells
 * once per engine frame. CreatePatches comes first, since loading and saving patches only walks
 * the patches that exist. Load fills the settings from the library file, and BuildControlMappings
 * turns those settings and the cells' bindings into mapping entries and saves them, so it belongs
 * after both are loaded. The constructor subscribes to the engine's frame notifier, whose calls
 * reach Update and from there the fader of each cell. Preset operations go to every patch, and
 * each patch saves its own file.
 */
#include "Model/SimpleModeShow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <tinyxml.h>

#include "Application/EngineAdapter.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/LayerDispatcher.h"
#include "Model/MasterControl.h"
#include "Model/ShowFile.h"
#include "Services/Keyboard/KeyboardService.h"
#include "System/TimeService.h"
#include "System/WideText.h"

namespace {

using S = SimpleModeShowSettings;

// Master parameters the settings file keeps, in file order.
constexpr const wchar_t* kMasterParameters[] = {
    L"MASK",           L"KEYSTONEX1",     L"KEYSTONEY1",     L"KEYSTONEX2",    L"KEYSTONEY2",   L"KEYSTONEX3",
    L"KEYSTONEY3",     L"KEYSTONEX4",     L"KEYSTONEY4",     L"CONTRAST",      L"BRIGHTNESS",   L"SOFTEDGE_WIDTH",
    L"SOFTEDGE_CURVE", L"MASTER_VOLUME",  L"LAYER_SELECT",   L"STRANDEL_MODE", L"MERGER_INTENSITY",
};

// Marks a control without a DMX or keyboard setting. Both markers are negative, so they cannot
// collide with an index into a settings array.
constexpr int32_t kNone = -1;
// Marks the control whose key is the latch key, which falls back to SP when it is empty.
constexpr int32_t kLatch = -2;

// One control of the show: where its DMX, MIDI and keyboard parts come from.
struct ShowControl {
    // The numbers in this table are positions in the settings arrays, not channels or keys
    // themselves; BuildControlMappings looks up the values, so the table stays constant while the
    // settings change.
    const char* target;
    int32_t dmx;
    // Read only when dmx is not kNone.
    int32_t dmxEnable;
    // Null means the control has no MIDI part, and the three MIDI fields after it are then
    // ignored.
    const char* midiType;
    int32_t midiNumber;
    // Indexes the same array as midiNumber; the value found there still goes through
    // MidiChannelOf.
    int32_t midiChannel;
    int32_t midiEnable;
    // A position in controlKeys, or one of the two markers.
    int32_t key;
};

// In the CUEPLAYERPLAY row, the DMX channel comes from dmx[kDmxCuePlayerPlay], the MIDI note from
// midi[kMidiCuePlayerPlayChannel] and the key from controlKeys[kKeyCuePlayerPlay].
constexpr ShowControl kShowControls[] = {
    {"BRIGHTNESS", S::kDmxBrightnessChannel, S::kDmxBrightnessEnabled, "cc", S::kMidiBrightnessChannel,
     S::kMidiBrightnessMidiChannel, S::kMidiBrightnessEnabled, kNone},
    {"CONTRAST", S::kDmxContrastChannel, S::kDmxContrastEnabled, "cc", S::kMidiContrastChannel,
     S::kMidiContrastMidiChannel, S::kMidiContrastEnabled, kNone},
    {"MASTERVOLUME", S::kDmxMasterVolumeChannel, S::kDmxVolumeEnabled, "cc", S::kMidiMasterVolumeChannel,
     S::kMidiMasterVolumeMidiChannel, S::kMidiVolumeEnabled, kNone},
    {"STRANDELMERGERMODE", S::kDmxStrandelMode, S::kDmxStrandelModeEnabled, nullptr, 0, 0, 0, kNone},
    {"STRANDELMERGERINTENSITY", S::kDmxMergerIntensity, S::kDmxMergerIntensityEnabled, nullptr, 0, 0, 0, kNone},
    {"TOGGLELATCH", kNone, 0, nullptr, 0, 0, 0, kLatch},
    {"PATCHDISPLAYOFFSET", S::kDmxPatchDisplayOffsetChannel, S::kDmxPatchDisplayOffsetEnabled, "cc",
     S::kMidiPatchDisplayOffsetChannel, S::kMidiPatchDisplayOffsetMidiChannel, S::kMidiPatchDisplayOffsetEnabled,
     kNone},
    {"PATCHSELECTOR", S::kDmxPatchSelectionChannel, S::kDmxPatchSelectorEnabled, "cc", S::kMidiPatchSelectionChannel,
     S::kMidiPatchSelectionMidiChannel, S::kMidiPatchSelectorEnabled, kNone},
    {"CUEPLAYERCUE", S::kDmxCuePlayerJumpToCueChannel, S::kDmxCuePlayerCueEnabled, "cc",
     S::kMidiCuePlayerJumpToCueChannel, S::kMidiCuePlayerJumpToCueMidiChannel, S::kMidiCuePlayerCueEnabled, kNone},
    {"CUEPLAYERCUELIST", S::kDmxCuePlayerSwitchToCueListChannel, S::kDmxCuePlayerCueListEnabled, "cc",
     S::kMidiCuePlayerSwitchToCueListChannel, S::kMidiCuePlayerSwitchToCueListMidiChannel,
     S::kMidiCuePlayerCueListEnabled, kNone},
    {"CUEPLAYERCONTROLS", S::kDmxCuePlayerPlayControlsChannel, S::kDmxCuePlayerControlEnabled, nullptr, 0, 0, 0,
     kNone},
    {"CUEPLAYERPLAY", S::kDmxCuePlayerPlay, S::kDmxCuePlayerPlayEnabled, "note", S::kMidiCuePlayerPlayChannel,
     S::kMidiCuePlayerPlayMidiChannel, S::kMidiCuePlayerPlayEnabled, S::kKeyCuePlayerPlay},
    {"CUEPLAYERPAUSE", S::kDmxCuePlayerPause, S::kDmxCuePlayerPauseEnabled, "note", S::kMidiCuePlayerPauseChannel,
     S::kMidiCuePlayerPauseMidiChannel, S::kMidiCuePlayerPauseEnabled, S::kKeyCuePlayerPause},
    {"CUEPLAYERSTOP", S::kDmxCuePlayerStop, S::kDmxCuePlayerStopEnabled, "note", S::kMidiCuePlayerStopChannel,
     S::kMidiCuePlayerStopMidiChannel, S::kMidiCuePlayerStopEnabled, S::kKeyCuePlayerStop},
    {"CUEPLAYERPREVIOUSCUE", S::kDmxCuePlayerPrev, S::kDmxCuePlayerPrevEnabled, "note",
     S::kMidiCuePlayerPreviousCueChannel, S::kMidiCuePlayerPreviousCueMidiChannel, S::kMidiCuePlayerPrevEnabled,
     S::kKeyCuePlayerPrevious},
    {"CUEPLAYERNEXTCUE", S::kDmxCuePlayerNext, S::kDmxCuePlayerNextEnabled, "note", S::kMidiCuePlayerNextCueChannel,
     S::kMidiCuePlayerNextCueMidiChannel, S::kMidiCuePlayerNextEnabled, S::kKeyCuePlayerNext},
    {"CUEPLAYERTOGGLEPLAYPAUSE", S::kDmxCuePlayerPlayPause, S::kDmxCuePlayerPlayPauseEnabled, "note",
     S::kMidiCuePlayerPlayPauseChannel, S::kMidiCuePlayerPlayPauseMidiChannel, S::kMidiCuePlayerPlayPauseEnabled,
     S::kKeyCuePlayerPlayPause},
    {"CUEPLAYERCHANGECUELIST", S::kDmxCuePlayerChangeCueList, S::kDmxCuePlayerChangeCueListEnabled, nullptr, 0, 0,
     0, kNone},
    {"CUEPLAYERJUMPTOCUE", S::kDmxCuePlayerJumpToCue, S::kDmxCuePlayerJumpToCueEnabled, nullptr, 0, 0, 0, kNone},
};

void AppendParameter(TiXmlElement& parent, std::string_view name, const std::string& value)
{
    TiXmlElement parameter("parameter");
    // A string_view need not end in a zero, hence the string built from it.
    parameter.SetAttribute("name", std::string(name));
    parameter.SetAttribute("value", value);
    parent.InsertEndChild(parameter);
}

std::wstring DisplayName(const std::wstring& key)
{
    return KeyboardService::GetKeyDisplayName(key);
}

// The setting of the group named by the parameter takes its integer value.
template <typename Setting, std::size_t N>
void ReadIntegers(std::array<int32_t, N>& values, std::string_view (*nameOf)(Setting), const TiXmlElement& parameter)
{
    const char* name = parameter.Attribute("name");
    const char* value = parameter.Attribute("value");
    // A parameter lacking either attribute leaves the settings as they are.
    if (name == nullptr || value == nullptr) {
        return;
    }
    for (std::size_t index = 0; index < N; ++index) {
        // A name outside the group changes nothing, which lets Load offer the same parameter to
        // the value group and the enable group in turn.
        if (nameOf(static_cast<Setting>(index)) == name) {
            // strtol stops at the first character that is not part of a number: "12x" gives 12 and
            // "abc" gives 0.
            values[index] = static_cast<int32_t>(std::strtol(value, nullptr, 10));
            return;
        }
    }
}

} // namespace

SimpleModeShow::SimpleModeShow()
    : mappings_(std::make_unique<ControlMappings>())
{
    // Called for its effect alone, ahead of the subscription, because Update uses the dispatcher
    // from the first frame on.
    LayerDispatcher::Instance();
    // Every frame, not the engine's own events (a lost surface).
    EngineAdapter::Instance()->GetFrameNotifier().AddObserver(this);
}

SimpleModeShow::~SimpleModeShow()
{
    // Unsubscribing comes before the dispatcher is cleared, so that no later frame queues cells of
    // this show again. Existing may give null, in which case there is nothing to leave.
    if (EngineAdapter* engine = EngineAdapter::Existing()) {
        engine->GetFrameNotifier().RemoveObserver(this);
    }
    // The dispatcher may outlive the show: it keeps none of the cells that go now.
    if (LayerDispatcher* dispatcher = LayerDispatcher::Existing()) {
        dispatcher->Clear();
    }
}

bool SimpleModeShow::CreatePatches(int32_t count)
{
    // A negative count gives no patches.
    patches_.resize(static_cast<std::size_t>(std::max(count, 0)));
    for (std::size_t index = 0; index < patches_.size(); ++index) {
        // Patch ids equal positions, so the patch at position 2 has id 2 and the file name that
        // goes with it.
        patches_[index].Init(static_cast<int32_t>(index), kCellsPerPatch);
    }
    // Only the trigger keys go back to their defaults here; the other settings keep their values.
    // The display names start out as the stored names until ReadKeyboard converts them.
    const SimpleModeShowSettings defaults;
    settings_.triggerKeys = defaults.triggerKeys;
    settings_.triggerKeyDisplayNames = defaults.triggerKeys;
    return true;
}

// Visits the patches in order and hands them out for change, which is why the const SaveAllPatches
// has a loop of its own.
template <typename Operation>
void SimpleModeShow::ForEachPatch(Operation operation)
{
    for (SimpleModePatch& patch : patches_) {
        operation(patch);
    }
}

// False means the file was not loaded. A file without a Settings element is kept aside and still
// gives true, with the settings unchanged. Whatever the file does not mention keeps its present
// value.
bool SimpleModeShow::Load()
{
    const std::wstring path = ShowFile::InLibrary(kSettingsFile);
    TiXmlDocument document;
    if (path.empty() || ShowFile::Load(document, path, nullptr) != ShowFile::ReadResult::kLoaded) {
        return false;
    }
    const TiXmlElement* root = document.FirstChildElement("Settings");
    if (root == nullptr) {
        ZEL_LOG_INFO("Could not find settings master node");
        ShowFile::KeepAside(path, "the file has no Settings element");
        return true;
    }
    if (const TiXmlElement* keyboard = root->FirstChildElement("Keyboard")) {
        ReadKeyboard(*keyboard);
    }
    int fadeOut = 0;
    // An attribute that is missing or not an integer leaves the setting alone.
    if (root->QueryIntAttribute("FADEOUTONPATCH", &fadeOut) == TIXML_SUCCESS) {
        settings_.fadeOutOnPatch = fadeOut;
    }
    if (const TiXmlElement* dmx = root->FirstChildElement("DMX")) {
        for (const TiXmlElement* parameter = dmx->FirstChildElement("parameter"); parameter != nullptr;
             parameter = parameter->NextSiblingElement("parameter")) {
            // Values and enable flags share one element in the file and are told apart only by
            // name.
            ReadIntegers(settings_.dmx, &S::DmxName, *parameter);
            ReadIntegers(settings_.dmxEnables, &S::DmxEnableName, *parameter);
        }
    }
    if (const TiXmlElement* midi = root->FirstChildElement("MIDI")) {
        for (const TiXmlElement* parameter = midi->FirstChildElement("parameter"); parameter != nullptr;
             parameter = parameter->NextSiblingElement("parameter")) {
            ReadIntegers(settings_.midi, &S::MidiName, *parameter);
            ReadIntegers(settings_.midiEnables, &S::MidiEnableName, *parameter);
        }
    }
    if (const TiXmlElement* master = root->FirstChildElement("MASTERPARAMETERS")) {
        MasterControl* control = MasterControl::Instance();
        for (const TiXmlElement* parameter = master->FirstChildElement("parameter"); parameter != nullptr;
             parameter = parameter->NextSiblingElement("parameter")) {
            // Accepts every name MasterControl knows, not just those that Save writes; unknown
            // names are skipped.
            ControlVariable* variable = control->FindVariableByName(Utf8ToWide(ShowFile::AttributeOr(*parameter, "name", "")));
            double value = 0.0;
            if (variable != nullptr && parameter->QueryDoubleAttribute("value", &value) == TIXML_SUCCESS) {
                // Master values are held to 0..1, so 1.7 in the file becomes 1.0.
                variable->SetValue(std::clamp(static_cast<float>(value), 0.0f, 1.0f));
            }
        }
    }
    return true;
}

void SimpleModeShow::ReadKeyboard(const TiXmlElement& keyboard)
{
    // Triggers are read before the control keys because the control keys are checked against them.
    // Slots the file has no Trigger for keep their present key.
    const TiXmlElement* triggers = keyboard.FirstChildElement("Triggers");
    const TiXmlElement* trigger = triggers != nullptr ? triggers->FirstChildElement("Trigger") : nullptr;
    for (int32_t index = 0; index < S::kTriggerKeyCount && trigger != nullptr; ++index) {
        // Keys are compared and bound in their stored form; the file may hold
        // either form.
        const std::wstring key = KeyboardService::GetKeyStoreName(Utf8ToWide(ShowFile::AttributeOr(*trigger, "key", "")));
        const auto begin = settings_.triggerKeys.begin();
        // Compares with the slots before this one only. A repeated key is logged and stored all
        // the same; empty keys are not reported as repeats.
        if (!key.empty() && std::find(begin, begin + index, key) != begin + index) {
            ZEL_LOG_INFO("Allowed conflict detected at the Visual Presets on index: %d value: %s", index,
                         WideToUtf8(key).c_str());
        }
        settings_.triggerKeys[static_cast<std::size_t>(index)] = key;
        settings_.triggerKeyDisplayNames[static_cast<std::size_t>(index)] = DisplayName(key);
        // After the last slot of the first half the walk moves to Triggers2, a sibling of
        // Triggers. If Triggers runs out before that, the loop ends and Triggers2 is not read.
        if (index + 1 == S::kTriggerKeyCount / 2) {
            if (trigger->NextSiblingElement("Trigger") != nullptr) {
                ZEL_LOG_INFO("Triggers holds more than %d keys: the rest are left out", S::kTriggerKeyCount / 2);
            }
            const TiXmlElement* second = triggers->NextSiblingElement("Triggers2");
            trigger = second != nullptr ? second->FirstChildElement("Trigger") : nullptr;
        } else {
            trigger = trigger->NextSiblingElement("Trigger");
        }
    }
    // An element can only be left here when every slot was filled.
    if (trigger != nullptr) {
        ZEL_LOG_INFO("The settings hold more than %d trigger keys: the rest are left out", S::kTriggerKeyCount);
    }

    bool defaultAccepted = false;
    for (const TiXmlElement* parameter = keyboard.FirstChildElement("parameter"); parameter != nullptr;
         parameter = parameter->NextSiblingElement("parameter")) {
        const std::string name = ShowFile::AttributeOr(*parameter, "name", "");
        const std::wstring value = KeyboardService::GetKeyStoreName(Utf8ToWide(ShowFile::AttributeOr(*parameter, "value", "")));
        // An empty key does not clear a control: it keeps the one it has.
        if (value.empty()) {
            continue;
        }
        // The first holder of a key wins: a control asking for a key that a trigger or an earlier
        // control already has is logged and keeps its own. File order therefore decides conflicts
        // between controls.
        if (!IsKeyFree(value)) {
            ZEL_LOG_INFO("Confilcing key found %s value %s", name.c_str(), WideToUtf8(value).c_str());
            continue;
        }
        // This marker binds no key; it only stops the latch from being given SP below.
        if (name == "KeyboardDefault") {
            defaultAccepted = true;
            continue;
        }
        for (int32_t key = 0; key < S::kControlKeyCount; ++key) {
            if (S::ControlKeyName(static_cast<S::ControlKey>(key)) == name) {
                settings_.controlKeys[static_cast<std::size_t>(key)] = value;
            }
        }
    }
    // Without an accepted marker the latch takes SP in place of its present key, unless a trigger
    // or a control already holds SP.
    if (!defaultAccepted && IsKeyFree(L"SP")) {
        settings_.controlKeys[S::kKeyLatch] = L"SP";
    }
}

bool SimpleModeShow::Save() const
{
    // An empty path means the library folder is missing; nothing is written then.
    const std::wstring path = ShowFile::InLibrary(kSettingsFile);
    if (path.empty()) {
        ZEL_LOG_ERROR("Could not save the simple-mode settings: the media library folder is missing");
        return false;
    }
    TiXmlElement root("Settings");
    root.SetAttribute("FADEOUTONPATCH", std::to_string(settings_.fadeOutOnPatch));

    TiXmlElement keyboard("Keyboard");
    TiXmlElement triggers("Triggers");
    TiXmlElement triggers2("Triggers2");
    for (std::size_t index = 0; index < settings_.triggerKeys.size(); ++index) {
        TiXmlElement trigger("Trigger");
        // Keys go out in display form, and ReadKeyboard turns them back into the stored form.
        trigger.SetAttribute("key", WideToUtf8(DisplayName(settings_.triggerKeys[index])));
        (index < S::kTriggerKeyCount / 2 ? triggers : triggers2).InsertEndChild(trigger);
    }
    keyboard.InsertEndChild(triggers);
    keyboard.InsertEndChild(triggers2);
    // This order matters on the next load, where the earlier of two controls with the same key
    // keeps it.
    for (const S::ControlKey key : S::ControlKeyFileOrder()) {
        AppendParameter(keyboard, S::ControlKeyName(key), WideToUtf8(DisplayName(settings_.controlKeys[key])));
    }
    // Tells ReadKeyboard that the latch key in this file is to be left as read.
    AppendParameter(keyboard, "KeyboardDefault", "1");
    root.InsertEndChild(keyboard);

    TiXmlElement dmx("DMX");
    // Loading matches by name, so the order of these parameters only affects how the file looks.
    for (int32_t index = 0; index < S::kDmxCount; ++index) {
        AppendParameter(dmx, S::DmxName(static_cast<S::Dmx>(index)), std::to_string(settings_.dmx[index]));
    }
    for (const S::DmxEnable enable : S::DmxEnableFileOrder()) {
        AppendParameter(dmx, S::DmxEnableName(enable), std::to_string(settings_.dmxEnables[enable]));
    }
    // The tree stores a copy of the element, so a group has to be filled before it is inserted;
    // the same goes for the others.
    root.InsertEndChild(dmx);

    TiXmlElement midi("MIDI");
    for (int32_t index = 0; index < S::kMidiCount; ++index) {
        AppendParameter(midi, S::MidiName(static_cast<S::Midi>(index)), std::to_string(settings_.midi[index]));
    }
    for (const S::MidiEnable enable : S::MidiEnableFileOrder()) {
        AppendParameter(midi, S::MidiEnableName(enable), std::to_string(settings_.midiEnables[enable]));
    }
    root.InsertEndChild(midi);

    TiXmlElement master("MASTERPARAMETERS");
    MasterControl* control = MasterControl::Instance();
    for (const wchar_t* name : kMasterParameters) {
        // A master parameter that MasterControl does not know is left out of the file.
        if (const ControlVariable* variable = control->FindVariableByName(name)) {
            AppendParameter(master, WideToUtf8(name), ShowFile::FormatReal(variable->GetValue()));
        }
    }
    root.InsertEndChild(master);

    TiXmlDocument document;
    document.InsertEndChild(root);
    return ShowFile::Save(document, path);
}

bool SimpleModeShow::LoadPatches()
{
    // A patch whose file cannot be read still gets its presets applied, and the result is true
    // regardless.
    ForEachPatch([](SimpleModePatch& patch) { patch.Load(); });
    return true;
}

bool SimpleModeShow::SaveAllPatches() const
{
    bool saved = true;
    for (const SimpleModePatch& patch : patches_) {
        // Save stands on the left of the && so that it runs for every patch; the other way round,
        // the first failure would skip the remaining files.
        saved = patch.Save() && saved;
    }
    return saved;
}

bool SimpleModeShow::LoadControlMappings()
{
    // Read into a new object, so a failed load leaves the current mappings untouched.
    auto loaded = std::make_unique<ControlMappings>();
    if (!loaded->LoadFromLibrary()) {
        // The bindings are rebuilt and saved next: keep the user's file.
        const std::wstring path = ShowFile::InLibrary(ControlMappings::kLibraryFile);
        std::error_code error;
        // The error_code overload reports failure without throwing. A file that does not exist
        // needs no keeping.
        if (!path.empty() && std::filesystem::is_regular_file(Zel::FileNameBytes(path), error)) {
            ShowFile::KeepAside(path, "the control mappings cannot be read");
        }
        return false;
    }
    // Replaces the object itself, which ends the life of the old one: references to the earlier
    // mappings must not be used afterwards.
    mappings_ = std::move(loaded);
    return true;
}

bool SimpleModeShow::SaveControlMappings() const
{
    return mappings_->SaveToLibrary();
}

// Adds to what mappings_ already holds, as nothing is cleared here. The result tells only whether
// the mappings were saved.
bool SimpleModeShow::BuildControlMappings()
{
    mappings_->SetPatchSelectorControllerRange(settings_.dmx[S::kDmxPatchSelectionRangeChannel]);
    for (const ShowControl& control : kShowControls) {
        ControlMappingEntry entry;
        entry.target = control.target;
        // Controls without a DMX setting leave the entry's DMX part as constructed.
        if (control.dmx != kNone) {
            entry.dmx.SetChannel(settings_.dmx[static_cast<std::size_t>(control.dmx)]);
            // A disabled control still carries its channel; only the active flag differs.
            entry.dmx.active = settings_.IsDmxEnabled(static_cast<S::DmxEnable>(control.dmxEnable));
        }
        if (control.midiType != nullptr) {
            entry.midi.SetType(control.midiType);
            entry.midi.SetNumber(settings_.midi[static_cast<std::size_t>(control.midiNumber)]);
            // The channel setting is converted by MidiChannelOf, whereas the number is used as
            // stored.
            entry.midi.SetChannel(S::MidiChannelOf(settings_.midi[static_cast<std::size_t>(control.midiChannel)]));
            entry.midi.active = settings_.IsMidiEnabled(static_cast<S::MidiEnable>(control.midiEnable));
        }
        // The latch is the one control that gets a key even when its setting is empty; the others
        // then keep the entry's initial key.
        if (control.key == kLatch) {
            const std::wstring& latch = settings_.controlKeys[S::kKeyLatch];
            entry.keyboard.key = WideToUtf8(latch.empty() ? std::wstring(L"SP") : latch);
        } else if (control.key != kNone && !settings_.controlKeys[static_cast<std::size_t>(control.key)].empty()) {
            entry.keyboard.key = WideToUtf8(settings_.controlKeys[static_cast<std::size_t>(control.key)]);
        }
        mappings_->AddControl(entry);
    }
    // Cell bindings follow the show's own controls, and the save comes last so that the file holds
    // both.
    for (const SimpleModePatch& patch : patches_) {
        patch.BuildControlMappings(*mappings_, settings_);
    }
    return SaveControlMappings();
}

void SimpleModeShow::SetControlMappings(const ControlMappings& mappings)
{
    // The caller may pass the show's own mappings back, and then there is nothing to copy. The
    // contents are copied into the existing object, unlike in LoadControlMappings, and nothing is
    // saved.
    if (&mappings != mappings_.get()) {
        *mappings_ = mappings;
    }
}

SimpleModeCell* SimpleModeShow::FindCell(int32_t patchId, int32_t cellIndex)
{
    // Searches by patch id, then by cell index; null when either is unknown.
    for (SimpleModePatch& patch : patches_) {
        if (patch.GetPatchId() == patchId) {
            return patch.FindCell(cellIndex);
        }
    }
    return nullptr;
}

SimpleModePatch* SimpleModeShow::GetPatch(int32_t position)
{
    // Takes a position, not an id, and gives null outside 0 to count - 1.
    if (position < 0 || position >= GetPatchCount()) {
        return nullptr;
    }
    return &patches_[static_cast<std::size_t>(position)];
}

bool SimpleModeShow::SavePatchOfCell(const SimpleModeCell* cell)
{
    // While saving is suspended nothing is written. False also stands for a cell of no patch and
    // for a failed write, so callers cannot tell these apart.
    if (savingSuspended_) {
        return false;
    }
    for (const SimpleModePatch& patch : patches_) {
        // The owner is found by the cell's address, so a copy of a cell does not lead to its
        // patch.
        if (patch.Contains(cell)) {
            return patch.Save();
        }
    }
    return false;
}

// Runs on every frame notification and uses neither argument.
void SimpleModeShow::Update(Observable* /*source*/, ObservableData* /*data*/)
{
    LayerDispatcher& dispatcher = *LayerDispatcher::Instance();
    // Read once, so that all faders of a frame are ticked at the same moment.
    const double now = TimeService::Instance()->GetElapsedSeconds();
    for (SimpleModePatch& patch : patches_) {
        patch.UpdateFaders(dispatcher, now);
    }
}

void SimpleModeShow::UpdateFadeTimes()
{
    ForEachPatch([](SimpleModePatch& patch) { patch.UpdateFadeTimes(); });
}

void SimpleModeShow::ApplyMixingPreset(const SimpleModePreset& preset)
{
    // Each patch with a matching cell writes its file, so one call may save several files; the
    // same holds for the other preset operations below.
    ForEachPatch([&](SimpleModePatch& patch) { patch.ApplyMixingPreset(preset); });
}

void SimpleModeShow::RenameMixingPreset(std::wstring_view oldName, std::wstring_view newName)
{
    ForEachPatch([&](SimpleModePatch& patch) { patch.RenameMixingPreset(oldName, newName); });
}

void SimpleModeShow::ReplaceMixingPreset(std::wstring_view oldName, const SimpleModePreset& preset)
{
    ForEachPatch([&](SimpleModePatch& patch) { patch.ReplaceMixingPreset(oldName, preset); });
}

void SimpleModeShow::ApplyPositionPreset(const SimpleModePreset& preset)
{
    ForEachPatch([&](SimpleModePatch& patch) { patch.ApplyPositionPreset(preset); });
}

void SimpleModeShow::RenamePositionPreset(std::wstring_view oldName, std::wstring_view newName)
{
    ForEachPatch([&](SimpleModePatch& patch) { patch.RenamePositionPreset(oldName, newName); });
}

void SimpleModeShow::ReplacePositionPreset(std::wstring_view oldName, const SimpleModePreset& preset)
{
    ForEachPatch([&](SimpleModePatch& patch) { patch.ReplacePositionPreset(oldName, preset); });
}

void SimpleModeShow::ApplyEffectPreset(const SimpleModePreset& preset)
{
    ForEachPatch([&](SimpleModePatch& patch) { patch.ApplyEffectPreset(preset); });
}

void SimpleModeShow::RenameEffectPreset(std::wstring_view oldName, std::wstring_view newName)
{
    ForEachPatch([&](SimpleModePatch& patch) { patch.RenameEffectPreset(oldName, newName); });
}

void SimpleModeShow::ReplaceEffectPreset(std::wstring_view oldName, const SimpleModePreset& preset)
{
    ForEachPatch([&](SimpleModePatch& patch) { patch.ReplaceEffectPreset(oldName, preset); });
}

void SimpleModeShow::FadeOutAll()
{
    // Sets targets only: Update lowers the intensities frame by frame and takes the cells out of
    // the dispatcher.
    ForEachPatch([](SimpleModePatch& patch) { patch.FadeOutAll(); });
}

bool SimpleModeShow::IsDmxEnabled(int32_t index) const
{
    // The range test comes before the cast, so an index outside the enum gives false and never
    // reaches the settings.
    return index >= 0 && index < S::kDmxEnableCount && settings_.IsDmxEnabled(static_cast<S::DmxEnable>(index));
}

bool SimpleModeShow::IsMidiEnabled(int32_t index) const
{
    return index >= 0 && index < S::kMidiEnableCount && settings_.IsMidiEnabled(static_cast<S::MidiEnable>(index));
}

// Expects the stored form of the key, as the comparison is exact.
bool SimpleModeShow::IsKeyFree(std::wstring_view key) const
{
    const auto equal = [key](const std::wstring& held) { return held == key; };
    // Empty trigger slots take part here, so an empty key is not free while a trigger is empty.
    if (std::any_of(settings_.triggerKeys.begin(), settings_.triggerKeys.end(), equal)) {
        return false;
    }
    // Controls without a key are passed over, so they do not make an empty key count as taken.
    return std::none_of(settings_.controlKeys.begin(), settings_.controlKeys.end(),
                        [key](const std::wstring& held) { return !held.empty() && held == key; });
}
