#pragma once

// The levels of one DMX universe that drive the media server through its
// shipped fixture personalities ("Layer Full 1.1" from channel 1 with 68
// channels a layer, "Master Full 1.0" at channel 498), as a console's
// library sets them (docs/fixtures.md).

#include <array>
#include <cstdint>

namespace ZelTest {

using ShippedLevels = std::array<std::uint8_t, 512>;

constexpr int kShippedLayerSize = 68;
constexpr int kShippedMasterStartChannel = 498;
// Channels of a layer, from 1.
constexpr int kShippedLayerTransparency = 1;
constexpr int kShippedLayerCopyMode = 2;
constexpr int kShippedLayerVisualLibrary = 45;
constexpr int kShippedLayerVisualFile = 46;

// Layer n (from 0), its channel from 1.
inline void SetShippedLayer(ShippedLevels& levels, int layer, int channel, std::uint8_t level)
{
    levels.at(static_cast<std::size_t>(layer * kShippedLayerSize + channel - 1)) = level;
}

// The master's channel, from 1.
inline void SetShippedMaster(ShippedLevels& levels, int channel, std::uint8_t level)
{
    levels.at(static_cast<std::size_t>(kShippedMasterStartChannel - 1 + channel - 1)) = level;
}

// A layer at home: centred positions and rotations, full size and colour,
// normal speed over the whole movie; everything else at 0.
inline void HomeShippedLayer(ShippedLevels& levels, int layer)
{
    for (int channel : {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 25, 26, 27, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 42}) {
        SetShippedLayer(levels, layer, channel, 128);
    }
    for (int channel : {19, 20, 21, 22, 23, 51}) {
        SetShippedLayer(levels, layer, channel, 255);
    }
    SetShippedLayer(levels, layer, 43, 51); // mask width 0.2
    SetShippedLayer(levels, layer, 44, 26); // mask smoothness 0.1
    SetShippedLayer(levels, layer, 47, 64); // movie speed 1
}

// The master at home: brightness, soft-edge curve and volume at their
// middle, everything else at 0.
inline void HomeShippedMaster(ShippedLevels& levels)
{
    for (int channel : {11, 13, 15}) {
        SetShippedMaster(levels, channel, 128);
    }
}

} // namespace ZelTest
