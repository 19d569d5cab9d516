#pragma once

#include <memory>

#include "Renderer/GraphicalObject.h"

namespace GPU_OLD {

// A white-or-coloured light from one direction, bound to the first OpenGL
// light. Enabling it (also by drawing it) switches it on, with the vertex
// colours as the lit material, so a face turned to the light shows its
// texture unchanged; disabling it (also its second drawing operation)
// switches it off. The light's position is (x, y, -z, 0): a light from a
// direction, taken through the model-view matrix current then.
class DirectionnalLightOGL : public GraphicalObject {
public:
    // Null without a renderer.
    static std::unique_ptr<DirectionnalLightOGL> Create(Renderer* renderer, Float3 direction, Float4 colour);

    DirectionnalLightOGL(Renderer* renderer, Float3 direction, Float4 colour);

    GPUResultCode Enable();
    GPUResultCode Disable();
    GPUResultCode Draw() override { return Enable(); }
    GPUResultCode RenderSecond() override { return Disable(); }

    Float3 GetDirection() const noexcept { return direction_; }
    Float4 GetColour() const noexcept { return colour_; }

private:
    Float3 direction_;
    Float4 colour_;
};

} // namespace GPU_OLD
