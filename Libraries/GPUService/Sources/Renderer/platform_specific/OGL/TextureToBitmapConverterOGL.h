#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Renderer/TextureToBitmapConverter.h"

namespace GPU_OLD {

class GPUSurface;
class RenderTarget2D;

// The OpenGL converter: draws the texture scaled into a private render target
// of its size and reads it back with glReadPixels, synchronously, so the
// bitmap is complete when a conversion returns. Besides the bitmap it reads
// into outside memory, and lets a caller draw into its target itself: the
// one read-back path of everything that takes frames off the GPU.
class TextureToBitmapConverterOGL : public TextureToBitmapConverter {
public:
    // Null without a renderer. A size the renderer cannot make a target of
    // leaves the converter without one: every conversion then returns -1.
    static std::unique_ptr<TextureToBitmapConverterOGL> Create(Renderer* renderer, Int2 size);
    // Makes the converter anew when there is none or it has another size;
    // whether it then has a target to convert into.
    static bool Fit(std::unique_ptr<TextureToBitmapConverterOGL>& converter, Renderer* renderer, Int2 size);
    ~TextureToBitmapConverterOGL() override;

    GPUResultCode Convert(Texture2D* texture) override;
    GPUResultCode ConvertRegion(Texture2D* texture, Float2 first, Float2 second) override;
    GPUResultCode FinishRead() override { return Result::kOK; }

    // As ConvertRegion, into rows of width x 4 bytes (top row first) that the
    // caller owns; the bitmap keeps its content.
    GPUResultCode ConvertRegionInto(Texture2D* texture, Float2 first, Float2 second, uint8_t* rows);

    // Begins drawing into the target with a full viewport: the caller draws
    // upright, as on screen, then calls EndDraw. Opens a frame when none is.
    GPUResultCode BeginDraw();
    // Reads what was drawn into rows of width x 4 bytes, top row first, and
    // ends the drawing; rows null ends it without reading. Nothing when no
    // drawing was begun.
    GPUResultCode EndDraw(uint8_t* rows);
    bool IsDrawing() const noexcept { return drawing_; }

    bool HasTarget() const noexcept { return target_ != nullptr; }
    // How many times pixels were read back, and texture coordinates written.
    uint64_t GetReadCount() const noexcept { return reads_; }
    uint64_t GetCoordinateWrites() const noexcept { return coordinateWrites_; }

private:
    TextureToBitmapConverterOGL(Renderer* renderer, Int2 size);

    void SetCoordinates(Float2 first, Float2 second);
    // Steps 2 and 3 of every read-back: a frame when none is open, the pass.
    GPUResultCode Begin();
    void End();
    void ReadPixels(uint8_t* rows);

    std::unique_ptr<RenderTarget2D> target_;
    std::unique_ptr<GPUSurface> surface_;
    std::vector<uint8_t> flipped_;
    bool openedFrame_ = false;
    bool drawing_ = false;
    uint64_t reads_ = 0;
    uint64_t coordinateWrites_ = 0;
};

} // namespace GPU_OLD
