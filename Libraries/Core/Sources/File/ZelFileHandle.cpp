#include "File/ZelFileHandle.h"

namespace Zel {

// "e": close on exec, so programs we start never inherit our open files.
FileHandle OpenReadBinaryFile(const boost::filesystem::path& path) noexcept
{
    return FileHandle(std::fopen(path.c_str(), "rbe"));
}

FileHandle OpenWriteBinaryFile(const boost::filesystem::path& path) noexcept
{
    return FileHandle(std::fopen(path.c_str(), "wbe"));
}

} // namespace Zel
