/*
 * Answers questions about processes and folders through /proc, the environment and the password
 * database. The class methods only forward to free functions, which can also be called without an
 * installed service.
 */
#include "System/LinuxSystem.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include "Process/ZelProcessLiveness.h"

bool LinuxSystem::IsApplicationRunning(int processId)
{
    return IsPIDRunning(processId);
}

std::string LinuxSystem::GetHomeDirectory()
{
    return GetUserHomeDirectory();
}

void LinuxSystem::GetPathForApplicationExecutable(const std::string& name, std::string& path)
{
    GetPathToBundleExecutable(name, path);
}

bool IsPIDRunning(int pid)
{
    return Zel::IsProcessRunning(pid);
}

std::string GetUserHomeDirectory()
{
    if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
        return home;
    }
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf gives -1 when the system names no limit.
    if (size <= 0) {
        size = 16384;
    }
    std::vector<char> buffer(static_cast<std::size_t>(size));
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr) {
        return {};
    }
    // pw_dir points into buffer, so the text is copied out before buffer is freed.
    return found->pw_dir;
}

void GetPathToBundleExecutable(const std::string& name, std::string& path)
{
    // Cleared first, so each early return leaves the path empty instead of the caller's old value.
    path.clear();
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return;
    }
    std::error_code error;
    const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || !executable.has_parent_path()) {
        return;
    }
    path = (executable.parent_path() / name).string();
}
