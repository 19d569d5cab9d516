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

// Only this user's processes may open it.
constexpr unsigned kSegmentMode = 0600;

template <typename T>
T* Construct(boost::interprocess::managed_shared_memory& segment, const char* name)
{
    T* record = segment.construct<T>(name)();
    std::memset(static_cast<void*>(record), 0, sizeof(T));
    return record;
}

} // namespace

IPCSegmentServer::IPCSegmentServer(std::string segmentName)
    : segmentName_(std::move(segmentName))
{
}

IPCSegmentServer::~IPCSegmentServer() { Leave(); }

bool IPCSegmentServer::Init()
{
    Leave();
    // A segment left by an earlier run is never reused.
    boost::interprocess::shared_memory_object::remove(segmentName_.c_str());
    try {
        segment_ = std::make_unique<boost::interprocess::managed_shared_memory>(
            boost::interprocess::create_only, segmentName_.c_str(), kSegmentSize, nullptr,
            boost::interprocess::permissions(kSegmentMode));
        connectionInfo_ = Construct<SharedConnectionInfo>(*segment_, kConnectionInfoName);
        if (!InitSharedMutex(connectionInfo_->mutex)) {
            throw boost::interprocess::interprocess_exception("cannot set up the segment's mutex");
        }
        update_ = Construct<Update>(*segment_, kUpdateName);
        clientUpdate_ = Construct<ClientUpdate>(*segment_, kClientUpdateName);
        canvas_ = Construct<CanvasInfo>(*segment_, kCanvasInfoName);
        zones_ = segment_->construct<ZoneVector>(kZonesName)(segment_->get_segment_manager());
    } catch (const boost::interprocess::interprocess_exception& error) {
        ZEL_LOG_INFO("Exeption in boost interprocess : %s", error.what());
        Unmap();
        boost::interprocess::shared_memory_object::remove(segmentName_.c_str());
        return false;
    }
    SharedLock lock(connectionInfo_->mutex);
    connectionInfo_->clientConnected = 0;
    connectionInfo_->canvasPublished = 0;
    connectionInfo_->serverPresent = 1;
    connectionInfo_->serverPid = static_cast<int64_t>(::getpid());
    update_->full = 1;
    update_->kind = kEditorStart;
    connectionInfo_->freshServer = 1;
    return true;
}

void IPCSegmentServer::Leave()
{
    if (segment_ == nullptr) {
        return;
    }
    try {
        SharedLock lock(connectionInfo_->mutex);
        connectionInfo_->serverPresent = 0;
        connectionInfo_->canvasPublished = 0;
    } catch (const boost::interprocess::lock_exception&) {
        // Leaving anyway: the name goes below.
    }
    boost::interprocess::shared_memory_object::remove(segmentName_.c_str());
    Unmap();
}

void IPCSegmentServer::Unmap() noexcept
{
    connectionInfo_ = nullptr;
    update_ = nullptr;
    clientUpdate_ = nullptr;
    canvas_ = nullptr;
    zones_ = nullptr;
    segment_.reset();
}

void IPCSegmentServer::Publish(const std::vector<RenderZoneInfo>& zones, int32_t canvasWidth, int32_t canvasHeight)
{
    if (segment_ == nullptr) {
        return;
    }
    SharedLock lock(connectionInfo_->mutex);
    zones_->clear();
    zones_->reserve(zones.size());
    zones_->insert(zones_->end(), zones.begin(), zones.end());
    update_->full = 1;
    update_->kind = kZonesChanged;
    canvas_->width = canvasWidth;
    canvas_->height = canvasHeight;
    connectionInfo_->canvasPublished = 1;
}

bool IPCSegmentServer::WriteMessage(uint32_t kind, uint32_t value, const std::vector<RenderZoneInfo>& zones,
                                    const CanvasInfo& canvas, const std::wstring& name)
{
    if (segment_ == nullptr) {
        return false;
    }
    SharedTryLock lock(connectionInfo_->mutex);
    if (!lock.Acquired()) {
        return false;
    }
    connectionInfo_->freshServer = 0;
    if (update_->full != 0) {
        return false;
    }
    update_->full = 1;
    update_->kind = kind;
    update_->value = value;
    if (kind == kZonesChanged) {
        zones_->clear();
        zones_->insert(zones_->end(), zones.begin(), zones.end());
    } else if (kind == kCanvasChanged) {
        *canvas_ = canvas;
    } else if (kind == kZoneRenamed && name.size() < RenderZoneInfo::kNameLength) {
        for (RenderZoneInfo& zone : *zones_) {
            if (zone.zoneId == value) {
                std::fill(std::begin(zone.name), std::end(zone.name), L'\0');
                std::copy(name.begin(), name.end(), zone.name);
            }
        }
    }
    return true;
}

std::optional<ClientUpdate> IPCSegmentServer::TakeClientUpdate()
{
    if (segment_ == nullptr) {
        return std::nullopt;
    }
    SharedTryLock lock(connectionInfo_->mutex);
    if (!lock.Acquired() || clientUpdate_->full == 0) {
        return std::nullopt;
    }
    ClientUpdate taken = *clientUpdate_;
    clientUpdate_->full = 0;
    return taken;
}
