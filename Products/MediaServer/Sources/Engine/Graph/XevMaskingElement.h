#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "Engine/Graph/XevPassThroughElement.h"
#include "Renderer/GPUSurface.h"

class PixelBuffer;
namespace GPU_OLD {
class BitmapTexture2D;
class PixelShader;
class ShaderProgram;
} // namespace GPU_OLD

// The layer's colour work, key and soft crop in one pass: tint, hue,
// saturation and value, brightness and contrast, a brightness or colour key
// and a quadrilateral crop with a soft edge. Below GPU level 2 only the tint
// and a hard crop remain. With its neutral settings the picture passes
// unchanged.
class XevMaskingElement : public XevPassThroughElement {
public:
    XevMaskingElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevMaskingElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    void BeforeFrame(double& elapsed) override;
    void ProcessElement() override;
    bool IsPassThrough() const override;
    // As decided before this frame.
    bool PassesThisFrame() const noexcept { return passThrough_; }

    // The key's opacity per brightness column: N x H pixels, four equal bytes
    // each, every row the same; null below GPU level 2.
    const PixelBuffer* GetFilterBitmap() const noexcept { return filterBitmap_.get(); }
    GPU_OLD::BitmapTexture2D* GetFilterTexture() const noexcept { return filterTexture_.get(); }
    // The crop corners in picture coordinates (top-left origin).
    const GPU_OLD::GPUCropSurface::Corners& GetCorners() const noexcept { return corners_; }

    // Fills row 0 of the bitmap with the key of mask type 1 or 2 (others
    // leave it) and copies it to the other rows.
    static void BuildFilter(PixelBuffer& bitmap, int32_t type, float centre, float width, float smoothing);

private:
    void ReadLayer();
    void ReadMask();
    void SelectShader();
    void Draw(GPU_OLD::Texture2D* input, GPU_OLD::Texture2D* target);

    GPU_OLD::Renderer* renderer_ = nullptr;
    std::unique_ptr<GPU_OLD::GPUCropSurface> lumaSurface_;
    std::unique_ptr<GPU_OLD::GPUCropSurface> chromaSurface_;
    std::unique_ptr<GPU_OLD::GPUCropSurface> plainSurface_;
    std::unique_ptr<GPU_OLD::GPUCropSurface> basicSurface_;
    GPU_OLD::PixelShader* shader_ = nullptr;
    GPU_OLD::ShaderProgram* program_ = nullptr;
    GPU_OLD::GPUCropSurface* surface_ = nullptr;
    std::unique_ptr<PixelBuffer> filterBitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> filterTexture_;
    std::array<float, 3> colour_{1.0F, 1.0F, 1.0F};
    std::array<float, 3> hsv_{};
    float brightness_ = 0.5F;
    float contrast_ = 0.0F;
    GPU_OLD::GPUCropSurface::Corners corners_{};
    float softness_ = 0.0F;
    float maskCentre_ = 0.0F;
    float maskWidth_ = 0.0F;
    float maskSmoothing_ = 0.0F;
    uint8_t maskType_ = 0;
    uint8_t level_ = 0;
    bool passThrough_ = true;
};
