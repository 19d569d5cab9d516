#pragma once

#include <cstdint>
#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class Layer;
class RenderTargetPool;
struct GraphOutputRecord;
namespace GPU_OLD {
class Renderer;
}

// Keeps the proportions of the layer's picture inside the frame shape its
// ASPECTRATIO selects: the picture is redrawn into a target of the output's
// size, scaled down along one axis and centred, with transparent black
// around it. The lowest band passes the picture through.
class XevAspectRatioElement : public GraphElement {
public:
    XevAspectRatioElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevAspectRatioElement() override;

    // Makes the surface all aspect-ratio elements share when it is missing.
    bool Init(const EngineContext& context) override;
    // The first element torn down destroys the shared surface.
    void Uninit() override;
    bool Start(const double& /*startTime*/) override { return true; }
    void Stop() override {}
    void BeforeFrame(double& elapsed) override;
    void ProcessElement() override;
    void AfterFrame() override {}
    virtual bool IsPassThrough() const { return mode_ == 0; }

    int32_t GetMode() const noexcept { return mode_; }
    // The frame's height / width in a mode; mode 1 takes the target's own.
    static float FrameRatio(int32_t mode, int32_t targetWidth, int32_t targetHeight);
    // The scale of the picture in the target, per axis.
    struct Scale {
        float x = 1.0F;
        float y = 1.0F;
    };
    static Scale Fit(float pictureRatio, float frameRatio);

    const std::shared_ptr<InputTexturePin>& GetInputPin() const noexcept { return input_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    void Draw(GPU_OLD::Texture2D* input, GPU_OLD::Texture2D* target, Scale scale);

    Layer* layer_;
    std::shared_ptr<InputTexturePin> input_;
    std::shared_ptr<OutputTexturePin> output_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    RenderTargetPool* pool_ = nullptr;
    GraphOutputRecord* const* outputRecord_;
    int32_t mode_ = 0;
    bool passThrough_ = true;
};
