/*
 * Wraps a robust pthread mutex that lies in shared memory in two scope guards, one that waits and
 * one that tries once. Both pass their lock result to TakeOver, so a lock left by a dead owner is
 * recovered in one place before the guard counts as holding it.
 */
#include "Application/InterProcess/SharedMutex.h"

#include <cerrno>

#include <boost/interprocess/exceptions.hpp>

#include "Process/ZelProcessLiveness.h"

namespace QOX_IPC_DATA {

namespace {

// EOWNERDEAD: ours now, after the state is declared consistent again.
bool TakeOver(pthread_mutex_t& mutex, int result)
{
    if (result == EOWNERDEAD) {
        // Unlocking without a successful consistent call makes a robust mutex permanently
        // unusable, so later lockers get an error as well.
        if (::pthread_mutex_consistent(&mutex) != 0) {
            ::pthread_mutex_unlock(&mutex);
            throw boost::interprocess::lock_exception();
        }
        return true;
    }
    return false;
}

} // namespace

bool IsPeerRunning(int64_t recordedPid)
{
    return Zel::IsProcessRunning(static_cast<int>(static_cast<uint32_t>(recordedPid)));
}

bool InitSharedMutex(pthread_mutex_t& mutex) noexcept
{
    pthread_mutexattr_t attributes;
    if (::pthread_mutexattr_init(&attributes) != 0) {
        return false;
    }
    // Without the process-shared attribute, use from a second process would be undefined.
    const bool set = ::pthread_mutexattr_setpshared(&attributes, PTHREAD_PROCESS_SHARED) == 0 &&
                     ::pthread_mutexattr_setrobust(&attributes, PTHREAD_MUTEX_ROBUST) == 0 &&
                     ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_NORMAL) == 0;
    const bool initialised = set && ::pthread_mutex_init(&mutex, &attributes) == 0;
    ::pthread_mutexattr_destroy(&attributes);
    return initialised;
}

SharedTryLock::SharedTryLock(pthread_mutex_t& mutex)
    : mutex_(mutex)
{
    const int result = ::pthread_mutex_trylock(&mutex_);
    if (result == EBUSY) {
        return;
    }
    if (result != 0 && result != EOWNERDEAD) {
        throw boost::interprocess::lock_exception();
    }
    // acquired_ is set last: if TakeOver throws, it has already unlocked.
    ownerDied_ = TakeOver(mutex_, result);
    acquired_ = true;
}

SharedTryLock::~SharedTryLock() { Unlock(); }

void SharedTryLock::Unlock() noexcept
{
    if (acquired_) {
        // Cleared so that the destructor does not unlock a second time after an early Unlock.
        acquired_ = false;
        ::pthread_mutex_unlock(&mutex_);
    }
}

SharedLock::SharedLock(pthread_mutex_t& mutex)
    : mutex_(mutex)
{
    const int result = ::pthread_mutex_lock(&mutex_);
    if (result != 0 && result != EOWNERDEAD) {
        throw boost::interprocess::lock_exception();
    }
    TakeOver(mutex_, result);
}

SharedLock::~SharedLock() { ::pthread_mutex_unlock(&mutex_); }

} // namespace QOX_IPC_DATA
