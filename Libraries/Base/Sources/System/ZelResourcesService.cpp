/*
 * Keeps one sorted name index over the zip archives added so far and reads their entries whole
 * into memory. AddArchive merges an archive's names into the index, Find searches it by halves,
 * and ReadEntry unpacks what was found. The text and image loaders get their bytes through
 * OpenStream, which also serves disk files, and they decode after its lock is released. Find,
 * ReadEntry and Lower take no lock themselves: they count on the caller holding mutex_, which
 * guards the index, the archive handles and the fallback locale.
 */
#include "System/ZelResourcesService.h"

#include <zip.h>

#include <algorithm>
#include <cstring>
#include <cwctype>
#include <exception>
#include <utility>

#include <boost/locale/conversion.hpp>
#include <boost/locale/generator.hpp>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "System/FileKinds.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"

namespace {

// Bytes that must exist before the memory stream that reads them is built.
struct EntryBytes {
    std::vector<char> bytes;
};

} // namespace

// The whole content of one archive entry. It owns its bytes, so it needs
// neither the archive nor the service's lock while it lives.
class zelZipInputStream : private EntryBytes, public wxMemoryInputStream {
public:
    // The memory stream points into the vector and makes no copy. Base classes are built in the
    // order they are declared, so EntryBytes must stay first: the other way round, the stream
    // would take its pointer and size from a vector that does not exist yet.
    explicit zelZipInputStream(std::vector<char> content)
        : EntryBytes{std::move(content)}
        , wxMemoryInputStream(bytes.data(), bytes.size())
    {
    }
};

namespace {

struct CloseEntry {
    void operator()(zip_file_t* file) const noexcept { zip_fclose(file); }
};

// Reads what the stream has, which may be less than its stated length.
std::vector<char> ReadWhole(wxInputStream& stream, std::size_t extraZeroBytes)
{
    // Callers check HasContent first: a stream of unknown length reports a negative one, which the
    // casts below would turn into a huge size.
    const wxFileOffset length = stream.GetLength();
    std::vector<char> buffer(static_cast<std::size_t>(length) + extraZeroBytes, 0);
    stream.ReadAll(buffer.data(), static_cast<std::size_t>(length));
    // Cuts away what did not arrive. If 6 of a stated 10 bytes come and 2 zeros are wanted, the 12
    // bytes shrink to 8, and the last two are zeroed again because they lay in the area handed to
    // the read.
    buffer.resize(stream.LastRead() + extraZeroBytes);
    std::fill(buffer.end() - static_cast<std::ptrdiff_t>(extraZeroBytes), buffer.end(), 0);
    return buffer;
}

bool HasContent(wxInputStream* stream)
{
    // Also false for a negative length, so a stream that cannot tell its size counts as empty.
    return stream != nullptr && stream->GetLength() > 0;
}

} // namespace

ZelResourcesService::ZelResourcesService() = default;

ZelResourcesService::~ZelResourcesService() = default;

void ZelResourcesService::CloseArchive::operator()(::zip* archive) const noexcept
{
    // The archives are opened read-only, so there are no changes to write back; discarding just
    // frees the handle.
    zip_discard(archive);
}

void ZelResourcesService::Create()
{
    Install(std::make_shared<ZelResourcesService>());
}

void ZelResourcesService::AddArchive(const Path& archive)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (!archive.Exists()) {
        return;
    }
    const std::string fileName = Zel::FileNameBytes(archive.GetPath());
    int error = 0;
    // Held by the owner at once, so each way out closes the archive. On failure neither index_ nor
    // archives_ has been touched.
    std::unique_ptr<::zip, CloseArchive> opened(zip_open(fileName.c_str(), ZIP_RDONLY, &error));
    if (opened == nullptr) {
        ZEL_LOG_ERROR("Resource archive \"%s\" is not a readable zip", fileName.c_str());
        return;
    }

    // The position this archive will have once it is appended at the end. Entries store it, so
    // archives_ may only grow at its end; removing or reordering archives would send entries to
    // the wrong one.
    const std::size_t number = archives_.size();
    const zip_int64_t count = zip_get_num_entries(opened.get(), 0);
    std::vector<IndexItem> entries;
    entries.reserve(count > 0 ? static_cast<std::size_t>(count) : 0);
    // A negative count, the library's sign of failure, runs no round and adds no names.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const zip_uint64_t index = static_cast<zip_uint64_t>(i);
        // An entry without a known name cannot be looked up, and one without a size cannot be held
        // to the cap, so both are passed over.
        if (zip_stat_index(opened.get(), index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0 ||
            (stat.valid & ZIP_STAT_SIZE) == 0) {
            continue;
        }
        std::wstring name = Utf8ToWide(stat.name);
        // Lookups use '/' only, so names stored with backslashes are brought to that form before
        // sorting.
        std::replace(name.begin(), name.end(), L'\\', L'/');
        entries.emplace_back(std::move(name), Entry{number, index, stat.size});
    }
    // The first of several entries of one name stays, within this archive
    // and against the archives added before.
    const auto byName = [](const IndexItem& a, const IndexItem& b) { return a.first < b.first; };
    // Stable, so entries of equal name keep their archive order and the merge below meets the
    // first one first.
    std::stable_sort(entries.begin(), entries.end(), byName);
    std::vector<IndexItem> merged;
    merged.reserve(index_.size() + entries.size());
    auto old = index_.begin();
    auto added = entries.begin();
    // Merges two sorted lists in one pass. With old names a, c and added names a, b, b: the new a
    // is dropped while the old one still waits, the old a is taken, the first b is taken, the
    // second b equals the last name merged and is dropped, and c follows. The result a, b, c is
    // sorted and unique, as Find needs.
    while (old != index_.end() || added != entries.end()) {
        if (added == entries.end() || (old != index_.end() && old->first <= added->first)) {
            if (added != entries.end() && old->first == added->first) {
                ++added;
            } else {
                merged.push_back(std::move(*old++));
            }
        } else if (!merged.empty() && merged.back().first == added->first) {
            ++added;
        } else {
            merged.push_back(std::move(*added++));
        }
    }
    index_ = std::move(merged);
    archives_.push_back(std::move(opened));
}

const ZelResourcesService::IndexItem* ZelResourcesService::Find(const std::wstring& name) const
{
    // Finds the first name not less than the key, which may be a different, later name; hence the
    // test for equality below. The pointer returned goes into index_ and holds only until
    // AddArchive replaces it, so it must not outlive the caller's lock.
    const auto found = std::lower_bound(index_.begin(), index_.end(), name,
                                        [](const IndexItem& item, const std::wstring& key) { return item.first < key; });
    return found != index_.end() && found->first == name ? &*found : nullptr;
}

int ZelResourcesService::GetEntryType(const Path& path)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    const std::wstring key = path.GetPath();
    if (key.empty()) {
        return EntryType::kMissing;
    }
    // Only names stored as entries count: a folder that merely shows up as the start of its files'
    // names, with no entry of its own, is missing.
    if (Find(key) == nullptr) {
        return EntryType::kMissing;
    }
    return key.ends_with(L'/') ? EntryType::kDirectory : EntryType::kFile;
}

std::optional<std::vector<char>> ZelResourcesService::ReadEntry(const Entry& entry)
{
    // Uses the handle in archives_, so the caller must hold the lock until the whole entry is
    // read.
    const std::unique_ptr<zip_file_t, CloseEntry> file(zip_fopen_index(archives_[entry.archive].get(), entry.index, 0));
    if (file == nullptr) {
        return std::nullopt;
    }
    // Grown as data arrives, so a size that the entry only claims costs nothing.
    constexpr std::size_t kChunk = 64 * 1024;
    // Refused before any data is unpacked; an entry of exactly the cap still passes.
    if (entry.size > kMaxEntryBytes) {
        ZEL_LOG_ERROR("Resource entry of %llu bytes refused: more than %zu", static_cast<unsigned long long>(entry.size),
            kMaxEntryBytes);
        return std::nullopt;
    }
    std::vector<char> bytes;
    // The claimed size is only a hint: a claim of 200 MiB sets aside 16 MiB, and the rest is
    // allocated as data really comes.
    bytes.reserve(static_cast<std::size_t>(std::min<uint64_t>(entry.size, 16 * 1024 * 1024)));
    for (;;) {
        const std::size_t used = bytes.size();
        // Makes room for one chunk, then trims to what was delivered. If each read is filled, an
        // entry of 100000 bytes takes 65536, then 34464, and a third read of 0 ends the loop.
        bytes.resize(used + kChunk);
        const zip_int64_t got = zip_fread(file.get(), bytes.data() + used, kChunk);
        // A failed read drops what came before it: callers get a whole entry or none.
        if (got < 0) {
            return std::nullopt;
        }
        bytes.resize(used + static_cast<std::size_t>(got));
        if (got == 0) {
            // An empty entry ends here in the first round, with an empty vector rather than
            // nullopt, so it still counts as readable.
            return bytes;
        }
        // The stored size may lie: the data itself is held to the cap.
        if (bytes.size() > kMaxEntryBytes) {
            ZEL_LOG_ERROR("Resource entry refused: more than %zu bytes", kMaxEntryBytes);
            return std::nullopt;
        }
    }
}

std::unique_ptr<wxInputStream> ZelResourcesService::OpenStream(const Path& path)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (path.IsInArchive()) {
        const IndexItem* found = Find(path.GetPath());
        if (found == nullptr) {
            return nullptr;
        }
        std::optional<std::vector<char>> bytes;
        // Running out of memory while the entry grows is caught here as well; bytes then stays
        // unset and the caller gets null, as for a missing entry.
        try {
            bytes = ReadEntry(found->second);
        } catch (const std::exception& error) {
            ZEL_LOG_ERROR("Resource entry \"%s\" could not be read: %s", WideToUtf8(found->first).c_str(),
                          error.what());
        }
        if (!bytes) {
            return nullptr;
        }
        return std::make_unique<zelZipInputStream>(std::move(*bytes));
    }
    if (!path.IsFile()) {
        return nullptr;
    }
    // Keeps the toolkit from logging a failed open for as long as this object lives; the null
    // result reports it.
    wxLogNull quiet;
    auto stream = std::make_unique<wxFileInputStream>(wxString(path.GetPath()));
    if (!stream->IsOk()) {
        return nullptr;
    }
    return stream;
}

void ZelResourcesService::ReadWideText(std::wstring& out, const Path& path, bool terminate)
{
    const std::unique_ptr<wxInputStream> stream = OpenStream(path);
    ReadWideTextFrom(out, stream.get(), terminate);
}

void ZelResourcesService::ReadText(std::string& out, const Path& path, bool terminate)
{
    const std::unique_ptr<wxInputStream> stream = OpenStream(path);
    ReadTextFrom(out, stream.get(), terminate);
}

void ZelResourcesService::ReadWideTextFrom(std::wstring& out, wxInputStream* stream, bool terminate)
{
    // Emptied before anything can fail, so old text never survives. Missing or empty input stays
    // empty even with terminate: no NUL is added then.
    out.clear();
    if (!HasContent(stream)) {
        return;
    }
    // Two zero bytes make exactly one UTF-16 unit. The bytes FF FE 41 00 grow to six, which gives
    // the units 'A' and NUL.
    const std::vector<char> buffer = ReadWhole(*stream, terminate ? 2 : 0);
    const auto byteAt = [&buffer](std::size_t i) { return static_cast<unsigned char>(buffer[i]); };
    const bool bigEndian = buffer.size() >= 2 && byteAt(0) == 0xFE && byteAt(1) == 0xFF;
    const bool littleEndian = buffer.size() >= 2 && byteAt(0) == 0xFF && byteAt(1) == 0xFE;
    if (bigEndian || littleEndian) {
        // The mark is left out and an odd last byte is dropped: 7 bytes give (7 - 2) / 2 = 2
        // units. Copying into units avoids reading 16-bit values from a char buffer.
        std::vector<uint16_t> units((buffer.size() - 2) / 2);
        if (!units.empty()) {
            std::memcpy(units.data(), buffer.data() + 2, units.size() * sizeof(uint16_t));
        }
        const bool converted = WithStringService([&](const Zel::StringService& strings) {
            return bigEndian ? strings.UTF16BE_to_Native(units.data(), units.size(), out)
                             : strings.UTF16LE_to_Native(units.data(), units.size(), out);
        });
        if (!converted) {
            out.clear();
        }
        return;
    }
    out = Utf8ToWide(std::string_view(buffer.data(), buffer.size()));
}

void ZelResourcesService::ReadTextFrom(std::string& out, wxInputStream* stream, bool terminate)
{
    out.clear();
    if (!HasContent(stream)) {
        return;
    }
    const std::vector<char> buffer = ReadWhole(*stream, terminate ? 1 : 0);
    out.assign(buffer.data(), buffer.size());
}

std::unique_ptr<wxImage> ZelResourcesService::LoadImage(const Path& path, wxBitmapType type)
{
    const std::unique_ptr<wxInputStream> stream = OpenStream(path);
    if (stream == nullptr) {
        return nullptr;
    }
    // A type the caller names is used as it is; only the open choice is narrowed by the file's
    // kind. Without a file system the kind is kNone and the type stays open.
    if (type == wxBITMAP_TYPE_ANY) {
        SysFileSystem* fileSystem = SysFileSystem::Get();
        switch (fileSystem != nullptr ? fileSystem->GetFileKind(path.GetPath()) : FileKind::kNone) {
        case FileKind::kJpeg:
            type = wxBITMAP_TYPE_JPEG;
            break;
        case FileKind::kBmp:
            type = wxBITMAP_TYPE_BMP;
            break;
        case FileKind::kGif:
            type = wxBITMAP_TYPE_GIF;
            break;
        case FileKind::kPng:
            type = wxBITMAP_TYPE_PNG;
            break;
        default:
            break; // the toolkit tries each of its decoders
        }
    }
    wxLogNull quiet;
    auto image = std::make_unique<wxImage>();
    if (!image->LoadFile(*stream, type, -1)) {
        return nullptr;
    }
    return image;
}

std::unique_ptr<wxBitmap> ZelResourcesService::LoadBitmap(const Path& path, wxBitmapType type)
{
    const std::unique_ptr<wxImage> image = LoadImage(path, type);
    if (image == nullptr) {
        return nullptr;
    }
    auto bitmap = std::make_unique<wxBitmap>(*image, wxBITMAP_SCREEN_DEPTH, 1.0);
    if (!bitmap->IsOk()) {
        return nullptr;
    }
    return bitmap;
}

void ZelResourcesService::LoadSharedBitmap(std::shared_ptr<wxBitmap>& out, const Path& path, wxBitmapType type)
{
    // Assigning a null result releases the bitmap held before.
    out = LoadBitmap(path, type);
}

std::wstring ZelResourcesService::Lower(std::wstring_view text)
{
    const std::locale current;
    // Tested first because to_lower throws when the locale lacks this converter.
    if (std::has_facet<boost::locale::converter<wchar_t>>(current)) {
        return boost::locale::to_lower(text.data(), text.data() + text.size(), current);
    }
    // Built once and kept. If building fails, the classic locale is stored instead, so later calls
    // do not try again and end at the plain towlower below.
    if (!fallbackLocale_) {
        try {
            fallbackLocale_ = boost::locale::generator()("");
        } catch (const std::exception& error) {
            ZEL_LOG_ERROR("No locale for lower-case names: %s", error.what());
            fallbackLocale_ = std::locale::classic();
        }
    }
    if (std::has_facet<boost::locale::converter<wchar_t>>(*fallbackLocale_)) {
        return boost::locale::to_lower(text.data(), text.data() + text.size(), *fallbackLocale_);
    }
    std::wstring lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c))); });
    return lower;
}

void ZelResourcesService::ListEntries(T_SimpleList<Path>& out, const Path& directory, std::wstring_view pattern)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    const std::wstring key = directory.GetPath();
    // Pattern and names are both lower-cased because the matching itself heeds case. The pattern
    // meets the entry's full name, so "*.png" finds "skin/a/B.PNG".
    const wxString lowerPattern(Lower(pattern));
    // Names below the key follow it in the index, all together.
    auto it = std::lower_bound(index_.begin(), index_.end(), key,
                               [](const IndexItem& item, const std::wstring& name) { return item.first < name; });
    // Sorted names sharing a prefix stand side by side, so the first one without it ends the
    // search. An empty key runs through the whole index.
    for (; it != index_.end() && it->first.starts_with(key); ++it) {
        if (wxMatchWild(lowerPattern, wxString(Lower(it->first)), false)) {
            out.AddLast(new Path(it->first, true));
        }
    }
}
