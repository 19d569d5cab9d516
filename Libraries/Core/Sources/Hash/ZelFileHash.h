#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include <boost/filesystem/path.hpp>
#include <gsl/span>

namespace Zel {

// The MD5 digest of a file or a memory block; all zero when computing it failed.
using FileHash = std::array<uint8_t, 16>;

FileHash ComputeFileHash(const boost::filesystem::path& path) noexcept;
FileHash ComputeMemoryHash(gsl::span<const std::byte> bytes) noexcept;
// Copies the file to `to` (replaced when it exists, never through a link;
// the copy gets the source's permission bits) and hashes the bytes on the
// way: the one read of the file gives both. All zero, and no `to`, when
// the copy failed.
FileHash CopyFileHashing(const boost::filesystem::path& from, const boost::filesystem::path& to) noexcept;

// 32 upper-case hexadecimal characters, byte 0 first; empty if that fails.
std::string FileHashToString(const FileHash& hash) noexcept;

} // namespace Zel
