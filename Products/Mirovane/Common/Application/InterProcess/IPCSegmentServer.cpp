/*
 * Builds the named shared-memory segment, keeps raw pointers to the records inside it, and
 * exchanges messages with the client through two single-slot mailboxes. Init has to succeed before
 * the other calls do anything; until then, and after Leave, they return an empty result. Each
 * access to the records after setup happens under the mutex stored in the segment itself, so the
 * lock must be released before the memory is unmapped. Init and Publish wait for that mutex and
 * overwrite the outgoing slot, while WriteMessage, TakeClientUpdate and ReadClientFullscreen try
 * once and give up when it is busy.
 */
#include "Application/InterProcess/IPCSegmentServer.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/permissions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include "Application/InterProcess/SharedMutex.h"
#include "Log/ZelLog.h"

using namespace QOX_IPC_DATA;

namespace {

// Others may read it; only this user may write it (its mutex included).
constexpr unsigned kSegmentMode = 0644;

// The record of that name, made zero-filled when the segment has none yet.
template <typename T>
T* FindOrConstruct(boost::interprocess::managed_shared_memory& segment, const char* name, bool& made)
{
    // find yields a null pointer when the segment has no object of this name, so an existing
    // record is returned with its contents untouched.
    if (T* record = segment.find<T>(name).first) {
        made = false;
        return record;
    }
    T* record = segment.construct<T>(name)();
    // Zero is the start state of the plain records: empty mailboxes, no peer present, no canvas
    // size. A mutex inside the record still needs InitSharedMutex, which is why the caller can ask
    // whether the record was made here.
    std::memset(static_cast<void*>(record), 0, sizeof(T));
    made = true;
    return record;
}

template <typename T>
T* FindOrConstruct(boost::interprocess::managed_shared_memory& segment, const char* name)
{
    bool made = false;
    return FindOrConstruct<T>(segment, name, made);
}

} // namespace

IPCSegmentServer::IPCSegmentServer(std::string segmentName)
    : segmentName_(std::move(segmentName))
{
}

IPCSegmentServer::~IPCSegmentServer() { Leave(); }

bool IPCSegmentServer::Init()
{
    // Lets Init be called again: a segment this object still maps is marked as left and unmapped
    // before a new one is built.
    Leave();
    // A segment left by an earlier run is never reused.
    boost::interprocess::shared_memory_object::remove(segmentName_.c_str());
    bool opened = false;
    try {
        try {
            // Only another editor starting at the same moment can have made
            // the name again since.
            segment_ = std::make_unique<boost::interprocess::managed_shared_memory>(boost::interprocess::open_only,
                                                                                    segmentName_.c_str());
            opened = true;
        } catch (const boost::interprocess::interprocess_exception&) {
            segment_ = std::make_unique<boost::interprocess::managed_shared_memory>(
                boost::interprocess::create_only, segmentName_.c_str(), kSegmentSize, nullptr,
                boost::interprocess::permissions(kSegmentMode));
        }
        bool made = false;
        records_.connectionInfo = FindOrConstruct<SharedConnectionInfo>(*segment_, kConnectionInfoName, made);
        // Only a record made here gets its mutex set up; initialising it again in an opened
        // segment could destroy a lock that another process holds.
        if (made && !InitSharedMutex(records_.connectionInfo->mutex)) {
            throw boost::interprocess::interprocess_exception("cannot set up the segment's mutex");
        }
        records_.update = FindOrConstruct<Update>(*segment_, kUpdateName);
        records_.clientUpdate = FindOrConstruct<ClientUpdate>(*segment_, kClientUpdateName);
        records_.canvas = FindOrConstruct<CanvasInfo>(*segment_, kCanvasInfoName);
        // The vector is a real object with an allocator bound to the segment manager, so its
        // elements live in the segment too. It must not go through FindOrConstruct, whose zero
        // fill would wipe that allocator.
        records_.zones = segment_->find_or_construct<ZoneVector>(kZonesName)(segment_->get_segment_manager());
    } catch (const boost::interprocess::interprocess_exception& error) {
        ZEL_LOG_INFO("Exeption in boost interprocess : %s", error.what());
        Unmap();
        boost::interprocess::shared_memory_object::remove(segmentName_.c_str());
        return false;
    }
    // Only an opened segment can belong to somebody else. A serverPresent flag alone is not
    // enough, because an editor that crashed leaves it set; its recorded process must also still
    // run.
    if (opened) {
        bool anotherServer = false;
        {
            // The mutex is robust: a lock its dead owner left is made consistent.
            SharedLock lock(records_.connectionInfo->mutex);
            anotherServer =
                records_.connectionInfo->serverPresent != 0 && IsPeerRunning(records_.connectionInfo->serverPid);
        }
        if (anotherServer) {
            ZEL_LOG_INFO("Shared Memory : another server is connected to the shared memory");
            // The name is the other editor's.
            Unmap();
            return false;
        }
    }
    // The check above has its own scope so that its lock is released by now: the mutex is of the
    // normal type, and locking it twice from one thread would hang.
    SharedLock lock(records_.connectionInfo->mutex);
    records_.connectionInfo->clientConnected = 0;
    records_.connectionInfo->canvasPublished = 0;
    records_.connectionInfo->serverPresent = 1;
    records_.connectionInfo->serverPid = static_cast<int64_t>(::getpid());
    // The slot starts out full with the start message, so WriteMessage returns false until the
    // client empties it. Publish does not wait for that and replaces the message.
    records_.update->full = 1;
    records_.update->kind = kEditorStart;
    records_.connectionInfo->freshServer = 1;
    return true;
}

void IPCSegmentServer::Leave()
{
    // Makes a second call harmless, as when the destructor runs after an explicit Leave or after
    // an Init that failed.
    if (segment_ == nullptr) {
        return;
    }
    // The lock lives only inside this block, since its destructor touches the mutex and Unmap
    // takes that memory away. Catching the lock error also keeps it from escaping the destructor.
    try {
        SharedLock lock(records_.connectionInfo->mutex);
        records_.connectionInfo->serverPresent = 0;
        records_.connectionInfo->canvasPublished = 0;
    } catch (const boost::interprocess::lock_exception&) {
        // Leaving anyway: the name goes below.
    }
    // Removing the name stops new opens, but a client that has the segment mapped keeps its
    // mapping and can still read the cleared serverPresent flag.
    boost::interprocess::shared_memory_object::remove(segmentName_.c_str());
    Unmap();
}

void IPCSegmentServer::Unmap() noexcept
{
    // The records point into the mapping, so they are nulled before it goes; the getters then
    // return null instead of dangling addresses.
    records_ = {};
    segment_.reset();
}

CanvasInfo IPCSegmentServer::Publish(const std::vector<RenderZoneInfo>& zones, int32_t canvasWidth,
                                     int32_t canvasHeight)
{
    if (segment_ == nullptr) {
        return {};
    }
    SharedLock lock(records_.connectionInfo->mutex);
    records_.zones->clear();
    // Reserving first makes the growth a single allocation in the fixed-size segment, instead of
    // several growing blocks.
    records_.zones->reserve(zones.size());
    records_.zones->insert(records_.zones->end(), zones.begin(), zones.end());
    // Set without looking at the old value: a message the client has not yet taken is replaced by
    // this one.
    records_.update->full = 1;
    records_.update->kind = kZonesChanged;
    records_.canvas->width = canvasWidth;
    records_.canvas->height = canvasHeight;
    records_.connectionInfo->canvasPublished = 1;
    // The copy is made before the lock is released, so its fields belong together.
    return *records_.canvas;
}

bool IPCSegmentServer::WriteMessage(uint32_t kind, uint32_t value, const std::vector<RenderZoneInfo>& zones,
                                    const CanvasInfo& canvas, const std::wstring& name)
{
    if (segment_ == nullptr) {
        return false;
    }
    SharedTryLock lock(records_.connectionInfo->mutex);
    if (!lock.Acquired()) {
        return false;
    }
    records_.connectionInfo->freshServer = 0;
    // The previous message is still unread. Nothing of the new one is stored, so the caller has to
    // offer it again.
    if (records_.update->full != 0) {
        return false;
    }
    // The flag may be set ahead of the payload because the mutex is held: a reader that takes the
    // lock sees the finished message.
    records_.update->full = 1;
    records_.update->kind = kind;
    records_.update->value = value;
    if (kind == kZonesChanged) {
        records_.zones->clear();
        records_.zones->insert(records_.zones->end(), zones.begin(), zones.end());
    } else if (kind == kCanvasChanged) {
        // The client's flag is the media server's to write.
        const uint8_t clientFullscreen = records_.canvas->clientFullscreen;
        *records_.canvas = canvas;
        records_.canvas->clientFullscreen = clientFullscreen;
    } else if (kind == kZoneRenamed && name.size() < RenderZoneInfo::kNameLength) {
        for (RenderZoneInfo& zone : *records_.zones) {
            if (zone.zoneId == value) {
                // Clearing all 256 characters first removes the tail of a longer old name and
                // supplies the terminating zero: "Left wall" renamed to "Door" leaves only "Door".
                std::fill(std::begin(zone.name), std::end(zone.name), L'\0');
                std::copy(name.begin(), name.end(), zone.name);
            }
        }
    }
    return true;
}

std::optional<bool> IPCSegmentServer::ReadClientFullscreen()
{
    if (segment_ == nullptr) {
        return std::nullopt;
    }
    SharedTryLock lock(records_.connectionInfo->mutex);
    // A busy mutex and an absent client give the same empty result, so it means "not known now"
    // and not "windowed".
    if (!lock.Acquired() || records_.connectionInfo->clientConnected == 0) {
        return std::nullopt;
    }
    return records_.canvas->clientFullscreen != 0;
}

std::optional<ClientUpdate> IPCSegmentServer::TakeClientUpdate()
{
    if (segment_ == nullptr) {
        return std::nullopt;
    }
    SharedTryLock lock(records_.connectionInfo->mutex);
    if (!lock.Acquired() || records_.clientUpdate->full == 0) {
        return std::nullopt;
    }
    // Copied before the slot is released; once full is 0 and the lock is gone, the client may
    // write its next message there.
    ClientUpdate taken = *records_.clientUpdate;
    records_.clientUpdate->full = 0;
    return taken;
}
