#pragma once

#include <chrono>

#include "Engine/Graph/Core/GraphCoreElement.h"
#include "Model/IDService.h"

class GraphData;
class GraphOutputData;

// Draws the group target onto one output's swap chain, one span at a time:
// geometric correction, soft edges, colour correction, the test pattern, the
// fade to black and the screen identifier.
class GraphOutputElement : public GraphCoreElement {
public:
    GraphOutputElement(const GraphCoreInitParams& params, GraphData& graphData, GraphOutputData& output);
    ~GraphOutputElement() override;

    void Destroy() override;
    bool Init() override { return true; }
    void BeforeFrame(const double&) override {}
    void ProcessFrame(const double& time) override;
    void AfterFrame(const double&) override {}
    bool IsTerminal() override { return true; }

    GraphTexturePin* GetInputPin() const { return inputPin_.get(); }
    GraphOutputData* GetOutputData() const { return outputData_.get(); }
    // Whether the last frame drew it moving with the clock: the animated test
    // pattern, or a correction's highlight still fading in.
    bool IsAnimating() const { return animating_; }

    bool inUse = true;

private:
    void rememberCurrentCorrection();

    boost::intrusive_ptr<GraphData> graphData_;
    boost::intrusive_ptr<GraphOutputData> outputData_;
    boost::intrusive_ptr<GPU::Renderer> renderer_;
    boost::intrusive_ptr<GraphTexturePin> inputPin_;
    std::chrono::steady_clock::time_point highlightStart_{};
    Qoxuid lastCorrectionId_;
    bool animating_ = false;
};
