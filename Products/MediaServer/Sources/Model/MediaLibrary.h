#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>

#include "Model/MediaLibraryFolder.h"
#include "System/ObservableBase.h"
#include "System/Observer.h"
#include "System/Path.h"

class PixelBuffer;
class VisualSource;
class wxBitmap;

namespace Zel {
class MD5;
}

// Every visual the media server can play, in 256 numbered folders of 256
// slots under one root folder; a layer names its visual by folder and slot.
// One library exists for the program's life, shared as
// Zel::Singleton<MediaLibrary>::instance_, so a reader keeps it alive for the
// length of a lookup.
//
// The library observes its folders: each change rebuilds the JSON listing and
// its hash and tells the library's one observer (the media hub bridge). It
// takes no lock: loads, refreshes and moves run on a long command's thread
// while the user interface keeps away.
class MediaLibrary : public Observer, public ObservableBase<ObserverFixedVector<1>> {
public:
    static constexpr int32_t kFolderCount = 256;
    static constexpr int32_t kGeneratorFolder = 240;
    static constexpr int32_t kInputFolder = 241;
    static constexpr int32_t kAudioFlashFolder = 242;
    static constexpr int32_t kSubtitlesFolder = 249;
    static constexpr int32_t kCameraFolder = 254;
    static constexpr int32_t kMaskFolder = 255;

    // Loads the pictures of the browser and opens the no-visual source
    // through the source service; reads nothing of the library yet.
    MediaLibrary();
    // With a given no-visual source, which the library owns; no pictures.
    explicit MediaLibrary(std::unique_ptr<VisualSource> noVisualSource);
    ~MediaLibrary() override;

    MediaLibrary(const MediaLibrary&) = delete;
    MediaLibrary& operator=(const MediaLibrary&) = delete;

    // The simple-mode edition also installs the simple-mode show's default
    // content under the root. Set before Load.
    void SetBrisaMode(bool brisa) noexcept { brisa_ = brisa; }

    // Loads the library once from the preference LIBRARYROOTFOLDER (asking for
    // a folder when it has none) and saves the preferences with the root used.
    // True when loaded now or before; false when no root directory could be
    // had (the library then stays loaded and empty).
    bool Load();
    bool IsLoaded() const noexcept { return loaded_; }
    // Releases and deletes every folder.
    void Unload();
    // Re-reads the root and every file folder, keeping unchanged visuals;
    // neither rebuilds the listing nor notifies. True.
    bool Refresh();

    // Null for a number without folder and outside 0..255.
    MediaLibraryFolder* GetFolder(int32_t number) const noexcept;
    // Replaces folder number (0..255), observing it; for folders made outside
    // a load. Other numbers are refused.
    bool InstallFolder(int32_t number, std::unique_ptr<MediaLibraryFolder> folder);

    // Rebuilds the JSON listing of the file folders and its hash.
    void BuildListing();
    const std::string& GetListing() const noexcept { return listing_; }
    const std::string& GetListingHash() const noexcept { return listingHash_; }
    const Path& GetRoot() const noexcept { return root_; }

    VisualSource* GetNoVisualSource() const noexcept { return noVisualSource_; }
    wxBitmap* GetNoVisualBitmap() const noexcept { return noVisualBitmap_.get(); }
    wxBitmap* GetEmptySlotBitmap() const noexcept { return emptySlotBitmap_.get(); }
    PixelBuffer* GetNoVisualThumbnail() const noexcept { return noVisualThumbnail_.get(); }

    static bool IsUserFolder(int32_t folder) noexcept { return folder >= 0 && folder < 240; }
    // Whether the visual is on air: the master mask for folder 255, a layer's
    // selection otherwise; false for an empty slot.
    static bool IsVisualInUse(int32_t folder, int32_t slot);

    // Writes the entries of the archive whose names begin with a number of
    // the set (NNN_...) under the root; stops at the first entry that cannot
    // be written.
    static void InstallDefaultContent(const Path& archive, const Path& root, const std::set<int32_t>& folders);

protected:
    // A folder changed: rebuild the listing and tell the observer.
    void Update(Observable* source, ObservableData* data) override;

private:
    enum Icon { kFileIcon, kCameraIcon, kInputIcon, kGeneratorIcon, kReservedIcon, kMaskIcon, kTextIcon,
                kAudioFlashIcon, kIconCount };

    // Writes the archive's entries that take under the directory, directories
    // with their stored mode, files whole or not at all; stops at the first
    // entry that cannot be written. Names that would leave the directory are
    // skipped.
    static void ExtractArchive(const Path& archive, const Path& directory,
                               const std::function<bool(const std::wstring& name)>& take);
    bool ChooseRoot();
    void InstallSimpleModeShow();
    void SaveRootInPreferences();
    void ReadRootDirectories();
    // One notice naming every file folder whose last load left files out.
    void TellLeftOutFiles();
    void EnsureSpecialFolder(int32_t number, const Path& directory, Icon icon);
    void LoadLiveFolders();
    void AppendFolderListing(int32_t number, std::string& output, Zel::MD5& hash);
    std::wstring RootText() const { return root_.GetPath(); }
    void Store(int32_t number, std::unique_ptr<MediaLibraryFolder> folder);

    std::array<std::unique_ptr<MediaLibraryFolder>, kFolderCount> folders_;
    std::string listingHash_;
    std::string listing_;
    Path root_;
    bool loaded_ = false;
    bool brisa_ = false;
    std::array<std::unique_ptr<wxBitmap>, kIconCount> icons_;
    std::unique_ptr<wxBitmap> noVisualBitmap_;
    std::unique_ptr<wxBitmap> emptySlotBitmap_;
    std::unique_ptr<PixelBuffer> noVisualThumbnail_;
    std::unique_ptr<VisualSource> ownedNoVisualSource_;
    VisualSource* noVisualSource_ = nullptr;
};
