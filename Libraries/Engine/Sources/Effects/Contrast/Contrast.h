#pragma once

#include <memory>

#include "Effects/GPUEffect.h"
#include "Effects/Processor.h"
#include "Renderer/platform_specific/OGL/ShaderCG.h"

namespace GPU_OLD {
class GPUSurface;
} // namespace GPU_OLD

// The compiled "shaders:contrast_ps_1_3.psh" of one renderer, with its two
// values' parameters found once: a pass sets them without a name.
struct ContrastProgram {
    std::unique_ptr<GPU_OLD::PixelShaderCG> shader;
    std::unique_ptr<GPU_OLD::ShaderProgramCG> program;
    CGparameter brightness = nullptr;
    CGparameter contrast = nullptr;
};

// Brightness and contrast of the "Color" category, and the master's
// brightness and contrast. Both processors give (input + k) x (1 + c) per
// colour channel, clamped, with k = (b - 0.5) - 0.5 c; at the defaults
// (b 0.5, c 0) they draw nothing.
class Contrast final : public GPUEffect {
public:
    // Level 0 on a GPU of level 1 or less, else 2.
    Contrast();

    // Fixed function on a GPU of level 0, else the shader.
    std::unique_ptr<Processor> CreateProcessor() override;
    int GetParameterCount() override { return 2; }
    const wchar_t* GetParameterName(int index) override;
    float GetParameterDefault(int index) override;

    // The program the shader processors on that renderer draw with, compiled
    // by the first of them and kept by them, not by the effect. One program
    // for every layer: consecutive layers' passes switch no program, each
    // pass sets its own values before binding it.
    std::shared_ptr<ContrastProgram> ProgramFor(GPU_OLD::Renderer* renderer);

private:
    std::weak_ptr<ContrastProgram> program_;
};

// What both Contrast processors read of the values; false at the defaults.
struct ContrastValues {
    float brightnessOffset = 0.0F; // k
    float contrast = 0.0F;         // c
    static bool Read(Contrast& effect, EffectParameterValues values, ContrastValues& out);
};

class ContrastProcessorGPULevel0 final : public Processor {
public:
    // Its last pass draws the whole target without blending.
    bool OverwritesTarget() const override { return true; }
    ContrastProcessorGPULevel0(GPU_OLD::Renderer* renderer, Contrast* effect);
    ~ContrastProcessorGPULevel0() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}

private:
    double frameTime_ = 0.0;
    std::unique_ptr<GPU_OLD::GPUSurface> surfaceA_;
    std::unique_ptr<GPU_OLD::GPUSurface> surfaceB_;
    Contrast* effect_;
    std::unique_ptr<GPU_OLD::RenderTarget2D> scratch_;
};

class ContrastProcessorGPULevel1 final : public Processor {
public:
    // Its last pass draws the whole target without blending.
    bool OverwritesTarget() const override { return true; }
    // Takes the effect's program for the renderer.
    ContrastProcessorGPULevel1(GPU_OLD::Renderer* renderer, Contrast* effect);
    ~ContrastProcessorGPULevel1() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}
    // The shader's function, per pixel: folded into the blend as
    // "shaders:contrast_fold.psh" with (k, c).
    bool FoldsIntoBlend(EffectParameterValues values, PictureFold& fold) const override;

private:
    double frameTime_ = 0.0;
    std::unique_ptr<GPU_OLD::GPUSurface> surface_;
    Contrast* effect_;
    std::shared_ptr<ContrastProgram> program_;
};
