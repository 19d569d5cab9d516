/*
 * Keeps the slots of one media folder in step with the files of one directory, where the number at
 * the start of a file name says which slot it belongs to. Load and Refresh read the directory and
 * fill the slots; ImportFiles, RemoveFile and PlaceFile change the disk first and the slot after
 * it. Large pictures without a thumbnail are opened on worker threads, and opening_ marks their
 * slots until TakeOpened receives the result through the inbox. Changes on disk are checked
 * against root_, the parent of the directory, by IsInsideRoot. Destruction joins the workers
 * before it releases the slots, so late results are released too.
 */
#include "Model/MediaLibraryFileFolder.h"

#include <array>
#include <cwchar>
#include <filesystem>

#include "Services/VisualSources/ThumbnailHelper.h"
#include "Services/VisualSources/VisualSource.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "Log/ZelLog.h"
#include "Model/MediaLibraryPrompts.h"
#include "StringService/ZelStringService.h"
#include "System/Dir.h"
#include "System/FileKinds.h"
#include "System/MainThreadInbox.h"
#include "System/SysFileSystem.h"
#include "File/ZelFileName.h"
#include "System/WideText.h"

namespace {

// Counted in characters. Load cuts longer names to this for its messages and its table of taken
// slots; the slot number stands at the front and survives the cut, and the file is opened by its
// full path.
constexpr std::size_t kMaxFileNameLength = 1023;
// Pictures above this many pixels take seconds to decode and scale down for
// their thumbnail.
constexpr int64_t kLargePicturePixels = int64_t{4096} * 4096;

// Normalises by text alone, without asking the disk, so symbolic links are not followed.
// "/media/lib/../lib/010_a/" becomes "/media/lib/010_a"; a lone "/" keeps its slash.
std::wstring Lexical(const std::wstring& path)
{
    std::wstring text = Zel::WidePath(Zel::FileSystemPath(path).lexically_normal());
    while (text.size() > 1 && text.back() == L'/') {
        text.pop_back();
    }
    return text;
}

// "/media/a.mov" gives "a.mov" and a name without a slash comes back whole. A path that ends in a
// slash gives an empty text.
std::wstring LastComponent(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L'/');
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

// Slot 7 with base "clip.mov" gives "007_clip.mov". The padding to three digits is the form in
// which the directory's names carry their slot.
std::wstring SlotFileName(int32_t slot, const std::wstring& base)
{
    wchar_t prefix[16];
    std::swprintf(prefix, 16, L"%03d_", slot);
    return prefix + base;
}

// Calls visit(entry) for every file of the directory, in listing order.
template <typename Visit>
void ForEachFile(const Path& directory, Visit visit)
{
    Dir dir(directory);
    dir.Scan(L"*.*");
    for (auto it = dir.CreateIterator(); !it->IsDone(); it->Next()) {
        const Path& entry = *it->Current();
        if (entry.IsFile()) {
            visit(entry);
        }
    }
}

// Hands the slot's source back to the source service and empties the slot.
void ReleaseSlot(VisualSource** address)
{
    if (MemoryManagedSourceService* sources = MemoryManagedSourceService::Get()) {
        sources->ReleaseSource(address);
    } else {
        (*address)->Close();
        *address = nullptr;
    }
}

} // namespace

MediaLibraryFileFolder::MediaLibraryFileFolder(const Path& directory, wxBitmap* icon, bool locked)
    : MediaLibraryFolder(directory.GetName(), kFileKind, locked, icon)
    , directory_(directory)
{
    // root_ is the parent directory, not the folder itself: "/media/lib/010_a" gives "/media/lib".
    // That lets PlaceFile take a file from a sibling folder and Rename give the directory a new
    // name beside the old one. A directory directly under "/" gets "/" as its root.
    const std::wstring resolved = Lexical(directory_.GetPath());
    const std::size_t slash = resolved.find_last_of(L'/');
    root_ = slash == std::wstring::npos || slash == 0 ? std::wstring(L"/") : resolved.substr(0, slash);
}

MediaLibraryFileFolder::~MediaLibraryFileFolder()
{
    // This order matters: StopOpening puts what the workers opened into the slots, and
    // ReleaseSources then hands it back with the rest.
    StopOpening();
    ReleaseSources();
}

// Decides whether Load defers a file. A picture of 4096 x 4096 is still opened at once, one of
// 5000 x 4000 (20,000,000 pixels) is deferred unless its thumbnail loads. A file whose picture
// size cannot be read counts as not large. The product is taken in 64 bits so that big dimensions
// cannot overflow it.
bool MediaLibraryFileFolder::IsLargeWithoutThumbnail(const std::wstring& path)
{
    int width = 0;
    int height = 0;
    if (!ThumbnailHelper::PictureSize(path, &width, &height) ||
        int64_t{width} * int64_t{height} <= kLargePicturePixels) {
        return false;
    }
    return !ThumbnailHelper::LoadThumbnail(ThumbnailHelper::ThumbnailPath(path));
}

// Starts one worker for the whole list, which opens the files one after another. The worker holds
// the inbox and the list itself and does not touch the folder; slots change in TakeOpened alone.
// The inbox is made once and shared by later calls, and its handler uses this folder, which is why
// StopOpening must close it before the folder goes.
void MediaLibraryFileFolder::OpenLater(std::vector<Deferred> files)
{
    if (!opened_) {
        opened_ = std::make_shared<MainThreadInbox<Opened>>([this](const Opened& opened) { TakeOpened(opened); });
    }
    workers_.emplace_back([inbox = opened_, files = std::move(files)] {
        for (const Deferred& file : files) {
            MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
            VisualSource* source = sources != nullptr ? sources->OpenSource(Path(file.path)) : nullptr;
            if (source == nullptr) {
                ZEL_LOG_INFO("Unable to allocate source for file %ls...", file.path.c_str());
            }
            // A failed open is sent as well, with a null source; without it the slot would stay
            // marked in opening_, and Load and Refresh would go on passing it over.
            inbox->Put(Opened{file.slot, source});
        }
    });
}

void MediaLibraryFileFolder::TakeOpened(const Opened& opened)
{
    // Cleared first, on every outcome, so that a later Load or Refresh may try the slot again
    // after a failure.
    opening_[static_cast<std::size_t>(opened.slot)] = false;
    VisualSource* source = opened.source;
    if (source == nullptr) {
        return;
    }
    // A file put in the slot meanwhile keeps it.
    if (GetFile(opened.slot) != nullptr) {
        ReleaseSlot(&source);
        return;
    }
    SetSlot(opened.slot, source);
    ZEL_LOG_INFO("Loaded after the library: %ls", source->GetPath().GetPath().c_str());
    // A folder going away tells nobody.
    if (!closing_) {
        NotifyFileChanged(opened.slot);
    }
}

// Each step relies on the one before: closing_ silences the notifications, joining guarantees that
// no worker puts another result, and draining then finds them all. The join waits until each
// worker has gone through its whole list, so it can last as long as the remaining pictures take to
// open.
void MediaLibraryFileFolder::StopOpening()
{
    closing_ = true;
    for (std::thread& worker : workers_) {
        worker.join();
    }
    workers_.clear();
    if (opened_) {
        // What the workers opened still goes to its slot, to be released
        // with the others.
        opened_->Drain();
        opened_->Close();
        opened_.reset();
    }
}

// Tests whether the normalised path lies below root_. The slash added to the prefix keeps
// "/media/library2/a.mov" from matching the root "/media/lib", and the size test refuses the root
// itself. Since ".." is resolved first, a path cannot climb out by its text.
bool MediaLibraryFileFolder::IsInsideRoot(const std::wstring& resolved) const
{
    const std::wstring path = Lexical(resolved);
    const std::wstring prefix = root_ == L"/" ? root_ : root_ + L"/";
    return path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0;
}

// Null when there is no source service or it opens nothing. ImportFiles passes the digest computed
// while copying; after a hard link that digest is empty.
VisualSource* MediaLibraryFileFolder::OpenSource(const std::wstring& path, const Zel::FileHash& digest)
{
    MemoryManagedSourceService* sources = MemoryManagedSourceService::Get();
    return sources != nullptr ? sources->OpenSource(Path(path), digest) : nullptr;
}

std::wstring MediaLibraryFileFolder::LeftOutFile::Describe() const
{
    // Slot 0 stands for a name without a slot number. Otherwise the slot was claimed earlier in
    // the same listing: "005_b.mov" listed after "005_a.mov" reports that slot 5 holds
    // "005_a.mov".
    if (slot == 0) {
        return L"\"" + name + L"\" takes no slot: it is not a slot file (a slot file's name begins with 001_ to 255_)";
    }
    return L"\"" + name + L"\" takes no slot: slot " + std::to_wstring(slot) + L" holds \"" + takenBy + L"\"";
}

// Can run again on a filled folder: slots that hold a source or are being opened are left alone.
// Files opened here raise no notification, while deferred ones do when TakeOpened stores them. The
// result is true even if files fail to open or take no slot.
bool MediaLibraryFileFolder::Load()
{
    std::vector<LeftOutFile> leftOut;
    // The file of this listing that names each slot: a second file naming one
    // is left out, a slot an earlier load filled is its file's still.
    std::array<std::wstring, kSlotCount> named{};
    std::vector<Deferred> later;
    ForEachFile(directory_, [this, &leftOut, &named, &later](const Path& entry) {
        std::wstring name = entry.GetName();
        if (name.size() > kMaxFileNameLength) {
            name.resize(kMaxFileNameLength);
        }
        // Hidden names are passed over silently and not reported as left out. These include the
        // ".importing_" files that CopyInto writes while a copy is under way.
        if (name.empty() || name[0] == L'.') {
            return;
        }
        if (MediaLibraryPrompts* prompts = MediaLibraryPrompts::Get()) {
            prompts->ShowLoading(name);
        }
        ZEL_LOG_INFO("Loading: %s", Zel::FileNameBytes(name).c_str());
        const int32_t slot = SlotOfFileName(name);
        if (slot == 0) {
            leftOut.push_back(LeftOutFile{name, 0, {}});
            return;
        }
        if (!named[static_cast<size_t>(slot)].empty()) {
            leftOut.push_back(LeftOutFile{name, slot, named[static_cast<size_t>(slot)]});
            return;
        }
        // Claimed before the file is opened, so the first file listed keeps the number even when
        // its open fails, and later ones with that number are reported.
        named[static_cast<size_t>(slot)] = name;
        if (GetFile(slot) != nullptr || opening_[static_cast<size_t>(slot)]) {
            return;
        }
        const std::wstring resolved = entry.GetPath();
        if (IsLargeWithoutThumbnail(resolved)) {
            ZEL_LOG_INFO("Opening after the load: %s (a large picture without its thumbnail)",
                         WideToUtf8(name).c_str());
            // Marked before the worker starts, so that a Refresh in the meantime does not open the
            // same file a second time.
            opening_[static_cast<size_t>(slot)] = true;
            later.push_back(Deferred{slot, resolved});
            return;
        }
        if (VisualSource* source = OpenSource(resolved)) {
            SetSlot(slot, source);
        } else {
            ZEL_LOG_INFO("Unable to allocate source for file %ls...", resolved.c_str());
        }
    });
    if (!later.empty()) {
        OpenLater(std::move(later));
    }
    // Otherwise the files that take no slot vanish without a word.
    for (const LeftOutFile& file : leftOut) {
        ZEL_LOG_INFO("%ls: %ls", directory_.GetPath().c_str(), file.Describe().c_str());
    }
    // Replaces the list of the previous load, so the notice to the user speaks of the latest one.
    leftOutFiles_ = std::move(leftOut);
    return true;
}

bool MediaLibraryFileFolder::ReleaseSources()
{
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        if (VisualSource** address = SlotAddress(slot); *address != nullptr) {
            ReleaseSlot(address);
        }
    }
    return true;
}

// Works in two passes: the first opens files that are new or whose path changed, the second
// empties slots whose file has gone. Sources are compared by path, so a file rewritten under the
// same name keeps its source.
void MediaLibraryFileFolder::Refresh()
{
    std::array<bool, kSlotCount> seen{};
    ForEachFile(directory_, [this, &seen](const Path& entry) {
        const int32_t slot = SlotOfFileName(entry.GetName());
        if (slot == 0 || seen[static_cast<std::size_t>(slot)]) {
            return;
        }
        // Set before the check for a pending open, so a second file with the same number is passed
        // over even while the first is still being opened.
        seen[static_cast<std::size_t>(slot)] = true;
        if (opening_[static_cast<std::size_t>(slot)]) {
            return;
        }
        const std::wstring resolved = entry.GetPath();
        VisualSource** address = SlotAddress(slot);
        if (*address != nullptr && (*address)->GetPath().GetPath() == resolved) {
            return;
        }
        // Also true when the old source was released and the new file could not be opened, since
        // observers must learn that the slot lost its visual.
        bool changed = false;
        if (*address != nullptr) {
            ReleaseSlot(address);
            changed = true;
        }
        // A slot that holds the out-of-memory placeholder stays as it is.
        if (*address == nullptr) {
            if (VisualSource* source = OpenSource(resolved)) {
                *address = source;
                changed = true;
            }
        }
        if (changed) {
            NotifyFileChanged(slot);
        }
    });
    for (int32_t slot = 0; slot < kSlotCount; ++slot) {
        VisualSource** address = SlotAddress(slot);
        if (!seen[static_cast<std::size_t>(slot)] && *address != nullptr) {
            ReleaseSlot(address);
            NotifyFileChanged(slot);
        }
    }
}

bool MediaLibraryFileFolder::EnsureDirectory()
{
    if (directory_.IsDirectory()) {
        return true;
    }
    SysFileSystem* files = SysFileSystem::Get();
    return files != nullptr && files->CreateDir(directory_.GetPath());
}

// Brings the file to the target name, which must not exist yet. On failure the digest is empty and
// the partial copy is removed. A successful link also leaves the digest empty, because nothing was
// read.
bool MediaLibraryFileFolder::CopyInto(const std::wstring& from, const std::wstring& target, ImportFrom kind,
                                      Zel::FileHash* digest)
{
    *digest = {};
    SysFileSystem* files = SysFileSystem::Get();
    if (files == nullptr || files->GetEntryType(target) != EntryType::kMissing) {
        return false;
    }
    // A second name is whole at once and never replaces a file that took the
    // name meanwhile; the file is neither read nor written for it.
    if (kind == ImportFrom::kTemporaryFiles && files->Link(from, target)) {
        return true;
    }
    // The copy grows under a hidden name in the same directory, such as ".importing_007_clip.mov",
    // and gets its real name once complete. A load that runs meanwhile skips it instead of opening
    // half a file.
    const std::wstring partial = directory_.GetPath() + L"/.importing_" + LastComponent(target);
    *digest = files->CopyHashing(from, partial);
    // An empty digest is the sign that the copy failed.
    if (*digest == Zel::FileHash{}) {
        files->Remove(partial);
        return false;
    }
    // Checked again: another writer may have taken the name meanwhile.
    if (files->GetEntryType(target) != EntryType::kMissing || !files->Rename(partial, target)) {
        files->Remove(partial);
        *digest = {};
        return false;
    }
    return true;
}

// Returns how many files were copied and opened. Without replace, filled slots are skipped:
// starting at 3 with slots 3 and 5 held, two files go to 4 and 6. The slot advances after a
// success, so a path that fails leaves its slot to the next one. With changedSlots given, the
// caller gets the numbers and does the notifying for the new files; RemoveFile still notifies by
// itself.
int MediaLibraryFileFolder::ImportFiles(const std::vector<std::wstring>& paths, int32_t firstSlot, bool replace,
                                        std::vector<int32_t>* changedSlots, ImportFrom from)
{
    EnsureDirectory();
    // Slot 0 is not a file slot, so lower numbers start at 1.
    int32_t slot = firstSlot < 1 ? 1 : firstSlot;
    int count = 0;
    const std::wstring directory = directory_.GetPath();
    for (const std::wstring& path : paths) {
        if (slot >= kSlotCount) {
            break;
        }
        if (replace) {
            if (GetFile(slot) != nullptr) {
                RemoveFile(slot);
            }
        } else {
            while (slot < kSlotCount && GetFile(slot) != nullptr) {
                ++slot;
            }
            if (slot >= kSlotCount) {
                break;
            }
        }
        const Path source(path);
        if (!source.IsFile()) {
            continue;
        }
        const std::wstring base = WithoutSlotPrefix(LastComponent(source.GetPath()));
        const std::wstring target = directory + L"/" + SlotFileName(slot, base);
        Zel::FileHash digest{};
        // The name and the target are checked before CopyInto, so a refused file leaves nothing on
        // disk.
        if (!IsBareName(base) || !IsInsideRoot(target) || !CopyInto(source.GetPath(), target, from, &digest)) {
            ZEL_LOG_ERROR("Failed to copy file \"%ls\" to \"%ls\"", source.GetPath().c_str(), target.c_str());
            continue;
        }
        if (VisualSource* opened = OpenSource(target, digest)) {
            SetSlot(slot, opened);
            if (changedSlots != nullptr) {
                changedSlots->push_back(slot);
            } else {
                NotifyFileChanged(slot);
            }
            ++count;
            ++slot;
        } else if (SysFileSystem* files = SysFileSystem::Get()) {
            // A copy that cannot be opened would lie in the directory without a visual in its
            // slot, so it is deleted; the source file stays.
            files->Remove(target);
        }
    }
    return count;
}

// An empty slot counts as success, which MoveFile relies on for a free target; a number without a
// slot gives false.
bool MediaLibraryFileFolder::RemoveFile(int32_t slot)
{
    VisualSource** address = SlotAddress(slot);
    if (address == nullptr || *address == nullptr) {
        return address != nullptr;
    }
    VisualSource* source = *address;
    // Closed before the file is deleted and opened again if that fails, so the slot then keeps its
    // visual. The path is copied out because it is still needed for the thumbnail.
    source->Close();
    const std::wstring path = source->GetPath().GetPath();
    SysFileSystem* files = SysFileSystem::Get();
    if (files == nullptr || !IsInsideRoot(path) || !files->Remove(path)) {
        ZEL_LOG_ERROR("Failed to remove file \"%ls\"", path.c_str());
        source->Open();
        return false;
    }
    const std::wstring thumbnail = ThumbnailHelper::ThumbnailPath(path);
    if (!thumbnail.empty() && IsInsideRoot(thumbnail)) {
        files->Remove(thumbnail);
    }
    ReleaseSlot(address);
    NotifyFileChanged(slot);
    return true;
}

// Moves a file that already lies under the root into a slot by renaming it; -1 asks for the first
// free slot from 1 on. A filled slot is refused, so callers empty it first. True means that the
// file was renamed, even if it could not be opened and the slot stays empty.
bool MediaLibraryFileFolder::PlaceFile(int32_t slot, const Path& source, bool notify)
{
    EnsureDirectory();
    if (slot == -1) {
        slot = 1;
        while (slot < kSlotCount && GetFile(slot) != nullptr) {
            ++slot;
        }
    }
    if (slot < 1 || slot >= kSlotCount || GetFile(slot) != nullptr) {
        return false;
    }
    const std::wstring from = source.GetPath();
    const std::wstring base = WithoutSlotPrefix(LastComponent(from));
    const std::wstring target = directory_.GetPath() + L"/" + SlotFileName(slot, base);
    SysFileSystem* files = SysFileSystem::Get();
    if (files == nullptr || !IsBareName(base) || !IsInsideRoot(from) || !IsInsideRoot(target) ||
        !files->Rename(from, target)) {
        ZEL_LOG_ERROR("Failed to rename file \"%ls\" to \"%ls\"", from.c_str(), target.c_str());
        return false;
    }
    if (VisualSource* opened = OpenSource(target)) {
        SetSlot(slot, opened);
    }
    if (notify) {
        NotifyFileChanged(slot);
    }
    return true;
}

// Empties the target slot, deleting its file, then detaches the source and lets PlaceFile rename
// it. False for an empty source slot or a target below 1 or past the last slot.
bool MediaLibraryFileFolder::MoveFile(int32_t sourceSlot, int32_t targetSlot)
{
    VisualSource* source = GetFile(sourceSlot);
    if (source == nullptr || targetSlot < 1 || targetSlot >= kSlotCount) {
        return false;
    }
    if (sourceSlot == targetSlot) {
        // Deleting the target first would delete the file itself.
        return true;
    }
    if (!RemoveFile(targetSlot)) {
        return false;
    }
    // Copied before the detach, after which the source pointer is not used again.
    const Path path(source->GetPath().GetPath());
    DetachFile(sourceSlot, true);
    if (PlaceFile(targetSlot, path, true)) {
        return true;
    }
    // The file is still where it was: give it its slot back.
    if (VisualSource* reopened = OpenSource(path.GetPath())) {
        SetSlot(sourceSlot, reopened);
        NotifyFileChanged(sourceSlot);
    }
    return false;
}

// Accepts names such as "010_Intro": three digits, an underscore and no path parts. The size is
// tested first because the following tests index the first four characters.
bool MediaLibraryFileFolder::Rename(const std::wstring& newName)
{
    EnsureDirectory();
    const auto digit = [](wchar_t c) { return c >= L'0' && c <= L'9'; };
    if (newName.size() < 4 || !digit(newName[0]) || !digit(newName[1]) || !digit(newName[2]) ||
        newName[3] != L'_' || !IsBareName(newName)) {
        return false;
    }
    const std::wstring from = directory_.GetPath();
    // Normalised so that a trailing slash does not make the directory its own parent. The parent
    // stays the same, which keeps root_ valid after the rename.
    std::wstring parent = Lexical(from);
    const std::size_t slash = parent.find_last_of(L'/');
    parent = slash == std::wstring::npos ? std::wstring() : parent.substr(0, slash);
    const std::wstring target = parent + L"/" + newName;
    SysFileSystem* files = SysFileSystem::Get();
    if (files == nullptr || !IsInsideRoot(from) || !IsInsideRoot(target) || !files->Rename(from, target)) {
        ZEL_LOG_ERROR("Failed to rename folder \"%ls\" to \"%ls\"", from.c_str(), target.c_str());
        return false;
    }
    directory_ = Path(target);
    SetName(LastComponent(target));
    return true;
}
