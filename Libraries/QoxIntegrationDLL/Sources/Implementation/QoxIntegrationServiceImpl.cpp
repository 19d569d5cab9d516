/*
 * Passes the host's calls on to the engine adapter and the GPU service, one at a time. Init
 * installs the host's services, starts the GPU service and builds the adapter on it. Both pointers
 * then stay set until the destructor, so most operations test them before taking the mutex. Each
 * mapping made here holds a reference on the service, which therefore outlives it.
 */
#include "Implementation/QoxIntegrationServiceImpl.h"

#include <cstring>

#include "Engine/EngineAdapter.h"
#include "GPU/GPUService.h"
#include "Implementation/QoxHostSingletons.h"
#include "Implementation/QoxMappingObject.h"
#include "Log/ZelLog.h"

namespace {

constexpr int32_t kNoAdapter = -1;

} // namespace

QoxIntegrationServiceImpl::QoxIntegrationServiceImpl() = default;

// Runs when the last reference goes and needs the mutex free, since StopEngine takes it. The
// adapter was built on the GPU service, so it goes first. The singletons are emptied last and stay
// installed during the teardown. After a failed Init there is no adapter, and StopEngine does
// nothing.
QoxIntegrationServiceImpl::~QoxIntegrationServiceImpl()
{
    StopEngine();
    adapter_.reset();
    if (gpu_) {
        gpu_->Destroy();
        gpu_.reset();
    }
    QoxHostSingletons::Clear();
}

int32_t QoxIntegrationServiceImpl::Init(const QoxHostServices& host, const wchar_t* resourcePath,
                                        bool* unusedDiscreteGpu, bool* invalidDriver, bool* thirdDriverFlag)
{
    QoxHostSingletons::Install(host);
    resourcePath_ = resourcePath;
    gpu_ = std::make_unique<GPU::GPUService>();
    bool flags[3] = {};
    const int32_t result = gpu_->Init(flags[0], flags[1], flags[2]);
    bool* const out[3] = {unusedDiscreteGpu, invalidDriver, thirdDriverFlag};
    // Handed out before the result is looked at, so the host gets the flags even when Init fails.
    for (std::size_t i = 0; i < 3; ++i) {
        if (out[i] != nullptr) {
            *out[i] = flags[i];
        }
    }
    if (result == -200 || result == -201) {
        return result;
    }
    // Positive codes count as failures too: 5 and -7 both become -1.
    if (result != 0) {
        return -1;
    }
    adapter_ = std::make_unique<EngineAdapter>(*gpu_);
    return 0;
}

int64_t QoxIntegrationServiceImpl::AddRef()
{
    return ++references_;
}

// The new count is kept in a local because the members are gone after the delete. With one
// reference left, the call destroys the service and returns 0.
int64_t QoxIntegrationServiceImpl::Release()
{
    const int64_t left = --references_;
    if (left == 0) {
        delete this;
    }
    return left;
}

int32_t QoxIntegrationServiceImpl::CreateQoxMapping(const QOXINTEGRATION_MAPPING_DESC& desc,
                                                    IQoxMappingObject** mapping, int32_t hostWindowX,
                                                    int32_t hostWindowY)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    // A path without its NUL would be read past the record.
    if (mapping == nullptr || ::memchr(desc.mappingPath, '\0', sizeof(desc.mappingPath)) == nullptr) {
        return kQoxIntegrationMissingArgument;
    }
    if (!gpu_) {
        return kNoAdapter;
    }
    // The mapping takes its own reference on this service, which also keeps alive the GPU service
    // it refers to. If Create fails, Release deletes the mapping and gives that reference back.
    // The caller's own reference keeps the service from being destroyed here, under the lock its
    // destructor would need.
    auto* created = new QoxMappingObject(*this, *gpu_);
    const int32_t result = created->Create(desc, hostWindowX, hostWindowY);
    if (result < 0) {
        created->Release();
        return result;
    }
    *mapping = created;
    return 0;
}

bool QoxIntegrationServiceImpl::EngineNeedsToBeCreatedInMessagePumpThread()
{
    if (!gpu_) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    return gpu_->EngineNeedsToBeCreatedInMessagePumpThread();
}

// An earlier engine is stopped and uninitialised before the arguments are looked at, so even a
// call that is then refused leaves the old engine torn down.
int32_t QoxIntegrationServiceImpl::InitEngine(const QOXINTEGRATION_INTEGRATION_OPTIONS& options,
                                              IQoxMappingObject* mapping)
{
    // Each takes the mutex by itself, which is not recursive.
    StopEngine();
    UninitEngine();
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!adapter_ || mapping == nullptr || !gpu_) {
        return kQoxIntegrationMissingArgument;
    }
    if (!mapping->AreThereAnyFullscreenWindowsEnabled()) {
        return kQoxIntegrationNoFullscreenWindow;
    }
    return adapter_->InitEngine(options, mapping);
}

int32_t QoxIntegrationServiceImpl::LaunchEngine(QOXINTEGRATION_RENDERER_INFO* renderer)
{
    if (!adapter_ || renderer == nullptr) {
        return kQoxIntegrationMissingArgument;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    return adapter_->LaunchEngine(*renderer);
}

int32_t QoxIntegrationServiceImpl::InitQoxGraph()
{
    if (!adapter_) {
        return kNoAdapter;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    return adapter_->InitQoxGraph(resourcePath_);
}

int32_t QoxIntegrationServiceImpl::BeginFrame()
{
    if (!adapter_) {
        return kNoAdapter;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    return adapter_->BeginFrame();
}

void QoxIntegrationServiceImpl::ResetRenderZoneTextures()
{
    if (adapter_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        adapter_->ResetRenderZoneTextures();
    }
}

void QoxIntegrationServiceImpl::SetRenderZoneTexture(const uint32_t& zoneId,
                                                     QOXINTEGRATION_RENDERZONE_TEXTURE* texture)
{
    if (adapter_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        adapter_->SetRenderZoneTexture(zoneId, texture);
    }
}

int32_t QoxIntegrationServiceImpl::EndFrameAndPresent()
{
    if (!adapter_) {
        return kNoAdapter;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    return adapter_->EndFrameAndPresent();
}

bool QoxIntegrationServiceImpl::DoesUserWantsToExitFullscreen()
{
    if (!adapter_) {
        return false;
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    return adapter_->DoesUserWantsToExitFullscreen();
}

void QoxIntegrationServiceImpl::DestroyQoxGraph()
{
    if (adapter_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        adapter_->DestroyQoxGraph();
    }
}

void QoxIntegrationServiceImpl::StopEngine()
{
    if (adapter_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        adapter_->StopEngine();
    }
}

void QoxIntegrationServiceImpl::UninitEngine()
{
    if (adapter_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        adapter_->UninitEngine();
    }
}

void QoxIntegrationServiceImpl::Blackout(bool on)
{
    if (adapter_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        adapter_->SetBlackout(on);
    }
}

void QoxIntegrationServiceImpl::GetPresenterStats(QOXINTEGRATION_PRESENTER_STATS& stats)
{
    // Reset first, so without an adapter the caller reads default values and not whatever the
    // record held.
    stats = {};
    if (adapter_) {
        const std::lock_guard<std::mutex> lock(mutex_);
        adapter_->PresenterStats(stats);
    }
}
