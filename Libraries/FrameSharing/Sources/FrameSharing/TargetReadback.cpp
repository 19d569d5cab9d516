/*
 * Renders a frame into an offscreen target and copies its pixels to host memory with the top row
 * first. Bind opens the target, the caller draws directly or through DrawTexture, and
 * ReadAndUnbind copies and closes it. The bound_ flag ties the three together: a second Bind is
 * refused while it is set, and the other two do nothing without it.
 */
#include "FrameSharing/TargetReadback.h"

#include <cstring>

#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"

namespace FrameSharing {

using namespace GPU_OLD;

TargetReadback::TargetReadback(Renderer* renderer)
    : renderer_(renderer)
{
}

TargetReadback::~TargetReadback() = default;

bool TargetReadback::Bind(int32_t width, int32_t height)
{
    if (renderer_ == nullptr || bound_ || width <= 0 || height <= 0) {
        return false;
    }
    // The target is kept while the size stays the same.
    if (!target_ || target_->GetWidth() != width || target_->GetHeight() != height) {
        target_ = RenderTarget2D::Create(renderer_, {width, height}, TEXTURE_BGRA8, "FRAMESHARING");
    }
    // On failure the target is dropped, so the next Bind starts with a new one.
    if (!target_ || !target_->IsValid() || renderer_->BeginRenderToTexture(target_.get()) != Result::kOK) {
        target_.reset();
        return false;
    }
    renderer_->SetViewport({0, 0}, {width, height});
    bound_ = true;
    return true;
}

bool TargetReadback::DrawTexture(Texture2D* texture)
{
    if (!bound_ || texture == nullptr || !texture->IsValid()) {
        return false;
    }
    // Built on the first draw and reused; later draws just exchange the texture.
    if (!surface_) {
        surface_ = std::make_unique<GPUSurface>(renderer_, 1, VertexFormat::Make(false, false, {2}));
        surface_->GetMapping()->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0});
        surface_->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    }
    renderer_->SetRenderState(STATE_DEPTH_TEST, false);
    renderer_->SetRenderState(STATE_BLEND, false);
    renderer_->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
    renderer_->SetCullMode(0);
    surface_->SetTexture(0, texture);
    return renderer_->Draw(surface_.get()) == Result::kOK;
}

void TargetReadback::ReadAndUnbind(uint8_t* destination)
{
    if (!bound_) {
        return;
    }
    if (destination != nullptr) {
        const int32_t width = target_->GetWidth();
        const int32_t height = target_->GetHeight();
        const size_t pitch = static_cast<size_t>(width) * 4;
        // Four bytes a pixel keep each row a multiple of the pack alignment, so OpenGL adds no
        // padding: width 3 gives 12 bytes.
        rows_.resize(pitch * static_cast<size_t>(height));
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows_.data());
        // OpenGL gives the bottom row first.
        for (int32_t y = 0; y < height; ++y) {
            // With three rows, y = 0 takes row 2 and y = 2 takes row 0.
            std::memcpy(destination + pitch * static_cast<size_t>(y),
                        rows_.data() + pitch * static_cast<size_t>(height - 1 - y), pitch);
        }
        ++reads_;
    }
    renderer_->EndRender();
    bound_ = false;
}

} // namespace FrameSharing
