#pragma once

#include <cstddef>
#include <cstdint>

// The render-zone record on its own, so the mapping model, the integration
// library and the media server share one layout without the editor's
// shared-memory code.
namespace QOX_IPC_DATA {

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
static_assert(offsetof(RenderZoneInfo, values) == 0);
static_assert(offsetof(RenderZoneInfo, zoneId) == 32);
static_assert(offsetof(RenderZoneInfo, name) == 36);

} // namespace QOX_IPC_DATA
