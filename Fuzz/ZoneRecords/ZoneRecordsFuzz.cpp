// The media server's copy of the render zones that the video-mapping
// editor's process wrote into the shared segment. The input is one zone
// vector in a segment of the real size, with its raw fields as a wrong writer
// may leave them: a flag byte (bit 0: the first element's offset pointer is
// replaced), the element count (8 bytes), that offset (8 bytes), then the
// bytes of the records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include <boost/interprocess/managed_heap_memory.hpp>

#include "Application/InterProcess/QoxIPCData.h"
#include "Application/InterProcess/ZoneRecordCopy.h"

using namespace QOX_IPC_DATA;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    constexpr std::size_t kHeader = 17;
    if (size < kHeader) {
        return 0;
    }
    // The segment manager of the editor's segment, in process memory.
    namespace bip = boost::interprocess;
    bip::basic_managed_heap_memory<char, bip::rbtree_best_fit<bip::mutex_family>, bip::iset_index> segment(
        kSegmentSize);
    ZoneVector* shared = segment.construct<ZoneVector>(kZonesName)(segment.get_segment_manager());
    const std::size_t recordBytes = size - kHeader;
    const std::size_t records = (recordBytes + sizeof(RenderZoneInfo) - 1) / sizeof(RenderZoneInfo);
    if (records > 0 && records < kMaxZones - 8) {
        shared->resize(records);
        std::memcpy(static_cast<void*>(shared->data()), data + kHeader, recordBytes);
    }

    // The vector's own fields, kept to destroy it afterwards.
    auto* raw = reinterpret_cast<unsigned char*>(shared);
    unsigned char kept[sizeof(ZoneVector)];
    std::memcpy(kept, raw, sizeof kept);
    std::memcpy(raw + kZoneVectorSizeOffset, data + 1, 8);
    if ((data[0] & 1) != 0) {
        std::memcpy(raw + kZoneVectorStartOffset, data + 9, 8);
    }

    std::vector<RenderZoneInfo> zones;
    CopyZoneRecords(*shared, segment.get_address(), segment.get_size(), zones);
    if (zones.size() > kMaxZones) {
        __builtin_trap();
    }
    for (const RenderZoneInfo& zone : zones) {
        if (zone.name[RenderZoneInfo::kNameLength - 1] != L'\0') {
            __builtin_trap();
        }
    }

    std::memcpy(raw, kept, sizeof kept);
    segment.destroy_ptr(shared);
    return 0;
}
