#pragma once

#include <pthread.h>

#include <boost/container/vector.hpp>
#include <boost/interprocess/allocators/allocator.hpp>
#include <boost/interprocess/managed_shared_memory.hpp>

#include <cstddef>
#include <cstdint>

#include "QoxRenderZoneInfo.h"

// The records of the video-mapping editor's shared-memory segment. The
// editor creates the segment and its named objects; the media server's
// client opens it. Both programs are built from this one header, so the
// layout is checked here at compile time.
namespace QOX_IPC_DATA {

inline constexpr const char* kSegmentName = "Mirovane_SharedMemory";
inline constexpr std::size_t kSegmentSize = 524288;

inline constexpr const char* kConnectionInfoName = "ConnectionInfo_Instance";
inline constexpr const char* kUpdateName = "Update_Instance";
inline constexpr const char* kClientUpdateName = "ClientUpdate_Instance";
inline constexpr const char* kCanvasInfoName = "CanvasInfo_Instance";
inline constexpr const char* kZonesName = "VectorZoneName";

struct CanvasInfo {
    int32_t width;
    int32_t height;
    // The editor's GPU adapter, counted from 1.
    int32_t adapter;
    uint8_t editorFullscreen;
    // Written by the client when it registers.
    uint8_t clientFullscreen;
    uint8_t reserved[2];
};
static_assert(sizeof(CanvasInfo) == 16);
static_assert(offsetof(CanvasInfo, height) == 4);
static_assert(offsetof(CanvasInfo, adapter) == 8);
static_assert(offsetof(CanvasInfo, editorFullscreen) == 12);
static_assert(offsetof(CanvasInfo, clientFullscreen) == 13);

// Written by the client; the editor guards every object of the segment with
// its mutex. The mutex is robust, so a peer that dies holding it leaves it to
// the next locker instead of locking both programs out.
struct SharedConnectionInfo {
    uint8_t serverPresent;
    uint8_t clientConnected;
    uint8_t canvasPublished;
    // The editor has (re)initialised the segment and not yet written a
    // queued message: a zone update seen meanwhile is a new mapping.
    uint8_t freshServer;
    uint8_t padding[4];
    uint64_t clientPid;
    int64_t serverPid;
    pthread_mutex_t mutex;
    uint8_t reserved[64 - sizeof(pthread_mutex_t)];
};
static_assert(sizeof(pthread_mutex_t) <= 64);
static_assert(sizeof(SharedConnectionInfo) == 88);
static_assert(offsetof(SharedConnectionInfo, clientPid) == 8);
static_assert(offsetof(SharedConnectionInfo, serverPid) == 16);
static_assert(offsetof(SharedConnectionInfo, mutex) == 24);
static_assert(offsetof(SharedConnectionInfo, freshServer) == 3);

// The editor's process-local copy of the connection record's first 16 bytes.
struct ConnectionInfo {
    uint8_t serverPresent;
    uint8_t clientConnected;
    uint8_t canvasPublished;
    uint8_t freshServer;
    uint8_t padding[4];
    uint64_t clientPid;
};
static_assert(sizeof(ConnectionInfo) == 16);
static_assert(offsetof(ConnectionInfo, freshServer) == offsetof(SharedConnectionInfo, freshServer));
static_assert(offsetof(ConnectionInfo, clientPid) == offsetof(SharedConnectionInfo, clientPid));

// One single-slot mailbox: the editor's (Update) and the client's (ClientUpdate).
struct Mailbox {
    // 1 while the slot holds a message the reader has not taken.
    uint8_t full;
    uint8_t padding[3];
    uint32_t kind;
    uint32_t value;
};
static_assert(sizeof(Mailbox) == 12);
static_assert(offsetof(Mailbox, kind) == 4);
static_assert(offsetof(Mailbox, value) == 8);

// Kinds: 0 editor start, 1 zones, 2 canvas, 3 zone renamed (value: its id),
// 4 new mapping.
struct Update : Mailbox {};
// Kinds: 0 connected, 1 blackout (value: 1 black, 0 normal).
struct ClientUpdate : Mailbox {};
static_assert(sizeof(Update) == 12 && sizeof(ClientUpdate) == 12);

enum UpdateKind : uint32_t {
    kEditorStart = 0,
    kZonesChanged = 1,
    kCanvasChanged = 2,
    kZoneRenamed = 3,
    kNewMapping = 4,
};
enum ClientUpdateKind : uint32_t {
    kClientConnected = 0,
    kClientBlackout = 1,
};

using SegmentManager = boost::interprocess::managed_shared_memory::segment_manager;
using ZoneAllocator = boost::interprocess::allocator<RenderZoneInfo, SegmentManager>;
// An offset pointer to the segment manager, an offset pointer to the first
// element, the element count and the capacity.
using ZoneVector = boost::container::vector<RenderZoneInfo, ZoneAllocator>;
static_assert(sizeof(ZoneVector) == 32);
// Where the vector object keeps its first element's offset pointer and its
// element count: the raw fields a wrong writer can break.
inline constexpr std::size_t kZoneVectorStartOffset = 8;
inline constexpr std::size_t kZoneVectorSizeOffset = 16;

// The five named objects of a mapped segment; all null when not mapped.
struct SegmentRecords {
    SharedConnectionInfo* connectionInfo = nullptr;
    Update* update = nullptr;
    ClientUpdate* clientUpdate = nullptr;
    CanvasInfo* canvas = nullptr;
    ZoneVector* zones = nullptr;
};

// What the segment can hold at most: a count above it is not believed.
inline constexpr std::size_t kMaxZones = kSegmentSize / sizeof(RenderZoneInfo);

} // namespace QOX_IPC_DATA
