#include "Model/MediaLibraryFolder.h"

MediaLibraryFolder::MediaLibraryFolder(std::wstring_view name, int32_t kind, bool locked)
    : name_(name)
    , kind_(kind)
    , locked_(locked)
{
}

MediaLibraryFolder::~MediaLibraryFolder() = default;

VisualSource* MediaLibraryFolder::GetFile(int32_t slot) const noexcept
{
    if (slot < 0 || slot >= kSlotCount) {
        return nullptr;
    }
    return slots_[static_cast<std::size_t>(slot)];
}

bool MediaLibraryFolder::SetSlot(int32_t slot, VisualSource* source) noexcept
{
    if (slot < 1 || slot >= kSlotCount) {
        return false;
    }
    slots_[static_cast<std::size_t>(slot)] = source;
    return true;
}
