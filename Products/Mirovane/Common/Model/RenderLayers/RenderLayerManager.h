#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "Model/RenderLayers/RenderLayer.h"
#include "Model/RenderLayers/RenderLayerEngine.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/T_CallbackObserver.h"

class LedOutputSizes;
class QoxHostPreferences;
class RenderZoneSource;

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

// The render layers and zones of the program: one engine for the
// video-mapping output mode and one for the other modes. Follows the
// preferences and the integration client's zone notices, and tells its
// observers what changed. User-interface thread, except GetCurrentEngine.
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

    // Size of an LED output while its plug-in cannot tell it.
    static constexpr int32_t kDefaultLedOutputSize = 100;
    static constexpr uint32_t kDefaultLayerId = RenderLayer::kFullscreenDisplayId;

    // Both engines start with an "All Outputs" layer.
    RenderLayerManager();
    ~RenderLayerManager() override;

    RenderLayerManager(const RenderLayerManager&) = delete;
    RenderLayerManager& operator=(const RenderLayerManager&) = delete;

    // Follows the preferences and the client's zone notices (each once; a
    // second Attach replaces the first) and selects the engine of the display
    // output mode. client and ledOutputs may be null; they and preferences
    // must outlive the attachment. False without preferences.
    bool Attach(RenderZoneSource* client, const LedOutputSizes* ledOutputs, QoxHostPreferences* preferences);
    // Reads the canvas size, applies the display output mode, then takes the
    // client's canvas and zones with the outputs refreshed first.
    void Refresh();
    // The reserved outputs as the preferences say, and "All Outputs" filled
    // with every zone; notify sends kOutputsRefreshed.
    void RefreshOutputs(bool notify);
    // Stops following the client and the preferences.
    void Shutdown();

    // The engine of the applied display output mode.
    RenderLayerEngine& GetEngine() noexcept { return *current_.load(std::memory_order_relaxed); }
    // The same, for the engine thread.
    RenderLayerEngine* GetCurrentEngine() const noexcept { return current_.load(std::memory_order_acquire); }
    // The engine that a display output mode uses.
    RenderLayerEngine& GetEngineOfMode(uint8_t mode) noexcept { return mode == 1 ? engines_[0] : engines_[1]; }

    RenderLayerRef GetRenderLayer(int32_t index) const { return GetCurrentEngine()->GetRenderLayer(index); }
    int32_t GetLayerIndex(uint32_t id) const { return GetCurrentEngine()->GetLayerIndex(id); }

    uint8_t GetDisplayOutputMode() const noexcept { return mode_; }
    int32_t GetCanvasWidth() const noexcept { return canvas_[0]; }
    int32_t GetCanvasHeight() const noexcept { return canvas_[1]; }

    // The zones of the current engine in id order with their names; the
    // version changes whenever the list does, also across engines.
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
    // Selects the engine of the preferences' mode; when the mode changed,
    // tells the client and refreshes the outputs (kOutputsRefreshed).
    void ApplyMode();
    void ReadCanvasSize();
    void UpdateCanvas();
    void UpdateLedZones();
    void UpdateZones(bool refreshOutputsFirst);
    RenderZoneSize LedSize(bool strandel) const;
    int32_t GetLinkState() const;

    std::atomic<RenderLayerEngine*> current_{nullptr};
    std::array<RenderLayerEngine, 2> engines_;
    std::array<int32_t, 2> canvas_{0, 0};
    uint8_t mode_ = 2;
    RenderZoneSource* client_ = nullptr;
    QoxHostPreferences* preferences_ = nullptr;
    RenderLayerManagerNotifier notifier_;
    const LedOutputSizes* ledOutputs_ = nullptr;
    Observable* preferencesNotifier_ = nullptr;
    Observable* zoneNotifier_ = nullptr;
    // What the last ZoneSet was made of.
    const RenderLayerEngine* zoneSetEngine_ = nullptr;
    int32_t zoneSetRevision_ = -1;
    int32_t zoneSetVersion_ = -1;
    uint32_t selectedZoneId_ = RenderLayer::kAllOutputsId;
};
