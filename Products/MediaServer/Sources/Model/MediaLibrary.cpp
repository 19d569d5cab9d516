#include "Model/MediaLibrary.h"

#include "Engine/VisualSources/VisualSource.h"

MediaLibrary::MediaLibrary(std::unique_ptr<VisualSource> noVisualSource)
    : noVisualSource_(std::move(noVisualSource))
{
}

MediaLibrary::~MediaLibrary()
{
    for (std::unique_ptr<MediaLibraryFolder>& folder : folders_) {
        if (folder != nullptr) {
            folder->ReleaseSources();
            folder.reset();
        }
    }
}

bool MediaLibrary::InstallFolder(int32_t number, std::unique_ptr<MediaLibraryFolder> folder)
{
    if (number < 0 || number >= kFolderCount) {
        return false;
    }
    folders_[static_cast<std::size_t>(number)] = std::move(folder);
    return true;
}

MediaLibraryFolder* MediaLibrary::GetFolder(int32_t number) const noexcept
{
    if (number < 0 || number >= kFolderCount) {
        return nullptr;
    }
    return folders_[static_cast<std::size_t>(number)].get();
}

bool MediaLibrary::Init()
{
    initialized_ = true;
    return true;
}
