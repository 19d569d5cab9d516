#pragma once

#include <string_view>

#include "System/Path.h"
#include "System/T_SimpleList.h"

// The entries of one folder that match a wildcard pattern, as paths owned by
// the list. A folder of the resource archive lists every depth below it,
// sorted by name and ignoring case; a folder on disk lists its direct
// children in the operating system's order, matching case.
class Dir : public T_SimpleList<Path> {
public:
    explicit Dir(const Path& path);
    ~Dir() override;

    Path& GetPath() noexcept { return path_; }
    const Path& GetPath() const noexcept { return path_; }

    // Replaces the list with the matching entries and returns their number;
    // 0 when the path is no directory.
    int Scan(std::wstring_view pattern);

private:
    Path path_;
};
