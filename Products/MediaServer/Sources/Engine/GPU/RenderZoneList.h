#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace GPU_OLD {
class Texture2D;
}

// The render zones of one frame as the displayers share them: the engine
// fills it from the graph's render layers after the graph ran.
struct RenderZone {
    // Kinds: 1 the whole output (7896), 3 a zone of the video mapping.
    static constexpr int32_t kWholeOutput = 1;
    static constexpr int32_t kMappingZone = 3;

    int32_t id = 0;
    int32_t kind = 0;
    // At most 64 bytes.
    std::string name;
    // Null while the zone has no picture; not owned.
    GPU_OLD::Texture2D* texture = nullptr;
};

struct RenderZoneList {
    // Changes whenever the zones' ids, kinds or names change.
    int32_t version = -1;
    std::vector<RenderZone> zones;

    // Takes the zones of a frame; the version moves on when their ids, kinds
    // or names differ from the ones held.
    void Update(std::vector<RenderZone> frameZones)
    {
        bool same = frameZones.size() == zones.size();
        for (size_t i = 0; same && i < zones.size(); ++i) {
            same = zones[i].id == frameZones[i].id && zones[i].kind == frameZones[i].kind &&
                   zones[i].name == frameZones[i].name;
        }
        zones = std::move(frameZones);
        if (!same) {
            ++version;
        }
    }
};
