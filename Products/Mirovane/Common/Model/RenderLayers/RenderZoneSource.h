#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Application/InterProcess/QoxIPCData.h"

class Observable;
class ObservableData;

// What the render-layer manager reads of the integration client: the
// mapping's zones and canvas, whether it has a source of zones (the running
// editor or a loaded mapping file) and the link's state. Used on the
// user-interface thread.
class RenderZoneSource {
public:
    // Kinds of the zone notices.
    enum NoticeKind : int32_t {
        kZones = 1,
        kCanvas = 2,
        kZoneNameChanged = 3,
        kNewMapping = 4,
    };

    virtual ~RenderZoneSource() = default;

    virtual std::vector<QOX_IPC_DATA::RenderZoneInfo> GetRenderZones() const = 0;
    virtual QOX_IPC_DATA::CanvasInfo GetCanvasInfo() const = 0;
    virtual bool HasZoneSource() const = 0;
    // 1 the editor, 2 the mapping file.
    virtual int32_t GetLinkState() const = 0;
    // Tells the client the display output mode.
    virtual void SetMode(uint8_t mode) = 0;
    // Announces the zone notices.
    virtual Observable& GetZoneNotifier() = 0;
    // The kind of a notice of that notifier; nothing for another payload.
    virtual std::optional<int32_t> GetNoticeKind(const ObservableData* data) const = 0;
};
