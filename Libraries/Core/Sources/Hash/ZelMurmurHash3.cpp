/*
 * Hashes bytes at run time: whole four-byte blocks first, then the 0 to 3 bytes left over, then
 * the length. It must stay in step with compileTimeMurmur3_32, so that the same text and seed give
 * the same key in both.
 */
#include "Hash/ZelMurmurHash3.h"

namespace Zel {

uint32_t runtimeMurmur3_32(gsl::span<const std::byte> bytes, uint32_t seed) noexcept
{
    const size_t length = bytes.size();
    const size_t blocks = length / 4;
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    uint32_t h = seed;

    for (size_t i = 0; i < blocks; ++i) {
        const unsigned char* block = data + i * 4;
        // Little-endian blocks, as published, on any host.
        const uint32_t k = static_cast<uint32_t>(block[0]) | static_cast<uint32_t>(block[1]) << 8 |
                           static_cast<uint32_t>(block[2]) << 16 | static_cast<uint32_t>(block[3]) << 24;
        h = murmur::MixRound(h, k);
    }

    const unsigned char* tail = data + blocks * 4;
    uint32_t k = 0;
    // With 7 bytes there is one block, and the cases fall through from 3 to 1, taking bytes 6, 5
    // and 4.
    switch (length & 3) {
    case 3:
        k ^= static_cast<uint32_t>(tail[2]) << 16;
        [[fallthrough]];
    case 2:
        k ^= static_cast<uint32_t>(tail[1]) << 8;
        [[fallthrough]];
    case 1:
        k ^= tail[0];
        h ^= murmur::MixBlock(k);
    }

    return murmur::Finalize(h, length);
}

} // namespace Zel
