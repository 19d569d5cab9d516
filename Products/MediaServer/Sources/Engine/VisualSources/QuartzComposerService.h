#pragma once

#include "System/T_Singleton.h"

namespace GPU_OLD {
class Renderer;
}

// Quartz Composer compositions as visual sources. The system has no Quartz
// Composer: no composition is ever offered.
class QuartzComposerService : public T_Singleton<QuartzComposerService> {
public:
    ~QuartzComposerService() override = default;

    bool Init() { return true; }
    void Shutdown() {}
    // The engine's renderer for the compositions; none are ever made.
    void SetRenderer(GPU_OLD::Renderer* renderer) noexcept { renderer_ = renderer; }
    void ReleaseRenderer() noexcept { renderer_ = nullptr; }

private:
    friend class T_Singleton<QuartzComposerService>;
    QuartzComposerService() = default;

    GPU_OLD::Renderer* renderer_ = nullptr;
};
