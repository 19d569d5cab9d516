#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Hash/ZelFileHash.h"
#include "Model/MediaLibraryFolder.h"
#include "System/Path.h"

template <typename T>
class MainThreadInbox;

// A folder backed by a directory under the library root, one file per slot,
// named NNN_name. The directory may not exist yet: the first import,
// placement or rename makes it. Every name that reaches the file system is a
// bare name, and every path the folder moves, renames or deletes lies inside
// the library root (checked on the text, so a directory linked elsewhere
// still works).
class MediaLibraryFileFolder : public MediaLibraryFolder {
public:
    // The root is the directory's parent.
    MediaLibraryFileFolder(const Path& directory, wxBitmap* icon, bool locked);
    ~MediaLibraryFileFolder() override;

    // Opens a source for every slot file of the directory into its empty slot.
    // A large picture without its thumbnail is opened on a worker after the
    // others, its slot filled and notified on the user-interface thread.
    bool Load() override;
    bool ReleaseSources() override;
    // Brings the slots in line with the directory, notifying each slot that
    // changed.
    void Refresh();
    // True when the directory exists or could be made.
    bool EnsureDirectory();

    int ImportFiles(const std::vector<std::wstring>& paths, int32_t firstSlot, bool replace,
                    std::vector<int32_t>* changedSlots = nullptr, ImportFrom from = ImportFrom::kUserFiles) override;
    bool RemoveFile(int32_t slot) override;
    bool PlaceFile(int32_t slot, const Path& source, bool notify) override;
    bool MoveFile(int32_t sourceSlot, int32_t targetSlot) override;
    bool Rename(const std::wstring& newName) override;

    const Path& GetDirectory() const noexcept { return directory_; }
    // A file of the directory the last Load gave no slot: its name is no
    // slot file name (slot 0), or another file of the listing named its slot
    // first.
    struct LeftOutFile {
        std::wstring name;
        int32_t slot = 0;
        std::wstring takenBy;
        // What is true of the file, in a sentence that begins with its name.
        std::wstring Describe() const;
    };
    const std::vector<LeftOutFile>& GetLeftOutFiles() const noexcept { return leftOutFiles_; }

private:
    // Whether the resolved path lies below the library root, on the text.
    bool IsInsideRoot(const std::wstring& resolved) const;
    // Puts the file in as target without overwriting, so that no half-written
    // slot file is ever seen: a temporary file by a second name when the file
    // system allows; otherwise a copy through a hidden file beside the
    // target, hashed as it is written. digest: the copy's MD5, all zero when
    // no copy was made (the file is hashed when it is opened).
    bool CopyInto(const std::wstring& from, const std::wstring& target, ImportFrom kind,
                  Zel::FileHash* digest);
    VisualSource* OpenSource(const std::wstring& path, const Zel::FileHash& digest = {});

    struct Opened {
        int32_t slot = 0;
        VisualSource* source = nullptr;
    };
    struct Deferred {
        int32_t slot = 0;
        std::wstring path;
    };
    // Whether the file is a picture too large to decode during the load and
    // has no thumbnail to stand for it yet.
    static bool IsLargeWithoutThumbnail(const std::wstring& path);
    void OpenLater(std::vector<Deferred> files);
    void TakeOpened(const Opened& opened);
    void StopOpening();

    Path directory_;
    std::wstring root_;
    std::vector<LeftOutFile> leftOutFiles_;
    // The slots whose file a worker is opening.
    std::array<bool, kSlotCount> opening_{};
    std::shared_ptr<MainThreadInbox<Opened>> opened_;
    std::vector<std::thread> workers_;
    bool closing_ = false;
};
