#pragma once

#include <mutex>

#include <wx/string.h>

#include "System/SysFileSystem.h"

// SysFileSystem over the toolkit's file facilities. The toolkit's own error
// messages are switched off around every operation that could raise one, so
// failures show only in the results.
class WXWSysFileSystem final : public SysFileSystem {
public:
    int GetEntryType(std::wstring_view path) override;
    int GetFileKind(std::wstring_view path) override;
    std::wstring GetDirectoryPart(std::wstring_view path) override;
    std::wstring GetBaseName(std::wstring_view path) override;
    std::wstring GetVolume(std::wstring_view path) override;
    wchar_t GetSeparator() override;

    bool CreateDir(std::wstring_view path) override;
    bool CreateDirs(std::wstring_view path) override;
    bool Rename(std::wstring_view from, std::wstring_view to) override;
    bool Remove(std::wstring_view path) override;
    bool Copy(std::wstring_view from, std::wstring_view to, bool overwrite) override;
    Zel::FileHash CopyHashing(std::wstring_view from, std::wstring_view to) override;
    bool Link(std::wstring_view from, std::wstring_view to) override;
    std::unique_ptr<ZelFile> Open(std::wstring_view path, std::wstring_view mode) override;
    std::unique_ptr<T_SimpleList<Path>> List(std::wstring_view directory, std::wstring_view pattern) override;

private:
    int KindFromMimeType(const wxString& extension);

    // The toolkit loads its MIME database on first use, unguarded.
    std::mutex mimeMutex_;
};
