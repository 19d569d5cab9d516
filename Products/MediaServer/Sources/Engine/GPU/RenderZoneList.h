#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace GPU_OLD {
class Texture2D;
}

// The render zones of one frame as the displayers share them: the engine
// fills it from the graph's render layers after the graph ran.
struct RenderZoneEntry {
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
    static constexpr size_t kMaxNameLength = 64;

    // Changes whenever the zones' ids, kinds or names change.
    int32_t version = -1;
    std::vector<RenderZoneEntry> zones;

    // Takes the zones of a frame; the version moves on when their ids, kinds
    // or names differ from the ones held.
    void Update(const std::vector<RenderZoneEntry>& frameZones)
    {
        Begin();
        for (const RenderZoneEntry& zone : frameZones) {
            Add(zone.id, zone.kind, zone.name, zone.texture);
        }
        End();
    }

    // The same, zone by zone and in place, so that a frame whose zones keep
    // their names reuses the storage of the last one.
    void Begin() noexcept
    {
        filled_ = 0;
        changed_ = false;
    }
    void Add(int32_t id, int32_t kind, std::string_view name, GPU_OLD::Texture2D* texture)
    {
        name = name.substr(0, kMaxNameLength);
        if (filled_ == zones.size()) {
            zones.push_back({id, kind, std::string(name), texture});
            changed_ = true;
        } else {
            RenderZoneEntry& zone = zones[filled_];
            if (zone.id != id || zone.kind != kind || zone.name != name) {
                zone.id = id;
                zone.kind = kind;
                zone.name.assign(name);
                changed_ = true;
            }
            zone.texture = texture;
        }
        ++filled_;
    }
    void End()
    {
        if (filled_ != zones.size()) {
            zones.resize(filled_);
            changed_ = true;
        }
        if (changed_) {
            ++version;
        }
    }

private:
    size_t filled_ = 0;
    bool changed_ = false;
};
