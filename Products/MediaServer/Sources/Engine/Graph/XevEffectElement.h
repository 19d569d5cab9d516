#pragma once

#include <cstdint>
#include <memory>

#include "Engine/Graph/XevLayerEffectElement.h"

struct CellEffectSlot;

// Applies the effect of the simple-mode cell that plays on the layer. The
// processor lives in the cell's slot, not here, so it keeps its state when
// the cell moves to another layer; the element makes it when the cell's
// effect changes.
class XevEffectElement : public XevLayerEffectElement {
public:
    XevEffectElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevEffectElement() override;

    bool Init(const EngineContext& context) override;
    // Clears the slot's effect name, so the first frame makes a fresh processor.
    bool Start(const double& startTime) override;
    void Stop() override;
    void BeforeFrame(double& elapsed) override;
    void AfterFrame() override;
    bool IsPassThrough() const override;

private:
    void Apply(GPU_OLD::Texture2D* input, const GraphOutputRecord& record) override;
    void LogException(const char* what) const override;

    CellEffectSlot* slot_ = nullptr;
};
