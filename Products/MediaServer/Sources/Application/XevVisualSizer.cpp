/*
 * Decides the pixel size for each kind of visual, overwriting the width and height passed in.
 * Movies, images and generators start from the size given, while Flash and snapshots ignore it.
 */
#include "Application/XevVisualSizer.h"

#include <algorithm>

#include "Engine/GPUEnginePreferencesService.h"
#include "System/SetupData.h"

namespace {

int32_t ReadMaximum(const wchar_t* key, int32_t fallback)
{
    int value = fallback;
    SetupData* setup = SetupData::GetInstance();
    if (!setup->GetInt(key, value)) {
        value = fallback;
        setup->SetInt(key, value);
    }
    // Only the returned value is raised: a stored 4 gives 8, and the setup keeps 4.
    return std::max(value, 8);
}

// Truncated toward zero, as the single-precision arithmetic gives it.
int32_t Scale(int32_t side, float factor)
{
    return static_cast<int32_t>(static_cast<float>(side) * factor);
}

} // namespace

void MovieSizer::AdjustSize(int32_t& width, int32_t& height)
{
    GPUEnginePreferencesService::Instance()->ClampTextureSize(width, height);
}

void ImageSizer::AdjustSize(int32_t& width, int32_t& height)
{
    GPUEnginePreferencesService::Instance()->LimitVisualSize(width, height);
}

void GeneratorSizer::AdjustSize(int32_t& width, int32_t& height)
{
    GPUEnginePreferencesService::Instance()->ClampTextureSize(width, height);
    // Each side is cut on its own, so the aspect ratio can change.
    width = std::min(width, 1920);
    height = std::min(height, 1920);
}

FlashSizer::FlashSizer()
    : maxWidth_(ReadMaximum(L"MAXFLASHWIDTH_V5", 1920))
    , maxHeight_(ReadMaximum(L"MAXFLASHHEIGHT_V5", 1080))
{
}

void FlashSizer::AdjustSize(int32_t& width, int32_t& height)
{
    const GPUEnginePreferencesService::Size render = GPUEnginePreferencesService::Instance()->GetRenderSize();
    width = render.width;
    height = render.height;
    // Width is fitted first, then the height that results. Each step scales both sides by one
    // factor and rounds the width down to a multiple of 4: with the default maxima, 1004 x 2160 is
    // halved to 502 x 1080 and ends as 500 x 1080.
    if (width > maxWidth_) {
        const float factor = static_cast<float>(maxWidth_) / static_cast<float>(width);
        width = Scale(width, factor) / 4 * 4;
        height = Scale(height, factor);
    }
    if (height > maxHeight_) {
        const float factor = static_cast<float>(maxHeight_) / static_cast<float>(height);
        width = Scale(width, factor) / 4 * 4;
        height = Scale(height, factor);
    }
}

void XevSnapshotSizer::AdjustSize(int32_t& width, int32_t& height)
{
    width = 260;
    height = 196;
}

// The sizers are members of this object, so callers must not delete them.
VisualSizer* XevVisualSizer::GetSizer(unsigned kind)
{
    switch (kind) {
    case 0:
        return &image_;
    case 1:
    case 2:
        return &movie_;
    case 3:
        return &flash_;
    case 4:
        return &generator_;
    default:
        return nullptr;
    }
}
