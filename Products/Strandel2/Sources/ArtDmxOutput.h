#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "StrandelMerge.h"
#include "StrandelMapping.h"

// Turns the canvas's RGB frames into one ArtDmx datagram per universe the
// mapping uses, merging a console's universes where one is given. Every
// buffer is made with the output: a frame allocates nothing.
namespace Strandel {

class ArtDmxOutput {
public:
    static constexpr std::size_t kHeaderSize = 18;
    using Bytes = UniverseMerger::Bytes;
    using Packet = std::array<uint8_t, kHeaderSize + UniverseMerger::kChannels>;
    // Answers whether the datagram went out.
    using Send = std::function<bool(std::span<const uint8_t> datagram)>;

    explicit ArtDmxOutput(const Mapping& mapping);

    // In rising order.
    const std::vector<uint16_t>& GetUniverses() const noexcept { return universes_; }
    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }

    // Samples the frame (width x height x 3 bytes) into the universes.
    void Pack(const uint8_t* rgb) noexcept;
    // Merges the console's bytes into the universe at that index of
    // GetUniverses.
    void Merge(std::size_t index, MergeMode mode, uint8_t intensity, const Bytes& console) noexcept;
    // Hands each universe's datagram to send, but those of merged universes
    // in the mode that sends nothing; the sequence moves on with every
    // datagram. False when any send failed.
    bool SendAll(const Send& send);

    // The datagram of the universe at that index as the last SendAll gave it.
    std::span<const uint8_t> GetDatagram(std::size_t index) const noexcept;

private:
    struct Copy {
        uint32_t rgbOffset;
        uint16_t universe;
        uint16_t channel;
    };
    struct Universe {
        Bytes data{};
        UniverseMerger merger;
        Packet packet{};
        // Even, 2 to 512.
        uint16_t length = 2;
        uint8_t sequence = 0;
        bool silent = false;
    };

    int32_t width_ = 0;
    int32_t height_ = 0;
    std::vector<uint16_t> universes_;
    std::vector<Universe> outputs_;
    std::vector<Copy> copies_;
};

} // namespace Strandel
