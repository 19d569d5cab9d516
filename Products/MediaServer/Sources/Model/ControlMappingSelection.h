#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "Model/ControlMapping.h"

// The merged view of the bindings of one control over several places (the
// same cell in every patch, say): fields on which the places agree carry the
// common value; fields on which they differ are marked mixed and hold their
// default. Applying writes only the groups of fields with nothing mixed, so
// what the user did not touch stays different from place to place. Setters
// clear their field's mark. User-interface thread only; never saved.

class MidiMappingSelection {
public:
    struct Mixed {
        bool interface = false;
        bool midiChannel = false;
        bool messageType = false;
        bool number = false;
        bool ccEncoding = false;
        bool circular = false;
        bool min = false;
        bool max = false;
        bool sensitivity = false;
        bool latch = false;
        bool active = false;

        bool operator==(const Mixed& other) const = default;
    };

    MidiMappingSelection() = default;
    static MidiMappingSelection FromMapping(const MidiMapping& mapping);

    // Every field that differs from the binding's becomes mixed.
    void Merge(const MidiMapping& mapping);
    // The marks of the other selection join these (values stay).
    void AddMarks(const Mixed& marks);

    const MidiMapping& GetMapping() const { return values_; }
    const Mixed& GetMixed() const { return mixed_; }
    // The message bound: interface, channel, type, number, latch, enabled.
    bool IsBindingMixed() const;
    // How values are read: encoding, wrap, range and sensitivity.
    bool IsResponseMixed() const;

    // An invalid channel is logged and stored as -1.
    void SetChannel(int32_t channel);
    void SetType(std::string_view type);
    // An out-of-range number is logged and the old one stays; the mark goes all the same.
    void SetNumber(int32_t number);
    void SetCcEncoding(int32_t encoding);
    void SetCircular(bool circular);
    void SetMin(float min);
    void SetMax(float max);
    void SetSensitivity(float sensitivity);
    void SetLatch(bool latch);
    void SetActive(bool active);

    // The "reset" buttons: a group back to its defaults, unmarked.
    void ResetBinding();
    void ResetResponse();

    // Writes each group that has nothing mixed.
    void ApplyTo(MidiMapping& mapping) const;

    bool operator==(const MidiMappingSelection& other) const = default;

private:
    template <typename T>
    void Store(T MidiMapping::*field, T value, bool Mixed::*mark)
    {
        values_.*field = value;
        mixed_.*mark = false;
    }

    MidiMapping values_;
    Mixed mixed_;
};

// The selection of a binding made of one input field and the latch and
// enabled flags (one group): the keyboard's key, the DMX channel.
template <typename Self, typename Mapping, typename Value, Value Mapping::*kInput>
class SingleInputSelection {
public:
    struct Mixed {
        bool input = false;
        bool latch = false;
        bool active = false;

        bool Any() const { return input || latch || active; }
        bool operator==(const Mixed& other) const = default;
    };

    static Self FromMapping(const Mapping& mapping)
    {
        Self selection;
        selection.values_ = mapping;
        return selection;
    }

    void Merge(const Mapping& mapping)
    {
        const Mapping defaults;
        Merge(values_.*kInput, mapping.*kInput, defaults.*kInput, mixed_.input);
        Merge(values_.latch, mapping.latch, defaults.latch, mixed_.latch);
        Merge(values_.active, mapping.active, defaults.active, mixed_.active);
    }
    void AddMarks(const Mixed& marks)
    {
        mixed_.input |= marks.input;
        mixed_.latch |= marks.latch;
        mixed_.active |= marks.active;
    }

    const Mapping& GetMapping() const { return values_; }
    const Mixed& GetMixed() const { return mixed_; }

    void SetLatch(bool latch)
    {
        values_.latch = latch;
        mixed_.latch = false;
    }
    void SetActive(bool active)
    {
        values_.active = active;
        mixed_.active = false;
    }

    void ApplyTo(Mapping& mapping) const
    {
        if (!mixed_.Any()) {
            mapping = values_;
        }
    }

    bool operator==(const SingleInputSelection& other) const = default;

protected:
    void SetInput(Value value)
    {
        values_.*kInput = std::move(value);
        mixed_.input = false;
    }

private:
    template <typename T>
    static void Merge(T& field, const T& other, const T& fallback, bool& mixed)
    {
        if (field != other) {
            field = fallback;
            mixed = true;
        }
    }

    Mapping values_;
    Mixed mixed_;
};

class KeyboardMappingSelection final
    : public SingleInputSelection<KeyboardMappingSelection, KeyboardMapping, std::string, &KeyboardMapping::key> {
public:
    void SetKey(std::string_view key) { SetInput(std::string(key)); }
};

class DmxMappingSelection final
    : public SingleInputSelection<DmxMappingSelection, DmxMapping, int32_t, &DmxMapping::dmxChannel> {
public:
    // Stored without a range check.
    void SetChannel(int32_t channel) { SetInput(channel); }
};

class ControlMappingSelection {
public:
    ControlMappingSelection() = default;
    static ControlMappingSelection FromEntry(const ControlMappingEntry& entry);

    // A differing target is emptied and marked; then the three bindings merge.
    void MergeEntry(const ControlMappingEntry& entry);
    // The other's marks first, then its values as MergeEntry merges an entry's.
    void MergeSelection(const ControlMappingSelection& other);

    bool IsTargetMixed() const { return targetMixed_; }
    const std::string& GetTarget() const { return target_; }
    const MidiMappingSelection& GetMidi() const { return midi_; }
    MidiMappingSelection& GetMidi() { return midi_; }
    const KeyboardMappingSelection& GetKeyboard() const { return keyboard_; }
    KeyboardMappingSelection& GetKeyboard() { return keyboard_; }
    const DmxMappingSelection& GetDmx() const { return dmx_; }
    DmxMappingSelection& GetDmx() { return dmx_; }

    void SetTarget(std::string_view target);
    void ClearTarget();
    // Replace a part with its marks.
    void SetMidi(const MidiMappingSelection& midi) { midi_ = midi; }
    void SetKeyboard(const KeyboardMappingSelection& keyboard) { keyboard_ = keyboard; }
    void SetDmx(const DmxMappingSelection& dmx) { dmx_ = dmx; }

    // Each group without a mixed field is written into the entry; the
    // others stay as the entry had them.
    void ApplyTo(ControlMappingEntry& entry) const;

    bool operator==(const ControlMappingSelection& other) const = default;

private:
    std::string target_;
    bool targetMixed_ = false;
    MidiMappingSelection midi_;
    KeyboardMappingSelection keyboard_;
    DmxMappingSelection dmx_;
};
