#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <gsl/span>

namespace Zel {

// MD5 message digest (RFC 1321).
class MD5 {
public:
    MD5() noexcept;
    // Hashes the bytes and finalises.
    explicit MD5(gsl::span<const std::byte> bytes) noexcept;

    // Ignored once finalised.
    void update(const std::byte* bytes, size_t length) noexcept;
    // Pads, appends the length and computes the digest; later calls do nothing.
    void finalize() noexcept;

    // 32 lower-case hexadecimal characters, digest byte 0 first; empty before finalize.
    std::string hexdigest() const;
    // The 16 digest bytes; all zero before finalize.
    const std::array<uint8_t, 16>& digest() const noexcept { return digest_; }

private:
    void transform(const uint8_t* block) noexcept;

    bool finalized_ = false;
    std::array<uint8_t, 64> buffer_{};
    std::array<uint32_t, 2> count_{}; // bits, low word first
    std::array<uint32_t, 4> state_;
    std::array<uint8_t, 16> digest_{};
};

// Hex digest of the string's bytes.
std::string md5(const std::string& text);

} // namespace Zel
