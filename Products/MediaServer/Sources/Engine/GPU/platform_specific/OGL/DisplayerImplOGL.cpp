/*
 * Draws one textured quad into a renderer's own surface and presents it. A holder either points
 * the class at an outside renderer or has it create one for a window, and both paths leave the
 * renderer to draw with in implRenderer_. CreateSurface needs that pointer set first, and
 * DrawTexture needs both the renderer and the surface. Teardown runs the other way: the surface
 * goes before the renderer it was made on.
 */
#include "Engine/GPU/platform_specific/OGL/DisplayerImplOGL.h"

#include <chrono>

#include "Engine/GPU/DisplayerService.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Service/GPUService.h"
#include "System/MainThreadTasks.h"
#include "System/MonitorService.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"

using namespace GPU_OLD;

DisplayerImplOGL::DisplayerImplOGL() = default;

DisplayerImplOGL::~DisplayerImplOGL()
{
    surface_.reset();
    ownRenderer_.reset();
}

int32_t DisplayerImplOGL::CreateSurface()
{
    surface_ = std::make_unique<GPUSurface>(implRenderer_, 1, VertexFormat::Make(false, false, {2}));
    // An invalid surface is dropped at once, so a non-null surface_ is one that was valid when
    // made, and DrawTexture can test the pointer alone.
    if (!surface_->IsValid()) {
        surface_.reset();
        return DisplayResult::kNoOutputSurface;
    }
    surface_->GetMapping()->SetColorOperation(0, {COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0});
    surface_->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
    return 0;
}

void DisplayerImplOGL::DeleteSurface()
{
    surface_.reset();
}

int32_t DisplayerImplOGL::DrawTexture(Texture2D* texture, bool setViewport)
{
    if (implRenderer_ == nullptr || !surface_) {
        return DisplayResult::kNotReady;
    }
    // BeginFrame is matched by EndFrame even when BeginRender fails. In that case nothing is drawn
    // or presented, and the code from BeginRender is returned.
    implRenderer_->BeginFrame();
    int32_t result = implRenderer_->BeginRender(-1);
    if (result == 0) {
        if (setViewport) {
            // The whole window: an output fitted to its display fills it.
            implRenderer_->SetViewport({0, 0}, static_cast<RendererOGL*>(implRenderer_)->GetSurfaceSize());
        }
        // Blending is off and the factors are one and zero, so the quad replaces what the target
        // held, alpha included, instead of mixing with it.
        implRenderer_->SetRenderState(STATE_BLEND, false);
        implRenderer_->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        if (texture == nullptr || !texture->IsValid()) {
            implRenderer_->Clear({0.0F, 0.0F, 0.0F, 1.0F});
        } else {
            implRenderer_->SetRenderState(STATE_DEPTH_TEST, false);
            implRenderer_->SetCullMode(0);
            surface_->SetTexture(0, texture);
            implRenderer_->Draw(surface_.get());
        }
        implRenderer_->EndRender();
        // Swapping needs the context current: present inside the frame.
        result = implRenderer_->Present();
    }
    implRenderer_->EndFrame();
    // A surface that cannot be shown any more is a lost one.
    return result == Result::kPresentFailed ? DisplayResult::kSurfaceLost : result;
}

int32_t DisplayerImplOGL::CreateOwnRenderer(wxWindow* view, Renderer* share)
{
    Service* service = Service::Get();
    MonitorService* monitors = MonitorService::Get();
    if (!displayProperties_ && monitors != nullptr && view != nullptr) {
        // The window's placement is toolkit work.
        auto properties = MainThreadTasks::Instance()->RunAndWait<std::unique_ptr<DisplayProperties>>(
            [monitors, view] { return monitors->GetDisplayProperties(view); }, MainThreadTasks::kToolkitWorkWait);
        if (properties) {
            displayProperties_ = std::move(*properties);
        }
    }
    // The cast yields null for missing properties as well as for another kind of display, so this
    // one test covers both before width and height are read.
    const auto* surface = dynamic_cast<const LinuxDisplayProperties*>(displayProperties_.get());
    if (service == nullptr || surface == nullptr || surface->width < 1 || surface->height < 1) {
        return DisplayResult::kNotReady;
    }
    ownRenderer_ = service->CreateRenderer(displayProperties_.get(), {surface->width, surface->height},
                                           RendererOptions{}, share);
    if (!ownRenderer_ || !ownRenderer_->IsValid()) {
        ownRenderer_.reset();
        return DisplayResult::kNotReady;
    }
    // From here DrawTexture and CreateSurface work on the own renderer; implRenderer_ is only a
    // borrowed pointer to it.
    implRenderer_ = ownRenderer_.get();
    return 0;
}

void DisplayerImplOGL::DeleteOwnRenderer()
{
    // The borrowed pointer is cleared before its object is deleted. A renderer set from outside
    // differs from the own one and stays in place.
    if (implRenderer_ == ownRenderer_.get()) {
        implRenderer_ = nullptr;
    }
    // The renderer was given a raw pointer to the display properties, so it has to go before them.
    ownRenderer_.reset();
    displayProperties_.reset();
}

bool DisplayerImplOGL::TakeOwnRendererExposure()
{
    // Without an own renderer the cast gives null and the answer is false.
    auto* renderer = dynamic_cast<RendererOGL*>(ownRenderer_.get());
    return renderer != nullptr && renderer->TakeExposure();
}
