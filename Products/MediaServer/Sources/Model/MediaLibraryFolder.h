#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "System/ObservableBase.h"
#include "System/Observer.h"
#include "System/Path.h"

class VisualSource;
class wxBitmap;

// What a library folder tells its observers. The event lives only while the
// notification runs.
class LibraryFolderEvent : public ObservableData {
public:
    static constexpr int32_t kRenamed = 0;
    static constexpr int32_t kFileChanged = 1;

    virtual int32_t GetType() const = 0;
};

// The content of one slot changed (placed, removed, replaced, refreshed).
class FileChangedEvent final : public LibraryFolderEvent {
public:
    explicit FileChangedEvent(int32_t slot) noexcept
        : slot(slot)
    {
    }
    int32_t GetType() const override { return kFileChanged; }

    int32_t slot;
};

// The folder's directory and name changed.
class FolderRenamedEvent final : public LibraryFolderEvent {
public:
    int32_t GetType() const override { return kRenamed; }
};

// One numbered folder of the media library: 256 slots, each naming the visual
// source that plays it or empty. Slot 0 always stays empty (it stands for no
// visual). The sources belong to whoever opened them (the source service, the
// camera handler, the generator library), never to the folder.
//
// Kinds: 0 file, 1 reserved, 3 camera, 4 generator or input. The file
// operations are for file folders (kind 0) only; callers check the kind. A
// folder takes no lock: it is used by one thread at a time (the user
// interface, or a long library command while the interface keeps away), and
// notifies on the thread that changed it.
class MediaLibraryFolder : public ObservableBase<ObserverSmallVector<16>> {
public:
    static constexpr int32_t kSlotCount = 256;
    static constexpr int32_t kFileKind = 0;
    static constexpr int32_t kReservedKind = 1;
    static constexpr int32_t kCameraKind = 3;
    static constexpr int32_t kGeneratorKind = 4;

    MediaLibraryFolder(std::wstring_view name, int32_t kind, bool locked, wxBitmap* icon = nullptr);
    ~MediaLibraryFolder() override;

    MediaLibraryFolder(const MediaLibraryFolder&) = delete;
    MediaLibraryFolder& operator=(const MediaLibraryFolder&) = delete;

    // Fills the empty slots from the folder's content.
    virtual bool Load() = 0;
    // Hands every slot's source back to its owner and empties the slots.
    virtual bool ReleaseSources() = 0;

    const wchar_t* GetName() const noexcept { return name_.c_str(); }
    // The number that the name's first three characters give.
    int32_t GetIndex() const;
    int32_t GetKind() const noexcept { return kind_; }
    bool IsLocked() const noexcept { return locked_; }
    wxBitmap* GetIcon() const noexcept { return icon_; }

    // Null for an empty slot and for slots outside 0..255.
    VisualSource* GetFile(int32_t slot) const noexcept;

    // What the files given to ImportFiles are: the user's, which stay as
    // they are, or the caller's temporary files, which it deletes after the
    // import and never writes again: one of those may become the slot's file
    // under a second name instead of a copy.
    enum class ImportFrom { kUserFiles, kTemporaryFiles };

    // File operations; every one of them fails on folders of other kinds.
    // Copies files into slots; with replace, into the given slots one after
    // the other (an old file there is removed first), otherwise into the next
    // empty slots. changedSlots, when given, collects the filled slots instead
    // of notifying them. Returns how many files were imported.
    virtual int ImportFiles(const std::vector<std::wstring>& paths, int32_t firstSlot, bool replace,
                            std::vector<int32_t>* changedSlots = nullptr, ImportFrom from = ImportFrom::kUserFiles);
    // Deletes the slot's file and its thumbnail; true for an empty slot.
    virtual bool RemoveFile(int32_t slot);
    // Moves a library file into a slot (-1: the first empty one) by renaming it.
    virtual bool PlaceFile(int32_t slot, const Path& source, bool notify);
    // Forgets the slot's source and keeps the file.
    void DetachFile(int32_t slot, bool notify);
    // Moves a file between two slots of this folder; a file in the target slot
    // is deleted.
    virtual bool MoveFile(int32_t sourceSlot, int32_t targetSlot);
    // Renames the directory to a name of the form NNN_name.
    virtual bool Rename(const std::wstring& newName);
    // The media hub's rename: keeps the folder's number, reloads, notifies.
    bool RenameFolder(int32_t folderNumber, const std::wstring& newName);

    void NotifyFileChanged(int32_t slot);
    void NotifyRenamed();

    // Whether text is a name for the file system: not empty, not "." or "..",
    // no '/' and no NUL.
    static bool IsBareName(std::wstring_view text);
    // "007_clip.mov" gives "clip.mov"; names too short to carry more than a
    // prefix keep it.
    static std::wstring WithoutSlotPrefix(std::wstring_view name);
    // The slot that a file name gives: three ASCII digits and "_", 1 to 255;
    // 0 when the name is no slot file name.
    static int32_t SlotOfFileName(std::wstring_view name);
    // The folder number that a directory name gives, read as the C library's
    // wide-string-to-long conversion reads the first three characters; -1 when
    // the fourth character is not '_'.
    static int32_t FolderOfDirectoryName(std::wstring_view name);

protected:
    // Slot 0 and slots outside 1..255 are refused.
    bool SetSlot(int32_t slot, VisualSource* source) noexcept;
    VisualSource** SlotAddress(int32_t slot) noexcept;
    void SetName(std::wstring name) { name_ = std::move(name); }

private:
    std::array<VisualSource*, kSlotCount> slots_{};
    wxBitmap* icon_;
    int32_t kind_;
    std::wstring name_;
    bool locked_;
};

// A folder that does nothing: the numbers with a fixed role that hold nothing.
class MediaLibraryReservedFolder final : public MediaLibraryFolder {
public:
    MediaLibraryReservedFolder(std::wstring_view name, wxBitmap* icon)
        : MediaLibraryFolder(name, kReservedKind, true, icon)
    {
    }
    bool Load() override { return true; }
    bool ReleaseSources() override { return true; }
};
