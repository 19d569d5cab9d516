#include "Engine/VisualSources/VisualSourceService.h"

#include "Engine/VisualSources/VisualSizer.h"

VisualSourceService::VisualSourceService() = default;

VisualSourceService::~VisualSourceService() = default;

bool VisualSourceService::Boot(bool threading, int)
{
    threading_ = threading;
    booted_ = true;
    return true;
}

void VisualSourceService::SetSizer(int kind, VisualSizer* sizer)
{
    if (kind >= 0 && kind < kVisualKinds) {
        sizers_[static_cast<std::size_t>(kind)] = sizer;
    }
}

VisualSizer* VisualSourceService::GetSizer(int kind) const
{
    return kind >= 0 && kind < kVisualKinds ? sizers_[static_cast<std::size_t>(kind)] : nullptr;
}

void VisualSourceService::SetSnapshotSizer(std::unique_ptr<VisualSizer> sizer)
{
    snapshotSizer_ = std::move(sizer);
}

bool MemoryManagedSourceService::Init()
{
    // The placeholder source joins this service with the image sources.
    initialized_ = true;
    return true;
}

bool MemoryManagedSourceService::AcquireSource(VisualSource* visual)
{
    return visual != nullptr;
}
