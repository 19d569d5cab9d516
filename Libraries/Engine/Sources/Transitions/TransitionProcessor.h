#pragma once

#include <array>
#include <cstdint>

#include "Effects/Processor.h"
#include "GPU/TextureRect.h"
#include "Renderer/GPUTypes.h"

struct PictureFold;

namespace GPU_OLD {
class PixelShader;
class ShaderProgram;
class Texture2D;
} // namespace GPU_OLD

// The layer blend modes, numbered as layers store them.
constexpr int kBlendModeCount = 24;
// The mode's part of its program's name: "shaders:blender_" + name + ".psh".
const wchar_t* BlendModeName(int mode);

// Lays a layer's picture (B) over what lies below it (A) with the layer's
// blend mode. Capable GPUs (level 2 and up) blend in one pass through one of
// 24 programs shared by every processor; weaker ones take a fixed-function
// path with a shared intermediate target. Engine thread only.
class TransitionProcessor : public Processor {
public:
    explicit TransitionProcessor(GPU_OLD::Renderer* renderer) noexcept;

    // A transition is driven only through Blend.
    bool Process(GPU_OLD::Renderer*, GPU_OLD::RenderTarget2D*, GPU_OLD::Texture*, OutputSize,
                 EffectParameterValues) final
    {
        return false;
    }

    // Level 2 and up: the mode's program (mode below 24). Below: the blend
    // description of the six modes that have one; others keep the previous.
    void SetBlendMode(int mode);
    // A is what lies below, B the layer's picture, amount its transparency.
    virtual bool Blend(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture2D* textureA,
                       GPU_OLD::Texture2D* textureB, float amount, float scale, const TextureRect& rectA,
                       const TextureRect& rectB, GPU_OLD::Int2 origin, GPU_OLD::Int2 size) = 0;

    // Level 2 and up: whether the mode's program with the fold applied to B
    // is there, made at the first ask for the pair; false below level 2.
    static bool CanFold(const PictureFold& fold, int mode);
    // The fold that the next Blends apply to B as they read it through
    // BlendTextures (null: none); kept by the caller until it clears it.
    void SetPictureFold(const PictureFold* fold) noexcept { fold_ = fold; }

    const GPU_OLD::BlendMode& GetBlendDescription() const noexcept { return blend_; }
    GPU_OLD::PixelShader* GetCurrentShader() const noexcept { return shader_; }

    // Between these two, on the renderer given, the blends of layers that
    // follow one another into the same targets are put off and drawn five
    // in one pass, each layer's result as its own pass would have stored it;
    // the renderer draws what is put off before anything else can read it,
    // and the end draws the rest. Level 2 and up.
    static void BeginBlendChains(GPU_OLD::Renderer* renderer);
    static void EndBlendChains();

    // Made at each engine start, released at its stop. Throws when a blend
    // program cannot be made. True.
    static bool InitializeShared(GPU_OLD::Renderer* renderer);
    static void ReleaseShared();

protected:
    void BlendTextures(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture2D* textureA,
                       GPU_OLD::Texture2D* textureB, const TextureRect& rectA, float factorA, float factorB,
                       const TextureRect& rectB, GPU_OLD::Int2 origin, GPU_OLD::Int2 size);

private:
    void BlendWithShader(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture2D* textureA,
                         GPU_OLD::Texture2D* textureB, const TextureRect& rectA, float factorA, float factorB,
                         const TextureRect& rectB, GPU_OLD::Int2 origin, GPU_OLD::Int2 size);
    void BlendFixedFunction(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target,
                            GPU_OLD::Texture2D* textureA, GPU_OLD::Texture2D* textureB, float factorB);

    GPU_OLD::BlendMode blend_{GPU_OLD::BLEND_ADD, GPU_OLD::BLEND_ONE, GPU_OLD::BLEND_ZERO};
    GPU_OLD::PixelShader* shader_ = nullptr;
    GPU_OLD::ShaderProgram* program_ = nullptr;
    // The mode of shader_, whose parameters the shared resources keep.
    int shaderMode_ = -1;
    const PictureFold* fold_ = nullptr;
};
