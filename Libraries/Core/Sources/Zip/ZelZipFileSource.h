#pragma once

#include <cstdio>

#include <zip.h>

namespace Zel {

// A libzip data source over a C file that its owner keeps open: the archive
// library reads or writes the archive through it and never closes the file.
// It must outlive every archive opened on it.
class ZipFileSource {
public:
    explicit ZipFileSource(std::FILE* file) noexcept;
    ~ZipFileSource();

    ZipFileSource(const ZipFileSource&) = delete;
    ZipFileSource& operator=(const ZipFileSource&) = delete;

    // A new libzip source on the file, null on failure (error set). The caller
    // owns it until an archive is opened on it.
    zip_source_t* CreateSource(zip_error_t* error) noexcept;

    // True once libzip has started writing an archive into the file.
    bool Written() const noexcept { return written_; }

private:
    static zip_int64_t Callback(void* self, void* data, zip_uint64_t length, zip_source_cmd_t command);
    zip_int64_t Handle(void* data, zip_uint64_t length, zip_source_cmd_t command) noexcept;
    zip_int64_t Stat(void* data, zip_uint64_t length) noexcept;
    zip_int64_t Seek(void* data, zip_uint64_t length, bool forWriting) noexcept;
    zip_int64_t Fail(int zipError, int systemError) noexcept;

    std::FILE* file_;
    zip_error_t error_;
    zip_uint64_t readSize_ = 0;
    bool written_ = false;
};

} // namespace Zel
