#pragma once

#include <memory>
#include <string>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class FixtureEffectProcessor;
class Layer;
class RenderTargetPool;
struct GraphOutputRecord;
namespace GPU_OLD {
class Renderer;
class Texture2D;
}

// Applies the fixture effect that the layer's EFFECTLIBRARY and EFFECT steps
// select. The processor is made when the selected entry's name changes and
// kept while it stays, so an effect keeps its state from frame to frame.
class XevFixtureEffectElement : public GraphElement {
public:
    XevFixtureEffectElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevFixtureEffectElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    // Clears the current name, so the first frame makes a fresh processor.
    bool Start(const double& startTime) override;
    void Stop() override;
    void BeforeFrame(double& elapsed) override;
    void ProcessElement() override;
    void AfterFrame() override;
    // No processor, or a layer at transparency 0 that no full layer preview shows.
    virtual bool IsPassThrough() const;

    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return input_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    void DropProcessor();
    void Apply(GPU_OLD::Texture2D* input, const GraphOutputRecord& record);
    void LogException(const char* what) const;

    Layer* layer_;
    GraphOutputRecord* const* outputRecord_;
    std::wstring effectName_;
    std::unique_ptr<FixtureEffectProcessor> processor_;
    std::shared_ptr<InputTexturePin> input_;
    std::shared_ptr<OutputTexturePin> output_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    RenderTargetPool* pool_ = nullptr;
    bool passThrough_ = true;
};
