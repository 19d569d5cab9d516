/*
 * Reads back what a crash leaves behind, on disk and as a child's wait status, in forms that tests
 * can compare directly.
 */
#pragma once

#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ZelTest/FileBytes.h"

namespace CrashTest {

// key=value lines; the first "=" splits.
inline std::map<std::string, std::string> ReadKeyValues(const std::filesystem::path& path)
{
    std::map<std::string, std::string> values;
    std::istringstream in(ZelTest::ReadFileText(path));
    std::string line;
    while (std::getline(in, line)) {
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            // A repeated key keeps its last value; lines without "=" are skipped.
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

inline unsigned PermissionBits(const std::filesystem::path& path)
{
    struct stat status {};
    // lstat judges a symbolic link itself, not its target. The failure value lies outside 07777,
    // so it never equals real permission bits.
    return ::lstat(path.c_str(), &status) == 0 ? (status.st_mode & 07777) : 0xFFFFFFFFu;
}

// The report files of a database folder, sorted by name.
inline std::vector<std::filesystem::path> Reports(const std::filesystem::path& folder, const std::string& kind)
{
    std::vector<std::filesystem::path> found;
    std::error_code ec;
    // With the error code, a folder that cannot be opened gives an empty list instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(kind + "-") && name.ends_with(".txt")) {
            found.push_back(entry.path());
        }
    }
    std::sort(found.begin(), found.end());
    return found;
}

// Waits for a child of this process to end; its wait status, or -1 on timeout.
inline int WaitForChild(pid_t pid, std::chrono::milliseconds timeout = std::chrono::seconds(20))
{
    // The descriptor becomes readable when the process ends, so one poll sleeps until then or the
    // timeout.
    const int watch = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (watch >= 0) {
        pollfd entry{watch, POLLIN, 0};
        ::poll(&entry, 1, static_cast<int>(timeout.count()));
        ::close(watch);
    }
    int status = 0;
    // Also collects the child, so its status can be fetched once. A child still running makes
    // waitpid return 0, hence -1.
    return ::waitpid(pid, &status, WNOHANG) == pid ? status : -1;
}

} // namespace CrashTest
