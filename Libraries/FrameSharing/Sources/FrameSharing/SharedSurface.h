#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace FrameSharing {

// A picture in shared memory that another process of this user finds by a
// 32-bit identifier: four bytes a pixel, rows of GetBytesPerRow bytes. The
// segment is created 0600 and only opened when this user owns it. The
// maker's object removes the name when it goes; every process that looked
// the surface up keeps its own view until it lets its object go.
class SharedSurface {
public:
    // A new surface with a fresh non-zero identifier; null when it cannot be
    // made or the size is empty.
    static std::unique_ptr<SharedSurface> Create(int32_t width, int32_t height);
    // The surface of that identifier; null when there is none, it is not
    // this user's, or its size does not fit its segment.
    static std::unique_ptr<SharedSurface> Lookup(uint32_t id);
    ~SharedSurface();

    SharedSurface(const SharedSurface&) = delete;
    SharedSurface& operator=(const SharedSurface&) = delete;

    uint32_t GetId() const noexcept { return id_; }
    int32_t GetWidth() const noexcept { return width_; }
    int32_t GetHeight() const noexcept { return height_; }
    int32_t GetBytesPerRow() const noexcept { return width_ * 4; }
    uint8_t* GetPixels() const noexcept;

    // The segment name of an identifier.
    static std::string NameOf(uint32_t id);

private:
    SharedSurface(uint32_t id, int descriptor, void* mapping, size_t size, bool owner);

    uint32_t id_;
    int descriptor_;
    void* mapping_;
    size_t mappedSize_;
    bool owner_;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

} // namespace FrameSharing
