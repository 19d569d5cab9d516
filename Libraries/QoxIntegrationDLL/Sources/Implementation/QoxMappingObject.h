#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "QoxIntegrationDLL/QoxIntegrationAPI.h"

class QoxMaskSourcePool;
class QoxOutputManager;
namespace GPU {
class GPUService;
}

// The library's copy of one mapping document, in a model of its own. A
// document that is missing or not XML gives a temporary mapping of one
// full-size surface per output group, so the host always has one to feed.
// Filled once by Create, then only read; it keeps its service alive.
class QoxMappingObject final : public IQoxMappingObject {
public:
    QoxMappingObject(IQoxIntegrationService& service, GPU::GPUService& gpu) noexcept;

    int64_t Release() override;
    int64_t AddRef() override;
    void RegenerateGPULayout() override;
    bool AreThereAnyFullscreenWindowsEnabled() override;
    int32_t GetRenderZoneCount() override;
    // -1 without a canvas, -10 for an array not sized to the zones.
    int32_t GetRenderZones(std::vector<QOX_IPC_DATA::RenderZoneInfo>& zones) override;
    int32_t GetCanvasInfo(QOX_IPC_DATA::CanvasInfo& canvas) override;

    // 0 (loaded, or the temporary mapping), -1 for a root without a child
    // element, -5 for another root or a document the model refuses.
    int32_t Create(const QOXINTEGRATION_MAPPING_DESC& desc, int32_t hostWindowX, int32_t hostWindowY);
    // One surface over each enabled output group without content; the group
    // whose display holds the point is disabled.
    void CreateDefaultFullscreenSurfaces(int32_t x, int32_t y);
    void reloadMasks();
    // Also run by the destructor; a second run finds everything empty.
    void Destroy();

    QoxOutputManager* GetOutputManager() const noexcept { return manager_.get(); }

private:
    ~QoxMappingObject() override;

    std::unique_ptr<QoxOutputManager> manager_;
    std::unique_ptr<QoxMaskSourcePool> masks_;
    IQoxIntegrationService* service_;
    GPU::GPUService& gpu_;
    // Atomic: references are taken and dropped on any thread.
    std::atomic<int64_t> references_{1};
};
