#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Zel {

// The universes a node receives: net, subnet and up to four universe bytes.
struct ArtNetInputSetup {
    static constexpr std::size_t kMaxUniverses = 4;

    std::uint8_t net = 0;
    std::uint8_t subnet = 0;
    // Number of valid entries in universes, at most kMaxUniverses.
    std::size_t count = 0;
    std::array<std::uint8_t, kMaxUniverses> universes{};

    bool operator==(const ArtNetInputSetup&) const = default;
};

} // namespace Zel
