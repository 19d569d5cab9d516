/*
 * Selects which of two engines is current and feeds it from the preferences, the client and the
 * LED sizes. Callbacks registered in Attach turn preference changes and zone notices into engine
 * edits and notifications. Attach selects an engine but fills in nothing, so Refresh has to follow
 * to bring in canvas, outputs and zones. Shutdown unregisters the callbacks before it clears the
 * pointers they use.
 */
#include "Model/RenderLayers/RenderLayerManager.h"

#include <utility>

#include "Model/QoxIntegration/QoxHostPreferences.h"
#include "Model/RenderLayers/LedOutputSizes.h"
#include "Model/RenderLayers/RenderZoneSource.h"

namespace {

// Link state reported while no client is attached.
constexpr int32_t kLinkFile = 2;

} // namespace

RenderLayerManager::RenderLayerManager()
{
    // GetEngine dereferences this pointer without a test, so it is set first. The second engine
    // matches the initial mode_ of 2.
    current_.store(&engines_[1], std::memory_order_release);
    for (RenderLayerEngine& engine : engines_) {
        engine.SetAllOutputs(true);
    }
}

RenderLayerManager::~RenderLayerManager()
{
    Shutdown();
}

bool RenderLayerManager::Attach(RenderZoneSource* client, const LedOutputSizes* ledOutputs,
                                QoxHostPreferences* preferences)
{
    // Runs before the check, so a call without preferences still ends the earlier attachment.
    Shutdown();
    if (preferences == nullptr) {
        return false;
    }
    client_ = client;
    ledOutputs_ = ledOutputs;
    preferences_ = preferences;
    preferencesNotifier_ = &preferences_->GetNotifier();
    RegisterCallback(preferencesNotifier_, &RenderLayerManager::OnPreferencesChanged);
    if (client_ != nullptr) {
        zoneNotifier_ = &client_->GetZoneNotifier();
        RegisterCallback(zoneNotifier_, &RenderLayerManager::OnZoneNotice);
    }
    // mode_ is left alone, so that ApplyMode can still see the difference, tell the client and
    // refresh the outputs.
    current_.store(&GetEngineOfMode(preferences_->GetDisplayOutputMode()), std::memory_order_release);
    return true;
}

void RenderLayerManager::Shutdown()
{
    // Safe when the notifiers have gone already: the registration knows.
    if (preferencesNotifier_ != nullptr) {
        UnregisterCallback(preferencesNotifier_);
        preferencesNotifier_ = nullptr;
    }
    if (zoneNotifier_ != nullptr) {
        UnregisterCallback(zoneNotifier_);
        zoneNotifier_ = nullptr;
    }
    client_ = nullptr;
    ledOutputs_ = nullptr;
    preferences_ = nullptr;
}

void RenderLayerManager::Refresh()
{
    if (preferences_ == nullptr) {
        return;
    }
    // The order matters: UpdateCanvas compares the client's canvas with the size read here, and
    // the mode must be applied before the zones go into the current engine.
    ReadCanvasSize();
    ApplyMode();
    UpdateCanvas();
    UpdateZones(true);
}

void RenderLayerManager::ApplyMode()
{
    const uint8_t mode = preferences_->GetDisplayOutputMode();
    // Stored even when the mode is unchanged. Every mode but 1 shares the second engine, so a
    // change from 0 to 2 keeps the pointer.
    current_.store(&GetEngineOfMode(mode), std::memory_order_release);
    if (mode == mode_) {
        return;
    }
    // Set before the refresh, because RefreshOutputs decides on the fullscreen zone by mode_.
    mode_ = mode;
    if (client_ != nullptr) {
        client_->SetMode(mode);
    }
    RefreshOutputs(true);
}

void RenderLayerManager::ReadCanvasSize()
{
    const auto [width, height] = preferences_->GetVideoMappingResolution();
    canvas_ = {width, height};
}

void RenderLayerManager::UpdateCanvas()
{
    if (client_ == nullptr || !client_->HasZoneSource()) {
        return;
    }
    const QOX_IPC_DATA::CanvasInfo canvas = client_->GetCanvasInfo();
    if (canvas.width != canvas_[0] || canvas.height != canvas_[1]) {
        canvas_ = {canvas.width, canvas.height};
        preferences_->SetVideoMappingResolution(canvas.width, canvas.height);
    }
    // The editor counts its adapters from 1.
    preferences_->SetVideoMappingGpuAdapterPreference(canvas.adapter - 1);
    Notify(kCanvasChanged);
}

void RenderLayerManager::UpdateZones(bool refreshOutputsFirst)
{
    if (refreshOutputsFirst) {
        // Sends no notice of its own; the event at the end tells observers whether the outputs
        // were refreshed too.
        RefreshOutputs(false);
    }
    if (client_ != nullptr && client_->HasZoneSource()) {
        GetEngine().SyncZones(client_->GetRenderZones());
    }
    Notify(refreshOutputsFirst ? kZonesChangedAfterRefresh : kZonesChanged);
}

void RenderLayerManager::RefreshOutputs(bool notify)
{
    if (preferences_ != nullptr) {
        RenderLayerEngine& engine = GetEngine();
        const auto [width, height] = preferences_->GetMainDisplaySize();
        const RenderZoneSize display{width, height};
        // The fullscreen zone exists in mode 0 only; other modes remove it.
        engine.SetFullscreenDisplayZone(mode_ == 0, &display);
        UpdateLedZones();
        // Last, so that it covers the zones set above. It also creates the layer when a new
        // mapping has removed it.
        engine.SetAllOutputs(true);
    }
    if (notify) {
        Notify(kOutputsRefreshed);
    }
}

void RenderLayerManager::UpdateLedZones()
{
    RenderLayerEngine& engine = GetEngine();
    const RenderZoneSize strandel = LedSize(true);
    const RenderZoneSize quorlNet = LedSize(false);
    engine.SetStrandelZone(preferences_->GetStrandelOutputActive(), &strandel);
    engine.SetQuorlNetZone(preferences_->GetQuorlNetOutputActive(), &quorlNet);
    // "All Outputs" holds the reserved zones too.
    if (engine.FindLayer(RenderLayer::kAllOutputsId)) {
        engine.SetAllOutputs(true);
    }
}

RenderZoneSize RenderLayerManager::LedSize(bool strandel) const
{
    RenderZoneSize size;
    if (ledOutputs_ != nullptr) {
        size = strandel ? ledOutputs_->GetStrandelOutputSize() : ledOutputs_->GetQuorlNetOutputSize();
    }
    // One unusable dimension replaces both: 300 x 0 becomes 100 x 100.
    if (size.width <= 0 || size.height <= 0) {
        size = {kDefaultLedOutputSize, kDefaultLedOutputSize};
    }
    return size;
}

void RenderLayerManager::Notify(int32_t event, uint8_t mode)
{
    notifier_.Notify(event, GetLinkState(), mode);
}

int32_t RenderLayerManager::GetLinkState() const
{
    return client_ != nullptr ? client_->GetLinkState() : kLinkFile;
}

void RenderLayerManager::OnPreferencesChanged(Observable* /*source*/, ObservableData* data)
{
    if (preferences_ == nullptr) {
        return;
    }
    const auto* notice = dynamic_cast<const QoxHostPreferences::Notifier::Data*>(data);
    // A null or foreign payload counts as kind 0, which rereads both the canvas size and the LED
    // zones.
    const int32_t kind = notice != nullptr ? notice->GetKind() : 0;
    // Sent before the mode is applied, so the new mode travels in the notice while
    // GetDisplayOutputMode may still return the old one.
    Notify(kPreferencesChanged, preferences_->GetDisplayOutputMode());
    if (kind >= 0 && kind <= 2) {
        ReadCanvasSize();
    }
    if (kind == 0 || kind == 4) {
        // This edits the engine current so far; if ApplyMode then sees another mode, it refreshes
        // the outputs in that mode's engine.
        UpdateLedZones();
    }
    ApplyMode();
}

void RenderLayerManager::OnZoneNotice(Observable* /*source*/, ObservableData* data)
{
    if (client_ == nullptr || !client_->HasZoneSource()) {
        return;
    }
    const std::optional<int32_t> kind = client_->GetNoticeKind(data);
    if (!kind) {
        return;
    }
    switch (*kind) {
    case RenderZoneSource::kZones:
        UpdateZones(false);
        break;
    case RenderZoneSource::kCanvas:
        UpdateCanvas();
        break;
    case RenderZoneSource::kZoneNameChanged:
        GetEngine().SyncZones(client_->GetRenderZones());
        Notify(kZoneNameChanged);
        break;
    case RenderZoneSource::kNewMapping: {
        // Layers that were named belong to the old mapping; the reserved
        // ones come back with the outputs.
        RenderLayerEngine& engine = GetEngine();
        // GetLayers returns a copy, so removing entries does not disturb the loop. It takes out
        // groups, "All Outputs" and Strandel; their zones stay in the zone table.
        for (const auto& [id, layer] : engine.GetLayers()) {
            if (layer->HasFixedName()) {
                engine.RemoveLayer(id);
            }
        }
        RefreshOutputs(false);
        Notify(kNewMapping);
        break;
    }
    default:
        break;
    }
}

RenderLayerManager::ZoneSet RenderLayerManager::GetZoneSet()
{
    const RenderLayerEngine& engine = GetEngine();
    RenderLayerEngine::ZoneList list = engine.GetZoneList();
    // Each engine counts its own list revisions, so both may stand at 3; comparing the engine as
    // well makes a switch count as a change.
    if (&engine != zoneSetEngine_ || list.revision != zoneSetRevision_) {
        zoneSetEngine_ = &engine;
        zoneSetRevision_ = list.revision;
        ++zoneSetVersion_;
    }
    return {zoneSetVersion_, std::move(list.ids), std::move(list.names)};
}
