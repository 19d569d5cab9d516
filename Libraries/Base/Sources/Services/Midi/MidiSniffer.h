#pragma once

#include <cstdint>

// Sees every message a MIDI input receives (learning, the merged input).
class MidiSniffer {
public:
    virtual ~MidiSniffer() = default;
    // Three bytes: status, first and second data byte (0 when absent).
    virtual void OnMidiMessage(const uint8_t* message) = 0;
};

// Receives complete SysEx messages, from 0xF0 to 0xF7.
class MidiReceptor {
public:
    virtual ~MidiReceptor() = default;
    virtual void OnSysEx(const uint8_t* bytes, int32_t length) = 0;
};
