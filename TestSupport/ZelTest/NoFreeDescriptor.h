#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace ZelTest {

// Runs work with the limit of open descriptors at the lowest free descriptor
// number, so that whatever work opens (a socket, a file) fails; the old limit
// is back afterwards. Fails when the limit could not be lowered or put back.
template <typename Work>
testing::AssertionResult WithNoFreeDescriptor(Work work)
{
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0) {
        return testing::AssertionFailure() << "cannot open /dev/null: " << std::strerror(errno);
    }
    ::close(probe);
    rlimit saved{};
    if (::getrlimit(RLIMIT_NOFILE, &saved) != 0) {
        return testing::AssertionFailure() << "getrlimit: " << std::strerror(errno);
    }
    rlimit lowered = saved;
    lowered.rlim_cur = static_cast<rlim_t>(probe);
    if (::setrlimit(RLIMIT_NOFILE, &lowered) != 0) {
        return testing::AssertionFailure() << "lowering the descriptor limit: " << std::strerror(errno);
    }
    // Another thread of the process may have closed a descriptor meanwhile:
    // every hole below the limit is filled before the work runs.
    std::vector<int> fillers;
    for (int filler = ::open("/dev/null", O_RDONLY | O_CLOEXEC); filler >= 0;
         filler = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) {
        fillers.push_back(filler);
    }
    work();
    for (const int filler : fillers) {
        ::close(filler);
    }
    if (::setrlimit(RLIMIT_NOFILE, &saved) != 0) {
        return testing::AssertionFailure() << "restoring the descriptor limit: " << std::strerror(errno);
    }
    return testing::AssertionSuccess();
}

} // namespace ZelTest
