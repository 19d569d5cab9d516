/*
 * Answers questions about paths and carries out file operations, partly through wxWidgets and
 * partly through direct system calls. Wide paths take one of two routes: ToWx for the toolkit's
 * functions, or Zel::FileNameBytes for mkdir, link, fopen and the hashing copy; names from the
 * toolkit come back through ToWide. The functions that take a path apart share Split, GetFileKind
 * tries the MIME database before the extension table, and CreateDirs builds on GetEntryType and
 * CreateDir. The mutex around the MIME lookup is the object's only state.
 */
#include "SystemAdapters/WXW/WXWSysFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <exception>
#include <utility>

#include <wx/dir.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/mimetype.h>

#include "Breakpad/Breakpad.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "SystemAdapters/WXW/WXZelFile.h"
#include "System/WideText.h"
#include "System/ZelWxFileName.h"

namespace {

// The toolkit's file-name functions hold a byte outside UTF-8 in a form of
// their own: without the helpers a name holding one names no file.
wxString ToWx(std::wstring_view text)
{
    return Zel::WxFromWide(text);
}

std::wstring ToWide(const wxString& text)
{
    return Zel::WideFromWx(text);
}

struct SplitName {
    wxString volume;
    wxString directory;
    wxString name;
    wxString extension;
};

// Works on the text alone and does not touch the disk. "/shows/a.tar.gz" gives directory "/shows",
// name "a.tar" and extension "gz", without the dot.
SplitName Split(std::wstring_view path)
{
    SplitName parts;
    wxFileName::SplitPath(ToWx(path), &parts.volume, &parts.directory, &parts.name, &parts.extension, wxPATH_NATIVE);
    return parts;
}

struct MimeKind {
    const wchar_t* mimeType;
    int kind;
};

constexpr std::array kMimeKinds{
    MimeKind{L"image/jpeg", FileKind::kJpeg},
    MimeKind{L"image/bmp", FileKind::kBmp},
    MimeKind{L"image/gif", FileKind::kGif},
    MimeKind{L"image/png", FileKind::kPng},
    MimeKind{L"video/avi", FileKind::kAvi},
    MimeKind{L"video/quicktime", FileKind::kQuickTime},
    MimeKind{L"video/mpeg", FileKind::kMpeg},
    MimeKind{L"video/x-dv", FileKind::kMpeg},
    MimeKind{L"application/x-shockwave-flash", FileKind::kFlash},
    MimeKind{L"video/x-ms-asf-plugin", FileKind::kWindowsMedia},
    MimeKind{L"video/x-ms-wmv", FileKind::kWindowsMedia},
};

struct ExtensionKind {
    const wchar_t* extension;
    int kind;
};

// Applied in this order, a later match winning: "mp4" is a movie of the MPEG
// family although it also appears with the QuickTime ones.
constexpr std::array kExtensionKinds{
    ExtensionKind{L"jpg", FileKind::kJpeg},           ExtensionKind{L"jpeg", FileKind::kJpeg},
    ExtensionKind{L"bmp", FileKind::kBmp},            ExtensionKind{L"gif", FileKind::kGif},
    ExtensionKind{L"png", FileKind::kPng},            ExtensionKind{L"avi", FileKind::kAvi},
    ExtensionKind{L"mov", FileKind::kQuickTime},      ExtensionKind{L"mp4", FileKind::kQuickTime},
    ExtensionKind{L"mpg", FileKind::kMpeg},           ExtensionKind{L"mpeg", FileKind::kMpeg},
    ExtensionKind{L"m2v", FileKind::kMpeg},           ExtensionKind{L"m4v", FileKind::kMpeg},
    ExtensionKind{L"mkv", FileKind::kMpeg},           ExtensionKind{L"mp4", FileKind::kMpeg},
    ExtensionKind{L"vob", FileKind::kMpeg},           ExtensionKind{L"ts", FileKind::kMpeg},
    ExtensionKind{L"dv", FileKind::kMpeg},            ExtensionKind{L"swf", FileKind::kFlash},
    ExtensionKind{L"asf", FileKind::kWindowsMedia},   ExtensionKind{L"wmv", FileKind::kWindowsMedia},
    ExtensionKind{L"mts", FileKind::kMpeg},           ExtensionKind{L"flv", FileKind::kMpeg},
    ExtensionKind{L"f4v", FileKind::kMpeg},           ExtensionKind{L"m2ts", FileKind::kMpeg},
    ExtensionKind{L"qtz", FileKind::kComposition},    ExtensionKind{L"obj", FileKind::kObject3D},
    ExtensionKind{L"mp3", FileKind::kMp3},            ExtensionKind{L"flac", FileKind::kFlac},
    ExtensionKind{L"wav", FileKind::kWav},            ExtensionKind{L"aif", FileKind::kAiff},
    ExtensionKind{L"aiff", FileKind::kAiff},          ExtensionKind{L"ape", FileKind::kApe},
    ExtensionKind{L"wma", FileKind::kWma},            ExtensionKind{L"ogg", FileKind::kOgg},
};

// There is no early exit, since the last match must win. The comparison is case-sensitive, so the
// caller has to lower the extension first.
int KindFromExtension(const wxString& extension)
{
    int kind = FileKind::kNone;
    for (const ExtensionKind& entry : kExtensionKinds) {
        if (extension == entry.extension) {
            kind = entry.kind;
        }
    }
    return kind;
}

} // namespace

// An entry that passes neither of the toolkit's two tests counts as missing.
int WXWSysFileSystem::GetEntryType(std::wstring_view path)
{
    const wxString name = ToWx(path);
    if (wxFileName::DirExists(name)) {
        return EntryType::kDirectory;
    }
    if (wxFileName::FileExists(name)) {
        return EntryType::kFile;
    }
    return EntryType::kMissing;
}

// A missing manager, an unknown extension and a type outside the table all give kNone, which sends
// GetFileKind on to the extension table.
int WXWSysFileSystem::KindFromMimeType(const wxString& extension)
{
    const std::lock_guard<std::mutex> lock(mimeMutex_);
    if (wxTheMimeTypesManager == nullptr) {
        return FileKind::kNone;
    }
    wxLogNull quiet;
    // The manager returns a new object that the caller must delete, or null when it does not know
    // the extension.
    const std::unique_ptr<wxFileType> fileType(wxTheMimeTypesManager->GetFileTypeFromExtension(extension));
    wxString mimeType;
    if (fileType == nullptr || !fileType->GetMimeType(&mimeType)) {
        return FileKind::kNone;
    }
    for (const MimeKind& entry : kMimeKinds) {
        if (mimeType == entry.mimeType) {
            return entry.kind;
        }
    }
    return FileKind::kNone;
}

// The MIME database has the first word. For "CLIP.MKV" the extension becomes "mkv"; if its type is
// not one of kMimeKinds, the extension table decides and gives kMpeg.
int WXWSysFileSystem::GetFileKind(std::wstring_view path)
{
    const wxString extension = Split(path).extension.Lower();
    if (extension.empty()) {
        return FileKind::kNone;
    }
    const int kind = KindFromMimeType(extension);
    return kind != FileKind::kNone ? kind : KindFromExtension(extension);
}

// There is no separator at the end except for the root: "/shows/a.txt" gives "/shows", "/a.txt"
// gives "/" and "a.txt" gives an empty string.
std::wstring WXWSysFileSystem::GetDirectoryPart(std::wstring_view path)
{
    const SplitName parts = Split(path);
    return ToWide(parts.volume + parts.directory);
}

std::wstring WXWSysFileSystem::GetBaseName(std::wstring_view path)
{
    return ToWide(Split(path).name);
}

std::wstring WXWSysFileSystem::GetVolume(std::wstring_view path)
{
    return ToWide(Split(path).volume);
}

wchar_t WXWSysFileSystem::GetSeparator()
{
    return static_cast<wchar_t>(wxFileName::GetPathSeparator(wxPATH_NATIVE).GetValue());
}

// True means the directory exists afterwards, whoever made it, so two threads creating the same
// one can both succeed. Only the last part of the path is made; its parent must exist already.
bool WXWSysFileSystem::CreateDir(std::wstring_view path)
{
    try {
        const std::string name = Zel::FileNameBytes(path);
        // A failing mkdir is not reported: what exists afterwards decides.
        ::mkdir(name.c_str(), 0777);
    } catch (const std::exception& error) {
        ZEL_LOG_INFO("Exception trapped in CreateDir: %s", error.what());
        if (Breakpad* breakpad = Breakpad::Get()) {
            breakpad->Dump();
        }
        return false;
    }
    // A regular file of that name is no directory, so it is a failure.
    return GetEntryType(path) == EntryType::kDirectory;
}

// Grows a prefix one part at a time and creates what is missing. A canonical form of "/a/b" tries
// "/", "/a/" and "/a/b/". The first failure stops the walk and leaves the directories made so far;
// an empty canonical form succeeds with nothing done.
bool WXWSysFileSystem::CreateDirs(std::wstring_view path)
{
    const std::wstring canonical = Path(std::wstring(path)).GetCanonicalForm();
    std::wstring prefix;
    std::size_t start = 0;
    while (start < canonical.size()) {
        std::size_t end = canonical.find(L'/', start);
        if (end == std::wstring::npos) {
            end = canonical.size();
        }
        prefix.append(canonical, start, end - start);
        prefix.push_back(L'/');
        if (GetEntryType(prefix) != EntryType::kDirectory && !CreateDir(prefix)) {
            return false;
        }
        // After the last part this is one past the size, which ends the loop.
        start = end + 1;
    }
    return true;
}

bool WXWSysFileSystem::Rename(std::wstring_view from, std::wstring_view to)
{
    wxLogNull quiet;
    // The last argument lets the rename replace a file already at the target.
    return wxRenameFile(ToWx(from), ToWx(to), true);
}

bool WXWSysFileSystem::Remove(std::wstring_view path)
{
    wxLogNull quiet;
    return wxRemoveFile(ToWx(path));
}

bool WXWSysFileSystem::Copy(std::wstring_view from, std::wstring_view to, bool overwrite)
{
    wxLogNull quiet;
    return wxCopyFile(ToWx(from), ToWx(to), overwrite);
}

// An exception on the way is logged and becomes a default-constructed hash, so it does not reach
// the caller.
Zel::FileHash WXWSysFileSystem::CopyHashing(std::wstring_view from, std::wstring_view to)
{
    try {
        return Zel::CopyFileHashing(Zel::FileNameBytes(from), Zel::FileNameBytes(to));
    } catch (const std::exception& error) {
        ZEL_LOG_INFO("Exception trapped in CopyHashing: %s", error.what());
        return {};
    }
}

// Makes a hard link: both names then refer to the same file data. The system call refuses an
// existing target or one on another file system, and the result is then false.
bool WXWSysFileSystem::Link(std::wstring_view from, std::wstring_view to)
{
    try {
        return ::link(Zel::FileNameBytes(from).c_str(), Zel::FileNameBytes(to).c_str()) == 0;
    } catch (const std::exception& error) {
        ZEL_LOG_INFO("Exception trapped in Link: %s", error.what());
        return false;
    }
}

// The mode is a stdio one such as L"rb". A failed open gives null, but nothing is caught here, so
// an exception from the name conversion would reach the caller.
std::unique_ptr<ZelFile> WXWSysFileSystem::Open(std::wstring_view path, std::wstring_view mode)
{
    wxLogNull quiet;
    const std::string name = Zel::FileNameBytes(path);
    const std::string cMode = WideToUtf8(mode);
    std::FILE* stream = std::fopen(name.c_str(), cMode.c_str());
    if (stream == nullptr) {
        return nullptr;
    }
    return std::make_unique<WXZelFile>(stream);
}

// The result is never null: an empty directory name, or one that cannot be opened, gives an empty
// list. Subdirectories are listed but not entered, and the order is the one in which the toolkit
// finds the entries.
std::unique_ptr<T_SimpleList<Path>> WXWSysFileSystem::List(std::wstring_view directory, std::wstring_view pattern)
{
    auto listing = std::make_unique<T_SimpleList<Path>>(true, false);
    wxLogNull quiet;
    wxDir folder;
    if (directory.empty() || !folder.Open(ToWx(directory))) {
        return listing;
    }
    // Each path starts with the directory as it was given, so a relative one yields relative
    // paths: L"shows" and "a.txt" make L"shows/a.txt".
    const std::wstring prefix = std::wstring(directory) + L'/';
    wxString name;
    // Hidden entries are asked for, while "." and ".." stay out because wxDIR_DOTDOT is not among
    // the flags.
    for (bool found = folder.GetFirst(&name, ToWx(pattern), wxDIR_FILES | wxDIR_DIRS | wxDIR_HIDDEN); found;
         found = folder.GetNext(&name)) {
        listing->Add(new Path(prefix + ToWide(name)));
    }
    return listing;
}
