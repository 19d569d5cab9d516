#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "QoxIntegrationDLL/QoxIntegrationAPI.h"

// The library's service. It accepts the host's calls; reading mapping files
// and drawing their zones join it with the video-mapping engine, so every
// mapping it makes has no zones and no full-screen window, no engine starts
// and the frame calls draw nothing.
class QoxIntegrationServiceImpl final : public IQoxIntegrationService {
public:
    explicit QoxIntegrationServiceImpl(std::wstring resourcePath);

    int64_t AddRef() override;
    int64_t Release() override;
    int32_t CreateQoxMapping(const QOXINTEGRATION_MAPPING_DESC& desc, IQoxMappingObject** mapping,
                             int32_t hostWindowX, int32_t hostWindowY) override;
    bool EngineNeedsToBeCreatedInMessagePumpThread() override { return false; }
    int32_t InitEngine(const QOXINTEGRATION_INTEGRATION_OPTIONS& options, IQoxMappingObject* mapping) override;
    int32_t LaunchEngine(QOXINTEGRATION_RENDERER_INFO* renderer) override;
    int32_t InitQoxGraph() override { return 0; }
    int32_t BeginFrame() override { return 0; }
    void ResetRenderZoneTextures() override {}
    void SetRenderZoneTexture(const uint32_t&, QOXINTEGRATION_RENDERZONE_TEXTURE*) override {}
    int32_t EndFrameAndPresent() override { return 0; }
    bool DoesUserWantsToExitFullscreen() override { return false; }
    void DestroyQoxGraph() override {}
    void StopEngine() override {}
    void UninitEngine() override {}
    void Blackout(bool) override {}

    const std::wstring& GetResourcePath() const noexcept { return resourcePath_; }

private:
    // Lets go of the host's services that the library took as its own.
    ~QoxIntegrationServiceImpl() override;

    std::atomic<int64_t> references_{1};
    std::mutex mutex_;
    std::wstring resourcePath_;
};

// A mapping without surfaces: no render zones and no full-screen window.
class QoxMappingObjectImpl final : public IQoxMappingObject {
public:
    QoxMappingObjectImpl() noexcept = default;

    int64_t AddRef() override;
    int64_t Release() override;
    void RegenerateGPULayout() override {}
    bool AreThereAnyFullscreenWindowsEnabled() override { return false; }
    int32_t GetRenderZoneCount() override { return 0; }
    int32_t GetRenderZones(std::vector<QOX_IPC_DATA::RenderZoneInfo>& zones) override;
    int32_t GetCanvasInfo(QOX_IPC_DATA::CanvasInfo& canvas) override;

private:
    ~QoxMappingObjectImpl() override = default;

    std::atomic<int64_t> references_{1};
};
