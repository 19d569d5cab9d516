#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/filesystem/path.hpp>
#include <gsl/span>

#include "File/ZelFileHandle.h"

struct zip; // the archive library's archive

namespace Zel {

class ZipFileSource;

struct ZipCompressFileEntry {
    boost::filesystem::path file;
    std::string comment; // stored as the entry's zip comment, cut to 65,535 bytes
};

// Ends an owned archive writer: finalises the archive, or drops it when that fails.
struct DeleteWriteZipArchive {
    void operator()(::zip* archive) const noexcept;
};

// Writing archives. Neither function throws; failures are only reported by the result.
class Zip {
public:
    // Every file and folder below folder, named relative to it with "/" separators.
    static bool CompressFolder(const boost::filesystem::path& folder, const boost::filesystem::path& archive) noexcept;

    // Each regular file at the top level under its own file name. An empty list writes nothing.
    static bool CompressFiles(const boost::filesystem::path& archive,
                              gsl::span<const ZipCompressFileEntry> entries) noexcept;
};

// Reading an archive's entry names and extracting entries. The constructor logs
// and throws std::runtime_error when the archive is missing or not a zip.
// Entries with absolute names, ".." in their names or symbolic links are never extracted.
class ZipReader {
public:
    explicit ZipReader(const boost::filesystem::path& archive);
    ~ZipReader();

    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // Names of the extractable file entries in archive order.
    std::vector<std::string> GetFileNames() const noexcept;

    // Writes the entry found by its full name, ignoring letter case, into destination.
    bool ExtractFile(const boost::filesystem::path& entry, const boost::filesystem::path& destination) noexcept;

    // The uncompressed size the archive declares for the extractable file
    // entry of exactly that name; none when there is no such entry.
    std::optional<std::uint64_t> GetFileSize(const std::string& entry) const noexcept;

    // The bytes of the file entry of exactly that name (letter case counts).
    bool ReadFile(const std::string& entry, std::string& out) noexcept;
    // The same, failing (logged) once the data passes maxBytes: a declared
    // size can lie, the bytes unpacked cannot.
    bool ReadFile(const std::string& entry, std::string& out, std::uint64_t maxBytes) noexcept;
    // Writes the entry to folder / its name, creating the folders between.
    // Refuses when a part of that path below folder is an existing symbolic
    // link or not a folder: the data would land outside folder.
    bool ExtractInto(const boost::filesystem::path& entry, const boost::filesystem::path& folder) noexcept;

private:
    struct CloseReadArchive {
        void operator()(::zip* archive) const noexcept;
    };

    FileHandle file_;
    std::unique_ptr<ZipFileSource> source_;
    std::unique_ptr<::zip, CloseReadArchive> archive_;
};

} // namespace Zel
