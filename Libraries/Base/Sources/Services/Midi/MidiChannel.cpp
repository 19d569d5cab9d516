#include "Services/Midi/MidiChannel.h"

#include <algorithm>

namespace {

// The step of a relative encoding, in 1/127ths; 0 for the others.
int RelativeDelta(CcEncoding encoding, int v)
{
    switch (encoding) {
    case CcEncoding::TwosComplement:
        return v <= 64 ? v : v - 128;
    case CcEncoding::SignedBit:
        return v <= 64 ? v : 64 - v;
    case CcEncoding::SignedBitInverted:
        return v <= 64 ? -v : v - 64;
    case CcEncoding::BinaryOffset:
        return v - 64;
    default:
        return 0;
    }
}

} // namespace

void MidiChannel::ApplyControlChange(uint8_t data, bool highHalf)
{
    SetId(1);
    const int v = data & 0x7F;
    switch (encoding_) {
    case CcEncoding::Absolute:
        SetValue(true, v == 0 ? 0.0f : static_cast<float>(v + 1) / static_cast<float>(steps_ / 2));
        return;
    case CcEncoding::FourteenBit: {
        const double x = GetValue();
        const int64_t n = x == 0.0 ? 0 : std::max<int64_t>(0, static_cast<int64_t>(x * 16384.0 - 1.0));
        int64_t low = n % 128;
        int64_t high = n / 128;
        (highHalf ? high : low) = v;
        const int64_t m = high * 128 + low;
        SetValue(true, m == 0 ? 0.0f : static_cast<float>(static_cast<double>(m + 1) / 16384.0));
        return;
    }
    case CcEncoding::TwosComplement:
    case CcEncoding::SignedBit:
    case CcEncoding::SignedBitInverted:
    case CcEncoding::BinaryOffset: {
        const float step = static_cast<float>(RelativeDelta(encoding_, v)) / static_cast<float>(steps_ / 2 - 1);
        float x = GetValue() + step;
        if (wrap_) {
            if (x > 1.0f) {
                x -= 1.0f;
            }
            if (x < 0.0f) {
                x += 1.0f;
            }
        } else {
            x = std::clamp(x, 0.0f, 1.0f);
        }
        SetValue(true, x);
        return;
    }
    }
}
