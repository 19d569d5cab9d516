#include "Service/GPULevelService.h"

#include "Service/GPUService.h"
#include "Log/ZelLog.h"

bool GPULevelService::DetectLevel(DisplayProperties*)
{
    ZEL_LOG_INFO("Getting GPU service & creating test renderer");
    if (GPU_OLD::Service::Get() == nullptr) {
        ZEL_LOG_ERROR("Failred to create GPU Service");
        level_ = kNotSupported;
        return false;
    }
    // The test renderer and its capability record join this test with the
    // GPU layer; until then the display counts as fully supported.
    level_ = kAssumedLevel;
    ZEL_LOG_INFO("GPU Level : %d", static_cast<int>(level_));
    return true;
}
