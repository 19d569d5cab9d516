#pragma once

#include <cstdint>
#include <string_view>

#include "Services/Controllers/Channel.h"

// How a controller's data values move its channel.
enum class CcEncoding : int32_t {
    Absolute = 0,          // (v + 1) / 128; 0 gives 0
    FourteenBit = 1,       // v replaces one 7-bit half of a 14-bit value
    TwosComplement = 2,    // 1..64 up by v, 65..127 down by 128 - v
    SignedBit = 3,         // 1..64 up by v, 65..127 down by v - 64
    SignedBitInverted = 4, // 1..64 down by v, 65..127 up by v - 64
    BinaryOffset = 5,      // moves by v - 64
};

// One decoded MIDI input: a note, controller, aftertouch, pitch bend or
// activity value of a device. Named by the device-relative address that made it.
class MidiChannel : public Channel {
public:
    explicit MidiChannel(std::wstring_view name)
        : Channel(name)
    {
    }

    void SetEncoding(CcEncoding encoding) noexcept { encoding_ = encoding; }
    CcEncoding GetEncoding() const noexcept { return encoding_; }
    void SetToggle(bool toggle) noexcept { toggle_ = toggle; }
    bool IsToggle() const noexcept { return toggle_; }
    void SetWrap(bool wrap) noexcept { wrap_ = wrap; }
    bool IsWrap() const noexcept { return wrap_; }
    void SetFourteenBit(bool fourteenBit) noexcept { fourteenBit_ = fourteenBit; }
    bool IsFourteenBit() const noexcept { return fourteenBit_; }
    int32_t GetSteps() const noexcept { return steps_; }

    // Applies a controller's data value by the encoding (notifying set);
    // highHalf chooses the half a 14-bit value replaces.
    void ApplyControlChange(uint8_t value, bool highHalf);

private:
    CcEncoding encoding_ = CcEncoding::Absolute;
    int32_t steps_ = 256;
    bool toggle_ = false;
    bool wrap_ = false;
    bool fourteenBit_ = false;
};
