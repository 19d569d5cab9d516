/*
 * Draws a texture, or whatever a caller draws, into a private BGRA target and reads the pixels
 * back into memory, top row first. Convert and ConvertRegion both end in ConvertRegionInto, which
 * draws the picture upside down so that no copy is needed. BeginDraw and EndDraw bracket a
 * caller's own upright drawing, whose rows are flipped afterwards. Both ways share Begin and End,
 * which open and close the pass, and the frame too when none was open; drawing_ keeps them from
 * overlapping.
 */
#include "Renderer/platform_specific/OGL/TextureToBitmapConverterOGL.h"

#include <cstring>

#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "System/PixelBuffer.h"

namespace GPU_OLD {

std::unique_ptr<TextureToBitmapConverterOGL> TextureToBitmapConverterOGL::Create(Renderer* renderer, Int2 size)
{
    if (renderer == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<TextureToBitmapConverterOGL>(new TextureToBitmapConverterOGL(renderer, size));
}

bool TextureToBitmapConverterOGL::Fit(std::unique_ptr<TextureToBitmapConverterOGL>& converter, Renderer* renderer,
                                      Int2 size)
{
    if (!converter || converter->GetRenderer() != renderer || converter->GetSize().x != size.x ||
        converter->GetSize().y != size.y) {
        // The old one goes first: its target's memory is free for the new one.
        converter.reset();
        converter = Create(renderer, size);
    }
    // A converter of the right size but without a target is kept, so a size that failed is not
    // tried again on each call; the answer just stays false.
    return converter && converter->HasTarget();
}

TextureToBitmapConverterOGL::TextureToBitmapConverterOGL(Renderer* renderer, Int2 size)
    : TextureToBitmapConverter(renderer, size)
{
    target_ = RenderTarget2D::Create(renderer, size, TEXTURE_BGRA8, "RenderTarget2D");
    if (target_ && !target_->IsValid()) {
        target_.reset();
    }
    if (!target_) {
        return;
    }
    surface_ = std::make_unique<GPUSurface>(renderer, 2, VertexFormat::Make(false, false, {2}));
    if (!surface_->IsValid()) {
        surface_.reset();
        // The target goes too, so that having a target always means having a surface; the
        // conversion methods test target_ alone.
        target_.reset();
        return;
    }
    // The texture's pixels as they are, alpha included: nothing blends.
    surface_->GetMapping()->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0});
    surface_->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    // Marks the coordinates as unknown, so the first conversion writes them.
    if (float* coordinates = surface_->GetMesh()->GetTexCoords(0)) {
        coordinates[0] = -1.0F;
    }
}

TextureToBitmapConverterOGL::~TextureToBitmapConverterOGL()
{
    // A drawing begun and never ended would leave the renderer's pass, and perhaps its frame,
    // open.
    if (drawing_) {
        End();
    }
}

GPUResultCode TextureToBitmapConverterOGL::Convert(Texture2D* texture)
{
    return ConvertRegion(texture, {0.0F, 0.0F}, {1.0F, 1.0F});
}

GPUResultCode TextureToBitmapConverterOGL::ConvertRegion(Texture2D* texture, Float2 first, Float2 second)
{
    // Without a bitmap the rows are null, which ConvertRegionInto answers with kNoTargetOrBitmap.
    return ConvertRegionInto(texture, first, second, bitmap_ ? bitmap_->GetData() : nullptr);
}

void TextureToBitmapConverterOGL::SetCoordinates(Float2 first, Float2 second)
{
    // The picture is drawn upside down into the target, so that the bottom
    // row glReadPixels gives first is the region's top row: the bitmap comes
    // out top row first without a copy. Vertices: top left, bottom left, top
    // right, bottom right.
    const float wanted[4][2] = {
        {first.x, second.y}, {first.x, first.y}, {second.x, second.y}, {second.x, first.y}};
    Mesh* mesh = surface_->GetMesh();
    const float* held = mesh->GetTexCoords(0);
    // Vertices 0 and 3 together hold all four region values, so comparing these two opposite
    // corners is enough to know the other two match. Repeated conversions of one region then
    // upload no coordinates.
    if (held[0] == wanted[0][0] && held[1] == wanted[0][1] && held[6] == wanted[3][0] && held[7] == wanted[3][1]) {
        return;
    }
    for (int32_t vertex = 0; vertex < 4; ++vertex) {
        mesh->SetTexCoord(0, vertex, wanted[vertex][0], wanted[vertex][1]);
    }
    mesh->CommitTexCoords(0);
    ++coordinateWrites_;
}

GPUResultCode TextureToBitmapConverterOGL::Begin()
{
    if (!renderer_->IsInFrame()) {
        const GPUResultCode opened = renderer_->BeginFrame();
        if (opened != Result::kOK) {
            return opened;
        }
        // Remembers that the frame is ours to close; a frame the caller had open is left open by
        // End.
        openedFrame_ = true;
    }
    const GPUResultCode begun = renderer_->BeginRenderToTexture(target_.get());
    if (begun != Result::kOK) {
        // After kPassState the pass is not ended here, since it may be one that was already open.
        // After any other failure a pass still running is closed before the frame.
        if (begun != Result::kPassState && renderer_->IsRendering()) {
            renderer_->EndRender();
        }
        if (openedFrame_) {
            renderer_->EndFrame();
            openedFrame_ = false;
        }
        return begun;
    }
    renderer_->SetViewport({0, 0}, size_);
    renderer_->SetRenderState(STATE_DEPTH_TEST, false);
    renderer_->SetRenderState(STATE_BLEND, false);
    renderer_->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
    renderer_->SetCullMode(0);
    return Result::kOK;
}

void TextureToBitmapConverterOGL::End()
{
    renderer_->EndRender();
    if (openedFrame_) {
        renderer_->EndFrame();
        openedFrame_ = false;
    }
    drawing_ = false;
}

void TextureToBitmapConverterOGL::ReadPixels(uint8_t* rows)
{
    // Reads from the frame buffer bound at this moment, so it has to run before End closes the
    // pass.
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, size_.x, size_.y, GL_BGRA, GL_UNSIGNED_BYTE, rows);
    ++reads_;
}

GPUResultCode TextureToBitmapConverterOGL::ConvertRegionInto(Texture2D* texture, Float2 first, Float2 second,
                                                             uint8_t* rows)
{
    if (!target_ || rows == nullptr) {
        return Result::kNoTargetOrBitmap;
    }
    if (texture == nullptr || !texture->IsValid()) {
        return Result::kEmptySize;
    }
    if (drawing_) {
        return Result::kPassState;
    }
    SetCoordinates(first, second);
    const GPUResultCode begun = Begin();
    if (begun != Result::kOK) {
        return begun;
    }
    surface_->SetTexture(0, texture);
    const GPUResultCode drawn = renderer_->Draw(surface_.get());
    if (drawn == Result::kOK) {
        ReadPixels(rows);
    }
    // Done after a failed draw too, so the surface does not hold on to the caller's texture
    // between conversions.
    surface_->SetTexture(0, nullptr);
    End();
    return drawn;
}

GPUResultCode TextureToBitmapConverterOGL::BeginDraw()
{
    if (!target_) {
        return Result::kNoTargetOrBitmap;
    }
    if (drawing_) {
        return Result::kPassState;
    }
    const GPUResultCode begun = Begin();
    // Begin has already closed what it opened when it fails, so EndDraw must then find no drawing
    // to end.
    drawing_ = begun == Result::kOK;
    return begun;
}

GPUResultCode TextureToBitmapConverterOGL::EndDraw(uint8_t* rows)
{
    if (!drawing_) {
        return Result::kPassState;
    }
    if (rows == nullptr) {
        End();
        return Result::kOK;
    }
    // Drawn upright, the target's bottom row is read first.
    const size_t pitch = static_cast<size_t>(size_.x) * 4;
    flipped_.resize(pitch * static_cast<size_t>(size_.y));
    ReadPixels(flipped_.data());
    // With a height of 3, output row 0 comes from read row 2, row 1 from row 1 and row 2 from row
    // 0.
    for (int32_t y = 0; y < size_.y; ++y) {
        std::memcpy(rows + pitch * static_cast<size_t>(y),
                    flipped_.data() + pitch * static_cast<size_t>(size_.y - 1 - y), pitch);
    }
    End();
    return Result::kOK;
}

} // namespace GPU_OLD
