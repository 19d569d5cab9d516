#pragma once

#include <array>
#include <cstdint>
#include <mutex>

#include "Services/Midi/MidiDevice.h"
#include "Services/Midi/MidiOutDevice.h"
#include "SystemAdapters/Linux/Midi/MidiEndpoints.h"

// One source of the MIDI system as a MIDI input: an input port connected to
// the source turns packet lists into three-byte events and whole SysEx
// messages.
class LinuxMidiDevice final : public MidiDevice, private MidiPacketReader {
public:
    // The longest SysEx message that is delivered.
    static constexpr int32_t kMaxSysEx = 255;

    LinuxMidiDevice(std::wstring_view name, MidiEndpoints& endpoints, MidiRef source);
    ~LinuxMidiDevice() override;

    bool Init() override;
    void Uninit() override;
    bool Start() override;
    void Stop() override;

    MidiRef GetSource() const noexcept { return source_; }

private:
    void ReadPackets(const MidiPacketList& packets) override;
    void ReadSysEx(const MidiPacket& packet);

    MidiEndpoints& endpoints_;
    const MidiRef source_;
    MidiRef port_ = 0;

    // The SysEx collector, touched by the system's thread and by Start.
    std::mutex sysExMutex_;
    bool inSysEx_ = false;
    // A message grew past the buffer: everything up to its end byte is dropped.
    bool droppingSysEx_ = false;
    int32_t sysExLength_ = 0;
    std::array<uint8_t, kMaxSysEx + 1> sysEx_{};
};

// One destination of the MIDI system. Nothing in the program sends yet; the
// outputs are listed and owned.
class LinuxMidiOutDevice final : public MidiOutDevice {
public:
    LinuxMidiOutDevice(std::wstring_view name, MidiEndpoints& endpoints, MidiRef destination);
    ~LinuxMidiOutDevice() override;

    bool Init() override;
    void Uninit() override;
    bool Start() override { return true; }
    void Stop() override {}
    void SendShort(uint8_t status, uint8_t data1, uint8_t data2) override;
    void SendSysEx(uint32_t headerValue, uint8_t headerByte, const uint8_t* data, int32_t length) override;
    void SendRaw(const uint8_t* bytes, int32_t length) override;

private:
    void Send(MidiPacket packet);

    MidiEndpoints& endpoints_;
    const MidiRef destination_;
    MidiRef port_ = 0;
};
