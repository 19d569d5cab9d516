#pragma once

#include <chrono>
#include <memory>

#include "Engine/GPU/DisplayerService.h"
#include "System/DisplayProperties.h"

// The display service over OpenGL: the OpenGL displayers, and the preview
// renderer of the layer-previews panel, which shares its objects with the
// main renderer.
class DisplayerServiceOGL final : public DisplayerService {
public:
    DisplayerServiceOGL();
    ~DisplayerServiceOGL() override;

    void DestroyDisplayers() override;
    bool CreateFastPreviewRenderer(GPU_OLD::Renderer* mainRenderer) override;
    void DestroyRenderer() override;
    int32_t Present() override;
    GPU_OLD::Renderer* GetRenderer() override;
    bool IsFullscreenRenderer() override;
    bool TakePreviewExposures() override;

protected:
    std::unique_ptr<MasterDisplayer> MakeMasterDisplayer(wxWindow* view) override;

private:
    enum class Made { kMade, kWaitingForSize, kFailed };
    Made MakePreviewRenderer(GPU_OLD::Renderer* mainRenderer);

    std::unique_ptr<DisplayProperties> previewProperties_;
    // The main renderer, while the previews' renderer waits for its panel's size.
    GPU_OLD::Renderer* waitingShare_ = nullptr;
    static constexpr std::chrono::milliseconds kSizeLookPeriod{200};
    std::chrono::steady_clock::time_point nextSizeLook_{};
    std::unique_ptr<GPU_OLD::Renderer> previewRenderer_;
};
