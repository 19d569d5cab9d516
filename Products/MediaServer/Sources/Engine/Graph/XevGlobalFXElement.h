#pragma once

#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class Effect;
class Processor;
class RenderTargetPool;
class XevGraph;
namespace GPU_OLD {
class Renderer;
}

// The graph-wide effect: the master's brightness and contrast applied, in
// place, to every render layer that layers drew into this frame. Its output
// is black; the pictures stay in the render layers.
class XevGlobalFXElement : public GraphElement {
public:
    explicit XevGlobalFXElement(XevGraph* graph);
    ~XevGlobalFXElement() override;

    // Drops the current processor; the next Start makes one for the effect.
    void SetEffect(Effect* effect) noexcept;
    Effect* GetEffect() const noexcept { return effect_; }
    Processor* GetProcessor() const noexcept { return processor_.get(); }

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    bool Start(const double& startTime) override;
    // Releases the processor's resources; the processor stays.
    void Stop() override;
    void BeforeFrame(double& elapsed) override;
    void ProcessElement() override;
    void AfterFrame() override;

    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return input_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    XevGraph* graph_;
    Effect* effect_ = nullptr;
    std::unique_ptr<Processor> processor_;
    std::shared_ptr<InputTexturePin> input_;
    std::shared_ptr<OutputTexturePin> output_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    RenderTargetPool* pool_ = nullptr;
    bool bypass_ = true;
};
