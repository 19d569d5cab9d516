#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <span>
#include <vector>

namespace Zel {

// The DMX data a server received, for the universes its clients asked for,
// keyed by the 15-bit port address. Written on the network thread, copied
// out on the readers' threads.
class ArtNetUniverses {
public:
    static constexpr std::size_t kFrameSize = 512;
    static constexpr std::uint16_t kPortAddressCount = 0x8000;
    using Frame = std::array<std::uint8_t, kFrameSize>;

    // Keeps what arrived for the universes still wanted; the others are forgotten.
    void SetWanted(const std::vector<std::uint16_t>& portAddresses);
    // The data replaces the stored frame; the rest of the frame becomes 0.
    // Nothing for a universe nobody asked for.
    void Store(std::uint16_t portAddress, std::span<const std::uint8_t> data);
    // The last frame of the universe, or zeros when none arrived.
    void Copy(std::uint16_t portAddress, Frame& out) const;

private:
    mutable std::mutex mutex_;
    std::map<std::uint16_t, Frame> frames_;
};

// Decodes an ArtDmx datagram: its 15-bit port address and its DMX data (as
// much as its length field gives and arrived, at most 512 bytes). False for
// any other datagram.
bool DecodeArtDmx(std::span<const std::uint8_t> datagram, std::uint16_t& portAddress,
                  std::span<const std::uint8_t>& data);

} // namespace Zel
