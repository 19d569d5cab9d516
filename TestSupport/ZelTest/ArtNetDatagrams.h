#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace ArtNetTest {

// An ArtDmx packet as the protocol's published layout gives it, field by field.
inline std::vector<std::uint8_t> ArtDmx(std::uint8_t net, std::uint8_t subUni, const std::vector<std::uint8_t>& data,
                                        int lengthField = -1)
{
    const auto length = static_cast<std::uint16_t>(lengthField < 0 ? data.size() : lengthField);
    const std::uint8_t header[] = {
        'A', 'r', 't', '-', 'N', 'e', 't', 0x00, // ID: "Art-Net" and a zero byte
        0x00, 0x50,                              // OpCode OpDmx 0x5000, low byte first
        0x00, 0x0E,                              // ProtVerHi, ProtVerLo: 14
        0x00,                                    // Sequence: 0, not used
        0x00,                                    // Physical input port
        subUni,                                  // SubUni: Sub-Net (high nibble) and Universe (low nibble)
        net,                                     // Net: bits 8 to 14 of the port address
        static_cast<std::uint8_t>(length >> 8),  // LengthHi
        static_cast<std::uint8_t>(length & 0xFF) // Length: data bytes, high byte first
    };
    // Sized once: growing a vector made from the header alone trips the
    // optimiser's bounds warning.
    std::vector<std::uint8_t> packet(sizeof header + data.size());
    std::copy(std::begin(header), std::end(header), packet.begin());
    std::copy(data.begin(), data.end(), packet.begin() + sizeof header); // Data: channel 1 first
    return packet;
}

// An ArtPoll packet: not DMX.
inline std::vector<std::uint8_t> ArtPoll()
{
    return {
        'A', 'r', 't', '-', 'N', 'e', 't', 0x00, // ID
        0x00, 0x20,                              // OpCode OpPoll 0x2000, low byte first
        0x00, 0x0E,                              // ProtVer 14
        0x00,                                    // Flags
        0x00,                                    // DiagPriority
    };
}

} // namespace ArtNetTest
