/*
 * Holds the slot table of a library folder and the name rules that tie folder and file numbers to
 * text. Reads go through GetFile, and derived classes change slots through SetSlot or SlotAddress.
 * A rename runs from RenameFolder through the virtual ReleaseSources, Rename and Load, and
 * observers hear of it last. The table stores plain pointers and deletes none of them, so whoever
 * opened a source must keep it alive while a slot names it.
 */
#include "Model/MediaLibraryFolder.h"

#include <cwchar>
#include <cwctype>

#include "Services/VisualSources/VisualSource.h"

namespace {

// Compares character codes, so the locale plays no part and digits of other scripts are refused.
bool IsAsciiDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

// The first three characters read as wcstol reads them.
long ReadThreeCharacterNumber(std::wstring_view name)
{
    // The copy gives wcstol the terminating NUL that a view may lack, and stops a fourth digit
    // from joining the number.
    const std::wstring head(name.substr(0, 3));
    return std::wcstol(head.c_str(), nullptr, 10);
}

} // namespace

MediaLibraryFolder::MediaLibraryFolder(std::wstring_view name, int32_t kind, bool locked, wxBitmap* icon)
    : icon_(icon)
    , kind_(kind)
    , name_(name)
    , locked_(locked)
{
}

MediaLibraryFolder::~MediaLibraryFolder() = default;

int32_t MediaLibraryFolder::GetIndex() const
{
    return static_cast<int32_t>(ReadThreeCharacterNumber(name_));
}

VisualSource* MediaLibraryFolder::GetFile(int32_t slot) const noexcept
{
    if (slot < 0 || slot >= kSlotCount) {
        return nullptr;
    }
    return slots_[static_cast<std::size_t>(slot)];
}

bool MediaLibraryFolder::SetSlot(int32_t slot, VisualSource* source) noexcept
{
    // Slot 0 is refused here although GetFile accepts it, which is how GetFile(0) stays null.
    if (slot < 1 || slot >= kSlotCount) {
        return false;
    }
    slots_[static_cast<std::size_t>(slot)] = source;
    return true;
}

VisualSource** MediaLibraryFolder::SlotAddress(int32_t slot) noexcept
{
    if (slot < 0 || slot >= kSlotCount) {
        return nullptr;
    }
    return &slots_[static_cast<std::size_t>(slot)];
}

// This and the next four operations are the refusals a folder inherits unless it overrides them:
// nothing changes, and the result reads as failure or as no files imported.
int MediaLibraryFolder::ImportFiles(const std::vector<std::wstring>&, int32_t, bool, std::vector<int32_t>*, ImportFrom)
{
    return 0;
}

bool MediaLibraryFolder::RemoveFile(int32_t)
{
    return false;
}

bool MediaLibraryFolder::PlaceFile(int32_t, const Path&, bool)
{
    return false;
}

bool MediaLibraryFolder::MoveFile(int32_t, int32_t)
{
    return false;
}

bool MediaLibraryFolder::Rename(const std::wstring&)
{
    return false;
}

void MediaLibraryFolder::DetachFile(int32_t slot, bool notify)
{
    VisualSource** address = SlotAddress(slot);
    if (address == nullptr) {
        return;
    }
    // The slot is emptied before the notification, so an observer that reads it finds null. An
    // empty slot within range still notifies when asked; one out of range does not.
    if (*address != nullptr) {
        (*address)->Close();
        *address = nullptr;
    }
    if (notify) {
        NotifyFileChanged(slot);
    }
}

bool MediaLibraryFolder::RenameFolder(int32_t folderNumber, const std::wstring& newName)
{
    if (kind_ != kFileKind) {
        return false;
    }
    // The sources are let go before the directory changes its name, since they were opened under
    // the old one. If that fails, nothing has been renamed.
    if (!ReleaseSources()) {
        return false;
    }
    std::wstring name = newName;
    // Drops the folder's own prefix so that it isn't doubled: in "012_Old", the new name "012_New"
    // becomes "New" and then "012_New" again for folder 12. Another number is kept as part of the
    // name, so "013_New" gives "012_013_New".
    if (name.size() >= 4 && name.compare(0, 4, name_, 0, 4) == 0) {
        name.erase(0, 4);
    }
    wchar_t prefix[16];
    std::swprintf(prefix, 16, L"%03d_", folderNumber);
    const bool renamed = Rename(prefix + name);
    // A failed rename leaves the files where they were: load them again
    // rather than show the folder empty until the next refresh.
    const bool loaded = Load();
    if (renamed && loaded) {
        NotifyRenamed();
    }
    // Reports the rename alone: when the reload fails the result is still true, but observers have
    // not been told.
    return renamed;
}

void MediaLibraryFolder::NotifyFileChanged(int32_t slot)
{
    FileChangedEvent event(slot);
    SetChanged();
    NotifyObservers(&event);
}

void MediaLibraryFolder::NotifyRenamed()
{
    FolderRenamedEvent event;
    SetChanged();
    NotifyObservers(&event);
}

// The explicit length 3 keeps the NUL in the searched set; without it the view would end before
// that character.
bool MediaLibraryFolder::IsBareName(std::wstring_view text)
{
    if (text.empty() || text == L"." || text == L"..") {
        return false;
    }
    // A Path reads a backslash as a separator too.
    return text.find_first_of(std::wstring_view(L"/\\\0", 3)) == std::wstring_view::npos;
}

std::wstring MediaLibraryFolder::WithoutSlotPrefix(std::wstring_view name)
{
    // Five characters are the least that leave a name: "007_a" gives "a", while "007_" stays
    // whole. The number's range is not checked, so "999_a" gives "a" too.
    if (name.size() >= 5 && IsAsciiDigit(name[0]) && IsAsciiDigit(name[1]) && IsAsciiDigit(name[2]) &&
        name[3] == L'_') {
        return std::wstring(name.substr(4));
    }
    return std::wstring(name);
}

int32_t MediaLibraryFolder::SlotOfFileName(std::wstring_view name)
{
    if (name.size() < 4 || name[0] == L'.' || !IsAsciiDigit(name[0]) || !IsAsciiDigit(name[1]) ||
        !IsAsciiDigit(name[2]) || name[3] != L'_') {
        return 0;
    }
    const int32_t slot = (name[0] - L'0') * 100 + (name[1] - L'0') * 10 + (name[2] - L'0');
    // "012_a" gives 12, while "000_a" and "256_a" give 0, the value for no slot.
    return slot >= 1 && slot <= 255 ? slot : 0;
}

int32_t MediaLibraryFolder::FolderOfDirectoryName(std::wstring_view name)
{
    if (name.size() < 4 || name[3] != L'_') {
        return -1;
    }
    // Looser than SlotOfFileName, because wcstol takes a sign or leading blanks: "+12_x" gives 12.
    // "256_x" gives -1.
    const long number = ReadThreeCharacterNumber(name);
    return number < 0 || number > 255 ? -1 : static_cast<int32_t>(number);
}
