/*
 * Holds the maximum visual size as one packed atomic word and derives from it, or from a given
 * size, the sizes to render at. GPULevelService must exist before a size is clamped, since its
 * instance is used unchecked.
 */
#include "GPU/GPUEnginePreferencesService.h"

#include <algorithm>

#include "Renderer/Renderer.h"
#include "Service/GPULevelService.h"

GPUEnginePreferencesService::GPUEnginePreferencesService()
    : maxVisualSize_(Pack(800, 600))
{
}

GPUEnginePreferencesService::~GPUEnginePreferencesService() = default;

uint64_t GPUEnginePreferencesService::Pack(int32_t width, int32_t height) noexcept
{
    // Width fills the upper 32 bits, height the lower. Going through uint32_t keeps a negative
    // height from spreading its sign bits over the width.
    return static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 | static_cast<uint32_t>(height);
}

void GPUEnginePreferencesService::SetSettings(int32_t width, int32_t height) noexcept
{
    maxVisualSize_.store(Pack(width, height), std::memory_order_release);
}

GPUEnginePreferencesService::Size GPUEnginePreferencesService::GetMaxVisualSize() const noexcept
{
    return ClampTextureSize(GetMaxVisualSetting());
}

GPUEnginePreferencesService::Size GPUEnginePreferencesService::ClampTextureSize(Size size)
{
    const GPULevelService* levels = GPULevelService::Instance();
    return Size{levels->ClampTextureSize(size.width), levels->ClampTextureSize(size.height)};
}

GPUEnginePreferencesService::Size GPUEnginePreferencesService::LimitVisualSize(Size size) const
{
    if (!limitEnabled_) {
        return size;
    }
    // Read once, so both sides are held to the same setting even if SetSettings runs meanwhile.
    // Sides are limited separately: 1000 x 300 under 800 x 600 becomes 800 x 300 before the GPU's
    // rule, changing its proportions.
    const Size maximum = GetMaxVisualSetting();
    return ClampTextureSize(Size{std::min(maximum.width, size.width), std::min(maximum.height, size.height)});
}

GPUEnginePreferencesService::Size GPUEnginePreferencesService::GetRenderSize(const GPU_OLD::Renderer& renderer)
{
    const GPU_OLD::Int2 size = renderer.GetSize();
    return ClampTextureSize(Size{size.x, size.y});
}

GPUEnginePreferencesService::Size GPUEnginePreferencesService::GetMaxVisualSetting() const noexcept
{
    const uint64_t word = maxVisualSize_.load(std::memory_order_acquire);
    return Size{static_cast<int32_t>(static_cast<uint32_t>(word >> 32)), static_cast<int32_t>(static_cast<uint32_t>(word))};
}
