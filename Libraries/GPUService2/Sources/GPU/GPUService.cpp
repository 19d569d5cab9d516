/*
 * Brings up OpenGL, then the display provider, then the layout manager, and hands out layouts and
 * renderers from them. Init must succeed first: until then layout calls return -10 and the API is
 * kApiNone. Destroy undoes Init and also runs at the start of Init and in the destructor, so Init
 * can be repeated.
 */
#include "GPU/GPUService.h"

#include "Log/ZelLog.h"
#include "GPU/Renderer/OGL_EGL/OGLEGLRenderer.h"
#include "GPU/Service/GPULayoutManager.h"
#include "GPU/Service/OGL/OGLAPIManager.h"
#include "GPU/Service/X11/XRandRDisplayProvider.h"

namespace GPU {

// A provider passed in leaves ownsDisplayProvider_ false, so it survives Destroy and serves again
// after the next Init.
GPUService::GPUService(std::unique_ptr<DisplayProvider> displays) : displayProvider_(std::move(displays)) {}

GPUService::~GPUService() { Destroy(); }

int32_t GPUService::Init(bool& switchableGraphicsUnused, bool& referenceDriver, bool& extendedRuntimeMissing)
{
    Destroy();
    gpuApi_ = kApiNone;
    switchableGraphicsUnused = false;
    referenceDriver = false;
    extendedRuntimeMissing = false;
    if (!apiManager_) {
        apiManager_ = std::make_unique<OGLAPIManager>();
    }
    // On failure the API stays kApiNone and there is no layout manager, so later layout calls
    // report -10.
    if (!apiManager_->Init()) {
        ZEL_LOG_ERROR("Failed to load OpenGL. Update Video Drivers!");
        return -2;
    }
    gpuApi_ = kApiOpenGL;
    // The RandR provider is built on the API manager's X connection, so it can only be made after
    // that manager's Init.
    if (!displayProvider_ || ownsDisplayProvider_) {
        displayProvider_ = std::make_unique<XRandRDisplayProvider>(apiManager_->GetConnection());
        ownsDisplayProvider_ = true;
    }
    // Comes last because the manager is given this service, whose API and display provider are set
    // by now.
    layoutManager_ = GPULayoutManager::Create(*this);
    return 0;
}

void GPUService::Destroy()
{
    if (apiManager_) {
        apiManager_->Destroy();
        apiManager_.reset();
    }
    layoutManager_.reset();
    if (ownsDisplayProvider_) {
        // Its X connection went with the API manager's.
        displayProvider_.reset();
        ownsDisplayProvider_ = false;
    }
    gpuApi_ = kApiNone;
}

void* GPUService::GetEGLDisplay() const { return apiManager_ ? apiManager_->GetEGLDisplay() : nullptr; }

int32_t GPUService::CreateGPULayout(GPULayoutPtr& out)
{
    if (!layoutManager_) {
        return -10;
    }
    return layoutManager_->CreateGPULayout(out);
}

int32_t GPUService::GenerateAvailableDisplayModes(const GPULayoutPtr& layout)
{
    if (!layoutManager_) {
        return -10;
    }
    return layoutManager_->GenerateAvailableDisplayModes(layout);
}

RendererPtr GPUService::NewRenderer() { return RendererPtr(new OGLEGLRenderer(gpuApi_, this)); }

// Any result of zero or more from the renderer's Create is reported as 0. A negative one is passed
// on, with out left empty.
int32_t GPUService::CreateRenderer(const GPULayoutPtr& layout, const DisplaySettingsPtr& displaySettings,
                                   ZEL_GPU_DESC_RENDERER& desc, RendererPtr& out, std::string* errorText)
{
    if (gpuApi_ == kApiOpenGL) {
        out = NewRenderer();
    }
    if (!out) {
        ZEL_LOG_INFO("GPUService: error, renderer not created");
        return -3;
    }
    ZEL_LOG_INFO("GPUService: renderer->Create");
    const int32_t result = out->Create(desc, layout, displaySettings);
    if (result >= 0) {
        return 0;
    }
    // The text must be fetched before the reset below, which drops the handle to the renderer that
    // holds it.
    if (errorText != nullptr) {
        *errorText = out->GetCreationErrorString();
    }
    out.reset();
    return result;
}

// Before a successful Init the API is kApiNone, which takes the default branch: it logs and
// answers false.
bool GPUService::EngineNeedsToBeCreatedInMessagePumpThread() const
{
    switch (gpuApi_) {
    case 1:
    case 2:
    case 4:
        return true;
    case kApiOpenGL:
        return false;
    default:
        ZEL_LOG_INFO("GPUService: wrong gpuApi_");
        return false;
    }
}

} // namespace GPU
