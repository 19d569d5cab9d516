#pragma once

#include <cstddef>
#include <cstdint>

#include <gsl/span>

namespace Zel {

// MurmurHash3, x86 32-bit variant.
uint32_t runtimeMurmur3_32(gsl::span<const std::byte> bytes, uint32_t seed) noexcept;

} // namespace Zel
