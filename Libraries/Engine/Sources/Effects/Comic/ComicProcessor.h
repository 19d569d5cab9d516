#pragma once

#include <memory>

#include "Effects/BuiltIn/BuiltInSupport.h"

namespace GPU_OLD {
class GPUSurface;
}

class BlackComicPage2;

// A comic page of five panels: the live one shows the picture, the others
// hold stills of the recent past. Panels switch after "Speed" x "Speed" x 30
// seconds, or as many beats with "BPM Sync Off/On".
class Comic final : public TableEffect {
public:
    Comic();
    std::unique_ptr<Processor> CreateProcessor() override;
};

class ComicProcessor final : public Processor {
public:
    using Processor::Processor;
    ~ComicProcessor() override;

    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { frameTime_ = time; }
    bool Process(GPU_OLD::Renderer* renderer, GPU_OLD::RenderTarget2D* target, GPU_OLD::Texture* input,
                 OutputSize size, EffectParameterValues values) override;
    void AfterFrame() override {}

    int GetLivePanel() const noexcept { return livePanel_; }
    int GetBeatCount() const noexcept { return beatCount_; }
    const BlackComicPage2* GetPage() const noexcept { return page_.get(); }

private:
    // True when the live panel's time (or its beats) is up.
    bool SwitchDue(bool beatSync, float period) const;

    std::unique_ptr<BlackComicPage2> page_;
    std::unique_ptr<GPU_OLD::RenderTarget2D> accumulator_;
    std::unique_ptr<GPU_OLD::GPUSurface> output_;
    double frameTime_ = 0.0;
    double switchTime_ = 0.0;
    int32_t beatCount_ = 0;
    int32_t switchBeatCount_ = 0;
    bool beatLatch_ = false;
    bool firstFrame_ = true;
    int32_t livePanel_ = 0;
};
