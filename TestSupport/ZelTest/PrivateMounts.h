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

// For a test inside ZEL_TEST_IN_PRIVATE_NETWORK: a mount namespace of the
// calling thread's own, where a folder can be made read-only or a file laid
// over another, for the thread and the programs it starts from then on.
// Nothing outside ever sees these mounts, and they end with the object: the
// thread goes back to the namespace and folder it had, so the tests after it
// in the same process (a whole run inside one namespace) read the real files.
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
        outer_ = ::open("/proc/thread-self/ns/mnt", O_RDONLY | O_CLOEXEC);
        folder_ = ::open(".", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (outer_ < 0 || folder_ < 0) {
            problem_ = std::string("cannot keep the mount namespace to return to: ") + std::strerror(errno);
            return;
        }
        // Only the calling thread moves; the programs it starts follow it.
        if (::unshare(CLONE_NEWNS) != 0) {
            problem_ = std::string("cannot make a mount namespace: ") + std::strerror(errno);
            return;
        }
        // Private propagation: no mount made here reaches the outer namespace.
        moved_ = true;
        entered_ = Mount(nullptr, "/", MS_REC | MS_PRIVATE, "making the mounts private");
    }

    ~PrivateMounts()
    {
        // Undone first, so the thread sees the real files even if it cannot go back.
        for (auto target = made_.rbegin(); target != made_.rend(); ++target) {
            if (::umount2(target->c_str(), MNT_DETACH) != 0) {
                ADD_FAILURE() << "cannot undo the mount over " << *target << ": " << std::strerror(errno);
            }
        }
        // Going back moves the thread to the namespace's root folder: its own comes back after.
        if (moved_ && (::setns(outer_, CLONE_NEWNS) != 0 || ::fchdir(folder_) != 0)) {
            ADD_FAILURE() << "cannot return to the outer mount namespace: " << std::strerror(errno);
        }
        for (const int fd : {outer_, folder_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }

    PrivateMounts(const PrivateMounts&) = delete;
    PrivateMounts& operator=(const PrivateMounts&) = delete;

    bool Entered() const { return entered_; }
    const std::string& Problem() const { return problem_; }

    // The folder (and what lies under it) can be read but not written, even
    // by root, as on a write-protected disk.
    bool MakeReadOnly(const std::filesystem::path& folder)
    {
        return entered_ && Made(Mount(folder.c_str(), folder.c_str(), MS_BIND, "binding the folder"), folder) &&
            Mount(nullptr, folder.c_str(), MS_REMOUNT | MS_BIND | MS_RDONLY, "making the folder read-only");
    }

    // Whoever opens target reads the content of replacement instead; both
    // files exist.
    bool Cover(const std::filesystem::path& target, const std::filesystem::path& replacement)
    {
        return entered_ &&
            Made(Mount(replacement.c_str(), target.c_str(), MS_BIND, "laying a file over another"), target);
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
        // The entries laid back go with the memory disk.
        Made(ok, folder);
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
        return Made(true, folder);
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

    // Keeps a mount that was made, to undo it at the end.
    bool Made(bool made, const std::filesystem::path& target)
    {
        if (made) {
            made_.push_back(target);
        }
        return made;
    }

    int outer_ = -1;
    int folder_ = -1;
    bool moved_ = false;
    bool entered_ = false;
    std::vector<std::filesystem::path> made_;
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
