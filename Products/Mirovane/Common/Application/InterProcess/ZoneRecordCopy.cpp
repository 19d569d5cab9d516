#include "Application/InterProcess/ZoneRecordCopy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace QOX_IPC_DATA {

void CopyZoneRecords(const ZoneVector& shared, const void* segmentBase, std::size_t segmentSize,
                     std::vector<RenderZoneInfo>& zones)
{
    // Addresses as numbers: a wrong offset pointer is compared, never followed.
    const auto begin = reinterpret_cast<std::uintptr_t>(segmentBase);
    const std::uintptr_t end = begin + segmentSize;
    const auto first = reinterpret_cast<std::uintptr_t>(shared.data());
    std::size_t count = 0;
    if (first >= begin && first < end) {
        count = std::min({static_cast<std::size_t>(shared.size()), kMaxZones,
                          static_cast<std::size_t>(end - first) / sizeof(RenderZoneInfo)});
    }
    zones.resize(count);
    const auto* records = reinterpret_cast<const unsigned char*>(first);
    for (std::size_t i = 0; i < count; ++i) {
        // The element may be misaligned in a wrong vector: copy bytes.
        std::memcpy(&zones[i], records + i * sizeof(RenderZoneInfo), sizeof(RenderZoneInfo));
        zones[i].name[RenderZoneInfo::kNameLength - 1] = L'\0';
    }
}

} // namespace QOX_IPC_DATA
