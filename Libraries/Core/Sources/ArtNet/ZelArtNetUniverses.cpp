/*
 * Keeps the latest DMX frame for each wanted port address in a mutex-guarded map and decodes the
 * datagrams that carry such frames. SetWanted alone decides which keys exist; Store overwrites
 * existing keys, and Copy hands out a whole frame by value, so no reader holds a reference into
 * the map. DecodeArtDmx touches no shared state, and its two outputs fit Store's arguments.
 */
#include "ArtNet/ZelArtNetUniverses.h"

#include <algorithm>
#include <cstring>

namespace Zel {

namespace {

constexpr std::uint8_t kId[8] = {'A', 'r', 't', '-', 'N', 'e', 't', 0};
constexpr std::uint16_t kOpDmx = 0x5000;
constexpr std::size_t kDmxHeaderSize = 18;

} // namespace

void ArtNetUniverses::SetWanted(const std::vector<std::uint16_t>& portAddresses)
{
    std::lock_guard lock(mutex_);
    std::map<std::uint16_t, Frame> kept;
    for (std::uint16_t address : portAddresses) {
        if (address >= kPortAddressCount) {
            continue;
        }
        auto found = frames_.find(address);
        // A duplicate address is harmless: emplace leaves the first entry in place.
        kept.emplace(address, found != frames_.end() ? found->second : Frame{});
    }
    frames_.swap(kept);
}

void ArtNetUniverses::Store(std::uint16_t portAddress, std::span<const std::uint8_t> data)
{
    std::lock_guard lock(mutex_);
    auto found = frames_.find(portAddress);
    if (found == frames_.end()) {
        return;
    }
    Frame& frame = found->second;
    const std::size_t count = std::min(data.size(), kFrameSize);
    std::copy_n(data.begin(), count, frame.begin());
    // Clears what an earlier, longer frame left: after 100 bytes, slots 100 to 511 become 0.
    std::fill(frame.begin() + static_cast<std::ptrdiff_t>(count), frame.end(), 0);
}

void ArtNetUniverses::Copy(std::uint16_t portAddress, Frame& out) const
{
    std::lock_guard lock(mutex_);
    auto found = frames_.find(portAddress);
    if (found == frames_.end()) {
        out.fill(0);
    } else {
        out = found->second;
    }
}

// On false both outputs stay untouched. On true, data points into the datagram, so it is valid
// only as long as that buffer.
bool DecodeArtDmx(std::span<const std::uint8_t> datagram, std::uint16_t& portAddress,
                  std::span<const std::uint8_t>& data)
{
    if (datagram.size() < kDmxHeaderSize || std::memcmp(datagram.data(), kId, sizeof kId) != 0) {
        return false;
    }
    const auto opCode = static_cast<std::uint16_t>(datagram[8] | (datagram[9] << 8)); // little-endian
    if (opCode != kOpDmx) {
        return false;
    }
    // Net in bits 8 to 14, Sub-Net and Universe in bits 0 to 7.
    portAddress = static_cast<std::uint16_t>(((datagram[15] & 0x7F) << 8) | datagram[14]);
    const std::size_t length = static_cast<std::size_t>((datagram[16] << 8) | datagram[17]); // big-endian
    const std::size_t arrived = datagram.size() - kDmxHeaderSize;
    // A length field of 512 with 118 bytes received gives min(512, 100, 512) = 100 bytes.
    data = datagram.subspan(kDmxHeaderSize, std::min({length, arrived, ArtNetUniverses::kFrameSize}));
    return true;
}

} // namespace Zel
