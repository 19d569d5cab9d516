/*
 * Checks the shared mutex and the peer test with real processes instead of mocks. The first test
 * forks a child that locks the mutex inside a shared mapping, kills it and follows the lock
 * through its states: busy, recovered with the owner reported dead, then ordinary again. The child
 * is reaped only near the end, so the peer test meets it alive, as a zombie and gone. The second
 * test needs no child and feeds made-up pids to the peer test.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "Application/InterProcess/QoxIPCData.h"
#include "Application/InterProcess/SharedMutex.h"

using QOX_IPC_DATA::SharedConnectionInfo;

namespace {

// A connection record in memory shared with the children the test forks.
class SharedRecord {
public:
    SharedRecord()
    {
        void* memory = ::mmap(nullptr, sizeof(SharedConnectionInfo), PROT_READ | PROT_WRITE,
                              MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        // mmap reports failure with MAP_FAILED, which is not null, so record_ stays null here and
        // the test's assertion on Get() catches it.
        if (memory != MAP_FAILED) {
            std::memset(memory, 0, sizeof(SharedConnectionInfo));
            record_ = static_cast<SharedConnectionInfo*>(memory);
        }
    }
    ~SharedRecord()
    {
        if (record_ != nullptr) {
            ::munmap(record_, sizeof(SharedConnectionInfo));
        }
    }
    SharedRecord(const SharedRecord&) = delete;
    SharedRecord& operator=(const SharedRecord&) = delete;

    SharedConnectionInfo* Get() const noexcept { return record_; }

private:
    SharedConnectionInfo* record_ = nullptr;
};

// Forks a child that takes the mutex, writes its pid into the record as the
// editor does, says so through a pipe and waits to be killed. 0 on failure.
pid_t ForkHolder(SharedConnectionInfo& record)
{
    int ready[2];
    if (::pipe(ready) != 0) {
        return 0;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        if (::pthread_mutex_lock(&record.mutex) == 0) {
            record.serverPid = static_cast<int64_t>(::getpid());
            const char byte = 1;
            (void)!::write(ready[1], &byte, 1);
        }
        // The child must never return from here: it would go on running the parent's test, and the
        // mutex has to stay held until the kill.
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char byte = 0;
    // The parent has closed its own write end, so a child that dies before writing makes read
    // return 0 instead of blocking for good.
    const bool held = child > 0 && ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);
    if (child > 0 && !held) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
    return held ? child : 0;
}

TEST(SharedMutexTest, AHolderKilledInAnotherProcessIsRecoveredByTheNextLockerAndCountsGone)
{
    SharedRecord shared;
    ASSERT_NE(shared.Get(), nullptr);
    SharedConnectionInfo& record = *shared.Get();
    ASSERT_TRUE(QOX_IPC_DATA::InitSharedMutex(record.mutex));

    const pid_t child = ForkHolder(record);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(QOX_IPC_DATA::IsPeerRunning(record.serverPid));
    {
        const QOX_IPC_DATA::SharedTryLock busy(record.mutex);
        EXPECT_FALSE(busy.Acquired());
    }

    ASSERT_EQ(::kill(child, SIGKILL), 0);
    // Killed but not reaped: its /proc entry stays, as a zombie.
    siginfo_t info{};
    // Waits until the death has really happened, since kill only sends the signal; WNOWAIT leaves
    // the zombie for the waitpid below.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(QOX_IPC_DATA::IsPeerRunning(record.serverPid));
    {
        const QOX_IPC_DATA::SharedTryLock recovered(record.mutex);
        EXPECT_TRUE(recovered.Acquired());
        EXPECT_TRUE(recovered.OwnerDied());
    }
    // Made consistent: the next lockers take it plainly, waiting or not.
    {
        // The scope ends the lock before the next try, which would otherwise find the mutex busy.
        const QOX_IPC_DATA::SharedLock waited(record.mutex);
    }
    {
        const QOX_IPC_DATA::SharedTryLock again(record.mutex);
        EXPECT_TRUE(again.Acquired());
        EXPECT_FALSE(again.OwnerDied());
    }

    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_FALSE(QOX_IPC_DATA::IsPeerRunning(record.serverPid));
    ::pthread_mutex_destroy(&record.mutex);
}

TEST(SharedMutexTest, OnlyTheLow32BitsOfARecordedPidCount)
{
    const auto own = static_cast<int64_t>(::getpid());
    EXPECT_TRUE(QOX_IPC_DATA::IsPeerRunning(own));
    // Sets bits 32 to 46 only, so the low half still holds this process's pid.
    EXPECT_TRUE(QOX_IPC_DATA::IsPeerRunning(own | (int64_t{0x7fff} << 32)));
    // The last value has only bit 32 set, so its low half is 0, the same as the first.
    for (const int64_t gone : {int64_t{0}, int64_t{-1}, int64_t{0x100000000}}) {
        EXPECT_FALSE(QOX_IPC_DATA::IsPeerRunning(gone)) << gone;
    }
}

} // namespace
