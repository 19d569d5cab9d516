/*
 * Turns a stored text, which may begin with an alias or name an archive entry, into usable forms
 * of the path and tells what lies there. Resolve replaces the part before the first colon through
 * a shared alias table, and the canonical form, the name and the abbreviation build on its result.
 * Questions about the entry go to the archive service or the file system, chosen by the archive
 * flag. The resolved text is not cached, so a changed alias shows in existing paths at the next
 * call.
 */
#include "System/Path.h"

#include <algorithm>
#include <cstddef>

#include <boost/container/small_vector.hpp>

#include "Log/ZelLog.h"
#include "System/Dir.h"
#include "System/FileKinds.h"
#include "System/SysFileSystem.h"
#include "System/T_SimpleList.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"

namespace {

// Longer chains are taken for loops between aliases.
constexpr int kMaxAliasResolutions = 32;

constexpr std::wstring_view kSeparators = L"/\\";

// Owns its entries; no lock (see Path).
T_SimpleList<Path::Alias>& Aliases()
{
    // Built on first use, so an alias can be set even while other static objects are being
    // constructed.
    static T_SimpleList<Path::Alias> aliases(true, false);
    return aliases;
}

Path::Alias* FindAliasEntry(std::wstring_view name)
{
    for (auto it = Aliases().CreateIterator(); !it->IsDone(); it->Next()) {
        if (it->Current()->name == name) {
            return it->Current();
        }
    }
    return nullptr;
}

bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

} // namespace

Path::Path(const wchar_t* text, bool mayBeInArchive)
    : text_(text != nullptr ? text : L"")
{
    if (mayBeInArchive) {
        MarkIfInArchive();
    }
}

Path::Path(std::wstring text, bool mayBeInArchive)
    : text_(std::move(text))
{
    if (mayBeInArchive) {
        MarkIfInArchive();
    }
}

void Path::MarkIfInArchive()
{
    // Checked with the flag set, so that "res:" names the archive meanwhile.
    inArchive_ = true;
    ZelResourcesService* resources = ZelResourcesService::Get();
    // Without the service, or when the archive has no such entry, the path counts as one on disk.
    inArchive_ = resources != nullptr && resources->GetEntryType(*this) != EntryType::kMissing;
}

void Path::SetAlias(std::wstring_view name, std::wstring_view value)
{
    // Replacing the value keeps names unique, so the lookup can stop at the first match.
    if (Alias* alias = FindAliasEntry(name)) {
        alias->value = value;
        return;
    }
    Aliases().AddLast(new Alias{std::wstring(value), std::wstring(name)});
}

std::optional<std::wstring> Path::FindAlias(std::wstring_view name)
{
    if (const Alias* alias = FindAliasEntry(name)) {
        return alias->value;
    }
    return std::nullopt;
}

// Expands repeatedly, since an alias value may begin with another alias. With "media" set to
// "/data", "media:clips/a.mov" becomes "/data/clips/a.mov", which has no colon and ends the loop.
std::wstring Path::Resolve(wchar_t separator) const
{
    std::wstring working = text_;
    for (int resolutions = 0;; ++resolutions) {
        const std::size_t colon = working.find(L':');
        if (colon == std::wstring::npos) {
            return working;
        }
        const std::wstring_view name(working.data(), colon);
        // Tested before the table, so an alias named "res" cannot redirect an archive path.
        if (inArchive_ && name == L"res") {
            return working.substr(colon + 1);
        }
        std::optional<std::wstring> value = FindAlias(name);
        // A colon after an unknown name is ordinary text, as in a drive letter, and stays.
        if (!value) {
            return working;
        }
        // Reached after 32 replacements when yet another alias matches; the original text is
        // returned, not the half-expanded one.
        if (resolutions == kMaxAliasResolutions) {
            ZEL_LOG_ERROR("Alias chain of \"%s\" does not end; the path is left unresolved", WideToUtf8(text_).c_str());
            return text_;
        }
        value->push_back(separator);
        value->append(working, colon + 1);
        working = std::move(*value);
    }
}

std::wstring Path::GetPath() const
{
    return Resolve(L'/');
}

wchar_t Path::GetNativeSeparator()
{
    SysFileSystem* fileSystem = SysFileSystem::Get();
    return fileSystem != nullptr ? fileSystem->GetSeparator() : L'/';
}

// Splits at both kinds of separator, drops empty components and lets ".." remove the one before
// it: "/a/b/../c//d" becomes "/a/c/d". A ".." with nothing before it is dropped, and a "." is
// kept.
std::wstring Path::GetCanonicalForm() const
{
    const std::wstring resolved = GetPath();
    // The views point into resolved, which must stay unchanged until the result is assembled.
    boost::container::small_vector<std::wstring_view, 16> components;
    std::size_t start = 0;
    while (start < resolved.size()) {
        std::size_t end = resolved.find_first_of(kSeparators, start);
        if (end == std::wstring::npos) {
            end = resolved.size();
        }
        const std::wstring_view component(resolved.data() + start, end - start);
        if (component == L"..") {
            if (!components.empty()) {
                components.pop_back();
            }
        } else if (!component.empty()) {
            components.push_back(component);
        }
        start = end + 1;
    }
    // A bare root also ends here, so "/" gives an empty text.
    if (components.empty()) {
        return {};
    }

    std::wstring canonical;
    // The split loses leading separators, so the network prefix or the root is put back; the
    // longer prefix keeps its backslashes.
    if (resolved.starts_with(L"\\\\")) {
        canonical = L"\\\\";
    } else if (resolved.starts_with(L'/')) {
        canonical = L"/";
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        if (i > 0) {
            canonical.push_back(L'/');
        }
        canonical.append(components[i]);
    }
    return canonical;
}

std::wstring Path::GetName() const
{
    std::wstring canonical = GetCanonicalForm();
    const std::size_t slash = canonical.rfind(L'/');
    // An entry directly below the root keeps its slash: "/data" is returned whole.
    if (slash == std::wstring::npos || slash == 0) {
        return canonical;
    }
    return canonical.substr(slash + 1);
}

std::wstring Path::GetAbbreviated(unsigned maximumLength) const
{
    std::wstring text = GetPath();
    const std::size_t length = text.size();
    if (length > maximumLength) {
        std::size_t last = text.find_last_of(kSeparators);
        if (last == std::wstring::npos) {
            last = 0;
        }
        // The longest folder prefix that still fits with "..." and the name.
        std::size_t prefixEnd = 0;
        // Walks back from the last separator, so the first fit is the longest. For
        // "/media/show/clips/intro.mov" (27 characters) and a limit of 22, the slash at 11 would
        // need 25 and the one at 6 needs 20, giving "/media/.../intro.mov".
        for (std::size_t p = last; p > 1;) {
            --p;
            if (IsSeparator(text[p]) && (p + 1) + 3 + (length - last) <= maximumLength) {
                prefixEnd = p;
                break;
            }
        }
        // 0 means no folder fits, as the walk never tests position 0. The end of the text is kept,
        // because it holds the name.
        if (prefixEnd == 0) {
            return text.substr(length - maximumLength);
        }
        text = text.substr(0, prefixEnd + 1) + L"..." + text.substr(last);
    }
    std::replace(text.begin(), text.end(), L'\\', L'/');
    return text;
}

int Path::GetEntryType() const
{
    if (inArchive_) {
        ZelResourcesService* resources = ZelResourcesService::Get();
        return resources != nullptr ? resources->GetEntryType(*this) : EntryType::kMissing;
    }
    SysFileSystem* fileSystem = SysFileSystem::Get();
    return fileSystem != nullptr ? fileSystem->GetEntryType(GetPath()) : EntryType::kMissing;
}

bool Path::IsFile() const
{
    return GetEntryType() == EntryType::kFile;
}

bool Path::IsDirectory() const
{
    return GetEntryType() == EntryType::kDirectory;
}

bool Path::Exists() const
{
    return GetEntryType() != EntryType::kMissing;
}

int Path::GetFileType() const
{
    // Both prefixes are tested on the stored text before any lookup, as they name sources and not
    // entries on disk or in the archive.
    if (text_.starts_with(L"#camera:")) {
        return FileKind::kCamera;
    }
    if (text_.starts_with(L"#networkstream:")) {
        return FileKind::kNetworkStream;
    }
    const int entryType = GetEntryType();
    if (entryType == EntryType::kDirectory) {
        return FileKind::kDirectory;
    }
    if (entryType != EntryType::kFile) {
        return FileKind::kNone;
    }
    // An archive entry is judged by its name, like a file on disk.
    SysFileSystem* fileSystem = SysFileSystem::Get();
    return fileSystem != nullptr ? fileSystem->GetFileKind(GetPath()) : FileKind::kNone;
}

std::unique_ptr<Dir> Path::GetParentDir() const
{
    SysFileSystem* fileSystem = SysFileSystem::Get();
    std::wstring parent = fileSystem != nullptr ? fileSystem->GetDirectoryPart(GetPath()) : std::wstring();
    return std::make_unique<Dir>(Path(std::move(parent)));
}

// Adds a component to an existing directory and answers whether the result is a file. False has
// two meanings: a refused call leaves the text as it was, while an appended component stays even
// when it names a folder or nothing.
bool Path::Append(std::wstring_view component)
{
    if (!IsDirectory()) {
        return false;
    }
    if (component.starts_with(L'/') || text_.empty()) {
        return false;
    }
    if (!text_.ends_with(L'/')) {
        text_.push_back(L'/');
    }
    text_.append(component);
    // The flag described the folder; the longer path must be looked up anew before IsFile chooses
    // where to ask.
    if (inArchive_) {
        MarkIfInArchive();
    }
    return IsFile();
}
