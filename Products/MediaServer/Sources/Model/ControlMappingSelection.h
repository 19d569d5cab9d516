#pragma once

#include <string>
#include <string_view>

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
    MidiMapping values_;
    Mixed mixed_;
};

class KeyboardMappingSelection {
public:
    struct Mixed {
        bool key = false;
        bool latch = false;
        bool active = false;

        bool Any() const { return key || latch || active; }
        bool operator==(const Mixed& other) const = default;
    };

    KeyboardMappingSelection() = default;
    static KeyboardMappingSelection FromMapping(const KeyboardMapping& mapping);

    void Merge(const KeyboardMapping& mapping);
    void AddMarks(const Mixed& marks);

    const KeyboardMapping& GetMapping() const { return values_; }
    const Mixed& GetMixed() const { return mixed_; }

    void SetKey(std::string_view key);
    void SetLatch(bool latch);
    void SetActive(bool active);

    void ApplyTo(KeyboardMapping& mapping) const;

    bool operator==(const KeyboardMappingSelection& other) const = default;

private:
    KeyboardMapping values_;
    Mixed mixed_;
};

class DmxMappingSelection {
public:
    struct Mixed {
        bool dmxChannel = false;
        bool latch = false;
        bool active = false;

        bool Any() const { return dmxChannel || latch || active; }
        bool operator==(const Mixed& other) const = default;
    };

    DmxMappingSelection() = default;
    static DmxMappingSelection FromMapping(const DmxMapping& mapping);

    void Merge(const DmxMapping& mapping);
    void AddMarks(const Mixed& marks);

    const DmxMapping& GetMapping() const { return values_; }
    const Mixed& GetMixed() const { return mixed_; }

    // Stored without a range check.
    void SetChannel(int32_t channel);
    void SetLatch(bool latch);
    void SetActive(bool active);

    void ApplyTo(DmxMapping& mapping) const;

    bool operator==(const DmxMappingSelection& other) const = default;

private:
    DmxMapping values_;
    Mixed mixed_;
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
