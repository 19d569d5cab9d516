/*
 * Supplies the OpenGL side of the renderer service. The constructor obtains the platform and the
 * sampler tables once, and every renderer made later is handed the same two. CreateGPUService
 * builds the service and installs it for the whole process.
 */
#include "Service/platform_specific/OGL/ServiceOGL.h"

#include "Log/ZelLog.h"
#include "Renderer/platform_specific/OGL/CgSamplerTables.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "System/MainThreadTasks.h"

namespace GPU_OLD {

ServiceOGL::ServiceOGL(const GLPlatformOptions& options)
    : tables_(std::make_shared<CgSamplerTables>())
    , platform_(GLPlatform::Create(options))
{
    apiKind_ = 3;
    if (!platform_) {
        // Failure is kept as a status, so whoever constructs the service must test IsValid before
        // using it.
        SetStatus(Result::kPlatform);
        return;
    }
    ZEL_LOG_INFO("Contexts on %s", platform_->Describe().c_str());
}

ServiceOGL::~ServiceOGL() = default;

std::unique_ptr<Renderer> ServiceOGL::CreateRendererObject(DisplayProperties* display, Int2 size,
                                                           const RendererOptions& options, Renderer* share)
{
    // Without a platform there is nothing to make a context on; both CreateRenderer overloads pass
    // this null on.
    if (!IsValid()) {
        return nullptr;
    }
    return std::make_unique<RendererOGL>(platform_, tables_, display, size, options, share);
}

} // namespace GPU_OLD

int16_t CreateGPUService(bool& firstFlag, bool& secondFlag, bool& thirdFlag)
{
    firstFlag = false;
    secondFlag = false;
    thirdFlag = false;
    // The service is made on the user-interface thread, which runs the work
    // that other threads post for it (their renderers' views).
    MainThreadTasks::Instance()->BindToCurrentThread();
    auto service = std::make_shared<GPU_OLD::ServiceOGL>();
    // Leaving before Install keeps a service without a platform from becoming the process-wide
    // one.
    if (!service->IsValid()) {
        ZEL_LOG_INFO("ERROR: Failed to create the GPU Service");
        return GPU_OLD::Result::kPlatform;
    }
    GPU_OLD::Service::Install(service);
    return service->GetStatus();
}
