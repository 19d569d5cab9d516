#pragma once

#include <cstdint>
#include <span>

// The renderer's objects as effects see them: handed through, never opened.
namespace GPU_OLD {
class Renderer;
class Texture;
class RenderTarget2D;
} // namespace GPU_OLD

class RenderTargetPool;

// The size of the render target an effect fills.
struct OutputSize {
    int32_t width = 0;
    int32_t height = 0;
};

// One frame's parameter values, normally 0..1, in the effect's parameter
// order. A processor reads value i only when i < size() and takes a missing
// value as 0.
using EffectParameterValues = std::span<const float>;
