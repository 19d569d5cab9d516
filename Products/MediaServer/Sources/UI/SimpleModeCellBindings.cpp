#include "UI/SimpleModeCellBindings.h"

#include <cmath>
#include <string>
#include <string_view>

#include "Model/CellBindingSelections.h"
#include "Model/SimpleModeCell.h"
#include "Model/SimpleModeShow.h"
#include "Model/TextLibrary.h"
#include "System/WideText.h"

namespace {

constexpr const char* kIntensityTarget = "INTENSITY";
constexpr FourCharCode kPauseCode = MakeFourCharCode("MPPE");
constexpr FourCharCode kLyricsNextCode = MakeFourCharCode("LPRV");
constexpr FourCharCode kLyricsPreviousCode = MakeFourCharCode("LNXT");
constexpr FourCharCode kLyricsResetCode = MakeFourCharCode("LRST");
constexpr std::array<FourCharCode, SimpleModeCellBindings::kSlotCount> kLyricsCodes = {
    kLyricsNextCode, kLyricsPreviousCode, kLyricsResetCode};
// The library folders that hold texts.
constexpr int32_t kFirstTextFolder = 249;
constexpr int32_t kLastTextFolder = 253;

const ControlMappings* ShowMappings()
{
    const SimpleModeShow* show = SimpleModeShow::Existing();
    return show != nullptr ? &show->GetControlMappings() : nullptr;
}

// The adapter's value when it lies in 0..1.
std::optional<float> UnitValue(const Observable* source)
{
    const auto* channel = dynamic_cast<const Channel*>(source);
    if (channel == nullptr) {
        return std::nullopt;
    }
    const float value = channel->GetValue();
    if (!(value >= 0.0f && value <= 1.0f)) {
        return std::nullopt;
    }
    return value;
}

bool IsEmptySlot(const SimpleModeCell::BindingSlot& slot)
{
    return slot.code == 0 && slot.dmxOffset == -1 && slot.midiOffset == -1 && slot.key.empty();
}

SimpleModeCellBindings::KnobFace FaceOf(FourCharCode code)
{
    using Face = SimpleModeCellBindings::KnobFace;
    switch (code) {
    case kLyricsNextCode:
        return Face::kLyricsNext;
    case kLyricsPreviousCode:
        return Face::kLyricsPrevious;
    case kLyricsResetCode:
        return Face::kLyricsReset;
    default:
        return Face::kKnob;
    }
}

std::wstring MidiText(const MidiMapping& midi)
{
    if (!midi.IsValid() || midi.messageType.empty()) {
        return {};
    }
    std::wstring text(1, static_cast<wchar_t>(midi.messageType.front()));
    text += L'.';
    text += std::to_wstring(midi.number);
    return text;
}

} // namespace

SimpleModeCellBindings::SimpleModeCellBindings(const ControlLatch* latch)
    : intensity_(latch)
{
}

SimpleModeCellBindings::~SimpleModeCellBindings()
{
    // Before the adapters go: a callback under way on another thread ends first.
    UnbindControls(kAll);
}

void SimpleModeCellBindings::SetCell(SimpleModeCell* cell)
{
    UnbindControls(kAll);
    cell_.store(cell, std::memory_order_release);
    SyncKnobCodes();
}

void SimpleModeCellBindings::UnbindAll(Adapters& adapters, int flags)
{
    if ((flags & kKeyboard) != 0) {
        ReleaseAdapter(*this, adapters.keyboard);
    }
    if ((flags & kDmx) != 0) {
        ReleaseAdapter(*this, adapters.dmx);
    }
    if ((flags & kMidi) != 0) {
        ReleaseAdapter(*this, adapters.midi);
    }
}

void SimpleModeCellBindings::UnbindControls(int flags)
{
    UnbindAll(intensity_, flags);
    UnbindAll(pause_, flags);
    for (Adapters& knob : knobs_) {
        UnbindAll(knob, flags);
    }
}

bool SimpleModeCellBindings::UpdateControlBindings(int flags)
{
    BindIntensity(flags);
    BindPause(flags);
    return BindKnobs(flags);
}

void SimpleModeCellBindings::BindTarget(Adapters& adapters, const ControlMappingSelection& selection, int flags,
                                        Method callback)
{
    auto bind = [&](auto& adapter, const auto& mapping) {
        ReleaseAdapter(*this, adapter);
        adapter.SetMapping(mapping);
        if (adapter.IsBound()) {
            RegisterCallback(&adapter, callback);
        }
    };
    if ((flags & kKeyboard) != 0) {
        bind(adapters.keyboard, selection.GetKeyboard().GetMapping());
    }
    if ((flags & kDmx) != 0) {
        bind(adapters.dmx, selection.GetDmx().GetMapping());
    }
    if ((flags & kMidi) != 0) {
        bind(adapters.midi, selection.GetMidi().GetMapping());
    }
}

void SimpleModeCellBindings::BindIntensity(int flags)
{
    texts_ = Texts();
    const SimpleModeCell* cell = GetCell();
    const ControlMappings* mappings = ShowMappings();
    if (cell == nullptr || mappings == nullptr) {
        return;
    }
    const ControlMappingSelection selection =
        ReadTargetSelection(*mappings, cell->GetPatchId(), cell->GetCellIndex(), kIntensityTarget);
    BindTarget(intensity_, selection, flags, &SimpleModeCellBindings::OnIntensityBinding);
    if (const KeyboardMapping& key = selection.GetKeyboard().GetMapping(); key.IsValid()) {
        texts_.keyboard = Utf8ToWide(key.key);
    }
    if (const DmxMapping& dmx = selection.GetDmx().GetMapping(); dmx.IsValid()) {
        texts_.dmx = std::to_wstring(dmx.dmxChannel);
    }
    texts_.midi = MidiText(selection.GetMidi().GetMapping());
}

void SimpleModeCellBindings::BindPause(int flags)
{
    const SimpleModeCell* cell = GetCell();
    const ControlMappings* mappings = ShowMappings();
    if (cell == nullptr || mappings == nullptr) {
        return;
    }
    const std::string target = WideToUtf8(SimpleModeCell::GetParameterName(kPauseCode));
    BindTarget(pause_, ReadTargetSelection(*mappings, cell->GetPatchId(), cell->GetCellIndex(), target), flags,
               &SimpleModeCellBindings::OnPauseBinding);
}

const ControlChannelAdapter& SimpleModeCellBindings::KnobAdapter(int slot, int kind) const
{
    return knobs_[static_cast<std::size_t>(slot)].Get(kind);
}

bool SimpleModeCellBindings::IsKnobBound(int slot, int kind) const
{
    return slot >= 0 && slot < kSlotCount && KnobAdapter(slot, kind).IsBound();
}

bool SimpleModeCellBindings::FollowsEarlierSlot(int slot, int kind) const
{
    const Channel* source = KnobAdapter(slot, kind).GetBound();
    for (int earlier = 0; earlier < slot; ++earlier) {
        if (KnobAdapter(earlier, kind).GetBound() == source) {
            return true;
        }
    }
    return false;
}

bool SimpleModeCellBindings::BindKnobs(int flags)
{
    SimpleModeCell* cell = GetCell();
    const ControlMappings* mappings = ShowMappings();
    if (cell == nullptr || mappings == nullptr) {
        return false;
    }
    const bool changed = cell->SyncBindingCodes(*mappings);
    SyncKnobCodes();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (GetKnobCode(slot) == 0) {
            continue;
        }
        const ControlMappingSelection selection =
            ReadParameterSelection(*mappings, cell->GetPatchId(), cell->GetCellIndex(), slot);
        Adapters& adapters = knobs_[static_cast<std::size_t>(slot)];
        auto bind = [&](int kind, auto& adapter, const auto& mapping) {
            if ((flags & kind) == 0) {
                return;
            }
            ReleaseAdapter(*this, adapter);
            if (!mapping.IsValid()) {
                return;
            }
            adapter.SetMapping(mapping);
            if (!adapter.IsBound()) {
                return;
            }
            // One controller channel drives one slot of a cell, the lowest.
            if (FollowsEarlierSlot(slot, kind)) {
                adapter.Unbind();
            } else {
                RegisterCallback(&adapter, &SimpleModeCellBindings::OnKnobBinding);
            }
        };
        bind(kKeyboard, adapters.keyboard, selection.GetKeyboard().GetMapping());
        bind(kDmx, adapters.dmx, selection.GetDmx().GetMapping());
        bind(kMidi, adapters.midi, selection.GetMidi().GetMapping());
    }
    return changed;
}

void SimpleModeCellBindings::SyncKnobCodes()
{
    const SimpleModeCell* cell = GetCell();
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const FourCharCode code = cell != nullptr ? cell->GetBindingSlot(slot).code : 0;
        knobCodes_[static_cast<std::size_t>(slot)].store(code, std::memory_order_release);
    }
}

FourCharCode SimpleModeCellBindings::GetKnobCode(int slot) const noexcept
{
    if (slot < 0 || slot >= kSlotCount) {
        return 0;
    }
    return knobCodes_[static_cast<std::size_t>(slot)].load(std::memory_order_acquire);
}

void SimpleModeCellBindings::SetKnobValue(int slot, float value)
{
    SimpleModeCell* cell = GetCell();
    const FourCharCode code = GetKnobCode(slot);
    if (cell != nullptr && code != 0) {
        cell->SetParameterByCode(code, value);
    }
}

bool SimpleModeCellBindings::IsLyricsVisual(const SimpleModeCell& cell, bool slotHoldsFile)
{
    const int32_t folder = cell.GetVisualLibrary();
    if (!slotHoldsFile || folder < kFirstTextFolder || folder > kLastTextFolder) {
        return false;
    }
    const TextLibrary* texts = TextLibrary::Existing();
    const auto entry = static_cast<int32_t>(std::lround(cell.GetParameter(SimpleModeCell::kText) * 255.0f));
    return texts != nullptr && texts->IsTextFileEntry(entry);
}

std::optional<SimpleModeCellBindings::KnobFaces> SimpleModeCellBindings::UpdateKnobKinds(bool slotHoldsFile,
                                                                                          bool force)
{
    SimpleModeCell* cell = GetCell();
    if (cell == nullptr) {
        return KnobFaces{KnobFace::kKnob, KnobFace::kKnob, KnobFace::kKnob};
    }
    const bool lyrics = IsLyricsVisual(*cell, slotHoldsFile);
    bool empty = true;
    bool lyricsSet = true;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const SimpleModeCell::BindingSlot binding = cell->GetBindingSlot(slot);
        empty = empty && IsEmptySlot(binding);
        lyricsSet = lyricsSet && binding.dmxOffset == -1 && binding.midiOffset == -1 &&
            binding.code == kLyricsCodes[static_cast<std::size_t>(slot)];
    }
    auto writeCodes = [cell](auto codeOf) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            SimpleModeCell::BindingSlot binding = cell->GetBindingSlot(slot);
            binding.code = codeOf(slot);
            cell->SetBindingSlot(slot, binding);
        }
    };
    if (lyrics && empty) {
        writeCodes([](int slot) { return kLyricsCodes[static_cast<std::size_t>(slot)]; });
        force = true;
    } else if (lyricsSet && !lyrics) {
        writeCodes([](int) { return FourCharCode{0}; });
        force = true;
    }
    SyncKnobCodes();
    if (!force) {
        return std::nullopt;
    }
    KnobFaces faces{};
    for (int slot = 0; slot < kSlotCount; ++slot) {
        faces[static_cast<std::size_t>(slot)] = FaceOf(GetKnobCode(slot));
    }
    return faces;
}

void SimpleModeCellBindings::OnIntensityBinding(Observable* source, ObservableData* /*data*/)
{
    SimpleModeCell* cell = GetCell();
    if (const std::optional<float> value = UnitValue(source); value && cell != nullptr) {
        cell->SetIntensity(true, *value);
    }
}

void SimpleModeCellBindings::OnPauseBinding(Observable* source, ObservableData* /*data*/)
{
    SimpleModeCell* cell = GetCell();
    if (const std::optional<float> value = UnitValue(source); value && cell != nullptr) {
        cell->SetParameterByCode(kPauseCode, *value);
    }
}

void SimpleModeCellBindings::OnKnobBinding(Observable* source, ObservableData* /*data*/)
{
    SimpleModeCell* cell = GetCell();
    const std::optional<float> value = UnitValue(source);
    if (!value || cell == nullptr) {
        return;
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const Adapters& adapters = knobs_[static_cast<std::size_t>(slot)];
        const FourCharCode code = GetKnobCode(slot);
        if (code != 0 && (source == &adapters.keyboard || source == &adapters.midi || source == &adapters.dmx)) {
            cell->SetParameterByCode(code, *value);
        }
    }
}
