#pragma once

#include <cstddef>
#include <cstdint>
#include <locale>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/stream.h>

#include "Pointers/T_Installable.h"
#include "System/Path.h"
#include "System/T_SimpleList.h"

struct zip; // the archive library's archive

// Serves the program's read-only resources: a Path marked as lying in the
// archive ("res:resources.dat") from the archive, any other Path from disk.
// The archive's entry list is indexed once, when the archive is added.
//
// Any thread may call it. One lock serialises the index and the archive
// files; an archive entry is read whole under it and handed out as a memory
// stream, so no stream keeps the lock and no reader can block another.
class ZelResourcesService : public T_Installable<ZelResourcesService> {
public:
    // Largest entry read into memory; a bigger one (or one that claims less
    // and delivers more) is refused, so an archive cannot exhaust memory.
    static constexpr std::size_t kMaxEntryBytes = 256u * 1024 * 1024;

    ZelResourcesService();
    ~ZelResourcesService() override;

    ZelResourcesService(const ZelResourcesService&) = delete;
    ZelResourcesService& operator=(const ZelResourcesService&) = delete;

    // Makes the service and installs it.
    static void Create();

    // Indexes the entries of the zip archive at the path. Entry names already
    // indexed keep the entry added first. A missing path is ignored.
    void AddArchive(const Path& archive);

    // EntryType of the path's resolved text as an entry name; a folder is
    // found only with its trailing '/'.
    int GetEntryType(const Path& path);

    // The entry's or the file's bytes; null when there are none to read.
    std::unique_ptr<wxInputStream> OpenStream(const Path& path);

    // Whole resources as text. With terminate the text ends in NUL characters
    // (two after UTF-8 data, one after UTF-16) and the bytes in one zero byte.
    void ReadWideText(std::wstring& out, const Path& path, bool terminate);
    void ReadText(std::string& out, const Path& path, bool terminate);
    // Decodes by byte-order mark: FE FF UTF-16BE, FF FE UTF-16LE, else UTF-8.
    static void ReadWideTextFrom(std::wstring& out, wxInputStream* stream, bool terminate);
    static void ReadTextFrom(std::string& out, wxInputStream* stream, bool terminate);

    // wxBITMAP_TYPE_ANY picks the decoder from the file kind of the name.
    // Null when the resource is missing or cannot be decoded.
    std::unique_ptr<wxImage> LoadImage(const Path& path, wxBitmapType type);
    std::unique_ptr<wxBitmap> LoadBitmap(const Path& path, wxBitmapType type);
    // out is emptied when loading fails.
    void LoadSharedBitmap(std::shared_ptr<wxBitmap>& out, const Path& path, wxBitmapType type);

    // Appends, as in-archive paths sorted by name, every entry at any depth
    // below the directory's entry name whose name matches the pattern ('*'
    // also matches '/'), ignoring case.
    void ListEntries(T_SimpleList<Path>& out, const Path& directory, std::wstring_view pattern);

private:
    struct Entry {
        std::size_t archive; // position in archives_
        uint64_t index;      // position in that archive
        uint64_t size;       // uncompressed bytes
    };
    struct CloseArchive {
        void operator()(::zip* archive) const noexcept;
    };

    using IndexItem = std::pair<std::wstring, Entry>;

    const IndexItem* Find(const std::wstring& name) const;
    std::optional<std::vector<char>> ReadEntry(const Entry& entry);
    std::wstring Lower(std::wstring_view text);

    // A flat map, sorted by character code of the names: entry names with
    // '/' separators, folders ending in '/'. Names are unique.
    std::vector<IndexItem> index_;
    std::vector<std::unique_ptr<::zip, CloseArchive>> archives_;
    // Lower-cases names when the program's locale has no text converter.
    std::optional<std::locale> fallbackLocale_;
    std::recursive_mutex mutex_;
};
