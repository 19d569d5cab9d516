#pragma once

#include <array>
#include <cstdint>

// How the picture's bytes and a console's bytes of one universe make the
// bytes that are sent. Modes 0 to 9, as the host numbers them.
namespace Strandel {

enum class MergeMode : int {
    kPicture = 0,
    kHighest = 1,
    kLowest = 2,
    kLatest = 3,
    kProduct = 4,
    kAdd = 5,
    kPictureMinusConsole = 6,
    kConsoleMinusPicture = 7,
    kZeros = 8,
    kNothing = 9,
};
inline constexpr int kMergeModeCount = 10;

// One universe's merge. For the "latest" mode it remembers the bytes of the
// last frame and which side changed a channel last (the picture at first).
class UniverseMerger {
public:
    static constexpr std::size_t kChannels = 512;
    using Bytes = std::array<uint8_t, kChannels>;

    // Merges the console's bytes, scaled by intensity / 255, into the
    // picture's bytes, for the first count channels.
    void Merge(MergeMode mode, uint8_t intensity, const Bytes& console, Bytes& picture, std::size_t count) noexcept;

private:
    Bytes lastPicture_{};
    Bytes lastConsole_{};
    std::array<bool, kChannels> consoleWins_{};
};

} // namespace Strandel
