#pragma once

#include <cstdint>
#include <memory>

#include "Effects/PictureFold.h"
#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"
#include "Renderer/Texture.h"

class GraphRenderLayer;
class Layer;
class RenderTargetPool;
class SourceControllerService;
class Transition;
class TransitionProcessor;
class XevGraph;
struct GraphOutputRecord;
namespace GPU_OLD {
class Renderer;
}

// Composes the layer's finished picture (B) into every render layer of its
// output record, over the result of the layers below, with the layer's blend
// mode weighted by its transparency. Input A only makes the layer below draw
// first. The output carries the largest result drawn, for the layer above.
class XevBlenderElement : public GraphElement {
public:
    XevBlenderElement(XevGraph* graph, Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevBlenderElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    // Reads the transition and blend mode; makes the blend processor once.
    void BeforeFrame(double& elapsed) override;
    void ProcessElement() override;
    void AfterFrame() override {}

    // Before the graph runs: the effective transparency and whether the layer
    // draws nothing this frame; answers the inactive flag.
    bool UpdateVisibility();
    float GetTransparency() const noexcept { return transparency_; }
    bool IsInactive() const noexcept { return inactive_; }
    int32_t GetBlendMode() const noexcept { return blendMode_; }
    // Takes this frame's effect of the layer as a fold into its blends, when
    // the blends read the picture the effect would have drawn pixel for
    // pixel: every zone takes the whole picture at its own size through a
    // mode program. False: the effect draws its pass.
    bool TakePictureFold(const PictureFold& fold);

    const std::shared_ptr<InputTexturePin>& GetInputPinA() const noexcept { return inputA_; }
    const std::shared_ptr<InputTexturePin>& GetInputPinB() const noexcept { return inputB_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    void DrawLayer();

    std::shared_ptr<InputTexturePin> inputA_;
    std::shared_ptr<InputTexturePin> inputB_;
    std::shared_ptr<OutputTexturePin> output_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    RenderTargetPool* pool_ = nullptr;
    SourceControllerService* sourceControllerService_ = nullptr;
    Layer* layer_;
    XevGraph* graph_;
    GraphOutputRecord* const* outputRecord_;
    Transition* transition_ = nullptr;
    std::unique_ptr<TransitionProcessor> processor_;
    uint8_t displayOutputMode_ = 0;
    bool inactive_ = true;
    int32_t blendMode_ = 0;
    float transparency_ = 0.0F;
    // The picture-sized result of video-mapping output, kept between frames.
    GPU_OLD::TextureRef fitTarget_;
    PictureFold fold_;
    bool folded_ = false;
};
