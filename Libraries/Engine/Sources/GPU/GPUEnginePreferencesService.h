#pragma once

#include <atomic>
#include <cstdint>

#include "System/T_Singleton.h"

namespace GPU_OLD {
class Renderer;
}

// The sizes the engine renders at, as the preferences set them. Written on
// the user-interface thread, read by the engine and source threads: the size
// is one atomic word, so a reader never sees the width of one size with the
// height of another.
class GPUEnginePreferencesService : public T_Singleton<GPUEnginePreferencesService> {
public:
    struct Size {
        int32_t width;
        int32_t height;
    };

    ~GPUEnginePreferencesService() override;

    // The maximum size of a visual: the output size the preferences choose.
    void SetSettings(int32_t width, int32_t height) noexcept;
    // Each side through the GPU's texture-size rule (the Flash player's base size).
    Size GetMaxVisualSize() const noexcept;
    // As set, without the GPU's rule.
    Size GetMaxVisualSetting() const noexcept;
    // Each side through the GPU's texture-size rule (movie and generator sizes).
    static Size ClampTextureSize(Size size);
    // Each side no larger than the maximum visual, then through the GPU's rule
    // (image sizes; 99999 x 99999 gives the limited maximum).
    Size LimitVisualSize(Size size) const;
    // The renderer's output size through the GPU's rule (effect passes).
    static Size GetRenderSize(const GPU_OLD::Renderer& renderer);

    // True when the engine drives its own outputs, false for the video-mapping
    // output.
    void SetNormalOutput(bool normal) noexcept { normalOutput_.store(normal, std::memory_order_release); }
    bool IsNormalOutput() const noexcept { return normalOutput_.load(std::memory_order_acquire); }

protected:
    friend class T_Singleton<GPUEnginePreferencesService>;
    GPUEnginePreferencesService();

private:
    static uint64_t Pack(int32_t width, int32_t height) noexcept;

    std::atomic<uint64_t> maxVisualSize_;
    // Nothing turns the limit off.
    const bool limitEnabled_ = true;
    std::atomic<bool> normalOutput_{true};
};
