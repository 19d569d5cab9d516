#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "Effects/Effect.h"
#include "Effects/Processor.h"
#include "Effects/QuartzComposer/QuartzComposerEffectLoader.h"
#include "System/Path.h"

class ZelQuartzClient;

namespace GPU_OLD {
class FrameBufferObject;
class GLContext;
class RenderTarget2DOGL;
} // namespace GPU_OLD

// The value a composition input receives for a layer parameter (0 to 1).
namespace QuartzComposerValues {
// 1 from 0.5 up.
int Switch(float value) noexcept;
// value x (maximum - minimum): the minimum is not added.
double Number(float value, float minimum, float maximum) noexcept;
// The fully saturated, full-value colour of hue value x 360 degrees.
std::array<double, 3> Colour(float value) noexcept;
} // namespace QuartzComposerValues

// A composition used as an effect; its parameters are up to four of the
// composition's inputs.
class QuartzComposerEffect : public Effect {
public:
    QuartzComposerEffect(const Path& composition, std::wstring_view name, QuartzComposerParameterTable table);
    ~QuartzComposerEffect() override;

    bool Initialize(GPU_OLD::Renderer* renderer, RenderTargetPool* pool) override;
    void Uninitialize() override { renderer_ = nullptr; }
    std::unique_ptr<Processor> CreateProcessor() override;
    int GetParameterCount() override { return static_cast<int>(table_.size()); }
    const wchar_t* GetParameterName(int index) override;
    float GetParameterDefault(int) override { return 0.5F; }

    const QuartzComposerParameterTable& GetTable() const noexcept { return table_; }

private:
    Path composition_;
    QuartzComposerParameterTable table_;
    GPU_OLD::Renderer* renderer_ = nullptr;
};

// Renders one layer through a helper process of its own: the layer's picture
// goes to the helper's input surface, the helper's frame is the output.
class QuartzComposerEffectProcessor : public Processor {
public:
    QuartzComposerEffectProcessor(GPU_OLD::Renderer* renderer, const Path& composition,
                                  QuartzComposerParameterTable table);
    ~QuartzComposerEffectProcessor() override;

    bool RendersToOwnTexture() override { return true; }
    bool CreateResources(GPU_OLD::Renderer* renderer, const double& frameTime) override;
    void ReleaseResources() override;
    void SetFrameTime(const double& time) override { time_ = time; }
    GPU_OLD::Texture* ProcessToTexture(GPU_OLD::Renderer* renderer, GPU_OLD::Texture* input, OutputSize size,
                                       EffectParameterValues values) override;
    void AfterFrame() override {}

    // Nothing runs on the main thread for compositions.
    static void ProcessMainThreadWork() {}

private:
    struct ClientDeleter {
        void operator()(ZelQuartzClient* client) const;
    };

    void SendInputs(EffectParameterValues values);

    GPU_OLD::GLContext* rendererContext_ = nullptr;
    std::unique_ptr<ZelQuartzClient, ClientDeleter> client_;
    std::unique_ptr<GPU_OLD::FrameBufferObject> frameBuffer_;
    std::unique_ptr<GPU_OLD::RenderTarget2DOGL> output_;
    int32_t renderWidth_ = 0;
    int32_t renderHeight_ = 0;
    bool hasSpectrum_ = false;
    bool hasPeak_ = false;
    std::vector<bool> hasParameter_;
    double time_ = 0.0;
    QuartzComposerParameterTable table_;
    Path composition_;
};
