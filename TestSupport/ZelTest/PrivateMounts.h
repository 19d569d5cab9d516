#pragma once

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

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
