#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class Dir;

// A file name of the media server. The text may begin with an alias and a
// colon ("res:bitmaps/x.png"); the alias is replaced only when the path is
// used, so stored paths survive moves of the program and the user's folders.
// A path marked as lying in the resource archive reads "res:" as the archive
// and the rest as an entry name.
//
// Every text form is recomputed on each call and returned as a copy. The
// alias table has no lock: aliases are defined during start-up, before other
// threads use paths, and only read afterwards.
class Path {
public:
    // One entry of the process-wide alias table.
    struct Alias {
        std::wstring value; // may itself begin with another alias
        std::wstring name;  // without the colon
    };

    Path() = default;
    // The archive flag is set only when mayBeInArchive is true and the
    // installed resource archive holds the entry.
    explicit Path(const wchar_t* text, bool mayBeInArchive = false);
    explicit Path(std::wstring text, bool mayBeInArchive = false);

    // Defines an alias, or replaces the value of an existing one. Paths built
    // earlier see the new value when they are next used.
    static void SetAlias(std::wstring_view name, std::wstring_view value);
    static std::optional<std::wstring> FindAlias(std::wstring_view name);

    // The text with its alias chain replaced, each value followed by separator.
    // A chain that does not end within 32 aliases is logged and left as written.
    std::wstring Resolve(wchar_t separator) const;
    // Resolve with '/': the form handed to the file system.
    std::wstring GetPath() const;
    static wchar_t GetNativeSeparator();
    // The resolved path with "." kept, ".." applied, empty components and the
    // trailing separator dropped; empty for "/" and for the empty text.
    std::wstring GetCanonicalForm() const;
    // The last component of the canonical form ("/a" stays "/a").
    std::wstring GetName() const;
    // A display form of the resolved path of at most maximumLength characters,
    // with middle folders replaced by "...".
    std::wstring GetAbbreviated(unsigned maximumLength) const;

    bool IsFile() const;
    bool IsDirectory() const;
    bool Exists() const;
    // A code of FileKind (System/FileKinds.h).
    int GetFileType() const;
    // The unscanned folder that holds this path, on disk.
    std::unique_ptr<Dir> GetParentDir() const;

    // Adds a relative component to a directory path. Returns whether the new
    // path names a file; false without change for a path that is no
    // directory, an empty path or an absolute component.
    bool Append(std::wstring_view component);

    const std::wstring& GetText() const noexcept { return text_; }
    bool IsInArchive() const noexcept { return inArchive_; }

private:
    int GetEntryType() const;
    void MarkIfInArchive();

    std::wstring text_;
    bool inArchive_ = false;
};
