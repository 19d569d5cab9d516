#include "SystemAdapters/Linux/LinuxPrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

bool CreatePrivateDirectories(const std::filesystem::path& folder)
{
    std::filesystem::path level;
    for (const auto& part : folder) {
        level /= part;
        if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
    }
    std::error_code error;
    return std::filesystem::is_directory(folder, error);
}
