#pragma once

#include <cstdint>
#include <string>

#include <boost/intrusive_ptr.hpp>

#include "Application/InterProcess/QoxIPCData.h"
#include "GPU/TextureRect.h"
#include "Model/RenderLayers/RenderLayerObject.h"

class RenderZone;
using RenderZoneRef = boost::intrusive_ptr<RenderZone>;

// A size in pixels, as the reserved outputs are given it.
struct RenderZoneSize {
    int32_t width = 0;
    int32_t height = 0;
};

// One area that the video mapping samples (its id is the editor's
// sampling-surface id), or one of the reserved outputs: the full-screen
// display and the two LED outputs.
class RenderZone : public RenderLayerObject {
public:
    enum Kind : int32_t {
        kFullscreenDisplay = 1,
        kLedOutput = 2,
        kMappingZone = 3,
    };

    // A new zone with one reference, which the returned holder owns. The
    // reserved ids take their own names and kinds; any other id is logged
    // ("zone id not supported") and stays a mapping zone.
    static RenderZoneRef Create(uint32_t id, std::wstring name);

    // Zone size, origin, sampled size, source rectangle and name from a
    // record of the editor or of the mapping file. A record of width or
    // height 0 or below is an empty zone.
    void Set(const QOX_IPC_DATA::RenderZoneInfo& info);
    // The whole texture of that size is sampled.
    void SetFullFrame(int32_t width, int32_t height) noexcept;

    uint32_t GetId() const noexcept { return zoneId_; }
    const std::wstring& GetName() const noexcept { return name_; }
    bool IsMappingZone() const noexcept { return mappingZone_; }
    int32_t GetKind() const noexcept { return kind_; }
    int32_t GetOriginX() const noexcept { return originX_; }
    int32_t GetOriginY() const noexcept { return originY_; }
    int32_t GetSampledWidth() const noexcept { return sampledWidth_; }
    int32_t GetSampledHeight() const noexcept { return sampledHeight_; }
    int32_t GetWidth() const noexcept { return zoneWidth_; }
    int32_t GetHeight() const noexcept { return zoneHeight_; }
    const TextureRect& GetDestinationRect() const noexcept { return destination_; }
    const TextureRect& GetSourceRect() const noexcept { return source_; }

protected:
    RenderZone(uint32_t id, std::wstring name);
    ~RenderZone() override = default;
    void ReleaseChildren() override {}

private:
    bool mappingZone_ = true;
    int32_t kind_ = kMappingZone;
    int32_t originX_ = 0;
    int32_t originY_ = 0;
    int32_t sampledWidth_ = 0;
    int32_t sampledHeight_ = 0;
    int32_t zoneWidth_ = 0;
    int32_t zoneHeight_ = 0;
    TextureRect destination_;
    TextureRect source_;
    uint32_t zoneId_;
    std::wstring name_;
};
