#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include <boost/container/small_vector.hpp>
#include <boost/smart_ptr/intrusive_ptr.hpp>

#include "Math/ZelVector.h"

// The renderer's small value types and the record of a pipeline state.
namespace GPU {

class Texture;
class RenderTarget2D;
class DepthBuffer;
class ShaderProgram;

// Declared for the incomplete types; the GPU object's count does the work.
void intrusive_ptr_add_ref(const Texture* texture);
void intrusive_ptr_release(const Texture* texture);
void intrusive_ptr_add_ref(const RenderTarget2D* target);
void intrusive_ptr_release(const RenderTarget2D* target);

// Pixels, origin at the target's top-left corner.
struct GPURect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const GPURect&) const = default;
};

struct SwapChain {
    uint32_t width = 0;
    uint32_t height = 0;
    // Key of the render context that owns the drawable.
    uint32_t contextIndex = 0;
};

// Bits 0-3 operation, then seven-bit factor codes: source colour, destination
// colour, source alpha, destination alpha.
struct BlendState {
    uint32_t value = kOff;
    static constexpr uint32_t kOff = 0x40010;
    static constexpr uint32_t kAlpha = 0xA102841;
    bool operator==(const BlendState&) const = default;
    uint32_t Operation() const { return value & 0xF; }
    uint32_t SourceColour() const { return (value >> 4) & 0x7F; }
    uint32_t DestinationColour() const { return (value >> 11) & 0x7F; }
    uint32_t SourceAlpha() const { return (value >> 18) & 0x7F; }
    uint32_t DestinationAlpha() const { return (value >> 25) & 0x7F; }
};

// 1 turns the depth test on; anything else turns it off.
struct DepthStencilState {
    int32_t value = 0;
    bool operator==(const DepthStencilState&) const = default;
};

// Byte 0 fill (0 solid, 1 wireframe), byte 1 cull (0 none, 1 front, 2 off
// with back faces chosen); other values leave that setting alone.
struct RasterizerState {
    uint32_t value = 0;
    bool operator==(const RasterizerState&) const = default;
};

// Byte 0 filter, bytes 1-3 address modes of U, V, W; 0 is no state at all.
struct SamplerState {
    uint32_t value = 0;
    bool operator==(const SamplerState&) const = default;
};

// The OpenGL names each packed value stands for, for the renderer and tests.
uint32_t BlendEquationOf(const BlendState& state);
uint32_t SourceFactorOf(uint32_t code);
uint32_t DestinationFactorOf(uint32_t code);

void apply(const BlendState& state);
void apply(const DepthStencilState& state);
void apply(const RasterizerState& state);
// On the 2D target of the active unit, where the caller has bound the texture.
void apply(const SamplerState& state, const Texture* texture, int slot);

// A stack of matrices whose entries are kept when popped: a later push finds
// what was last written at that depth.
class TransformationMatrix {
public:
    TransformationMatrix();

    const Zel::Matrix4x4& Current() const { return stack_[depth_]; }
    uint32_t GetDepth() const { return depth_; }

    void SetMatrix(const Zel::Matrix4x4& matrix) { stack_[depth_] = matrix; }
    void LoadIdentity() { stack_[depth_] = Identity(); }
    void Orthographic(float left, float right, float bottom, float top, float nearZ, float farZ);
    void Push();
    void Pop();

    static Zel::Matrix4x4 Identity();

private:
    boost::container::small_vector<Zel::Matrix4x4, 4> stack_;
    uint32_t depth_ = 0;
};

struct RenderState {
    static constexpr uint64_t kOutputBinding = 0x1;
    static constexpr uint64_t kTextures = 0x2;
    static constexpr uint64_t kSamplers = 0x4;
    static constexpr uint64_t kDepthStencil = 0x8;
    static constexpr uint64_t kBlend = 0x10;
    static constexpr uint64_t kRasterizer = 0x20;
    static constexpr uint64_t kViewport = 0x40;
    static constexpr uint64_t kShader = 0x80;
    static constexpr uint64_t kMatrices = 0x100;
    static constexpr int kMaxRenderTargets = 4;
    static constexpr int kTextureSlots = 8;

    RenderState();
    ~RenderState();
    RenderState(const RenderState&) = delete;
    RenderState& operator=(const RenderState&) = delete;

    // Takes the groups selected by include and not by exclude from source.
    int32_t create(uint64_t include, uint64_t exclude, const RenderState& source);

    uint64_t flags = 0;
    std::array<boost::intrusive_ptr<RenderTarget2D>, kMaxRenderTargets> renderTargets;
    uint32_t renderTargetCount = 0;
    std::shared_ptr<DepthBuffer> depthBuffer;
    std::shared_ptr<SwapChain> swapChain;
    std::shared_ptr<ShaderProgram> shaderProgram;
    std::array<boost::intrusive_ptr<Texture>, kTextureSlots> textures;
    std::array<SamplerState, kTextureSlots> samplerStates{};
    DepthStencilState depthStencilState;
    BlendState blendState;
    RasterizerState rasterizerState;
    GPURect viewport;
    TransformationMatrix worldMatrix;
    TransformationMatrix viewMatrix;
    TransformationMatrix projectionMatrix;
};

} // namespace GPU
