#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Model/MediaLibraryFolder.h"

class VisualSource;

// Every visual the media server can play, in 256 numbered folders of 256
// slots; a layer names its visual by folder and slot. One library exists for
// the program's life, shared as Zel::Singleton<MediaLibrary>::instance_, so a
// reader keeps it alive for the length of a lookup.
//
// So far the library only holds folders that are given to it and the picture
// shown for an empty slot. Reading the library root, the default content, the
// listing and its hash join this class later; InstallFolder stands in for
// the folders that loading makes.
class MediaLibrary {
public:
    static constexpr int32_t kFolderCount = 256;

    // noVisualSource: what a visible layer shows for an empty slot; may be null.
    explicit MediaLibrary(std::unique_ptr<VisualSource> noVisualSource);
    ~MediaLibrary();

    MediaLibrary(const MediaLibrary&) = delete;
    MediaLibrary& operator=(const MediaLibrary&) = delete;

    // Loads the library from its root folder. The folders' files join this
    // class with the media library; until then it keeps the folders given to
    // it. True.
    bool Init();
    bool IsInitialized() const noexcept { return initialized_; }

    // Replaces folder number (0..255); other numbers are refused.
    bool InstallFolder(int32_t number, std::unique_ptr<MediaLibraryFolder> folder);

    // Null for a number without folder and outside 0..255.
    MediaLibraryFolder* GetFolder(int32_t number) const noexcept;
    VisualSource* GetNoVisualSource() const noexcept { return noVisualSource_.get(); }

private:
    std::array<std::unique_ptr<MediaLibraryFolder>, kFolderCount> folders_;
    std::unique_ptr<VisualSource> noVisualSource_;
    bool initialized_ = false;
};
