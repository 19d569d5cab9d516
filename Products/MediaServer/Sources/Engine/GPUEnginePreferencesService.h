#pragma once

#include <atomic>
#include <cstdint>

#include "System/T_Singleton.h"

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
    Size GetMaxVisualSize() const noexcept;

    // True when the engine drives its own outputs, false for the video-mapping
    // output.
    void SetNormalOutput(bool normal) noexcept { normalOutput_.store(normal, std::memory_order_release); }
    bool IsNormalOutput() const noexcept { return normalOutput_.load(std::memory_order_acquire); }

    // The graphics processor's largest texture side; the GPU layer sets it
    // once it knows the device.
    void SetMaxTextureSize(int32_t side) noexcept { maxTextureSize_.store(side, std::memory_order_release); }
    // Whether visuals are held to the maximum visual size.
    void SetLimitVisualSize(bool on) noexcept { limitVisualSize_.store(on, std::memory_order_release); }

    // Each side limited to the texture limit.
    void ClampTextureSize(int32_t& width, int32_t& height) const noexcept;
    // Each side limited to the maximum visual size when that limit is on,
    // then to the texture limit.
    void LimitVisualSize(int32_t& width, int32_t& height) const noexcept;
    // The renderer's size (the maximum visual size) within the texture limit.
    Size GetRenderSize() const noexcept;

protected:
    friend class T_Singleton<GPUEnginePreferencesService>;
    GPUEnginePreferencesService();

private:
    static uint64_t Pack(int32_t width, int32_t height) noexcept;

    std::atomic<uint64_t> maxVisualSize_;
    std::atomic<bool> normalOutput_{true};
    std::atomic<int32_t> maxTextureSize_{8192};
    std::atomic<bool> limitVisualSize_{true};
};
