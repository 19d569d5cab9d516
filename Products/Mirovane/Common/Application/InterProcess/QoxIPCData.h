#pragma once

#include <pthread.h>

#include <cstddef>
#include <cstdint>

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

// One sampling surface of the mapping as the editor publishes it.
struct RenderZoneInfo {
    static constexpr std::size_t kNameLength = 256;
    // Zone width, zone height, offset x, offset y, two zeros, sampled width,
    // sampled height.
    int32_t values[8];
    uint32_t zoneId;
    // Zero-terminated.
    wchar_t name[kNameLength];
};
static_assert(sizeof(wchar_t) == 4, "the editor's names are four-byte characters");
static_assert(sizeof(RenderZoneInfo) == 1060);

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

} // namespace QOX_IPC_DATA
