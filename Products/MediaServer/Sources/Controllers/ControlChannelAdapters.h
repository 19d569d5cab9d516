#pragma once

#include "Model/ControlMapping.h"
#include "Services/Controllers/ControlChannelAdapter.h"

// The adapters that bind a control to the binding records of the
// control-mappings file, one per kind of input. Each SetMapping unbinds
// first; a binding that is not valid, is disabled or names no channel leaves
// the adapter unbound. The toggle flag is taken only from a valid, enabled
// binding.

// Follows a key of the keyboard service.
class KeyboardControlChannelAdapter final : public ControlChannelAdapter {
public:
    using ControlChannelAdapter::ControlChannelAdapter;

    void SetMapping(const KeyboardMapping& mapping);
};

// Follows a channel of the first universe of the DMX input that the
// preferences name (universe 0 when no input has that name).
class DMXControlChannelAdapter final : public ControlChannelAdapter {
public:
    using ControlChannelAdapter::ControlChannelAdapter;

    void SetMapping(const DmxMapping& mapping);
};

// Follows a MIDI message through its address, mapping the value onto the
// binding's range with its sensitivity.
class MidiControlChannelAdapter final : public ControlChannelAdapter {
public:
    using ControlChannelAdapter::ControlChannelAdapter;

    void SetMapping(const MidiMapping& mapping);
    const MidiMapping& GetMapping() const { return mapping_; }

    // min + (max - min) x clamp(value x sensitivity, 0, 1).
    void SetValueFromSource(float value) override;

private:
    MidiMapping mapping_;
};
