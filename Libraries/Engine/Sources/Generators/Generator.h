#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Generators/GeneratorModule.h"
#include "Generators/GeneratorPass.h"
#include "Generators/GeneratorTexture.h"
#include "Services/VisualSources/VisualSource.h"
#include "System/Path.h"

class PixelBuffer;
class wxBitmap;

// A visual the program draws itself, described by one file of the generator
// folder: its pictures, render targets and cameras, and the passes that draw
// each frame into them. A layer plays it like a clip; everything but the
// loading runs on the engine thread, which has no worker for it.
class Generator : public VisualSource {
public:
    explicit Generator(const Path& file);
    ~Generator() override;

    // Reads the file; logs the fault and answers false when it cannot be used.
    bool Load();
    bool CreateResources(const EngineContext& context);
    void ReleaseResources();

    const std::wstring& GetDescriptionName() const noexcept { return name_; }
    const Path& GetFile() const noexcept { return file_; }
    int8_t GetRequiredGPULevel() const noexcept { return requiredLevel_; }
    bool IsStarted() const noexcept { return started_; }
    bool IsOnHold() const noexcept { return hold_; }
    bool AreResourcesReady() const noexcept { return resourcesReady_; }
    const GeneratorModuleProcessor::Pictures& GetPictures() const noexcept { return pictures_; }
    const GeneratorModuleProcessor::RenderTargets& GetRenderTargets() const noexcept { return renderTargets_; }
    const GeneratorModuleProcessor::Cameras& GetCameras() const noexcept { return cameras_; }
    const std::vector<std::unique_ptr<GeneratorPass>>& GetPasses() const noexcept { return passes_; }

    void SetSuspended(bool hold) override { hold_ = hold; }
    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    bool IsMemoryManaged() override { return false; }
    // The thumbnail at the snapshot size, made once.
    PixelBuffer* GetBitmap() override;
    GPU_OLD::Texture2D* GetTexture(GPU_OLD::Renderer* renderer) override;
    void ReleaseTexture() override {}
    int GetKind() override { return kLive; }
    PixelBuffer* GetSnapshot(float) override { return GetBitmap(); }
    std::wstring GetDescription() override { return L"TODO"; }
    // True once after each rendered frame.
    bool HasNewFrame() override;
    bool TakeNewFrame() override { return HasNewFrame(); }
    void DoTrigger(const double& time, bool flag) override;
    bool Init() override { return true; }
    void Uninit() override;
    bool DoStart() override;
    void DoStop() override;

private:
    bool Fail();
    void SetSourceName();
    void RenderFrame(GPU_OLD::Int2 size, double time);

    int8_t requiredLevel_ = 0;
    std::vector<std::unique_ptr<GeneratorPass>> passes_;
    GeneratorModuleProcessor::Pictures pictures_;
    GeneratorModuleProcessor::RenderTargets renderTargets_;
    GeneratorModuleProcessor::Cameras cameras_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    std::shared_ptr<wxBitmap> thumbnail_;
    std::unique_ptr<PixelBuffer> still_;
    std::wstring name_;
    Path file_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool newFrame_ = false;
    bool resourcesReady_ = false;
    bool started_ = false;
    bool hold_ = false;
};
