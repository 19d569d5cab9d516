#pragma once

#include <pthread.h>

#include <cstdint>

// The segment's mutex, shared by the editor and its client: process-shared
// and robust. A locker that finds the owner dead makes the mutex consistent
// and goes on; what the dead owner left half-written is the segment's data,
// which nobody trusts anyway. Errors other than busy throw the interprocess
// library's lock exception.
namespace QOX_IPC_DATA {

// Whether the peer whose pid a record holds still runs. Records keep
// sign-extended 32-bit pids, so only the low 32 bits count; a pid whose
// /proc entry is missing or names a zombie is gone.
bool IsPeerRunning(int64_t recordedPid);

// For a freshly built record. False when the system refused an attribute.
bool InitSharedMutex(pthread_mutex_t& mutex) noexcept;

// One try at construction; released at destruction when it was taken.
class SharedTryLock {
public:
    explicit SharedTryLock(pthread_mutex_t& mutex);
    ~SharedTryLock();
    SharedTryLock(const SharedTryLock&) = delete;
    SharedTryLock& operator=(const SharedTryLock&) = delete;

    bool Acquired() const noexcept { return acquired_; }
    // The previous owner died holding it.
    bool OwnerDied() const noexcept { return ownerDied_; }
    void Unlock() noexcept;

private:
    pthread_mutex_t& mutex_;
    bool acquired_ = false;
    bool ownerDied_ = false;
};

// Waits for the mutex: only for the editor's start, direct publication and
// exit, never on the client's side.
class SharedLock {
public:
    explicit SharedLock(pthread_mutex_t& mutex);
    ~SharedLock();
    SharedLock(const SharedLock&) = delete;
    SharedLock& operator=(const SharedLock&) = delete;

private:
    pthread_mutex_t& mutex_;
};

} // namespace QOX_IPC_DATA
