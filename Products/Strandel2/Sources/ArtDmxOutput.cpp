/*
 * Turns a mapping into a flat list of pixel copies and one prebuilt packet per universe, so that a
 * frame needs only copying, merging and sending. For each frame Pack comes first, then Merge where
 * wanted, then SendAll: Pack clears the silent flags and writes the mapped pixels over earlier
 * results. universes_ and outputs_ run in parallel, so one index names the same universe in both.
 */
#include "ArtDmxOutput.h"

#include <algorithm>
#include <cstring>

namespace Strandel {

namespace {

constexpr uint8_t kArtNetId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
constexpr uint16_t kOpDmx = 0x5000;
constexpr uint8_t kProtocolVersion = 14;

} // namespace

ArtDmxOutput::ArtDmxOutput(const Mapping& mapping)
    : width_(mapping.width)
    , height_(mapping.height)
{
    for (const Fixture& fixture : mapping.fixtures) {
        universes_.push_back(fixture.universe);
    }
    // Sorted first, since unique drops only neighbouring duplicates and lower_bound below needs
    // the order: fixtures in universes 4, 1, 4 leave 1, 4.
    std::sort(universes_.begin(), universes_.end());
    universes_.erase(std::unique(universes_.begin(), universes_.end()), universes_.end());
    outputs_.resize(universes_.size());

    for (const Fixture& fixture : mapping.fixtures) {
        const auto index = static_cast<uint16_t>(
            std::lower_bound(universes_.begin(), universes_.end(), fixture.universe) - universes_.begin());
        Universe& universe = outputs_[index];
        uint32_t channel = fixture.channel - 1u;
        for (const PixelOffset& pixel : fixture.type->pixels) {
            // Byte offset of the pixel's red: at width 100, pixel (10, 2) gives (2 * 100 + 10) * 3
            // = 630. Mapping::Load's bounds keep it inside the frame and 32 bits.
            const auto offset = (static_cast<uint32_t>(fixture.y + pixel.y) * static_cast<uint32_t>(width_) +
                                 static_cast<uint32_t>(fixture.x + pixel.x)) *
                                3u;
            copies_.push_back({offset, index, static_cast<uint16_t>(channel)});
            channel += kChannelsPerPixel;
        }
        // channel now stands one past the fixture's last byte. An odd end is rounded up, so five
        // pixels from channel 1 end at 15 and give 16; the furthest fixture sets the universe's
        // length.
        const auto used = static_cast<uint16_t>(std::min<uint32_t>(channel + (channel & 1u), kChannelsPerUniverse));
        universe.length = std::max(universe.length, used);
    }
    // In memory order of the frame, so a pack reads it front to back.
    std::sort(copies_.begin(), copies_.end(), [](const Copy& a, const Copy& b) { return a.rgbOffset < b.rgbOffset; });

    // Runs after the lengths are final, because the header carries them. Universe 300 is split
    // into 44 in byte 14 and 1 in byte 15.
    for (std::size_t i = 0; i < outputs_.size(); ++i) {
        Packet& packet = outputs_[i].packet;
        const uint16_t portAddress = universes_[i];
        std::memcpy(packet.data(), kArtNetId, sizeof(kArtNetId));
        packet[8] = kOpDmx & 0xFF; // OpCode, low byte first
        packet[9] = kOpDmx >> 8;
        packet[10] = 0; // ProtVerHi
        packet[11] = kProtocolVersion;
        packet[12] = 0;                                      // Sequence, set per datagram
        packet[13] = 0;                                      // Physical
        packet[14] = static_cast<uint8_t>(portAddress & 0xFF); // SubUni
        packet[15] = static_cast<uint8_t>(portAddress >> 8);   // Net
        packet[16] = static_cast<uint8_t>(outputs_[i].length >> 8);
        packet[17] = static_cast<uint8_t>(outputs_[i].length & 0xFF);
    }
}

void ArtDmxOutput::Pack(const uint8_t* rgb) noexcept
{
    for (Universe& universe : outputs_) {
        universe.silent = false;
    }
    for (const Copy& copy : copies_) {
        std::memcpy(outputs_[copy.universe].data.data() + copy.channel, rgb + copy.rgbOffset, kChannelsPerPixel);
    }
}

void ArtDmxOutput::Merge(std::size_t index, MergeMode mode, uint8_t intensity, const Bytes& console) noexcept
{
    if (index >= outputs_.size()) {
        return;
    }
    Universe& universe = outputs_[index];
    // Works in place on the packed bytes, so a second call without a new Pack would merge the
    // result again.
    universe.merger.Merge(mode, intensity, console, universe.data, universe.length);
    universe.silent = mode == MergeMode::kNothing;
}

// A failed send doesn't stop the loop, and its sequence number is used up all the same. A silent
// universe keeps its number and its previous packet.
bool ArtDmxOutput::SendAll(const Send& send)
{
    bool allSent = true;
    for (Universe& universe : outputs_) {
        if (universe.silent) {
            continue;
        }
        // 1 to 255: 0 would tell the receiver not to reorder.
        universe.sequence = universe.sequence == 255 ? 1 : static_cast<uint8_t>(universe.sequence + 1);
        universe.packet[12] = universe.sequence;
        std::memcpy(universe.packet.data() + kHeaderSize, universe.data.data(), universe.length);
        if (!send(std::span<const uint8_t>(universe.packet.data(), kHeaderSize + universe.length))) {
            allSent = false;
        }
    }
    return allSent;
}

// The view points into this object's own packet, which the next SendAll may overwrite. Before the
// first SendAll it shows the header with sequence 0 and zeroed channels.
std::span<const uint8_t> ArtDmxOutput::GetDatagram(std::size_t index) const noexcept
{
    if (index >= outputs_.size()) {
        return {};
    }
    return {outputs_[index].packet.data(), kHeaderSize + outputs_[index].length};
}

} // namespace Strandel
