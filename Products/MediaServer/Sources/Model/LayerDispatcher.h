#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include <boost/container/static_vector.hpp>

#include "Model/CellEffectSlot.h"
#include "Model/Project.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/T_Singleton.h"

class SimpleModeCell;

// A cell entered (kPlaced) or left (kRemoved) the dispatcher's queue.
class LayerDispatcherEvent : public ObservableData {
public:
    enum Kind : int32_t { kPlaced = 0, kRemoved = 1 };

    LayerDispatcherEvent(Kind kind, SimpleModeCell* cell)
        : kind_(kind)
        , cell_(cell)
    {
    }

    Kind GetKind() const noexcept { return kind_; }
    SimpleModeCell* GetCell() const noexcept { return cell_; }

private:
    Kind kind_;
    SimpleModeCell* cell_;
};

// Hands the lit simple-mode cells to the engine's layers: the cell at queue
// position i plays on layer i. The queue holds background cells first, then
// normal, then foreground ones; when every layer is taken a new cell may
// displace one by priority.
//
// The engine thread adds and removes cells (through their fader updates) and
// applies the queue once per frame; the user-interface thread clears it and
// asks which cell plays on a layer. One mutex guards the queue; observers are
// told while it is held. Processors of cells that left are released only by
// ApplyToLayers, on the engine thread.
class LayerDispatcher : public T_Singleton<LayerDispatcher>, public ObservableBase<ObserverSmallVector<16>> {
public:
    ~LayerDispatcher() override;

    void Add(SimpleModeCell* cell);
    void Remove(SimpleModeCell* cell);
    // Each layer gets its cell and slot, or is reset; then the slots of cells
    // that left are released. The engine calls it every frame, and once in
    // its set-up and teardown.
    void ApplyToLayers();
    // The cell on that layer, or null.
    SimpleModeCell* GetItem(int32_t layer);
    // Dequeues every cell. Nothing is released here: the engine does that at
    // its next ApplyToLayers.
    void Clear();

    int32_t GetQueueLength();
    int32_t GetRetiredCount();

    // Plays these layers instead of the project's (for tests and
    // benchmarks); an empty list goes back to the project.
    void UseLayers(std::vector<Layer*> layers);

private:
    friend class T_Singleton<LayerDispatcher>;
    LayerDispatcher();

    struct QueuedCell {
        SimpleModeCell* cell = nullptr;
        std::unique_ptr<CellEffectSlot> slot;
    };
    using Queue = boost::container::static_vector<QueuedCell, Project::kMaxLayers>;

    int32_t GetLayerCount();
    Layer* GetLayer(int32_t index);
    bool MakeRoom(int32_t priority);
    void Place(QueuedCell queued, int32_t priority);
    // Under the lock: flag, event, erase, retire.
    void EvictAt(Queue::iterator position);
    void ReleaseRetired();
    static Queue::iterator FirstOf(Queue& queue, int32_t priority);
    static Queue::iterator EndOfFirstRun(Queue& queue, int32_t priority);

    std::mutex mutex_;
    Queue queue_;
    std::vector<std::unique_ptr<CellEffectSlot>> retired_;
    std::vector<Layer*> ownLayers_;
};
