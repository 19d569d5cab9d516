/*
 * Keeps the renderer that presents the layer previews, and builds the displayers the base service
 * works with. Creation may find the preview panel without a size; the main renderer is then
 * remembered in waitingShare_, and later GetRenderer calls try again until the attempt succeeds or
 * fails. Present shows a frame only when the preview displayer reports a newly drawn picture. The
 * preview renderer uses previewProperties_ through a raw pointer, so it is released before them.
 */
#include "Engine/GPU/platform_specific/OGL/DisplayerServiceOGL.h"

#include <chrono>

#include "Engine/GPU/platform_specific/OGL/DisplayersOGL.h"
#include "Log/ZelLog.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Service/GPUService.h"
#include "System/MainThreadTasks.h"
#include "System/MonitorService.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"

DisplayerServiceOGL::DisplayerServiceOGL()
{
    fullscreen_ = std::make_unique<FullscreenDisplayerOGL>();
    virtualFullscreen_ = std::make_unique<VirtualFullscreenDisplayerOGL>();
    virtualEdit_ = std::make_unique<VirtualMirovaneEditDisplayerOGL>();
}

DisplayerServiceOGL::~DisplayerServiceOGL()
{
    previewRenderer_.reset();
}

std::unique_ptr<MasterDisplayer> DisplayerServiceOGL::MakeMasterDisplayer(wxWindow* view)
{
    return std::make_unique<MasterDisplayerOGL>(view);
}

void DisplayerServiceOGL::DestroyDisplayers()
{
    DisplayerService::DestroyDisplayers();
    previewRenderer_.reset();
    previewProperties_.reset();
    waitingShare_ = nullptr;
}

bool DisplayerServiceOGL::CreateFastPreviewRenderer(GPU_OLD::Renderer* mainRenderer)
{
    waitingShare_ = nullptr;
    // The clock's epoch lies in the past, so the first GetRenderer after a wait begins looks for
    // the size at once.
    nextSizeLook_ = {};
    switch (MakePreviewRenderer(mainRenderer)) {
    case Made::kMade:
        return true;
    case Made::kWaitingForSize:
        // Waiting counts as success for the caller. The pointer is borrowed, so the main renderer
        // must live until the wait ends or DestroyRenderer clears it.
        waitingShare_ = mainRenderer;
        return true;
    case Made::kFailed:
        break;
    }
    return false;
}

// Makes one attempt and reports how it ended. Only kWaitingForSize is worth repeating; kMade can
// also mean that there is no preview displayer and so no renderer.
DisplayerServiceOGL::Made DisplayerServiceOGL::MakePreviewRenderer(GPU_OLD::Renderer* mainRenderer)
{
    FastPreviewDisplayer* fastPreview = GetFastPreviewDisplayer();
    GPU_OLD::Service* service = GPU_OLD::Service::Get();
    MonitorService* monitors = MonitorService::Get();
    // No frame asked for the layer previews: the engine runs without them.
    if (fastPreview == nullptr) {
        return Made::kMade;
    }
    if (service == nullptr || monitors == nullptr) {
        return Made::kFailed;
    }
    wxWindow* view = fastPreview->GetView();
    // The window's placement is toolkit work.
    auto properties = MainThreadTasks::Instance()->RunAndWait<std::unique_ptr<DisplayProperties>>(
        [monitors, view] { return monitors->GetDisplayProperties(view); }, MainThreadTasks::kToolkitWorkWait);
    // Two things can be missing here: the result of the call itself, and the properties inside it.
    if (!properties || !*properties) {
        return Made::kFailed;
    }
    const auto* surface = dynamic_cast<const LinuxDisplayProperties*>(properties->get());
    const GPU_OLD::Int2 size = surface != nullptr ? GPU_OLD::Int2{surface->width, surface->height} : GPU_OLD::Int2{};
    // The engine may start while the frame is still being laid out.
    if (size.x < 1 || size.y < 1) {
        // The properties just fetched are dropped with the local variable, so the next attempt
        // reads the placement afresh.
        return Made::kWaitingForSize;
    }
    // Moved into the member first, because the renderer is handed the raw pointer and must find
    // the object alive after this method returns.
    previewProperties_ = std::move(*properties);
    previewRenderer_ = service->CreateRenderer(previewProperties_.get(), size, GPU_OLD::RendererOptions{}, mainRenderer);
    if (!previewRenderer_ || !previewRenderer_->IsValid()) {
        previewRenderer_.reset();
        previewProperties_.reset();
        return Made::kFailed;
    }
    return Made::kMade;
}

GPU_OLD::Renderer* DisplayerServiceOGL::GetRenderer()
{
    // Asking for the panel's size is a round trip to the toolkit's thread:
    // a panel left without one is asked again only now and then, not at
    // every present.
    if (waitingShare_ != nullptr && std::chrono::steady_clock::now() >= nextSizeLook_) {
        const Made made = MakePreviewRenderer(waitingShare_);
        // Success and failure both end the wait; a failed attempt is therefore logged once and not
        // repeated.
        if (made != Made::kWaitingForSize) {
            waitingShare_ = nullptr;
        }
        // The pause is counted from the end of the attempt, so time spent waiting for the toolkit
        // does not use it up. If an attempt ends at 1000 ms, the next is due from 1200 ms.
        nextSizeLook_ = std::chrono::steady_clock::now() + kSizeLookPeriod;
        if (made == Made::kFailed) {
            ZEL_LOG_ERROR("The layer previews' renderer could not be made: the previews stay blank");
        }
    }
    return previewRenderer_.get();
}

void DisplayerServiceOGL::DestroyRenderer()
{
    previewRenderer_.reset();
    previewProperties_.reset();
    waitingShare_ = nullptr;
}

int32_t DisplayerServiceOGL::Present()
{
    // Hidden or not drawn this frame: the panel keeps what it shows.
    FastPreviewDisplayer* previews = GetFastPreviewDisplayer();
    // TakeDrawnPicture comes last in the test, so it is asked only when there is a renderer to
    // present with.
    if (!previewRenderer_ || previews == nullptr || !previews->TakeDrawnPicture()) {
        return 0;
    }
    previewRenderer_->BeginFrame();
    const int32_t result = previewRenderer_->Present();
    previewRenderer_->EndFrame();
    return result == GPU_OLD::Result::kPresentFailed ? DisplayResult::kSurfaceLost : result;
}

bool DisplayerServiceOGL::IsFullscreenRenderer()
{
    GPU_OLD::Renderer* renderer = GetMainRenderer();
    // A missing main renderer, or a display of another kind, gives a null pointer and counts as
    // not full screen.
    const auto* surface =
        renderer != nullptr ? dynamic_cast<const LinuxDisplayProperties*>(renderer->GetDisplay()) : nullptr;
    return surface != nullptr && surface->fullScreen;
}

bool DisplayerServiceOGL::TakePreviewExposures()
{
    // Each window's notices are taken, whatever the other's.
    auto* previews = dynamic_cast<GPU_OLD::RendererOGL*>(previewRenderer_.get());
    const bool layers = previews != nullptr && previews->TakeExposure();
    auto* master = dynamic_cast<MasterDisplayerOGL*>(master_.get());
    // Stored in its own variable: joining the two calls with || would skip this one whenever the
    // layers were exposed.
    const bool masterExposed = master != nullptr && master->TakeOwnRendererExposure();
    return layers || masterExposed;
}
