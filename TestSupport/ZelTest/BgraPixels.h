/*
 * Lets tests read a pixel of a PixelBuffer as a value that can be compared and printed.
 */
#pragma once

#include <cstdint>
#include <ostream>

#include "System/PixelBuffer.h"

namespace ZelTest {

// One pixel of a 4-byte bitmap in memory order.
struct Bgra {
    uint8_t b = 0;
    uint8_t g = 0;
    uint8_t r = 0;
    uint8_t a = 0;
    bool operator==(const Bgra&) const = default;
};
static_assert(sizeof(Bgra) == 4, "rows of Bgra are read as the bitmap's bytes");

inline std::ostream& operator<<(std::ostream& out, const Bgra& p)
{
    // Cast to int, since a uint8_t would print as a character.
    return out << "(b " << int(p.b) << ", g " << int(p.g) << ", r " << int(p.r) << ", a " << int(p.a) << ")";
}

inline Bgra PixelOf(const PixelBuffer& bitmap, int x, int y)
{
    // Rows are stepped by the pitch, as they may be padded beyond width x 4. The coordinates are
    // not checked.
    const uint8_t* p = bitmap.GetData() + y * bitmap.GetPitch() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace ZelTest
