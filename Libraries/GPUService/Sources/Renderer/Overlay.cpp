/*
 * Draws flat coloured rectangles over a target. AddRect turns a rectangle given in 0..1 units into
 * a centre and half size in device units, and Draw places each one's surface through the
 * renderer's model-view matrix.
 */
#include "Renderer/Overlay.h"

#include "Renderer/GPUSurface.h"
#include "Renderer/Renderer.h"
#include "Renderer/TransformationMatrix.h"

namespace GPU_OLD {

OverlayRect::OverlayRect(Renderer* renderer, Float2 centre, Float2 halfSize, const Float4& colour)
    : centre_(centre)
    , halfSize_(halfSize)
    , colour_(colour)
    , surface_(std::make_unique<GPUSurface>(renderer, 1, VertexFormat::Make(true, false, {}), halfSize,
                                            Float2{1.0F, 1.0F}))
{
    surface_->SetColor(colour);
}

OverlayRect::~OverlayRect() = default;

void OverlayRect::Draw(Renderer& renderer)
{
    TransformationMatrix* modelView = renderer.GetModelViewMatrix();
    modelView->Push();
    // Drops the caller's transform so the centre counts in device units; Push and Pop give it
    // back.
    modelView->LoadIdentity();
    modelView->Translate(centre_.x, centre_.y, 0.0F);
    renderer.Draw(surface_.get());
    modelView->Pop();
}

Overlay::~Overlay() = default;

void Overlay::AddRect(Float2 position, Float2 size, const Float4& colour)
{
    // Device units span 2, so a size in 0..1 is already the half size. Position x 0.25 with width
    // 0.5 gives centre 0.5 - 1 + 0.5 = 0.
    items_.push_back(std::make_unique<OverlayRect>(
        renderer_, Float2{2.0F * position.x - 1.0F + size.x, 2.0F * position.y - 1.0F + size.y}, size, colour));
}

void Overlay::Draw(Renderer& renderer)
{
    for (const std::unique_ptr<OverlayRect>& item : items_) {
        item->Draw(renderer);
    }
}

std::unique_ptr<Overlay> OverlayService::CreateOverlay(Renderer* renderer)
{
    return std::make_unique<Overlay>(renderer);
}

} // namespace GPU_OLD
