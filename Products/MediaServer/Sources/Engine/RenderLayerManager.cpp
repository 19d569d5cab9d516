/*
 * Keeps the table of render zones and turns it, with the assignment of zones to layer numbers,
 * into immutable routing snapshots for the engine. Preference and link notices arrive as
 * callbacks, adjust the fixed outputs, refill the All Outputs group and are passed on to this
 * manager's own observers. Changes made through its methods end in PublishRouting, which swaps in
 * a new snapshot under orderMutex_ and raises the revision. That mutex guards the number
 * assignment and the snapshot, but not the zone table, which needs its caller's thread discipline.
 */
#include "Engine/RenderLayerManager.h"

#include <algorithm>
#include <utility>

#include "Model/QoxIntegration/QoxIntegrationService.h"
#include "Model/Preferences.h"
#include "System/WideText.h"

namespace {

int32_t OutputKindOf(uint32_t id)
{
    switch (id) {
    case RenderLayer::kFullscreenDisplayId:
        return RenderLayerRouting::kWholeOutput;
    case RenderLayer::kQuorlNetId:
    case RenderLayer::kStrandelId:
        return RenderLayerRouting::kLedOutput;
    default:
        return RenderLayerRouting::kZone;
    }
}

// The outputs a zone draws into, each once: a surface itself, a group its
// members' (a group inside a group is followed once). A surface that left
// the table is no output any more, even while a group still holds it.
void CollectOutputs(const RenderLayer& zone, std::vector<uint32_t>& outputs, std::vector<const RenderLayer*>& groups,
                    const std::map<uint32_t, const RenderLayer*>& surfaces)
{
    if (!zone.IsGroup()) {
        // The search keeps the outputs in first-seen order, which a set ordered by id would lose.
        if (surfaces.contains(zone.GetId()) &&
            std::find(outputs.begin(), outputs.end(), zone.GetId()) == outputs.end()) {
            outputs.push_back(zone.GetId());
        }
        return;
    }
    // The visited list is shared by the whole walk, so groups that contain each other end the
    // recursion here.
    if (std::find(groups.begin(), groups.end(), &zone) != groups.end()) {
        return;
    }
    groups.push_back(&zone);
    for (const RenderLayerRef& member : zone.GetMembers()) {
        if (member) {
            CollectOutputs(*member, outputs, groups, surfaces);
        }
    }
}

} // namespace

RenderLayerManager::RenderLayerManager()
{
    zones_.emplace(RenderLayer::kAllOutputsId, RenderLayer::Create(RenderLayer::kAllOutputsId));
    // Publishing an initial routing means GetRouting has a snapshot to return from the start.
    PublishRouting();
}

RenderLayerManager::~RenderLayerManager()
{
    Shutdown();
}

bool RenderLayerManager::Init(std::shared_ptr<QoxIntegrationJyrService> link)
{
    link_ = std::move(link);
    preferencesNotifier_ = &Preferences::Instance()->GetNotifier();
    RegisterCallback(preferencesNotifier_, &RenderLayerManager::OnPreferencesChanged);
    if (link_) {
        RegisterCallback(&link_->GetZoneNotifier(), &RenderLayerManager::OnZoneNotice);
    }
    // OnPreferencesChanged compares against this value to tell a mode switch from other preference
    // changes.
    mode_ = Preferences::Instance()->GetDisplayOutputMode();
    return true;
}

void RenderLayerManager::Setup()
{
    mode_ = Preferences::Instance()->GetDisplayOutputMode();
    RefreshLayers(false);
    Notify(kZonesChangedAfterRefresh);
}

void RenderLayerManager::RefreshLayers(bool notify)
{
    const std::shared_ptr<const Preferences::Record> settings = Preferences::Instance()->GetSnapshot();
    // The full-screen zone exists only in mode 0. The test reads mode_ and not the snapshot, so
    // callers must update mode_ before they refresh.
    SetFixedZone(RenderLayer::kFullscreenDisplayId, mode_ == 0, settings->width, settings->height);
    SetFixedZone(RenderLayer::kStrandelId, settings->strandelOutputActive, kDefaultLedOutputSize,
                 kDefaultLedOutputSize);
    SetFixedZone(RenderLayer::kQuorlNetId, settings->quorlNetOutputActive, kDefaultLedOutputSize,
                 kDefaultLedOutputSize);
    FillAllOutputs();
    if (notify) {
        Notify(kOutputsRefreshed);
    }
}

void RenderLayerManager::Shutdown()
{
    // Safe when the preferences have gone already: the registration knows.
    if (preferencesNotifier_ != nullptr) {
        // Clearing the pointer and the link afterwards makes a second call harmless, as when the
        // destructor follows an explicit Shutdown.
        UnregisterCallback(preferencesNotifier_);
        preferencesNotifier_ = nullptr;
    }
    if (link_) {
        UnregisterCallback(&link_->GetZoneNotifier());
        link_.reset();
    }
}

RenderLayerManager::ZoneTable RenderLayerManager::GetGroups() const
{
    ZoneTable groups;
    for (const auto& [id, zone] : zones_) {
        if (zone->IsGroup()) {
            groups.emplace(id, zone);
        }
    }
    return groups;
}

void RenderLayerManager::AddZone(RenderLayerRef zone)
{
    if (!zone) {
        return;
    }
    // The id is read before the move below empties the pointer.
    const uint32_t id = zone->GetId();
    zones_[id] = std::move(zone);
    FillAllOutputs();
}

void RenderLayerManager::RemoveZone(uint32_t id)
{
    // All Outputs has to stay, since it is the default selected zone and is refilled after each
    // change.
    if (id == RenderLayer::kAllOutputsId) {
        return;
    }
    // The assignment in order_ is left alone: if surface 12 holds number 3, that number still
    // names layer 12, but the layer's output list is now empty.
    zones_.erase(id);
    FillAllOutputs();
}

void RenderLayerManager::SetZones(const std::vector<RenderLayerRef>& slots)
{
    {
        // The lock ends with this block because PublishRouting takes the same non-recursive mutex
        // and would otherwise deadlock.
        std::lock_guard lock(orderMutex_);
        order_ = slots;
    }
    PublishRouting();
}

std::shared_ptr<const RenderLayerRouting> RenderLayerManager::GetRouting() const
{
    std::lock_guard lock(orderMutex_);
    return routing_;
}

// Builds the complete snapshot before replacing routing_, so a reader holds either the old routing
// or the new one, never a partly filled one. Readers that still hold the old one keep it alive
// through their shared pointer.
void RenderLayerManager::PublishRouting()
{
    auto routing = std::make_shared<RenderLayerRouting>();
    routing->numbers.fill(RenderLayerRouting::kNoLayer);
    // Every surface of the table is an output, numbered or not.
    std::map<uint32_t, const RenderLayer*> surfaces;
    for (const auto& [id, zone] : zones_) {
        if (zone && !zone->IsGroup()) {
            surfaces.emplace(id, zone.get());
        }
    }
    std::lock_guard lock(orderMutex_);
    std::map<uint32_t, RenderLayerRouting::Layer> layers;
    // Slots from number 256 on are ignored.
    const size_t numbers = std::min(order_.size(), RenderLayerRouting::kNumbers);
    for (size_t i = 0; i < numbers; ++i) {
        const RenderLayer* zone = order_[i].get();
        if (zone == nullptr) {
            continue;
        }
        routing->numbers[i] = zone->GetId();
        // A zone on several numbers gets one layer: slots 5, empty, 5 give the numbers 5,
        // kNoLayer, 5 and a single layer 5.
        const auto [layer, added] = layers.try_emplace(zone->GetId());
        if (added) {
            layer->second.id = zone->GetId();
            std::vector<const RenderLayer*> groups;
            CollectOutputs(*zone, layer->second.outputs, groups, surfaces);
        }
    }
    routing->outputs.reserve(surfaces.size());
    for (const auto& [id, surface] : surfaces) {
        routing->outputs.push_back({id, OutputKindOf(id), std::max(surface->GetWidth(), 1),
                                    std::max(surface->GetHeight(), 1), WideToUtf8(surface->GetName())});
    }
    routing->layers.reserve(layers.size());
    // The map iterates by key, which gives the id order the routing promises.
    for (auto& [id, layer] : layers) {
        routing->layers.push_back(std::move(layer));
    }
    // A relaxed load is enough because the revision is written only under orderMutex_.
    routing->revision = routingRevision_.load(std::memory_order_relaxed) + 1;
    // Kept aside because the move on the next line leaves routing null.
    const uint64_t revision = routing->revision;
    routing_ = std::move(routing);
    // Stored last with release order: a reader that sees the new revision and then calls
    // GetRouting gets this routing or a later one.
    routingRevision_.store(revision, std::memory_order_release);
}

RenderLayerRef RenderLayerManager::GetRenderLayer(int32_t index) const
{
    std::lock_guard lock(orderMutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= order_.size()) {
        return nullptr;
    }
    // The reference is taken while the lock is held, so a concurrent SetZones cannot drop the zone
    // first.
    return order_[static_cast<std::size_t>(index)];
}

int32_t RenderLayerManager::GetLayerIndex(uint32_t id) const
{
    std::lock_guard lock(orderMutex_);
    for (std::size_t i = 0; i < order_.size(); ++i) {
        if (order_[i] && order_[i]->GetId() == id) {
            return static_cast<int32_t>(i);
        }
    }
    // Number 0 is also a valid slot, so a result of 0 does not prove that the zone is assigned;
    // compare the id of GetRenderLayer(0) to tell the cases apart.
    return 0;
}

void RenderLayerManager::Notify(int32_t event, uint8_t mode)
{
    notifier_.Notify(event, GetLinkState(), mode);
}

void RenderLayerManager::OnPreferencesChanged(Observable* /*source*/, ObservableData* /*data*/)
{
    const uint8_t mode = Preferences::Instance()->GetDisplayOutputMode();
    // Sent before mode_ changes, so during this notice the payload has the new mode while
    // GetDisplayOutputMode still returns the old one.
    Notify(kPreferencesChanged, mode);
    if (mode != mode_) {
        // Set before the link is told, because switching the link to mode 1 can load a mapping,
        // whose notices come back through OnZoneNotice.
        mode_ = mode;
        if (link_) {
            link_->SetMode(mode);
        }
        RefreshLayers(true);
    } else {
        // The LED outputs may have been switched.
        RefreshLayers(false);
    }
}

void RenderLayerManager::OnZoneNotice(Observable* /*source*/, ObservableData* data)
{
    // A null payload or one of another type gives null here and is ignored.
    const auto* notice = dynamic_cast<const QoxIntegrationService::ZoneNotifier::Data*>(data);
    if (notice == nullptr) {
        return;
    }
    switch (notice->GetKind()) {
    case QoxIntegrationService::ZoneNotifier::kZones:
        Notify(kZonesChanged);
        break;
    case QoxIntegrationService::ZoneNotifier::kCanvas:
        Notify(kCanvasChanged);
        break;
    case QoxIntegrationService::ZoneNotifier::kZoneNameChanged:
        Notify(kZoneNameChanged);
        break;
    case QoxIntegrationService::ZoneNotifier::kNewMapping:
        // Groups named by the user belong to the old mapping.
        for (auto it = zones_.begin(); it != zones_.end();) {
            // Both tests are needed: All Outputs and Strandel have fixed names too, but they are
            // not user layers and must survive.
            if (it->second->IsUserLayer() && it->second->HasFixedName()) {
                it = zones_.erase(it);
            } else {
                ++it;
            }
        }
        // Refilled before the notice, so observers no longer find the erased zones among the
        // members of All Outputs.
        RefreshLayers(false);
        Notify(kNewMapping);
        break;
    default:
        break;
    }
}

void RenderLayerManager::SetFixedZone(uint32_t id, bool on, int32_t width, int32_t height)
{
    if (!on) {
        zones_.erase(id);
        return;
    }
    // An existing zone is resized in place, so slots in order_ that refer to it see the new size.
    RenderLayerRef& zone = zones_[id];
    if (!zone) {
        zone = RenderLayer::Create(id);
    }
    zone->SetSize(width, height);
}

void RenderLayerManager::FillAllOutputs()
{
    RenderLayerRef& all = zones_[RenderLayer::kAllOutputsId];
    if (!all) {
        all = RenderLayer::Create(RenderLayer::kAllOutputsId);
    }
    all->ClearMembers();
    for (const auto& [id, zone] : zones_) {
        // Adding the group to itself would form a reference cycle that keeps it alive.
        if (id != RenderLayer::kAllOutputsId) {
            all->AddMember(zone.get());
        }
    }
    // Member groups count with the size they have now; their own bounds are not recomputed here. A
    // 1920 x 1080 display and a 100 x 100 LED output give 1920 x 1080.
    all->RecomputeBounds();
    PublishRouting();
}

int32_t RenderLayerManager::GetLinkState() const
{
    // Without a link the mapping file is reported as the source.
    return link_ ? link_->GetLinkState() : QoxIntegrationService::kLinkFile;
}

RenderLayerManager::ZoneSet RenderLayerManager::GetZoneSet()
{
    std::vector<uint32_t> ids;
    std::vector<std::wstring> names;
    ids.reserve(zones_.size());
    names.reserve(zones_.size());
    for (const auto& [id, zone] : zones_) {
        ids.push_back(id);
        names.push_back(zone ? zone->GetName() : std::wstring());
    }
    // Changes are detected when this is called, not when they happen: two renames between calls
    // raise the version once, and a rename that was undone does not raise it. Sizes are not
    // compared. The first call with a filled table takes the version from -1 to 0.
    if (ids != zoneSet_.ids || names != zoneSet_.names) {
        zoneSet_.ids = std::move(ids);
        zoneSet_.names = std::move(names);
        ++zoneSet_.version;
    }
    return zoneSet_;
}
