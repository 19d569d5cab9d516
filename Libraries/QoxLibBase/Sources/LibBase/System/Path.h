#pragma once

#include <string>
#include <vector>

// A file or folder name as a wide string. A leading "alias:" is replaced by the
// alias's value when the Path is built, so the stored path is ready to use.
// Aliases are defined at start-up, before other threads build paths.
class Path {
public:
    struct Alias {
        std::wstring value; // canonical form, ending with "/" unless empty
        std::wstring name;  // without the colon
    };

    Path() = default;
    explicit Path(const std::wstring& text);

    const std::wstring& GetPath() const { return path_; }
    const std::wstring& GetDirectory() const { return directory_; }
    const std::wstring& GetName() const { return name_; }
    bool IsNull() const { return path_.empty(); }

    // Full paths only, exactly (case matters).
    bool operator==(const Path& other) const { return path_ == other.path_; }
    bool operator!=(const Path& other) const { return !(*this == other); }

    // The first definition of a name stays.
    static void SetAlias(const std::wstring& name, const std::wstring& value);
    // The value of the alias named exactly so, or empty.
    static std::wstring resolveAlias(const std::wstring& name);
    // Backslashes become slashes.
    static std::wstring getCanonicalForm(const std::wstring& text);
    // Replaces every occurrence of what, left to right, never searching an
    // inserted replacement again. An empty what changes nothing.
    static void searchAndReplace(std::wstring& text, const std::wstring& what, const std::wstring& with);

private:
    static std::wstring getName(const std::wstring& canonical);
    static std::wstring getPath(const std::wstring& canonical);
    static std::wstring getDirectory(const std::wstring& path);

    std::wstring path_;
    std::wstring directory_;
    std::wstring name_;

    // In order of definition; only grows during the run.
    static std::vector<Alias> aliases_;
};
