#include "Hash/ZelMurmurHash3.h"

#include <cstring>

namespace Zel {
namespace {

constexpr uint32_t kC1 = 0xcc9e2d51;
constexpr uint32_t kC2 = 0x1b873593;

constexpr uint32_t rotl32(uint32_t x, int r) { return (x << r) | (x >> (32 - r)); }

constexpr uint32_t fmix32(uint32_t h)
{
    h ^= h >> 16;
    h *= 0x85ebca6b;
    h ^= h >> 13;
    h *= 0xc2b2ae35;
    h ^= h >> 16;
    return h;
}

} // namespace

uint32_t runtimeMurmur3_32(gsl::span<const std::byte> bytes, uint32_t seed) noexcept
{
    const size_t length = bytes.size();
    const size_t blocks = length / 4;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t h = seed;

    for (size_t i = 0; i < blocks; ++i) {
        uint32_t k;
        std::memcpy(&k, data + i * 4, 4); // little-endian blocks, as published
        k *= kC1;
        k = rotl32(k, 15);
        k *= kC2;
        h ^= k;
        h = rotl32(h, 13);
        h = h * 5 + 0xe6546b64;
    }

    const unsigned char* tail = data + blocks * 4;
    uint32_t k = 0;
    switch (length & 3) {
    case 3:
        k ^= static_cast<uint32_t>(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= static_cast<uint32_t>(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        k *= kC1;
        k = rotl32(k, 15);
        k *= kC2;
        h ^= k;
    }

    h ^= static_cast<uint32_t>(length);
    return fmix32(h);
}

} // namespace Zel
