#pragma once

#include "Effects/Effect.h"

// A built-in effect: keeps the engine's renderer and render-target pool
// between Initialize and Uninitialize for the processors it makes.
class GPUEffect : public Effect {
public:
    using Effect::Effect;

    bool Initialize(GPU_OLD::Renderer* renderer, RenderTargetPool* pool) override
    {
        renderer_ = renderer;
        pool_ = pool;
        return true;
    }
    void Uninitialize() override
    {
        renderer_ = nullptr;
        pool_ = nullptr;
    }

protected:
    GPU_OLD::Renderer* renderer_ = nullptr;
    RenderTargetPool* pool_ = nullptr;
};
