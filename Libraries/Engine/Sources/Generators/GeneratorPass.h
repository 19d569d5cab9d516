#pragma once

#include <memory>

#include "Generators/GeneratorModule.h"
#include "Generators/GeneratorParameter.h"

class TiXmlElement;

// One step of a generator's frame: a module's processor drawing into one of
// the generator's render targets, cleared first when the file asks.
class GeneratorPass {
public:
    GeneratorPass();
    ~GeneratorPass();
    GeneratorPass(const GeneratorPass&) = delete;
    GeneratorPass& operator=(const GeneratorPass&) = delete;

    // Logs and answers false at the first fault of the "pass" element.
    bool Load(const TiXmlElement& element, const GeneratorModuleProcessor::Pictures& pictures,
              const GeneratorModuleProcessor::RenderTargets& renderTargets,
              const GeneratorModuleProcessor::Cameras& cameras);
    bool CreateResources(const EngineContext& context);
    void ReleaseResources();
    bool Start(double time);
    void Stop();
    // One frame; skipped while the target has no texture.
    void Render(GPU_OLD::Int2 size, double time);

    GeneratorModule* GetModule() const noexcept { return module_; }
    GeneratorModuleProcessor* GetProcessor() const noexcept { return processor_.get(); }
    GeneratorRenderTarget* GetTarget() const noexcept { return target_; }
    bool Clears() const noexcept { return clear_; }
    const GeneratorColor& GetClearColor() const noexcept { return clearColor_; }

private:
    GeneratorModule* module_ = nullptr;
    std::unique_ptr<GeneratorModuleProcessor> processor_;
    GeneratorRenderTarget* target_ = nullptr;
    GPU_OLD::Renderer* renderer_ = nullptr;
    GeneratorColor clearColor_;
    bool clear_ = false;
};
