#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// One MIDI output of the machine. Listed and owned by the MIDI service.
class MidiOutDevice {
public:
    // The largest message an output sends in one packet.
    static constexpr int32_t kMaxPacketBytes = 255;

    explicit MidiOutDevice(std::wstring_view name)
        : name_(name)
    {
    }
    virtual ~MidiOutDevice() = default;

    MidiOutDevice(const MidiOutDevice&) = delete;
    MidiOutDevice& operator=(const MidiOutDevice&) = delete;

    const std::wstring& GetName() const noexcept { return name_; }

    virtual bool Init() = 0;
    virtual void Uninit() = 0;
    virtual bool Start() = 0;
    virtual void Stop() = 0;
    virtual void SendShort(uint8_t status, uint8_t data1, uint8_t data2) = 0;
    // 0xF0, the header value little-endian, the header byte, the data, 0xF7;
    // nothing when that would not fit one packet.
    virtual void SendSysEx(uint32_t headerValue, uint8_t headerByte, const uint8_t* data, int32_t length) = 0;
    // Nothing unless length is 1..255.
    virtual void SendRaw(const uint8_t* bytes, int32_t length) = 0;

private:
    std::wstring name_;
};
