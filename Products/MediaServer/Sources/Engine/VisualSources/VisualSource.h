#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "System/Path.h"

namespace GPU_OLD {
class Renderer;
class Texture2D;
}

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

    // What plays: still image, movie, live or generated, Flash movie.
    enum Kind : int32_t { kStillImage = 0, kMovie = 1, kLive = 2, kFlash = 3 };
    // From the file's kind until the decoders report their own.
    virtual int32_t GetKind() const;
    // The decoded size; 0 until a decoder knows it.
    virtual int32_t GetWidth() const { return 0; }
    virtual int32_t GetHeight() const { return 0; }
    // Non-zero while a layer or cell has the source started.
    int32_t GetStartCount() const noexcept { return startCount_.load(std::memory_order_relaxed); }
    void AddStart() noexcept { startCount_.fetch_add(1, std::memory_order_relaxed); }
    void RemoveStart() noexcept { startCount_.fetch_sub(1, std::memory_order_relaxed); }

    // What the render engine asks of a visual.
    // Length in seconds; 0 for visuals without one.
    virtual double GetDuration() const { return 0.0; }
    virtual bool GetAlphaFlag() const { return false; }
    virtual bool HasInputs() const { return false; }
    virtual void SetInput(std::wstring_view /*text*/) {}
    virtual int GetParameterCount() const { return 0; }
    virtual void SetParameter(int /*index*/, float /*value*/) {}
    // The controller's playback position in seconds, before GetTexture.
    virtual void SetTime(double /*seconds*/) {}
    // The current frame, uploaded on demand; null when none is ready.
    virtual GPU_OLD::Texture2D* GetTexture(GPU_OLD::Renderer* /*renderer*/) { return nullptr; }

    bool ignoreAlpha = false;

private:
    Path path_;
    ContentHash hash_{};
    std::wstring name_;
    bool open_ = true;
    float snapshotPosition_ = -1.0f;
    std::atomic<int32_t> startCount_{0};
};
