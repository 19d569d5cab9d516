#pragma once

#include <memory>

#include "GPU/Renderer/Renderer.h"
#include "GPU/Renderer/ShaderProgram.h"

namespace AweSome {
class AweSomeRenderer;
}

class GraphVirtualScreenData;

// What the output elements share: the drawing layer's programs by pass name,
// the render states they draw with and the texture slot binding.
namespace GraphShading {

inline constexpr GPU::BlendState kAlphaBlending{GPU::BlendState::kAlpha};
inline constexpr GPU::BlendState kNoBlending{GPU::BlendState::kOff};
inline constexpr GPU::SamplerState kClampedAnisotropic{0x2020255};
inline constexpr GPU::SamplerState kClampedLinear{0x2020215};
inline constexpr GPU::SamplerState kRepeatingAnisotropic{0x1010155};

// Empty when there is no pool or no program of that pass.
std::shared_ptr<GPU::ShaderProgram> Program(const AweSome::AweSomeRenderer* drawing, const char* pass);
// Identity world, view and projection matrices.
void ResetMatrices(GPU::Renderer& renderer);
// Binds the texture (none allowed) to the program's sampler of that name.
void BindTexture(GPU::Renderer& renderer, const GPU::ShaderProgram& program, GPU::ShaderParameterHash sampler,
                 GPU::Texture2D* texture);

// The surface's program by its mask and the checker overlay; the flashing
// column only for the outputs.
std::shared_ptr<GPU::ShaderProgram> SurfaceProgram(const AweSome::AweSomeRenderer* drawing,
                                                   const GraphVirtualScreenData& surface, bool checker, bool flashing);
// Maps the zone's texture rectangle (first corner, second corner) onto the
// whole picture; row vectors, translation in the last row. The outputs take
// the vertical origin at the first corner's v - 1, the sampling view at the
// second corner's v. An empty zone gives the identity.
Zel::Matrix4x4 ZoneTexcoords(const float* rect, bool fromSecondCorner = false);

} // namespace GraphShading
