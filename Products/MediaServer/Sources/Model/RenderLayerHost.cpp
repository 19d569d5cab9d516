#include "Model/RenderLayerHost.h"

#include <utility>

#include "Engine/LED/LEDOutputDLLService.h"
#include "Engine/QoxIntegrationService.h"

RenderLayerHost::RenderLayerHost(std::shared_ptr<QoxIntegrationService> link)
    : link_(std::move(link))
{
}

RenderLayerHost::~RenderLayerHost()
{
    Shutdown();
}

bool RenderLayerHost::Init()
{
    return preferences_.Init();
}

void RenderLayerHost::Shutdown()
{
    preferences_.Shutdown();
}

std::vector<QOX_IPC_DATA::RenderZoneInfo> RenderLayerHost::GetRenderZones() const
{
    // The least client reads no zones yet.
    return {};
}

QOX_IPC_DATA::CanvasInfo RenderLayerHost::GetCanvasInfo() const
{
    return {};
}

bool RenderLayerHost::HasZoneSource() const
{
    return false;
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
    return noLink_;
}

std::optional<int32_t> RenderLayerHost::GetNoticeKind(const ObservableData* data) const
{
    if (const auto* notice = dynamic_cast<const QoxIntegrationService::ZoneNotifier::Data*>(data)) {
        return notice->GetKind();
    }
    return std::nullopt;
}

RenderZoneSize RenderLayerHost::GetStrandelOutputSize() const
{
    const auto size = LEDOutputDLLService::Instance()->GetStrandelOutputSize();
    return {size.width, size.height};
}

RenderZoneSize RenderLayerHost::GetQuorlNetOutputSize() const
{
    const auto size = LEDOutputDLLService::Instance()->GetQuorlNetOutputSize();
    return {size.width, size.height};
}
