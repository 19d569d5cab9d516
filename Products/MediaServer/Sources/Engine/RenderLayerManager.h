#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Engine/RenderLayer.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/T_CallbackObserver.h"

class QoxIntegrationJyrService;

// Payload of the render-layer manager's notifications.
class RenderLayerManagerNotifierData : public ObservableData {
public:
    RenderLayerManagerNotifierData(int32_t kind, int32_t linkState, uint8_t mode) noexcept
        : kind_(kind)
        , linkState_(linkState)
        , mode_(mode)
    {
    }
    int32_t GetKind() const noexcept { return kind_; }
    // The integration link's state (1 editor, 2 mapping file).
    int32_t GetLinkState() const noexcept { return linkState_; }
    // The display output mode for kPreferencesChanged, else 2.
    uint8_t GetMode() const noexcept { return mode_; }

private:
    int32_t kind_;
    int32_t linkState_;
    uint8_t mode_;
};

class RenderLayerManagerNotifier : public ObservableBase<ObserverSmallVector<16>> {
public:
    void Notify(int32_t kind, int32_t linkState, uint8_t mode)
    {
        RenderLayerManagerNotifierData data(kind, linkState, mode);
        SetChanged();
        NotifyObservers(&data);
    }
};

// What the engine renders, as the manager last published it: the outputs
// (the surfaces that take a picture of their own) and the render layers with
// the outputs each one draws into, by render layer number. Never changed once
// published, so the engine reads it without holding the manager.
struct RenderLayerRouting {
    static constexpr size_t kNumbers = 256;
    static constexpr uint32_t kNoLayer = 0xFFFFFFFFU;

    // Kinds of output: the whole output, an LED output, a render zone.
    enum OutputKind : int32_t {
        kWholeOutput = 1,
        kLedOutput = 2,
        kZone = 3,
    };

    struct Output {
        uint32_t id = 0;
        int32_t kind = kZone;
        int32_t width = 1;
        int32_t height = 1;
        std::string name;
    };
    struct Layer {
        uint32_t id = 0;
        // Output ids, in member order, each once.
        std::vector<uint32_t> outputs;
    };

    uint64_t revision = 0;
    // In id order.
    std::vector<Output> outputs;
    // In id order.
    std::vector<Layer> layers;
    // The layer id of each render layer number, kNoLayer for a free one.
    std::array<uint32_t, kNumbers> numbers{};
};

// The render zones that the show can feed: the surfaces and groups of the
// video mapping and the fixed outputs, by zone id, and the assignment of
// zones to render layer numbers that the engine renders. Changed on the
// user-interface thread; the engine reads the assignment.
//
// The zones of a loaded mapping reach this table once the integration link
// delivers them; until then it holds the fixed outputs and what AddZone puts
// in.
class RenderLayerManager : public T_CallbackObserver<RenderLayerManager> {
public:
    enum Event : int32_t {
        kCanvasChanged = 1,
        kZonesChanged = 2,
        kZoneNameChanged = 3,
        kNewMapping = 4,
        kPreferencesChanged = 5,
        kOutputsRefreshed = 6,
        kZonesChangedAfterRefresh = 7,
    };

    // Zone id -> zone, one reference each.
    using ZoneTable = std::map<uint32_t, RenderLayerRef>;

    // Size of the LED outputs while their plug-ins cannot tell it.
    static constexpr int32_t kDefaultLedOutputSize = 100;

    RenderLayerManager();
    ~RenderLayerManager() override;

    RenderLayerManager(const RenderLayerManager&) = delete;
    RenderLayerManager& operator=(const RenderLayerManager&) = delete;

    // Follows the preferences and the link's zone notices; always true.
    bool Init(std::shared_ptr<QoxIntegrationJyrService> link);
    // Reads the display output mode, sets up the fixed outputs and announces
    // the zones (kZonesChangedAfterRefresh).
    void Setup();
    // Switches the fixed outputs on and off as the preferences say and fills
    // "All Outputs" with every zone; notify sends kOutputsRefreshed.
    void RefreshLayers(bool notify);
    // Stops following the link and the preferences.
    void Shutdown();

    // The render-layer service reads and changes the table under its own lock.
    ZoneTable& GetZones() noexcept { return zones_; }
    // The groups of the zone table.
    ZoneTable GetGroups() const;

    // Puts a zone in the table (replacing one of the same id) or takes it out.
    void AddZone(RenderLayerRef zone);
    void RemoveZone(uint32_t id);

    // The zones by render layer number (null for a free number).
    void SetZones(const std::vector<RenderLayerRef>& slots);
    // The zone of a render layer number, null when none; any thread.
    RenderLayerRef GetRenderLayer(int32_t index) const;
    // The render layer number of a zone id, 0 when it has none.
    int32_t GetLayerIndex(uint32_t id) const;

    // The routing last published (any thread); its revision changes with
    // every publication, which follows every change of the zones or of
    // their numbers.
    std::shared_ptr<const RenderLayerRouting> GetRouting() const;
    uint64_t GetRoutingRevision() const noexcept { return routingRevision_.load(std::memory_order_acquire); }

    uint8_t GetDisplayOutputMode() const noexcept { return mode_; }

    // The zones in id order with their names; the version changes whenever
    // the list of ids or names does.
    struct ZoneSet {
        int32_t version = -1;
        std::vector<uint32_t> ids;
        std::vector<std::wstring> names;
    };
    ZoneSet GetZoneSet();
    // The zone that the master preview shows.
    uint32_t GetSelectedZoneId() const noexcept { return selectedZoneId_; }
    void SetSelectedZoneId(uint32_t id) noexcept { selectedZoneId_ = id; }

    RenderLayerManagerNotifier& GetNotifier() noexcept { return notifier_; }
    void Notify(int32_t event, uint8_t mode = 2);

private:
    void OnPreferencesChanged(Observable* source, ObservableData* data);
    void OnZoneNotice(Observable* source, ObservableData* data);
    void SetFixedZone(uint32_t id, bool on, int32_t width, int32_t height);
    void FillAllOutputs();
    int32_t GetLinkState() const;
    // Takes the zones and their numbers into a new routing for the engine.
    void PublishRouting();

    std::shared_ptr<QoxIntegrationJyrService> link_;
    Observable* preferencesNotifier_ = nullptr;
    ZoneTable zones_;
    uint8_t mode_ = 2;
    RenderLayerManagerNotifier notifier_;
    mutable std::mutex orderMutex_;
    std::vector<RenderLayerRef> order_;
    std::shared_ptr<const RenderLayerRouting> routing_;
    std::atomic<uint64_t> routingRevision_{0};
    ZoneSet zoneSet_;
    uint32_t selectedZoneId_ = RenderLayer::kAllOutputsId;
};
