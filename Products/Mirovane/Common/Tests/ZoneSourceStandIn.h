#pragma once

#include <cstdint>
#include <cwchar>
#include <optional>
#include <vector>

#include "Application/InterProcess/QoxIPCData.h"
#include "Model/RenderLayers/RenderZoneSource.h"
#include "System/T_KindNotifier.h"

// Plays the integration client for the render-layer manager: holds the
// zones and canvas a test gives it and sends the client's zone notices.
class ZoneSourceStandIn final : public RenderZoneSource {
public:
    class Notifier : public T_KindNotifier<Notifier> {};

    // A zone record as the editor writes it; the sampled size is the zone's
    // unless given.
    static QOX_IPC_DATA::RenderZoneInfo Zone(uint32_t id, const wchar_t* name, int32_t width, int32_t height,
                                             int32_t offsetX = 0, int32_t offsetY = 0, int32_t sampledWidth = -1,
                                             int32_t sampledHeight = -1)
    {
        QOX_IPC_DATA::RenderZoneInfo zone{};
        zone.values[0] = width;
        zone.values[1] = height;
        zone.values[2] = offsetX;
        zone.values[3] = offsetY;
        zone.values[6] = sampledWidth < 0 ? width : sampledWidth;
        zone.values[7] = sampledHeight < 0 ? height : sampledHeight;
        zone.zoneId = id;
        std::wcsncpy(zone.name, name, QOX_IPC_DATA::RenderZoneInfo::kNameLength - 1);
        return zone;
    }

    // Replaces the zones and announces them.
    void Publish(std::vector<QOX_IPC_DATA::RenderZoneInfo> list)
    {
        zones = std::move(list);
        notifier.Notify(kZones);
    }

    std::vector<QOX_IPC_DATA::RenderZoneInfo> GetRenderZones() const override { return zones; }
    QOX_IPC_DATA::CanvasInfo GetCanvasInfo() const override { return canvas; }
    bool HasZoneSource() const override { return hasZoneSource; }
    int32_t GetLinkState() const override { return linkState; }
    // As the client does, a new mode reloads the mapping, whose zones are
    // announced again.
    void SetMode(uint8_t mode) override
    {
        modes.push_back(mode);
        notifier.Notify(kZones);
    }
    Observable& GetZoneNotifier() override { return notifier; }
    std::optional<int32_t> GetNoticeKind(const ObservableData* data) const override
    {
        if (const auto* notice = dynamic_cast<const Notifier::Data*>(data)) {
            return notice->GetKind();
        }
        return std::nullopt;
    }

    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones;
    QOX_IPC_DATA::CanvasInfo canvas{};
    bool hasZoneSource = true;
    int32_t linkState = 1;
    // Every mode the manager told.
    std::vector<uint8_t> modes;
    Notifier notifier;
};
