#pragma once

#include "Engine/Graph/XevPassThroughElement.h"

class Effect;

// The graph-wide effect (brightness and contrast); at its neutral values the
// picture passes unchanged.
class XevGlobalFXElement : public XevPassThroughElement {
public:
    explicit XevGlobalFXElement(XevGraph* graph)
        : XevPassThroughElement("XevGlobalFXElement", graph)
    {
    }

    void SetEffect(Effect* effect) noexcept { effect_ = effect; }
    Effect* GetEffect() const noexcept { return effect_; }

private:
    Effect* effect_ = nullptr;
};
