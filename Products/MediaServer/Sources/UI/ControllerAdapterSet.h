#pragma once

#include "Controllers/ControlChannelAdapters.h"
#include "System/T_CallbackObserver.h"

class ControlLatch;

// Binding kinds of the simple-mode controls, as flags.
namespace BindingKind {
constexpr int kKeyboard = 1;
constexpr int kMidi = 2;
constexpr int kDmx = 4;
constexpr int kAll = 7;
} // namespace BindingKind

// The three adapters through which one control follows a key, a MIDI
// message and a DMX channel.
struct ControllerAdapterSet {
    explicit ControllerAdapterSet(const ControlLatch* latch = nullptr)
        : keyboard(latch)
        , midi(latch)
        , dmx(latch)
    {
    }

    // kind: one of the BindingKind flags.
    const ControlChannelAdapter& Get(int kind) const
    {
        switch (kind) {
        case BindingKind::kKeyboard:
            return keyboard;
        case BindingKind::kMidi:
            return midi;
        default:
            return dmx;
        }
    }

    KeyboardControlChannelAdapter keyboard;
    MidiControlChannelAdapter midi;
    DMXControlChannelAdapter dmx;
};

// Releases a bound adapter of owner: unbinding first waits for a callback
// under way on another thread, only then does the callback object go.
template <typename X>
void ReleaseAdapter(T_CallbackObserver<X>& owner, ControlChannelAdapter& adapter)
{
    if (!adapter.IsBound()) {
        return;
    }
    adapter.Unbind();
    owner.UnregisterCallback(&adapter);
}
