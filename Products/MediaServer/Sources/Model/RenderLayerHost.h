#pragma once

#include <memory>

#include "Model/QoxPreferencesAdapter.h"
#include "Model/RenderLayers/LedOutputSizes.h"
#include "Model/RenderLayers/RenderZoneSource.h"
#include "System/T_KindNotifier.h"

class QoxIntegrationService;

// What the render-layer manager reads of the media server: the integration
// client's zones and notices, the LED output service's sizes and the
// preferences. User-interface thread.
class RenderLayerHost final : public RenderZoneSource, public LedOutputSizes {
public:
    explicit RenderLayerHost(std::shared_ptr<QoxIntegrationService> link);
    ~RenderLayerHost() override;

    RenderLayerHost(const RenderLayerHost&) = delete;
    RenderLayerHost& operator=(const RenderLayerHost&) = delete;

    // Follows the preferences until Shutdown.
    bool Init();
    void Shutdown();

    QoxHostPreferences& GetPreferences() noexcept { return preferences_; }

    std::vector<QOX_IPC_DATA::RenderZoneInfo> GetRenderZones() const override;
    QOX_IPC_DATA::CanvasInfo GetCanvasInfo() const override;
    bool HasZoneSource() const override;
    int32_t GetLinkState() const override;
    void SetMode(uint8_t mode) override;
    Observable& GetZoneNotifier() override;
    std::optional<int32_t> GetNoticeKind(const ObservableData* data) const override;

    RenderZoneSize GetStrandelOutputSize() const override;
    RenderZoneSize GetQuorlNetOutputSize() const override;

private:
    std::shared_ptr<QoxIntegrationService> link_;
    QoxPreferencesAdapter preferences_;
    // Stands for the link's notifier while there is no link.
    T_KindNotifier<RenderLayerHost> noLink_;
};
