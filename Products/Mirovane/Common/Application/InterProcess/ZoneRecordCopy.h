#pragma once

#include <cstddef>
#include <vector>

#include "Application/InterProcess/QoxIPCData.h"

namespace QOX_IPC_DATA {

// Copies the zone records of a vector that another process wrote into the
// segment [segmentBase, segmentBase + segmentSize). Nothing of it is
// believed: elements outside the segment are not read, the count is capped
// at what the segment can hold, and every name ends at its last character at
// the latest. The caller holds the segment's mutex.
void CopyZoneRecords(const ZoneVector& shared, const void* segmentBase, std::size_t segmentSize,
                     std::vector<RenderZoneInfo>& zones);

} // namespace QOX_IPC_DATA
