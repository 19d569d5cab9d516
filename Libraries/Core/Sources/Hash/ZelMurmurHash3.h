#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include <gsl/span>

namespace Zel {

// MurmurHash3, x86 32-bit variant.
uint32_t runtimeMurmur3_32(gsl::span<const std::byte> bytes, uint32_t seed) noexcept;

namespace murmur {

inline constexpr uint32_t kC1 = 0xcc9e2d51;
inline constexpr uint32_t kC2 = 0x1b873593;

constexpr uint32_t Rotl32(uint32_t x, int r) noexcept { return (x << r) | (x >> (32 - r)); }

constexpr uint32_t MixBlock(uint32_t k) noexcept { return Rotl32(k * kC1, 15) * kC2; }

constexpr uint32_t MixRound(uint32_t h, uint32_t k) noexcept
{
    return Rotl32(h ^ MixBlock(k), 13) * 5 + 0xe6546b64;
}

constexpr uint32_t Finalize(uint32_t h, size_t length) noexcept
{
    h ^= static_cast<uint32_t>(length);
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

template <size_t... I>
using Sequence = std::index_sequence<I...>;

constexpr uint32_t Byte(char c) noexcept { return static_cast<uint32_t>(static_cast<unsigned char>(c)); }

// Four characters from position 4 x Block as a little-endian word, as the run-time form reads them.
template <size_t Block, size_t N>
constexpr uint32_t Unpack(const char (&text)[N]) noexcept
{
    static_assert(Block * 4 + 4 <= N - 1, "block beyond the text");
    return Byte(text[Block * 4]) | Byte(text[Block * 4 + 1]) << 8 | Byte(text[Block * 4 + 2]) << 16 |
           Byte(text[Block * 4 + 3]) << 24;
}

// One mixing round per four-character block, in order.
template <size_t N, size_t... Blocks>
constexpr uint32_t CalculateHashRounds(const char (&text)[N], uint32_t h, Sequence<Blocks...>) noexcept
{
    ((h = MixRound(h, Unpack<Blocks>(text))), ...);
    return h;
}

template <size_t N>
constexpr uint32_t MixTail(const char (&text)[N], uint32_t h) noexcept
{
    constexpr size_t length = N - 1;
    constexpr size_t tail = length & ~size_t{3};
    uint32_t k = 0;
    if constexpr ((length & 3) >= 3) {
        k ^= Byte(text[tail + 2]) << 16;
    }
    if constexpr ((length & 3) >= 2) {
        k ^= Byte(text[tail + 1]) << 8;
    }
    if constexpr ((length & 3) >= 1) {
        k ^= Byte(text[tail]);
        h ^= MixBlock(k);
    }
    return h;
}

} // namespace murmur

// The same hash over the characters of a literal without its terminating NUL, so
// that keys of constant names cost nothing at run time.
template <size_t N>
constexpr uint32_t compileTimeMurmur3_32(const char (&text)[N], uint32_t seed) noexcept
{
    static_assert(N >= 1, "a string literal with its terminating NUL");
    constexpr size_t length = N - 1;
    const uint32_t rounds = murmur::CalculateHashRounds(text, seed, std::make_index_sequence<length / 4>{});
    return murmur::Finalize(murmur::MixTail(text, rounds), length);
}

} // namespace Zel
