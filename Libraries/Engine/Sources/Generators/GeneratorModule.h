#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Generators/Cameras/GeneratorCamera.h"
#include "Generators/GeneratorTexture.h"
#include "Graph/Base/EngineContext.h"
#include "Renderer/GPUTypes.h"
#include "System/T_Singleton.h"

class TiXmlElement;

namespace GPU_OLD {
class Renderer;
class Texture2D;
} // namespace GPU_OLD

// What the engine hands the generator machinery when it sets up its GPU.
using RenderContext = EngineContext;

class GeneratorModuleProcessor;

// One kind of generator drawing, made once at start-up; a pass finds it by
// name and draws through a processor of its own.
class GeneratorModule {
public:
    explicit GeneratorModule(std::wstring name)
        : name_(std::move(name))
    {
    }
    virtual ~GeneratorModule() = default;
    GeneratorModule(const GeneratorModule&) = delete;
    GeneratorModule& operator=(const GeneratorModule&) = delete;

    virtual bool CreateResources(const RenderContext& /*context*/) { return true; }
    virtual void ReleaseResources() {}
    virtual std::unique_ptr<GeneratorModuleProcessor> CreateProcessor() = 0;
    virtual int8_t GetRequiredGPULevel() { return 0; }

    const std::wstring& GetName() const noexcept { return name_; }

private:
    std::wstring name_;
};

// One pass's drawing with a module: its settings, read from the pass's
// "parameter" elements, and one frame at a time into the pass's target.
class GeneratorModuleProcessor {
public:
    using Pictures = std::vector<std::unique_ptr<GeneratorPicture2D>>;
    using RenderTargets = std::vector<std::unique_ptr<GeneratorRenderTarget>>;
    using Cameras = std::vector<std::unique_ptr<GeneratorCamera>>;

    GeneratorModuleProcessor() = default;
    virtual ~GeneratorModuleProcessor() = default;
    GeneratorModuleProcessor(const GeneratorModuleProcessor&) = delete;
    GeneratorModuleProcessor& operator=(const GeneratorModuleProcessor&) = delete;

    virtual bool CreateResources(const RenderContext& context)
    {
        renderer_ = context.renderer;
        return true;
    }
    virtual void ReleaseResources() { renderer_ = nullptr; }
    // Seconds of the engine clock; false fails the generator's start.
    virtual bool Start(double time) = 0;
    virtual void Stop() = 0;
    // The target is current and cleared as the pass asks.
    virtual void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) = 0;
    // False refuses the parameter, and with it the pass.
    virtual bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) = 0;

    // The generator's lists, complete before any parameter is read.
    void SetGeneratorResources(const Pictures* pictures, const RenderTargets* renderTargets, const Cameras* cameras)
    {
        pictures_ = pictures;
        renderTargets_ = renderTargets;
        cameras_ = cameras;
    }
    // Every "parameter" child in order; false at the first refused one.
    bool LoadRessources(const TiXmlElement& pass);

    // A picture of that name, else a render target of it.
    bool FindTexture(std::wstring_view name, GeneratorTexture*& texture) const;
    bool FindCamera(std::wstring_view name, GeneratorCamera*& camera) const;
    // The first render target whose name holds the text.
    bool FindRenderTargetNameContaining(std::wstring_view text, std::wstring& name) const;

    GPU_OLD::Renderer* GetRenderer() const noexcept { return renderer_; }

private:
    GPU_OLD::Renderer* renderer_ = nullptr;
    const Pictures* pictures_ = nullptr;
    const RenderTargets* renderTargets_ = nullptr;
    const Cameras* cameras_ = nullptr;
};

// The modules, in registration order, for the whole run.
class GeneratorModuleLibrary : public T_Singleton<GeneratorModuleLibrary> {
public:
    ~GeneratorModuleLibrary() override = default;

    static GeneratorModuleLibrary* GetInstance() { return Instance(); }

    void Add(std::unique_ptr<GeneratorModule> module) { modules_.push_back(std::move(module)); }
    bool Initialize() { return true; }
    void Uninitialize() {}
    // Every module's, in order; their answers do not count.
    bool CreateResources(const RenderContext& context);
    void ReleaseResources();
    GeneratorModule* FindModule(std::wstring_view name) const;
    size_t GetCount() const noexcept { return modules_.size(); }

private:
    friend class T_Singleton<GeneratorModuleLibrary>;
    GeneratorModuleLibrary() = default;

    std::vector<std::unique_ptr<GeneratorModule>> modules_;
};
