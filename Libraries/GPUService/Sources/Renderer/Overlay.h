#pragma once

#include <memory>
#include <vector>

#include "Renderer/GPUTypes.h"

namespace GPU_OLD {

class GPUSurface;
class Renderer;

// One coloured rectangle of an overlay, in device units.
class OverlayRect {
public:
    OverlayRect(Renderer* renderer, Float2 centre, Float2 halfSize, const Float4& colour);
    ~OverlayRect();

    OverlayRect(const OverlayRect&) = delete;
    OverlayRect& operator=(const OverlayRect&) = delete;

    void Draw(Renderer& renderer);
    Float2 GetCentre() const noexcept { return centre_; }
    Float2 GetHalfSize() const noexcept { return halfSize_; }

private:
    Float2 centre_;
    Float2 halfSize_;
    Float4 colour_;
    std::unique_ptr<GPUSurface> surface_;
};

// Coloured rectangles drawn over a target in the order they were added (the
// engine's soft-edge and keystone set-up marks).
class Overlay {
public:
    explicit Overlay(Renderer* renderer)
        : renderer_(renderer)
    {
    }
    ~Overlay();

    // Position and size in 0..1 of the target, origin at the bottom left.
    void AddRect(Float2 position, Float2 size, const Float4& colour);
    void Draw(Renderer& renderer);
    void Clear() { items_.clear(); }

    const std::vector<std::unique_ptr<OverlayRect>>& GetItems() const noexcept { return items_; }

private:
    Renderer* renderer_;
    std::vector<std::unique_ptr<OverlayRect>> items_;
};

namespace OverlayService {
// A new overlay for the renderer, owned by the caller.
std::unique_ptr<Overlay> CreateOverlay(Renderer* renderer);
} // namespace OverlayService

} // namespace GPU_OLD
