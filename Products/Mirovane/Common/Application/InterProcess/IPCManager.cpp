/*
 * Keeps a client attached to another process's shared-memory segment, driven by a repeated call to
 * Poll. While not connected, Poll runs Connect, which maps the segment, looks up its records,
 * checks the editor and registers; once connected, it publishes the engine mode and reads updates
 * through ProcessUpdates. The pointers in shared_ lead into segment_, so Unmap drops both
 * together. Code that reads or writes the records holds the mutex in connectionInfo, while zones_
 * and canvas_ are private copies that callers read without it.
 */
#include "Application/InterProcess/IPCManager.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "Application/InterProcess/SharedMutex.h"
#include "Application/InterProcess/ZoneRecordCopy.h"
#include "File/ZelUniqueFd.h"
#include "Log/ZelLog.h"

using namespace QOX_IPC_DATA;

namespace {

// Below this the interprocess library's header and segment manager do not fit.
constexpr off_t kMinimumSegmentFile = 4096;
// The interprocess library's mark, in the segment's first word, of a segment
// whose manager is built; opening waits without end for any other mark but
// one, so it is read first.
constexpr uint32_t kSegmentInitialised = 2;

// POSIX leaves the meaning of a name without a leading slash to the system, so "zones" becomes
// "/zones", while "/zones" stays as it is.
std::string ShmPath(const std::string& name) { return name.starts_with('/') ? name : "/" + name; }

// Status comes from the opened descriptor, not from the name, so it describes this very file even
// if the name moves on. It is meaningful only when the returned descriptor is valid.
Zel::UniqueFd OpenSegmentFile(const std::string& name, struct stat& status)
{
    Zel::UniqueFd file(::shm_open(ShmPath(name).c_str(), O_RDONLY | O_CLOEXEC, 0));
    if (file.valid() && ::fstat(file.get(), &status) != 0) {
        file.reset();
    }
    return file;
}

// Null when the name is absent and also when it names an array: a count of 3 is refused just like
// a count of 0.
template <typename T>
T* FindOne(boost::interprocess::managed_shared_memory& segment, const char* name)
{
    const std::pair<T*, std::size_t> found = segment.find<T>(name);
    return found.second == 1 ? found.first : nullptr;
}

} // namespace

IPCManager::IPCManager(std::string segmentName)
    : segmentName_(std::move(segmentName))
{
}

IPCManager::~IPCManager()
{
    if (connected_) {
        Disconnect();
    }
    // Needed beyond Disconnect: when Register meets a busy mutex, the segment stays mapped with
    // connected_ still false.
    Unmap();
}

bool IPCManager::Enable(bool on)
{
    if (!on) {
        // Also when not connected, or every heartbeat would go on looking.
        enabled_ = false;
        if (connected_) {
            Disconnect();
        }
        Unmap();
        return true;
    }
    if (connected_) {
        return true;
    }
    // Set before the attempt and kept when Connect returns false, so later polls go on trying.
    enabled_ = true;
    firstUpdatePending_ = true;
    try {
        return Connect();
    } catch (const boost::interprocess::lock_exception&) {
        Unmap();
        return false;
    }
}

void IPCManager::Poll(const double* now)
{
    if (!enabled_) {
        return;
    }
    if (!connected_) {
        Connect();
        return;
    }
    // Ahead of the time test, so a pending mode is not held back by the 30 ms spacing, nor by a
    // null time.
    PublishEngineMode();
    // In seconds: after a read at 10.00, a poll at 10.02 returns here and one at 10.04 reads.
    if (now == nullptr || *now - lastPollTime_ <= 0.03) {
        return;
    }
    ProcessUpdates(firstUpdatePending_);
    lastPollTime_ = *now;
}

// A request that meets a busy mutex is dropped, not kept for a later poll as the engine mode is.
void IPCManager::SendBlackout(bool on)
{
    if (!connected_) {
        return;
    }
    SharedTryLock lock(shared_.connectionInfo->mutex);
    if (!lock.Acquired()) {
        return;
    }
    shared_.clientUpdate->kind = kClientBlackout;
    shared_.clientUpdate->value = on ? 1 : 0;
    shared_.clientUpdate->full = 1;
}

void IPCManager::SetEngineMode(int32_t mode)
{
    // An earlier unsent change stays pending: going from 0 to 1 and back to 0 while the mutex is
    // busy still writes the 0 later.
    engineModePending_ = engineModePending_ || mode != engineMode_;
    engineMode_ = mode;
    try {
        PublishEngineMode();
    } catch (const boost::interprocess::lock_exception&) {
        // Left pending: the next poll meets the error where it is handled.
    }
}

void IPCManager::PublishEngineMode()
{
    if (!connected_ || !engineModePending_) {
        return;
    }
    SharedTryLock lock(shared_.connectionInfo->mutex);
    if (!lock.Acquired()) {
        return;
    }
    shared_.canvas->clientFullscreen = static_cast<uint8_t>(engineMode_);
    engineModePending_ = false;
}

bool IPCManager::Connect()
{
    // An earlier attempt may have left its mapping behind without registering.
    Unmap();
    if (!OpenSegment()) {
        return false;
    }
    ZEL_LOG_INFO("IPC : try to find named memory segment in shared memory ...");
    try {
        shared_.connectionInfo = FindOne<SharedConnectionInfo>(*segment_, kConnectionInfoName);
        if (shared_.connectionInfo != nullptr) {
            ZEL_LOG_INFO("**Connection to Shared Mem, server connected : %d", shared_.connectionInfo->serverPresent);
        }
        shared_.update = FindOne<Update>(*segment_, kUpdateName);
        shared_.clientUpdate = FindOne<ClientUpdate>(*segment_, kClientUpdateName);
        shared_.canvas = FindOne<CanvasInfo>(*segment_, kCanvasInfoName);
        shared_.zones = FindOne<ZoneVector>(*segment_, kZonesName);
    } catch (const boost::interprocess::interprocess_exception&) {
        Unmap();
        return false;
    }
    if (shared_.connectionInfo == nullptr || shared_.update == nullptr || shared_.clientUpdate == nullptr ||
        shared_.canvas == nullptr || shared_.zones == nullptr) {
        Unmap();
        return false;
    }
    // The zones of an editor that no longer runs may be of a mapping since
    // changed on disk: its segment is cleaned up and never taken, and the
    // mapping file stays in charge.
    if (!CheckEditor()) {
        Unmap();
        return false;
    }
    // With the mutex busy this leaves connected_ false although Connect returns true; the next
    // poll then connects afresh.
    Register();
    CopyZones();
    return true;
}

bool IPCManager::OpenSegment()
{
    struct stat status {};
    const Zel::UniqueFd file = OpenSegmentFile(segmentName_, status);
    if (!file.valid()) {
        return false;
    }
    // Whoever else could write the segment could steer this process.
    if (status.st_uid != ::geteuid()) {
        LogRefusal("it belongs to another user");
        return false;
    }
    // The editor makes it readable by all (0644); reading it steers nothing.
    if ((status.st_mode & (S_IWGRP | S_IXGRP | S_IWOTH | S_IXOTH)) != 0) {
        LogRefusal("other users may write it");
        return false;
    }
    uint32_t mark = 0;
    if (!S_ISREG(status.st_mode) || status.st_size < kMinimumSegmentFile ||
        ::pread(file.get(), &mark, sizeof mark, 0) != static_cast<ssize_t>(sizeof mark) ||
        mark != kSegmentInitialised) {
        // Still being created, or broken: looked at again next time.
        return false;
    }
    try {
        segment_ = std::make_unique<boost::interprocess::managed_shared_memory>(boost::interprocess::open_only,
                                                                                segmentName_.c_str());
    } catch (const boost::interprocess::interprocess_exception&) {
        return false;
    }
    // The name may have gone to another file between the checks and the
    // opening.
    struct stat again {};
    // An inode number is unique only within its device, hence both are compared. The first
    // descriptor stays open until the return, so its inode cannot be freed and given to a new file
    // that would then match by chance.
    if (!OpenSegmentFile(segmentName_, again).valid() || again.st_dev != status.st_dev ||
        again.st_ino != status.st_ino) {
        segment_.reset();
        return false;
    }
    // Kept for RemoveSegmentName, which must recognise this file later.
    segmentDevice_ = status.st_dev;
    segmentInode_ = status.st_ino;
    // A later refusal is news again and gets its own log line.
    refusalLogged_ = false;
    return true;
}

// Connection attempts repeat with the polls, so only the first refusal since the last successful
// opening is logged.
void IPCManager::LogRefusal(const char* reason)
{
    if (!refusalLogged_) {
        refusalLogged_ = true;
        ZEL_LOG_INFO("IPC : shared memory %s not attached: %s", segmentName_.c_str(), reason);
    }
}

void IPCManager::Register()
{
    SharedTryLock lock(shared_.connectionInfo->mutex);
    if (!lock.Acquired()) {
        return;
    }
    shared_.connectionInfo->clientConnected = 1;
    // Disconnect compares with this same widening of the pid; change both together, or it no
    // longer recognises its own entry.
    shared_.connectionInfo->clientPid = static_cast<uint64_t>(static_cast<int64_t>(::getpid()));
    connected_ = true;
    // Whatever the editor published before, the first read takes it all.
    firstUpdatePending_ = true;
    shared_.canvas->clientFullscreen = static_cast<uint8_t>(engineMode_);
    engineModePending_ = false;
    shared_.clientUpdate->kind = kClientConnected;
    shared_.clientUpdate->full = 1;
    ZEL_LOG_INFO("IPC: Connected to Mirovane!");
    canvas_ = *shared_.canvas;
}

void IPCManager::Disconnect()
{
    if (shared_.connectionInfo != nullptr) {
        try {
            SharedTryLock lock(shared_.connectionInfo->mutex);
            if (lock.Acquired()) {
                shared_.update->full = 0;
                shared_.connectionInfo->clientConnected = 0;
                if (shared_.connectionInfo->clientPid == static_cast<uint64_t>(static_cast<int64_t>(::getpid()))) {
                    shared_.connectionInfo->clientPid = 0;
                }
            }
        } catch (const boost::interprocess::lock_exception&) {
            // Leaving anyway.
        }
    }
    connected_ = false;
    // The lock above has ended with its block; the mutex lies in the mapped memory, so unmapping
    // must come after its release.
    Unmap();
}

// May be called repeatedly, or with nothing mapped. The pointers go first, as they lead into the
// segment released next.
void IPCManager::Unmap() noexcept
{
    shared_ = {};
    segment_.reset();
    segmentDevice_ = 0;
    segmentInode_ = 0;
}

void IPCManager::CopyZones()
{
    SharedTryLock lock(shared_.connectionInfo->mutex);
    if (lock.Acquired()) {
        CopyZonesLocked();
    }
}

// The caller must already hold the mutex, as ProcessUpdates does when it copies zones along with
// the rest of an update.
void IPCManager::CopyZonesLocked()
{
    CopyZoneRecords(*shared_.zones, segment_->get_address(), segment_->get_size(), zones_);
}

void IPCManager::ProcessUpdates(bool force)
{
    // CheckEditor takes and releases the mutex itself, so it has to run before the block below
    // takes it.
    if (!connected_ || !CheckEditor()) {
        return;
    }
    // Sent once the mutex is released: an observer may well call back.
    int32_t notices[4];
    std::size_t noticeCount = 0;
    {
        SharedTryLock lock(shared_.connectionInfo->mutex);
        // Force overrides an empty update slot but not an unpublished canvas. Nothing is consumed
        // on this return, so a forced first read stays pending for a later poll.
        if (!lock.Acquired() || shared_.connectionInfo->canvasPublished == 0 || (shared_.update->full == 0 && !force)) {
            return;
        }
        const uint32_t kind = shared_.update->kind;
        if (kind == kCanvasChanged || force) {
            canvas_ = *shared_.canvas;
            notices[noticeCount++] = IPCManagerNotifier::kCanvas;
        }
        if (kind == kZonesChanged || force) {
            CopyZonesLocked();
            if (shared_.connectionInfo->freshServer != 0 || force) {
                notices[noticeCount++] = IPCManagerNotifier::kNewMapping;
            }
            notices[noticeCount++] = IPCManagerNotifier::kZones;
            if (kind == kNewMapping) {
                notices[noticeCount++] = IPCManagerNotifier::kNewMapping;
            }
        } else if (kind == kNewMapping) {
            notices[noticeCount++] = IPCManagerNotifier::kNewMapping;
        } else if (kind == kZoneRenamed) {
            CopyZonesLocked();
            notices[noticeCount++] = IPCManagerNotifier::kZoneNameChanged;
        }
        // Marks the update as taken; until full is set again, unforced reads return early.
        shared_.update->full = 0;
        firstUpdatePending_ = false;
    }
    // Works from the local list and no longer touches the segment, so an observer that drops the
    // link does not disturb the loop.
    for (std::size_t i = 0; i < noticeCount; ++i) {
        notifier_.Notify(notices[i]);
    }
}

// A busy mutex also gives false: ProcessUpdates then skips this pass and keeps the link, while
// Connect unmaps and leaves the next try to a later poll.
bool IPCManager::CheckEditor()
{
    SharedTryLock lock(shared_.connectionInfo->mutex);
    if (!lock.Acquired()) {
        return false;
    }
    if (shared_.connectionInfo->serverPresent == 0) {
        // Disconnect takes the same mutex and then unmaps the memory it lies in, so it must be
        // released first.
        lock.Unlock();
        Disconnect();
        return false;
    }
    if (IsPeerRunning(shared_.connectionInfo->serverPid)) {
        return true;
    }
    ZEL_LOG_INFO("Server was not closed properly -> disconnect from memory");
    // Clearing this also ends an established link: connected_ stays true for now, and the next
    // check finds 0 here and disconnects.
    shared_.connectionInfo->serverPresent = 0;
    shared_.connectionInfo->canvasPublished = 0;
    shared_.connectionInfo->serverPid = 0;
    lock.Unlock();
    RemoveSegmentName();
    return false;
}

// Must run before Unmap, which zeroes the identity compared here. Removing the name leaves the
// existing mapping usable.
void IPCManager::RemoveSegmentName() const
{
    struct stat status {};
    if (OpenSegmentFile(segmentName_, status).valid() && status.st_dev == segmentDevice_ &&
        status.st_ino == segmentInode_) {
        boost::interprocess::shared_memory_object::remove(segmentName_.c_str());
    }
}
