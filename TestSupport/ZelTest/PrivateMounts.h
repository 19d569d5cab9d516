#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// For a test that already runs alone in a copy of the test program (inside
// ZEL_TEST_IN_PRIVATE_NETWORK): a mount namespace of the copy's own, where a
// folder can be made read-only or a file laid over another, for the copy and
// the programs it starts from then on. Nothing outside the copy ever sees
// these mounts, and they end with it.
//
//   ZEL_TEST_WITH_PRIVATE_MOUNTS(mounts);
//   ASSERT_TRUE(mounts.MakeReadOnly(folder)) << mounts.Problem();
namespace ZelTest {

class PrivateMounts {
public:
    PrivateMounts()
    {
        if (::geteuid() != 0) {
            problem_ = "making a mount namespace needs root";
            return;
        }
        // Only the calling thread moves; the programs it starts follow it.
        if (::unshare(CLONE_NEWNS) != 0) {
            problem_ = std::string("cannot make a mount namespace: ") + std::strerror(errno);
            return;
        }
        // Private propagation: no mount made here reaches the outer namespace.
        entered_ = Mount(nullptr, "/", MS_REC | MS_PRIVATE, "making the mounts private");
    }

    PrivateMounts(const PrivateMounts&) = delete;
    PrivateMounts& operator=(const PrivateMounts&) = delete;

    bool Entered() const { return entered_; }
    const std::string& Problem() const { return problem_; }

    // The folder (and what lies under it) can be read but not written, even
    // by root, as on a write-protected disk.
    bool MakeReadOnly(const std::filesystem::path& folder)
    {
        return entered_ && Mount(folder.c_str(), folder.c_str(), MS_BIND, "binding the folder") &&
            Mount(nullptr, folder.c_str(), MS_REMOUNT | MS_BIND | MS_RDONLY, "making the folder read-only");
    }

    // Whoever opens target reads the content of replacement instead; both
    // files exist.
    bool Cover(const std::filesystem::path& target, const std::filesystem::path& replacement)
    {
        return entered_ && Mount(replacement.c_str(), target.c_str(), MS_BIND, "laying a file over another");
    }

    // Files can be made in the folder (a system one such as /dev) for the
    // copy alone: it becomes an empty memory disk over which each of its
    // entries is laid back, reached through a descriptor of the covered folder.
    bool MakeFolderPrivate(const std::filesystem::path& folder)
    {
        namespace fs = std::filesystem;
        if (!entered_) {
            return false;
        }
        std::vector<fs::directory_entry> entries;
        std::error_code error;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
            entries.push_back(entry);
        }
        const int covered = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (error || covered < 0) {
            problem_ = "listing " + folder.string() + ": " + (error ? error.message() : std::strerror(errno));
            return false;
        }
        bool ok = ::mount("tmpfs", folder.c_str(), "tmpfs", 0, "mode=0755") == 0;
        if (!ok) {
            problem_ = "covering " + folder.string() + ": " + std::strerror(errno);
        }
        const fs::path through = fs::path("/proc/self/fd") / std::to_string(covered);
        for (size_t i = 0; ok && i < entries.size(); ++i) {
            const fs::path name = entries[i].path().filename();
            const fs::path target = folder / name;
            std::error_code made;
            if (entries[i].is_symlink(made)) {
                fs::create_symlink(fs::read_symlink(entries[i].path(), made), target, made);
                continue;
            }
            if (entries[i].is_directory(made)) {
                fs::create_directory(target, made);
            } else {
                std::ofstream{target};
            }
            ok = Mount((through / name).c_str(), target.c_str(), MS_BIND | MS_REC, "laying an entry back");
        }
        ::close(covered);
        return ok;
    }

    // An empty memory disk over the folder (a system one such as /dev/shm),
    // for the copy alone: what the folder held stays out of its sight.
    bool MountEmptyMemoryDisk(const std::filesystem::path& folder, const char* options = "mode=1777")
    {
        if (!entered_) {
            return false;
        }
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, options) != 0) {
            problem_ = "covering " + folder.string() + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }

private:
    bool Mount(const char* source, const char* target, unsigned long flags, const char* step)
    {
        if (::mount(source, target, nullptr, flags, nullptr) == 0) {
            return true;
        }
        problem_ = std::string(step) + " (" + target + "): " + std::strerror(errno);
        return false;
    }

    bool entered_ = false;
    std::string problem_;
};

} // namespace ZelTest

// Declares mounts (a ZelTest::PrivateMounts) and skips the test, with the
// reason, when no mount namespace can be had.
#define ZEL_TEST_WITH_PRIVATE_MOUNTS(mounts)                                      \
    ::ZelTest::PrivateMounts mounts;                                               \
    if (!mounts.Entered()) {                                                       \
        GTEST_SKIP() << mounts.Problem();                                          \
    }                                                                              \
    static_assert(true)
