#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "System/Path.h"

// A playable visual (movie, picture, camera, generator). Decoding, frames and
// the source's worker thread join this class later; the media library and the
// show model hand sources around by address and read the fields below.
class VisualSource {
public:
    // Two 64-bit words of the file content's MD5, byte 0 first; all zero when
    // the source has none.
    using ContentHash = std::array<uint8_t, 16>;

    VisualSource() = default;
    explicit VisualSource(Path path, const ContentHash& hash = {}, std::wstring name = {});
    virtual ~VisualSource() = default;

    VisualSource(const VisualSource&) = delete;
    VisualSource& operator=(const VisualSource&) = delete;

    const Path& GetPath() const noexcept { return path_; }
    const ContentHash& GetContentHash() const noexcept { return hash_; }
    // Generators carry the name of their description; file sources none.
    const std::wstring& GetName() const noexcept { return name_; }

    // Closing lets go of the file (waiting while the worker is busy); opening
    // takes it again.
    virtual void Close() { open_ = false; }
    virtual void Open() { open_ = true; }
    bool IsOpen() const noexcept { return open_; }

    // Prepares the snapshot picture at a relative position (0 to 1).
    virtual void PrepareSnapshot(float position) { snapshotPosition_ = position; }
    float GetSnapshotPosition() const noexcept { return snapshotPosition_; }

    // True for image sources and movie players, whose thumbnails are cached
    // beside their files.
    virtual bool UsesThumbnailCache() const { return false; }

    bool ignoreAlpha = false;

private:
    Path path_;
    ContentHash hash_{};
    std::wstring name_;
    bool open_ = true;
    float snapshotPosition_ = -1.0f;
};
