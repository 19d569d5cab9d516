/*
 * Turns controller input into requests that the patch window takes later. UpdateControlBindings
 * gives each control's DMX, MIDI and keyboard adapters their mappings and callbacks. The callbacks
 * only store numbers in atomics, and TakeRequests empties these on the user-interface thread. The
 * mapped ranges are copied into atomics when binding, so a change in the show takes effect at the
 * next UpdateControlBindings.
 */
#include "UI/PatchWindowBindings.h"

#include <algorithm>

#include "Model/SimpleModeShow.h"

namespace {

// In the order of the Control enum, which also indexes adapters_ and the callback table.
constexpr std::array<const char*, PatchWindowBindings::kControlCount> kControlNames = {
    "TOGGLELATCH", "PATCHDISPLAYOFFSET", "PATCHSELECTOR"};

// Gives -1 for a source that is no channel, which lies outside the 0 to 1 of a proper value.
float ValueOf(const Observable* source)
{
    const auto* channel = dynamic_cast<const Channel*>(source);
    return channel != nullptr ? channel->GetValue() : -1.0f;
}

int32_t ClampRange(int32_t range)
{
    return std::clamp(range, 1, PatchWindowBindings::kPatchCount);
}

} // namespace

PatchWindowBindings::~PatchWindowBindings()
{
    // Before the adapters go: a callback under way on another thread ends first.
    UnbindControls(kAll);
}

void PatchWindowBindings::UpdateControlBindings(int flags)
{
    // Without a show the present bindings stay as they are.
    const SimpleModeShow* show = SimpleModeShow::Existing();
    if (show == nullptr) {
        return;
    }
    const ControlMappings& mappings = show->GetControlMappings();
    // Stored before the adapters are bound, so that a first callback already finds the new ranges.
    dmxRange_.store(mappings.GetPatchSelectorControllerRange(), std::memory_order_release);
    midiRange_.store(show->GetMidiPatchSelectionRange(), std::memory_order_release);
    constexpr std::array<std::array<Method, 3>, kControlCount> kCallbacks = {{
        {&PatchWindowBindings::OnToggleLatchControl, &PatchWindowBindings::OnToggleLatchControl,
         &PatchWindowBindings::OnToggleLatchControl},
        {&PatchWindowBindings::OnPatchDisplayOffsetControl, &PatchWindowBindings::OnPatchDisplayOffsetControl,
         &PatchWindowBindings::OnPatchDisplayOffsetControl},
        {&PatchWindowBindings::OnPatchSelectorDMX, &PatchWindowBindings::OnPatchSelectorMidi,
         &PatchWindowBindings::OnPatchSelectorMidi},
    }};
    for (std::size_t control = 0; control < kControlNames.size(); ++control) {
        const ControlMappingEntry* entry = mappings.FindControl(kControlNames[control]);
        if (entry == nullptr) {
            continue;
        }
        Adapters& adapters = adapters_[control];
        auto bind = [&](int kind, auto& adapter, const auto& mapping, Method callback) {
            if ((flags & kind) == 0) {
                return;
            }
            // The old callback is taken off before the mapping changes, so none runs on a
            // half-changed adapter. An adapter that the new mapping leaves unbound gets no
            // callback.
            ReleaseAdapter(*this, adapter);
            adapter.SetMapping(mapping);
            if (adapter.IsBound()) {
                RegisterCallback(&adapter, callback);
            }
        };
        bind(kDmx, adapters.dmx, entry->GetDmxMapping(), kCallbacks[control][0]);
        bind(kMidi, adapters.midi, entry->GetMidiMapping(), kCallbacks[control][1]);
        bind(kKeyboard, adapters.keyboard, entry->GetKeyboardMapping(), kCallbacks[control][2]);
    }
}

void PatchWindowBindings::UnbindControls(int flags)
{
    for (Adapters& adapters : adapters_) {
        if ((flags & kKeyboard) != 0) {
            ReleaseAdapter(*this, adapters.keyboard);
        }
    }
    for (Adapters& adapters : adapters_) {
        if ((flags & kMidi) != 0) {
            ReleaseAdapter(*this, adapters.midi);
        }
    }
    for (Adapters& adapters : adapters_) {
        if ((flags & kDmx) != 0) {
            ReleaseAdapter(*this, adapters.dmx);
        }
    }
}

const ControlChannelAdapter& PatchWindowBindings::GetAdapter(Control control, int kind) const
{
    return adapters_[static_cast<std::size_t>(control)].Get(kind);
}

PatchWindowBindings::Requests PatchWindowBindings::TakeRequests()
{
    Requests requests;
    // Flips are counted apart from the flag below. Each exchange reads and resets in one step, so
    // a flip that arrives meanwhile is kept for the next take.
    requests.latchFlips = pendingLatchFlips_.exchange(0, std::memory_order_acq_rel);
    if (pendingControl_.exchange(false, std::memory_order_acq_rel)) {
        requests.scroll = pendingScroll_.exchange(-1, std::memory_order_acq_rel);
        requests.patch = pendingPatch_.exchange(-1, std::memory_order_acq_rel);
        // A MIDI value above 1 can give an index past the end; it chooses the last patch.
        if (requests.patch >= kPatchCount) {
            requests.patch = kPatchCount - 1;
        }
    }
    return requests;
}

int32_t PatchWindowBindings::PatchFromDmx(float value, int32_t range)
{
    // Spreads the 256 DMX levels evenly over the range. With 64 patches a step is 4 levels: 0.5
    // gives 127.5 / 4 = 31.875, so patch 31, and 1.0 gives 63. With range 1 every value from 0 to
    // 1 gives patch 0.
    const float step = 256.0f / static_cast<float>(ClampRange(range));
    return static_cast<int32_t>((value * 255.0f) / std::max(1.0f, step));
}

int32_t PatchWindowBindings::PatchFromMidi(float value, int32_t range)
{
    // The same with 128 levels: for 64 patches a step is 2, and 1.0 gives 127 / 2 = 63.5, so patch
    // 63.
    const float step = 128.0f / static_cast<float>(ClampRange(range));
    return static_cast<int32_t>((value * 127.0f) / std::max(1.0f, step));
}

void PatchWindowBindings::OnToggleLatchControl(Observable* source, ObservableData* /*data*/)
{
    // Only a full value counts: releases and faders below full do nothing.
    if (ValueOf(source) == 1.0f) {
        pendingLatchFlips_.fetch_add(1, std::memory_order_acq_rel);
    }
}

void PatchWindowBindings::OnPatchDisplayOffsetControl(Observable* source, ObservableData* /*data*/)
{
    const float value = ValueOf(source);
    // Written as a negated range test so that NaN is refused too.
    if (!(value >= 0.0f && value <= 1.0f)) {
        return;
    }
    // The last scroll position still fills the strip: with 8 visible cells the range is 120, and
    // 0.5 scrolls to cell 60.
    const int32_t range = std::max(0, kCellCount - visibleCount_.load(std::memory_order_acquire));
    pendingScroll_.store(static_cast<int32_t>(value * static_cast<float>(range)), std::memory_order_release);
    // The flag is set after the value. In the other order TakeRequests could see the flag while
    // the value is still -1 and lose the request.
    pendingControl_.store(true, std::memory_order_release);
}

void PatchWindowBindings::OnPatchSelectorDMX(Observable* source, ObservableData* /*data*/)
{
    const float value = ValueOf(source);
    if (!(value >= 0.0f && value <= 1.0f)) {
        return;
    }
    pendingPatch_.store(PatchFromDmx(value, dmxRange_.load(std::memory_order_acquire)), std::memory_order_release);
    pendingControl_.store(true, std::memory_order_release);
}

void PatchWindowBindings::OnPatchSelectorMidi(Observable* source, ObservableData* /*data*/)
{
    // Used without a range test; a negative request is dropped at idle.
    const float value = ValueOf(source);
    pendingPatch_.store(PatchFromMidi(value, midiRange_.load(std::memory_order_acquire)), std::memory_order_release);
    pendingControl_.store(true, std::memory_order_release);
}
