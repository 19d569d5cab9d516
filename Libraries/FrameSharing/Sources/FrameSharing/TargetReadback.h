#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace GPU_OLD {
class GPUSurface;
class Renderer;
class RenderTarget2D;
class Texture2D;
}

namespace FrameSharing {

// A render target of the renderer that a frame is drawn into and read back
// from, top row first. Between Bind and Unbind the target is the renderer's
// current one; the renderer's context must be current throughout.
class TargetReadback {
public:
    explicit TargetReadback(GPU_OLD::Renderer* renderer);
    ~TargetReadback();

    TargetReadback(const TargetReadback&) = delete;
    TargetReadback& operator=(const TargetReadback&) = delete;

    // Makes the target of that size (again when the size changed) and begins
    // rendering into it with a full viewport; false when it cannot.
    bool Bind(int32_t width, int32_t height);
    // Draws the texture over the whole bound target, unblended.
    bool DrawTexture(GPU_OLD::Texture2D* texture);
    // Copies the bound target's pixels (blue, green, red, alpha) to rows of
    // width x 4 bytes, top row first; none when destination is null. Then
    // ends the rendering into the target.
    void ReadAndUnbind(uint8_t* destination);
    bool IsBound() const noexcept { return bound_; }
    // How many times pixels were read back.
    uint64_t GetReadCount() const noexcept { return reads_; }

private:
    GPU_OLD::Renderer* renderer_;
    std::unique_ptr<GPU_OLD::RenderTarget2D> target_;
    std::unique_ptr<GPU_OLD::GPUSurface> surface_;
    std::vector<uint8_t> rows_;
    bool bound_ = false;
    uint64_t reads_ = 0;
};

} // namespace FrameSharing
