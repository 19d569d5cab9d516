#pragma once

#include <memory>
#include <vector>

#include "Effects/EffectTypes.h"
#include "Model/ParameterMapping.h"

class Effect;
class Layer;
class Processor;
struct PictureFold;

// The worker of one fixture layer's selected preset: wraps the effect's own
// processor and hands it, every frame, the values the preset's mappings
// give. It keeps its own copies of the mappings, resolved against its layer,
// and no pointer to the preset, so reloading the libraries leaves it working.
// Used by one thread at a time (the engine thread).
class FixtureEffectProcessor {
public:
    // The mappings are copied; Init resolves the copies.
    FixtureEffectProcessor(const Layer& layer, GPU_OLD::Renderer* renderContext, Effect& effect,
                           const std::vector<ParameterMapping>& mappings);
    virtual ~FixtureEffectProcessor();

    FixtureEffectProcessor(const FixtureEffectProcessor&) = delete;
    FixtureEffectProcessor& operator=(const FixtureEffectProcessor&) = delete;

    // Resolves every mapping, checks that each names a parameter of the
    // effect, then makes the effect's processor. False when one of these fails.
    bool Init();

    // The wrapped processor's answers; false, nothing or null before Init.
    virtual bool RendersOwnTexture();
    virtual bool OverwritesTarget() const;
    virtual bool CreateResources(const double& frameTime);
    virtual void ReleaseResources();
    virtual void SetContext(const double& frameTime);
    // Renders with one value per effect parameter, in parameter order: the
    // last mapping naming a parameter supplies it, others get 0. An exception
    // is logged and reported as nothing drawn.
    virtual bool ProcessFrame(GPU_OLD::RenderTarget2D* output, GPU_OLD::Texture* input, OutputSize size);
    virtual GPU_OLD::Texture* ProcessFrameToTexture(GPU_OLD::Texture* input, OutputSize size);
    // The wrapped processor's fold with this frame's values (Processor::FoldsIntoBlend).
    virtual bool FoldsIntoBlend(PictureFold& fold);
    virtual void AfterFrame();

private:
    template <typename Render>
    auto RenderWithValues(Render&& render);

    const Layer* layer_;
    Effect* effect_;
    std::vector<ParameterMapping> mappings_;
    // Per effect parameter, the mapping that supplies it (-1: none), found
    // once by name in Init rather than every frame.
    std::vector<int> sources_;
    std::unique_ptr<Processor> processor_;
    GPU_OLD::Renderer* renderContext_;
};
