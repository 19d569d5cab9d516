#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <string_view>

#include <sys/stat.h>

#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "File/ZelAtomicSave.h"
#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "Model/MediaLibrary.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"

namespace {

// Entry names are relative and never climb out of the directory. Split by
// hand: a path made of the wide name would throw for characters the locale
// cannot convert.
bool StaysInside(const std::wstring& name)
{
    if (name.empty() || name[0] == L'/') {
        return false;
    }
    for (std::size_t start = 0; start <= name.size();) {
        const std::size_t end = std::min(name.find(L'/', start), name.size());
        if (std::wstring_view(name).substr(start, end - start) == L"..") {
            return false;
        }
        start = end + 1;
    }
    return true;
}

bool ReadEntry(wxZipInputStream& zip, std::string& bytes)
{
    bytes.clear();
    char buffer[32768];
    while (true) {
        zip.Read(buffer, sizeof buffer);
        const size_t read = zip.LastRead();
        bytes.append(buffer, read);
        if (zip.Eof()) {
            return true;
        }
        if (!zip.IsOk() || read == 0) {
            return false;
        }
    }
}

} // namespace

void MediaLibrary::ExtractArchive(const Path& archive, const Path& directory,
                                  const std::function<bool(const std::wstring& name)>& take)
{
    if (!archive.IsFile() || !directory.IsDirectory()) {
        return;
    }
    wxFFileInputStream file(wxString(archive.GetPath()), "rb");
    if (!file.IsOk()) {
        return;
    }
    wxZipInputStream zip(file);
    const std::wstring base = directory.GetPath();
    const std::wstring separator = !base.empty() && base.back() == L'/' ? L"" : L"/";
    for (std::unique_ptr<wxZipEntry> entry(zip.GetNextEntry()); entry != nullptr; entry.reset(zip.GetNextEntry())) {
        const std::wstring name = entry->GetName(wxPATH_UNIX).ToStdWstring();
        if (!take(name)) {
            continue;
        }
        if (!StaysInside(name)) {
            ZEL_LOG_ERROR("Skipping archive entry %s: it leaves its folder", WideToUtf8(name).c_str());
            continue;
        }
        const std::wstring target = base + separator + name;
        const int mode = entry->GetMode() & 0777;
        if (entry->IsDir()) {
            // As the file system holds the name: the toolkit's own form of a
            // byte outside UTF-8 would make a folder of another name.
            const std::filesystem::path folder = Zel::FileSystemPath(target);
            std::error_code error;
            std::filesystem::create_directories(folder.parent_path(), error);
            if (::mkdir(folder.c_str(), mode != 0 ? mode : 0777) != 0 && errno != EEXIST) {
                // Told as the toolkit tells a folder it cannot make: in the
                // log and in its error box.
                const int failure = errno;
                std::wstring shown = Zel::ShownFileName(target);
                while (shown.size() > 1 && shown.back() == L'/') {
                    shown.pop_back(); // a folder entry's name ends in one
                }
                wxLogSysError(failure, _("Directory '%s' couldn't be created"), wxString(shown));
                return;
            }
            continue;
        }
        std::string bytes;
        if (!zip.OpenEntry(*entry) || !ReadEntry(zip, bytes)) {
            ZEL_LOG_ERROR("Cannot read archive entry %s", WideToUtf8(name).c_str());
            return;
        }
        const std::filesystem::path path(Zel::FileNameBytes(target));
        std::error_code ec;
        std::filesystem::create_directories(path.parent_path(), ec);
        if (!Zel::SaveFileAtomically(path, bytes)) {
            return;
        }
    }
}

void MediaLibrary::InstallDefaultContent(const Path& archive, const Path& root, const std::set<int32_t>& folders)
{
    ExtractArchive(archive, root, [&folders](const std::wstring& name) {
        if (name.size() <= 3 || name[3] != L'_') {
            return false;
        }
        long number = 0;
        if (!wxString(name.substr(0, 3)).ToLong(&number)) {
            return false;
        }
        return number >= 0 && number <= 255 && folders.count(static_cast<int32_t>(number)) != 0;
    });
}
