/*
 * Reads small text files out of a zip archive through libzip. Open must succeed before Extract can
 * find anything, and Close or the destructor releases the archive along with its file. Opening
 * again closes the previous archive first, even when the new one then fails.
 */
#include "AweSome/Shaders/ShaderArchive.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <zip.h>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"

namespace AweSome {

ShaderArchive::~ShaderArchive() { Close(); }

int32_t ShaderArchive::Open(const std::wstring& path)
{
    Close();
    FILE* file = std::fopen(Zel::FileSystemPath(path).c_str(), "rb");
    if (file == nullptr) {
        ZEL_LOG_INFO("failed to open %ls", path.c_str());
        return -7;
    }
    zip_error_t error;
    zip_error_init(&error);
    // The source owns the file from here and closes it with the archive.
    zip_source_t* source = zip_source_filep_create(file, 0, -1, &error);
    if (source == nullptr) {
        // No source took over the file, so it is still ours to close.
        std::fclose(file);
    } else {
        archive_ = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (archive_ == nullptr) {
            // Opening takes over the source only on success. After a failure it must be freed
            // here, which also closes the file.
            zip_source_free(source);
        }
    }
    zip_error_fini(&error);
    if (archive_ == nullptr) {
        ZEL_LOG_INFO("Zip error, failed to open %ls", path.c_str());
        return -7;
    }
    return 0;
}

void ShaderArchive::Close()
{
    if (archive_ != nullptr) {
        // Closes without writing anything back, which suits an archive opened read-only.
        zip_discard(archive_);
        archive_ = nullptr;
    }
}

bool ShaderArchive::Extract(boost::string_ref entryName, std::string& text) const
{
    // Cleared first, so every failure below leaves the caller with an empty text.
    text.clear();
    if (archive_ == nullptr) {
        return false;
    }
    const std::string name(entryName);
    zip_stat_t stat;
    zip_stat_init(&stat);
    // The size is used only if libzip marks it as known; the later comparison depends on it.
    if (zip_stat(archive_, name.c_str(), ZIP_FL_NOCASE, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0 ||
        stat.size > kMaxFileSize) {
        return false;
    }
    zip_file_t* file = zip_fopen(archive_, name.c_str(), ZIP_FL_NOCASE);
    if (file == nullptr) {
        return false;
    }
    std::array<char, kMaxFileSize + 1> buffer{};
    // One byte more than the entry may hold: a damaged entry that inflates
    // past its size, or fails its checksum, is refused.
    zip_int64_t total = 0;
    // An entry of 8192 bytes leaves room for one more, so another read follows and returns 0 at
    // the end. One that yields 8193 bytes leaves the loop and fails the size comparison.
    while (total <= static_cast<zip_int64_t>(kMaxFileSize)) {
        const zip_int64_t read = zip_fread(file, buffer.data() + total, buffer.size() - static_cast<size_t>(total));
        if (read < 0) {
            total = -1;
            break;
        }
        if (read == 0) {
            break;
        }
        total += read;
    }
    zip_fclose(file);
    if (total < 0 || total != static_cast<zip_int64_t>(stat.size)) {
        return false;
    }
    // The search for a zero byte is bounded by the bytes read, as the text need not contain one.
    text.assign(buffer.data(), strnlen(buffer.data(), static_cast<size_t>(total)));
    return true;
}

} // namespace AweSome
