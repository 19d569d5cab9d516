/*
 * Answers the render-layer manager's questions by forwarding them to the integration link or to
 * the LED output service. Either may be absent: without a link the zones are empty and mode
 * changes are dropped, and without the LED service the sizes are default ones. The link is fixed
 * at construction, so which notifier observers get does not change during the host's life.
 */
#include "Model/RenderLayerHost.h"

#include <utility>

#include "LED/LEDOutputDLLService.h"
#include "Model/QoxIntegration/QoxIntegrationService.h"

RenderLayerHost::RenderLayerHost(std::shared_ptr<QoxIntegrationService> link)
    : link_(std::move(link))
{
}

RenderLayerHost::~RenderLayerHost() = default;

std::vector<QOX_IPC_DATA::RenderZoneInfo> RenderLayerHost::GetRenderZones() const
{
    return link_ ? link_->GetRenderZones() : std::vector<QOX_IPC_DATA::RenderZoneInfo>();
}

QOX_IPC_DATA::CanvasInfo RenderLayerHost::GetCanvasInfo() const
{
    return link_ ? link_->GetCanvasInfo() : QOX_IPC_DATA::CanvasInfo{};
}

bool RenderLayerHost::HasZoneSource() const
{
    return link_ && link_->HasZoneSource();
}

int32_t RenderLayerHost::GetLinkState() const
{
    return link_ ? link_->GetLinkState() : QoxIntegrationService::kLinkFile;
}

void RenderLayerHost::SetMode(uint8_t mode)
{
    if (link_) {
        link_->SetMode(mode);
    }
}

Observable& RenderLayerHost::GetZoneNotifier()
{
    if (link_) {
        return link_->GetZoneNotifier();
    }
    // Callers get a real object to register with and need no test for a missing link.
    return noLink_;
}

std::optional<int32_t> RenderLayerHost::GetNoticeKind(const ObservableData* data) const
{
    // The cast also yields null for null data, so both cases end as no kind.
    if (const auto* notice = dynamic_cast<const QoxIntegrationService::ZoneNotifier::Data*>(data)) {
        return notice->GetKind();
    }
    return std::nullopt;
}

RenderZoneSize RenderLayerHost::GetStrandelOutputSize() const
{
    LEDOutputDLLService* led = LEDOutputDLLService::Get();
    if (led == nullptr) {
        return {};
    }
    const auto size = led->GetStrandelOutputSize();
    return {size.width, size.height};
}

RenderZoneSize RenderLayerHost::GetQuorlNetOutputSize() const
{
    LEDOutputDLLService* led = LEDOutputDLLService::Get();
    if (led == nullptr) {
        return {};
    }
    const auto size = led->GetQuorlNetOutputSize();
    return {size.width, size.height};
}
