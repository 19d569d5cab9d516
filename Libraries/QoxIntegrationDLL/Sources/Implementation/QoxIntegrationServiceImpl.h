#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QoxIntegrationDLL/QoxIntegrationAPI.h"
#include "QoxIntegrationDLL/QoxIntegrationPresenterStats.h"

class EngineAdapter;
namespace GPU {
class GPUService;
}

// What the host hands over at creation, besides the resource folder.
struct QoxHostServices {
    std::shared_ptr<Zel::Log>* log = nullptr;
    std::shared_ptr<Zel::StringService>* strings = nullptr;
    std::shared_ptr<System>* system = nullptr;
    std::shared_ptr<Breakpad>* crashReporter = nullptr;
};

// The library's service: one per process, since it installs the host's
// services as the library's process-wide ones. Every operation runs under
// one mutex; none may be called from inside another.
class QoxIntegrationServiceImpl final : public IQoxIntegrationService {
public:
    QoxIntegrationServiceImpl();

    // 0; -200 and -201 from the GPU service as they stand; -1 for any other
    // failure of the GPU service. Flags may be null.
    int32_t Init(const QoxHostServices& host, const wchar_t* resourcePath, bool* unusedDiscreteGpu,
                 bool* invalidDriver, bool* thirdDriverFlag);

    int64_t AddRef() override;
    int64_t Release() override;
    int32_t CreateQoxMapping(const QOXINTEGRATION_MAPPING_DESC& desc, IQoxMappingObject** mapping,
                             int32_t hostWindowX, int32_t hostWindowY) override;
    bool EngineNeedsToBeCreatedInMessagePumpThread() override;
    int32_t InitEngine(const QOXINTEGRATION_INTEGRATION_OPTIONS& options, IQoxMappingObject* mapping) override;
    int32_t LaunchEngine(QOXINTEGRATION_RENDERER_INFO* renderer) override;
    int32_t InitQoxGraph() override;
    int32_t BeginFrame() override;
    void ResetRenderZoneTextures() override;
    void SetRenderZoneTexture(const uint32_t& zoneId, QOXINTEGRATION_RENDERZONE_TEXTURE* texture) override;
    int32_t EndFrameAndPresent() override;
    bool DoesUserWantsToExitFullscreen() override;
    void DestroyQoxGraph() override;
    void StopEngine() override;
    void UninitEngine() override;
    void Blackout(bool on) override;
    // Not of the host's interface: for measuring what reaches the screen.
    void GetPresenterStats(QOXINTEGRATION_PRESENTER_STATS& stats);

    const std::wstring& GetResourcePath() const noexcept { return resourcePath_; }

private:
    // Stops the engine, then lets go of the adapter, the GPU service and the
    // host's services that the library took as its own.
    ~QoxIntegrationServiceImpl() override;

    std::unique_ptr<GPU::GPUService> gpu_;
    std::unique_ptr<EngineAdapter> adapter_;
    std::mutex mutex_;
    std::wstring resourcePath_;
    // Atomic: every mapping holds a reference and may be released on any thread.
    std::atomic<int64_t> references_{1};
};
