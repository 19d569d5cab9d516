/*
 * Keeps an ordered queue of cells in which the position decides the layer. Add places a cell,
 * evicting a queued one first when the queue is full; Remove evicts a given cell. An evicted
 * cell's effect slot moves to retired_ instead of being destroyed, and ApplyToLayers copies the
 * queue onto the layers before it destroys those slots. The public methods take the mutex
 * themselves and the private helpers rely on it being held, so a helper must not call a public
 * method.
 */
#include "Model/LayerDispatcher.h"

#include <algorithm>
#include <utility>

#include "Model/Layer.h"
#include "Model/SimpleModeCell.h"

namespace {

constexpr int32_t kForeground = 0;
constexpr int32_t kNormal = 1;
constexpr int32_t kBackground = 2;

} // namespace

LayerDispatcher::LayerDispatcher()
{
    // The clear() in ReleaseRetired keeps this capacity, so evictions between two frames don't
    // grow the vector until more than this many slots wait.
    retired_.reserve(2 * Project::kMaxLayers);
}

LayerDispatcher::~LayerDispatcher()
{
    // Clear locks the mutex inside GetItem and Remove, and std::mutex isn't recursive, so it has
    // to finish before the lock below is taken.
    Clear();
    const std::lock_guard<std::mutex> lock(mutex_);
    ReleaseRetired();
}

void LayerDispatcher::UseLayers(std::vector<Layer*> layers)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    ownLayers_ = std::move(layers);
}

int32_t LayerDispatcher::GetLayerCount()
{
    if (!ownLayers_.empty()) {
        return static_cast<int32_t>(ownLayers_.size());
    }
    return Project::Instance()->GetLayerCount();
}

Layer* LayerDispatcher::GetLayer(int32_t index)
{
    if (!ownLayers_.empty()) {
        return ownLayers_[static_cast<std::size_t>(index)];
    }
    return Project::Instance()->GetLayer(index);
}

LayerDispatcher::Queue::iterator LayerDispatcher::FirstOf(Queue& queue, int32_t priority)
{
    return std::find_if(queue.begin(), queue.end(),
                        [priority](const QueuedCell& queued) { return queued.cell->GetPriority() == priority; });
}

// Gives the position just past the first unbroken run of that priority, or end() when there is
// none. For priorities 2, 2, 1, 0 and priority 2 it is index 2.
LayerDispatcher::Queue::iterator LayerDispatcher::EndOfFirstRun(Queue& queue, int32_t priority)
{
    auto position = FirstOf(queue, priority);
    while (position != queue.end() && position->cell->GetPriority() == priority) {
        ++position;
    }
    return position;
}

void LayerDispatcher::Add(SimpleModeCell* cell)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (cell->IsDispatched()) {
        return;
    }
    const int32_t priority = cell->GetPriority();
    if (priority != kForeground && priority != kNormal && priority != kBackground) {
        return;
    }
    // The eviction comes before Place, so observers hear of the cell that left before the new one.
    // If nothing may be evicted, the new cell's flag stays false and a later Add can try again.
    if (static_cast<int32_t>(queue_.size()) >= GetLayerCount() && !MakeRoom(priority)) {
        return;
    }
    Place(QueuedCell{cell, std::make_unique<CellEffectSlot>()}, priority);
    cell->SetDispatched(true);
    SetChanged();
    LayerDispatcherEvent event(LayerDispatcherEvent::kPlaced, cell);
    NotifyObservers(&event);
}

// Evicts the normal cell nearest the front, whatever the newcomer's priority. Without one, a
// background or foreground newcomer replaces the first cell of its own priority. In a full queue
// of 2, 2, 0 a new normal cell is refused, while a new foreground cell evicts the 0.
bool LayerDispatcher::MakeRoom(int32_t priority)
{
    auto victim = FirstOf(queue_, kNormal);
    if (victim == queue_.end() && priority != kNormal) {
        victim = FirstOf(queue_, priority);
    }
    if (victim == queue_.end()) {
        return false;
    }
    EvictAt(victim);
    return true;
}

// Inserting behind the run of the same priority keeps the three groups in order and, within a
// group, the earlier cell in front. A normal cell added to 2, 1, 0 lands at index 2 and moves the
// foreground cell to layer 3.
void LayerDispatcher::Place(QueuedCell queued, int32_t priority)
{
    Queue::iterator position = queue_.begin();
    switch (priority) {
    case kForeground:
        position = queue_.end();
        break;
    case kNormal:
        if (FirstOf(queue_, kNormal) != queue_.end()) {
            position = EndOfFirstRun(queue_, kNormal);
        } else if (FirstOf(queue_, kBackground) != queue_.end()) {
            position = EndOfFirstRun(queue_, kBackground);
        }
        break;
    default:
        if (FirstOf(queue_, kBackground) != queue_.end()) {
            position = EndOfFirstRun(queue_, kBackground);
        }
        break;
    }
    queue_.insert(position, std::move(queued));
}

void LayerDispatcher::EvictAt(Queue::iterator position)
{
    SimpleModeCell* cell = position->cell;
    cell->SetDispatched(false);
    SetChanged();
    LayerDispatcherEvent event(LayerDispatcherEvent::kRemoved, cell);
    NotifyObservers(&event);
    // Erasing the entry would destroy its slot while a layer may still hold the raw pointer from
    // SetCellEffectSlot, so the slot is moved out first.
    std::unique_ptr<CellEffectSlot> slot = std::move(position->slot);
    queue_.erase(position);
    retired_.push_back(std::move(slot));
}

void LayerDispatcher::Remove(SimpleModeCell* cell)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!cell->IsDispatched()) {
        return;
    }
    const auto found =
        std::find_if(queue_.begin(), queue_.end(), [cell](const QueuedCell& queued) { return queued.cell == cell; });
    if (found != queue_.end()) {
        EvictAt(found);
    }
}

void LayerDispatcher::ApplyToLayers()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    const int32_t layerCount = GetLayerCount();
    for (int32_t index = 0; index < layerCount; ++index) {
        Layer* layer = GetLayer(index);
        if (layer == nullptr) {
            continue;
        }
        if (index < static_cast<int32_t>(queue_.size())) {
            QueuedCell& queued = queue_[static_cast<std::size_t>(index)];
            layer->ApplyCell(*queued.cell);
            if (!queued.slot) {
                queued.slot = std::make_unique<CellEffectSlot>();
            }
            layer->SetCellEffectSlot(queued.slot.get());
        } else {
            layer->ResetCell();
        }
    }
    // Has to follow the loop, which hands the layers their current slots before the retired ones
    // are destroyed.
    ReleaseRetired();
}

void LayerDispatcher::ReleaseRetired()
{
    for (std::unique_ptr<CellEffectSlot>& slot : retired_) {
        if (slot->processor) {
            slot->processor->ReleaseResources();
        }
        slot.reset();
    }
    retired_.clear();
}

SimpleModeCell* LayerDispatcher::GetItem(int32_t layer)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    if (layer < 0 || layer >= static_cast<int32_t>(queue_.size())) {
        return nullptr;
    }
    return queue_[static_cast<std::size_t>(layer)].cell;
}

void LayerDispatcher::Clear()
{
    // Each round locks twice, so another thread can get in between. The loop ends because Remove
    // takes the front cell out, which needs that cell's dispatched flag to be set, as Add leaves
    // it.
    for (;;) {
        SimpleModeCell* front = GetItem(0);
        if (front == nullptr) {
            return;
        }
        Remove(front);
    }
}

int32_t LayerDispatcher::GetQueueLength()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(queue_.size());
}

int32_t LayerDispatcher::GetRetiredCount()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<int32_t>(retired_.size());
}
