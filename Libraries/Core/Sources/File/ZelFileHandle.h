#pragma once

#include <cstdio>
#include <memory>

#include <boost/filesystem/path.hpp>

namespace Zel {

struct FileHandleCloser {
    void operator()(std::FILE* file) const noexcept
    {
        if (file != nullptr) {
            std::fclose(file);
        }
    }
};

// A C file that closes itself; null when opening failed.
using FileHandle = std::unique_ptr<std::FILE, FileHandleCloser>;

FileHandle OpenReadBinaryFile(const boost::filesystem::path& path) noexcept;

// Truncates an existing file.
FileHandle OpenWriteBinaryFile(const boost::filesystem::path& path) noexcept;

} // namespace Zel
