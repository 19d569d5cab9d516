#pragma once

#include <cstdint>
#include <string>

#include "System/Path.h"

// The head of a fixture personality file: how a lighting console addresses
// the media server (name, identifier, DMX footprint). The controls in the
// file are read by the control room.
class Fixture {
public:
    explicit Fixture(Path path);

    // Reads the file's "Xev_FIXTURE" element; false (logged, except for a
    // missing file) when the file is missing, malformed or has no SIZE.
    bool Load();

    const std::wstring& GetName() const noexcept { return name_; }
    const std::wstring& GetGuid() const noexcept { return guid_; }
    int32_t GetSize() const noexcept { return size_; }
    const Path& GetPath() const noexcept { return path_; }

private:
    Path path_;
    std::wstring name_;
    std::wstring guid_;
    int32_t size_ = 0;
};
