/*
 * Turns text into a path, its directory and its name once, when a Path is built. Backslashes are
 * converted first, since the later steps look only for "/" and ":". Aliases come from one list
 * shared by the whole process, searched in order of definition, so an alias must be set before the
 * paths that use it are built.
 */
#include "System/Path.h"

#include <algorithm>

// Constant-initialised, so paths built during other static initialisation
// already find it.
constinit std::vector<Path::Alias> Path::aliases_;

Path::Path(const std::wstring& text)
{
    const std::wstring canonical = getCanonicalForm(text);
    // Taken from the text before alias replacement, so "tres:" has an empty name whatever its
    // value; the directory comes from the resolved path.
    name_ = getName(canonical);
    path_ = getPath(canonical);
    directory_ = getDirectory(path_);
}

void Path::SetAlias(const std::wstring& name, const std::wstring& value)
{
    // Looks at names only, so an alias defined with an empty value also blocks a later definition.
    const bool defined = std::any_of(aliases_.begin(), aliases_.end(),
                                     [&](const Alias& alias) { return alias.name == name; });
    if (defined) {
        return;
    }
    std::wstring canonical = getCanonicalForm(value);
    if (!canonical.empty() && canonical.back() != L'/') {
        canonical += L'/';
    }
    aliases_.push_back(Alias{std::move(canonical), name});
}

std::wstring Path::resolveAlias(const std::wstring& name)
{
    for (const Alias& alias : aliases_) {
        if (alias.name == name) {
            return alias.value;
        }
    }
    return {};
}

std::wstring Path::getCanonicalForm(const std::wstring& text)
{
    std::wstring canonical = text;
    searchAndReplace(canonical, L"\\", L"/");
    return canonical;
}

void Path::searchAndReplace(std::wstring& text, const std::wstring& what, const std::wstring& with)
{
    if (what.empty()) {
        return;
    }
    for (std::wstring::size_type at = text.find(what); at != std::wstring::npos;
         at = text.find(what, at + with.size())) {
        text.replace(at, what.size(), with);
    }
}

std::wstring Path::getName(const std::wstring& canonical)
{
    const auto slash = canonical.rfind(L'/');
    const auto colon = canonical.rfind(L':');
    if (slash == std::wstring::npos && colon == std::wstring::npos) {
        return canonical;
    }
    // The later separator wins: "/a/b:c" gives "c", "x:dir/file" gives "file".
    std::wstring::size_type last = slash;
    if (slash == std::wstring::npos || (colon != std::wstring::npos && colon > slash)) {
        last = colon;
    }
    return canonical.substr(last + 1);
}

std::wstring Path::getPath(const std::wstring& canonical)
{
    const auto colon = canonical.find(L':');
    if (colon == std::wstring::npos) {
        return canonical;
    }
    const std::wstring value = resolveAlias(canonical.substr(0, colon));
    // An undefined alias and one with an empty value look alike here; both leave the text as it
    // is.
    if (value.empty()) {
        return canonical;
    }
    return value + canonical.substr(colon + 1);
}

std::wstring Path::getDirectory(const std::wstring& path)
{
    const auto slash = path.rfind(L'/');
    // Without a slash the whole path stands for the directory.
    if (slash == std::wstring::npos) {
        return path;
    }
    return path.substr(0, slash + 1);
}
