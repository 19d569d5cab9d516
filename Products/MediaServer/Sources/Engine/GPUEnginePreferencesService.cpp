#include "Engine/GPUEnginePreferencesService.h"

GPUEnginePreferencesService::GPUEnginePreferencesService()
    : maxVisualSize_(Pack(800, 600))
{
}

GPUEnginePreferencesService::~GPUEnginePreferencesService() = default;

uint64_t GPUEnginePreferencesService::Pack(int32_t width, int32_t height) noexcept
{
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
