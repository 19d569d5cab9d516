#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "Hash/ZelFileHash.h"
#include "Pointers/T_Installable.h"
#include "System/FileKinds.h"
#include "System/Path.h"
#include "System/T_SimpleList.h"
#include "System/ZelFile.h"

// The media server's one door to the file system. Paths handed to it are
// already resolved (Path::GetPath); it resolves no aliases, except that
// CreateDirs builds a Path from its text. Results are returned as copies, so
// every operation may be called from any thread.
class SysFileSystem : public T_Installable<SysFileSystem> {
public:
    ~SysFileSystem() override = default;

    // EntryType: a directory, else a regular file (links followed), else missing.
    virtual int GetEntryType(std::wstring_view path) = 0;
    // FileKind of the name, from its extension; the file need not exist.
    virtual int GetFileKind(std::wstring_view path) = 0;
    // "/a/b/c.txt" gives "/a/b", "c" and "" (no volumes here).
    virtual std::wstring GetDirectoryPart(std::wstring_view path) = 0;
    virtual std::wstring GetBaseName(std::wstring_view path) = 0;
    virtual std::wstring GetVolume(std::wstring_view path) = 0;
    virtual wchar_t GetSeparator() = 0;

    // True when a directory of that name exists afterwards.
    virtual bool CreateDir(std::wstring_view path) = 0;
    // Creates every missing level; levels made before a failure remain.
    virtual bool CreateDirs(std::wstring_view path) = 0;
    // Replaces an existing target.
    virtual bool Rename(std::wstring_view from, std::wstring_view to) = 0;
    virtual bool Remove(std::wstring_view path) = 0;
    virtual bool Copy(std::wstring_view from, std::wstring_view to, bool overwrite) = 0;
    // Copy with overwrite that hashes the bytes as it writes them: the MD5 of
    // the copy, all zero (and no target) when it failed.
    virtual Zel::FileHash CopyHashing(std::wstring_view from, std::wstring_view to) = 0;
    // Gives the file a second name, never replacing an existing one; false
    // when that is not possible (another file system, a name taken).
    virtual bool Link(std::wstring_view from, std::wstring_view to) = 0;
    // A C library mode ("rb", "wb"); null when the file cannot be opened.
    virtual std::unique_ptr<ZelFile> Open(std::wstring_view path, std::wstring_view mode) = 0;
    // The direct children matching the pattern ('*' and '?', case-sensitive),
    // hidden ones included, each named directory + "/" + name, in the
    // operating system's order; empty when the folder cannot be opened.
    virtual std::unique_ptr<T_SimpleList<Path>> List(std::wstring_view directory, std::wstring_view pattern) = 0;
};
