// An Art-Net datagram as any host on the network can send it: decoded and
// stored as the server does.
#include <cstddef>
#include <cstdint>
#include <span>

#include "ArtNet/ZelArtNetUniverses.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Zel::ArtNetUniverses universes;
    static const bool wanted = [] {
        universes.SetWanted({0, 1, 0x7FFF});
        return true;
    }();
    (void)wanted;

    const std::span<const std::uint8_t> datagram(data, size);
    std::uint16_t portAddress = 0;
    std::span<const std::uint8_t> dmx;
    if (Zel::DecodeArtDmx(datagram, portAddress, dmx)) {
        if (dmx.size() > Zel::ArtNetUniverses::kFrameSize || portAddress >= Zel::ArtNetUniverses::kPortAddressCount) {
            __builtin_trap();
        }
        universes.Store(portAddress, dmx);
        Zel::ArtNetUniverses::Frame frame;
        universes.Copy(portAddress, frame);
    }
    return 0;
}
