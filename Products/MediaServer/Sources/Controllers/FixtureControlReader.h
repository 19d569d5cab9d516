#pragma once

#include <cstdint>
#include <optional>

#include "Services/Controllers/ControllerRanger.h"

class TiXmlElement;

// Reads the numbers of a fixture personality's CONTROL elements. Numbers are
// checked in 64 bits before they become channels and bands, so a value that
// would wrap around in 32 bits cannot land on another channel or band; such
// values are refused with a log line.
namespace FixtureControlReader {

struct Channels {
    int32_t coarse = 0;
    // The low byte's channel, for HIRES controls.
    std::optional<int32_t> fine;
};

// The DMX channels (1..512) of a CONTROL whose fixture starts after channel
// base: base + CHANNELOFFSET (-1 when absent), and the next one for HIRES.
// None when a channel falls outside 1..512 or the offset is no number.
std::optional<Channels> ReadChannels(const TiXmlElement& control, int64_t base);

// The band, value run and scale of one child of a CONTROL, in the ranger's
// terms; name and channels are left empty. None when RANGE does not fit.
std::optional<ControllerRanger::Setup> ReadBand(const TiXmlElement& child, bool hires);

} // namespace FixtureControlReader
