#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "Renderer/GPUTypes.h"
#include "Renderer/Texture.h"

namespace GPU_OLD {
class Renderer;
}

class PooledRenderTarget2D;

// The render targets of the engine's frames, reused by exact size. A target
// is free when only the pool holds it; free targets not handed out for five
// seconds are dropped. Used on the engine thread only; the targets' use
// counts are atomic, so a reference may be let go on another thread.
class RenderTargetPool {
public:
    static constexpr size_t kCapacity = 360;
    static constexpr double kIdleSeconds = 5.0;
    static constexpr double kReportSeconds = 10.0;

    RenderTargetPool(GPU_OLD::Renderer* renderer, GPU_OLD::Int2 maxSize);
    // Targets still held elsewhere live until their last holder lets go.
    ~RenderTargetPool();

    RenderTargetPool(const RenderTargetPool&) = delete;
    RenderTargetPool& operator=(const RenderTargetPool&) = delete;

    // A cleared target of exactly this size, empty when none can be made.
    // Throws std::bad_alloc when the pool is full.
    GPU_OLD::TextureRef Allocate(GPU_OLD::Int2 size);
    // A target for a caller that draws every pixel of it: a target used
    // before keeps its old picture (clearing it costs a pass), a new one is
    // cleared. Throws std::bad_alloc when the pool is full.
    GPU_OLD::TextureRef AllocateToOverwrite(GPU_OLD::Int2 size);
    // Once per engine frame, after its rendering.
    void Recycle();
    // The render target a reference of Allocate holds (every texture of the
    // pool is one), null for an empty one: no cast to find it.
    static GPU_OLD::RenderTarget2D* TargetOf(const GPU_OLD::TextureRef& target) noexcept
    {
        return static_cast<GPU_OLD::RenderTarget2D*>(target.Get());
    }

    size_t GetCount() const noexcept { return count_; }
    GPU_OLD::Int2 GetMaxSize() const noexcept { return maxSize_; }
    size_t GetHighWatermark() const noexcept { return highWatermark_; }
    // The target of an entry, for checks.
    GPU_OLD::Texture* GetEntryTarget(size_t index) const;

private:
    struct Entry {
        PooledRenderTarget2D* target = nullptr;
        int32_t width = 0;
        int32_t height = 0;
        double lastHandedOut = 0.0;
    };

    GPU_OLD::TextureRef Take(GPU_OLD::Int2 size, bool clearReused);
    void ClearTarget(GPU_OLD::Texture2D* target);
    static double Now();

    std::array<Entry, kCapacity> entries_{};
    size_t count_ = 0;
    GPU_OLD::Int2 maxSize_;
    GPU_OLD::Renderer* renderer_;
    size_t highWatermark_ = 0;
    double lastReport_ = 0.0;
};
