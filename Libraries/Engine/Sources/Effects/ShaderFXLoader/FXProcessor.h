#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Effects/ShaderFXLoader/FXCore.h"
#include "Effects/ShaderFXLoader/FXVariable.h"
#include "Renderer/GPUTypes.h"
#include "Renderer/Shader.h"

class RenderTargetPool;

namespace GPU_OLD {
class GraphicalObject;
class Mapping;
class Renderer;
class Texture;
class Texture2D;
} // namespace GPU_OLD

// Runs one shader effect for one layer on its own copy of the effect's
// description: the built-in variables, the render-target passes, then the
// passes that draw the output, with their textures, states and uniforms.
class FXProcessor {
public:
    // The built-in variables, in the order the shaders receive them.
    enum BuiltIn : int {
        kTimer,
        kRenderCount,
        kElapsedTime,
        kAudioLevel,
        kAudioLow,
        kAudioMid,
        kAudioHigh,
        kAudioLowPulse,
        kTransLevel,
        kHueAdjustment,
        kSaturationAdjustment,
        kLightnessAdjustment,
        kRedAdjustment,
        kGreenAdjustment,
        kBlueAdjustment,
        kRandom,
        kTempo,
        kBuiltInCount
    };

    FXProcessor(GPU_OLD::Renderer* renderer, const FXCore& core);
    virtual ~FXProcessor();
    FXProcessor(const FXProcessor&) = delete;
    FXProcessor& operator=(const FXProcessor&) = delete;

    bool Reset(double time);
    bool ReleaseResources() { return true; }
    void SetTime(double time) noexcept { currentTime_ = time; }
    void EndFrame() noexcept { ++frameCount_; }
    bool SetParameters(int64_t count, const float* values);
    void UpdateVariables(int64_t count, const float* values);

    // One frame into the target; false without input or when the textures
    // could not be made (the layer then shows its picture unchanged).
    bool Process(GPU_OLD::Texture2D* target, GPU_OLD::Texture* input, GPU_OLD::Int2 size, RenderTargetPool* pool,
                 int64_t count, const float* values);

    void RenderTargetPasses(GPU_OLD::Texture* input, GPU_OLD::Texture* second);
    virtual void RenderPass(int pass, GPU_OLD::Texture* input, GPU_OLD::Texture* second);
    void BindTextures(int pass, GPU_OLD::Texture* input, GPU_OLD::Texture* second);

    // False when a texture could not be made at construction.
    bool IsUsable() const noexcept { return usable_; }
    const FXCore& GetCore() const noexcept { return *core_; }
    const FXVariableList& GetBuiltIns() const noexcept { return builtIns_; }

private:
    void SetPassParameters(int pass);
    void SetOnShaders(GPU_OLD::Shader* pixel, GPU_OLD::Shader* vertex, const GPU_OLD::ShaderParameter& parameter);
    bool PassRuns(const FXPass& pass) const;
    // What an input name binds; the sampler that names it, if one does.
    GPU_OLD::Texture* InputTexture(const std::wstring& name, GPU_OLD::Texture* input, GPU_OLD::Texture* second,
                                   const FXSampler*& sampler) const;

    std::unique_ptr<FXCore> core_;
    std::vector<std::unique_ptr<GPU_OLD::Mapping>> mappings_;
    std::vector<std::unique_ptr<GPU_OLD::GraphicalObject>> objects_;
    FXVariableList builtIns_;
    double startTime_ = 0.0;
    double currentTime_ = 0.0;
    uint32_t frameCount_ = 0;
    GPU_OLD::Renderer* renderer_;
    bool usable_ = false;
    // Reused every frame so that drawing allocates nothing.
    GPU_OLD::ShaderParameter parameter_;
};
