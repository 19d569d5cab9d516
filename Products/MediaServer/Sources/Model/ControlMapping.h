#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

// The bindings of one control to a controller input: a MIDI message, a key of
// the computer keyboard or a DMX channel. Each binding is stored in the
// control-mappings file as one element whose "Channel" child holds its
// channel address:
//   midi:all:<channel or omni>:<note|cc[spec]|pb|cat>[:<number>]
//   keyboard:0:<key>
//   dmx:0:%d:<channel>
// Plain values, used on the user-interface thread; running adapters copy the
// binding they follow.

// A binding to a MIDI message of the merged MIDI input.
struct MidiMapping {
    MidiMapping() = default;

    // How control-change values are read (the third character after "cc").
    enum CcEncoding : int32_t {
        kAbsolute = 0,
        kFourteenBit = 1,    // '|'
        kTwosComplement = 2, // '+' (also '*')
        kSignedBit = 3,      // '-'
        kSignedBit2 = 4,     // '_'
        kBinaryOffset = 5,   // '='
    };
    static constexpr int32_t kOmni = 16;
    static constexpr int32_t kNoChannel = -1;

    // Reads a "Midi" element; false (logged) with the record unchanged when
    // its channel address is missing or malformed.
    bool Read(const tinyxml2::XMLElement& element);
    // Appends a "Midi" element to parent when the binding is valid.
    void Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent) const;
    bool IsValid() const;

    // The channel-address text; the parser logs and leaves the record
    // unchanged when it rejects the text. The builder gives the empty text for
    // a binding that is not valid.
    bool ParseChannelName(std::string_view text);
    std::string BuildChannelName() const;

    // 0..16 or -1; anything else is logged and stored as -1.
    void SetChannel(int32_t channel);
    // 0..127; anything else is logged and the number stays.
    void SetNumber(int32_t value);
    void SetInterface(std::string_view name) { interface = name; }
    void SetType(std::string_view type) { messageType = type; }
    // Takes which message is bound (interface, channel, type, number) and the
    // latch and enabled flags; the response settings stay.
    void SetBinding(const MidiMapping& other);

    // Every field counts, the enabled flag too: a binding that was switched
    // off must not compare equal to the same binding switched on.
    bool operator==(const MidiMapping& other) const = default;

    std::string interface = "all";
    int32_t midiChannel = kNoChannel; // 0..15, 16 omni, -1 none
    std::string messageType;          // "note", "cc", "pb", "cat"; empty none
    int32_t number = 0;               // 0..127; -1 for "pb" and "cat"
    int32_t ccEncoding = kAbsolute;
    bool circular = false;            // relative values wrap at 0 and 1
    float min = 0.0f;
    float max = 1.0f;
    float sensitivity = 1.0f;
    bool latch = false;
    bool active = true;
};

// A binding to a key of the computer keyboard, by the key's name.
struct KeyboardMapping {
    KeyboardMapping() = default;
    KeyboardMapping(const char* text, std::size_t length)
        : key(text, length)
    {
    }

    bool Read(const tinyxml2::XMLElement& element);
    void Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent) const;
    bool IsValid() const { return !key.empty(); }

    bool ParseChannelName(std::string_view text);
    std::string BuildChannelName() const;

    bool operator==(const KeyboardMapping& other) const = default;

    std::string key;
    bool latch = false;
    bool active = true;
};

// A binding to a channel of the DMX input universe.
struct DmxMapping {
    static constexpr int32_t kFirstChannel = 1;
    static constexpr int32_t kLastChannel = 512;

    bool Read(const tinyxml2::XMLElement& element);
    void Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent) const;
    bool IsValid() const { return dmxChannel >= kFirstChannel && dmxChannel <= kLastChannel; }
    // Stores 1..512, else 0; the latch goes off either way.
    void SetChannel(int32_t channel);

    bool ParseChannelName(std::string_view text);
    std::string BuildChannelName() const;

    bool operator==(const DmxMapping& other) const = default;

    int32_t dmxChannel = 0; // 1..512; 0 none
    bool latch = false;
    bool active = true;
};

// The bindings of one named control ("BRIGHTNESS", "INTENSITY", ...): one of
// each kind, each present or not. Its XML element is "Control".
struct ControlMappingEntry {
    ControlMappingEntry() = default;

    static ControlMappingEntry ControlMappingEntryForTarget(const char* name, std::size_t length);

    // Reads "Target", "Midi", "Dmx" and "Keyboard" when present; a binding
    // that fails to read keeps its values. Always true.
    bool Read(const tinyxml2::XMLElement& element);
    // Appends "Control" to parent, even when it ends up empty.
    void Write(tinyxml2::XMLDocument& document, tinyxml2::XMLElement& parent) const;

    std::string_view GetTarget() const { return target; }
    bool HasTarget() const { return !target.empty(); }
    void ClearTarget() { target.clear(); }

    // Presence of a binding; the enabled flags take no part.
    bool HasMidiBinding() const { return midi.IsValid(); }
    bool HasKeyboardBinding() const { return keyboard.IsValid(); }
    bool HasDmxBinding() const { return dmx.IsValid(); }
    bool IsMapped() const { return HasMidiBinding() || HasKeyboardBinding() || HasDmxBinding(); }

    MidiMapping& GetMidiMapping() { return midi; }
    const MidiMapping& GetMidiMapping() const { return midi; }
    KeyboardMapping& GetKeyboardMapping() { return keyboard; }
    const KeyboardMapping& GetKeyboardMapping() const { return keyboard; }
    DmxMapping& GetDmxMapping() { return dmx; }
    const DmxMapping& GetDmxMapping() const { return dmx; }

    void SetMidiMapping(const MidiMapping& mapping) { midi = mapping; }
    void SetKeyboardMapping(const KeyboardMapping& mapping) { keyboard = mapping; }
    void SetDmxMapping(const DmxMapping& mapping) { dmx = mapping; }
    void ResetMidiMapping() { midi = MidiMapping(); }
    void ResetKeyboardMapping() { keyboard = KeyboardMapping(); }
    void ResetDmxMapping() { dmx = DmxMapping(); }

    // Whether this entry listens to the same input as the given binding, with
    // the same enabled flag (to list the controls that share an input).
    bool UsesKeyboardBinding(const KeyboardMapping& binding) const;
    bool UsesMidiBinding(const MidiMapping& binding) const;
    bool UsesDmxBinding(const DmxMapping& binding) const;

    // All fields, the enabled flags included (see MidiMapping).
    bool operator==(const ControlMappingEntry& other) const = default;

    std::string target;
    MidiMapping midi;
    KeyboardMapping keyboard;
    DmxMapping dmx;
};
