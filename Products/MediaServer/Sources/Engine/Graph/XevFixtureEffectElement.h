#pragma once

#include <memory>
#include <string>

#include "Engine/Graph/XevLayerEffectElement.h"

class FixtureEffectPreset;
class FixtureEffectProcessor;

// Applies the fixture effect that the layer's EFFECTLIBRARY and EFFECT steps
// select. The processor is made when the selected entry's name changes and
// kept while it stays, so an effect keeps its state from frame to frame.
class XevFixtureEffectElement : public XevLayerEffectElement {
public:
    XevFixtureEffectElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevFixtureEffectElement() override;

    void Uninit() override;
    // Clears the current name, so the first frame makes a fresh processor.
    bool Start(const double& startTime) override;
    void Stop() override;
    void BeforeFrame(double& elapsed) override;
    void AfterFrame() override;
    bool IsPassThrough() const override;

private:
    void DropProcessor();
    void Apply(GPU_OLD::Texture2D* input, const GraphOutputRecord& record) override;
    void LogException(const char* what) const override;

    std::wstring effectName_;
    // The entry whose name effectName_ holds, kept alive so that no other
    // preset comes at its address.
    std::shared_ptr<const FixtureEffectPreset> entry_;
    std::unique_ptr<FixtureEffectProcessor> processor_;
};
