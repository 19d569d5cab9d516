/*
 * Keeps the maximum visual size in one atomic word and derives the limited sizes from it on
 * request. Each limit is a separate minimum per side, so it can only shrink a side and may change
 * the aspect ratio.
 */
#include "Engine/GPUEnginePreferencesService.h"

#include <algorithm>

GPUEnginePreferencesService::GPUEnginePreferencesService()
    : maxVisualSize_(Pack(800, 600))
{
}

GPUEnginePreferencesService::~GPUEnginePreferencesService() = default;

uint64_t GPUEnginePreferencesService::Pack(int32_t width, int32_t height) noexcept
{
    // Width fills the upper 32 bits and height the lower: 800 x 600 becomes 800 * 2^32 + 600.
    // Going through uint32_t keeps a negative height from sign-extending over the width.
    return static_cast<uint64_t>(static_cast<uint32_t>(width)) << 32 | static_cast<uint32_t>(height);
}

void GPUEnginePreferencesService::SetSettings(int32_t width, int32_t height) noexcept
{
    maxVisualSize_.store(Pack(width, height), std::memory_order_release);
}

GPUEnginePreferencesService::Size GPUEnginePreferencesService::GetMaxVisualSize() const noexcept
{
    const uint64_t word = maxVisualSize_.load(std::memory_order_acquire);
    return Size{static_cast<int32_t>(static_cast<uint32_t>(word >> 32)), static_cast<int32_t>(static_cast<uint32_t>(word))};
}

void GPUEnginePreferencesService::ClampTextureSize(int32_t& width, int32_t& height) const noexcept
{
    const int32_t side = maxTextureSize_.load(std::memory_order_acquire);
    width = std::min(width, side);
    height = std::min(height, side);
}

void GPUEnginePreferencesService::LimitVisualSize(int32_t& width, int32_t& height) const noexcept
{
    if (limitVisualSize_.load(std::memory_order_acquire)) {
        const Size maximum = GetMaxVisualSize();
        width = std::min(width, maximum.width);
        height = std::min(height, maximum.height);
    }
    // Runs whether or not the flag is set, so the result fits the texture limit either way.
    ClampTextureSize(width, height);
}

GPUEnginePreferencesService::Size GPUEnginePreferencesService::GetRenderSize() const noexcept
{
    Size size = GetMaxVisualSize();
    ClampTextureSize(size.width, size.height);
    return size;
}
