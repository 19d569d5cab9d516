#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/GPU/PreviewArrangement.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/PreferencesSettingsRecord.h"

// Tells the engine whether a frame would draw what the frames before it drew.
//
// Once a frame, before the graph runs, it takes what the graph and the
// displays draw from and may change while the engine runs: every layer's
// values, text and cell-effect slot, the master's values, soft-edge and warp
// settings, the render-layer routing and the master preview's zone, the
// preferences, the previews' arrangement and selection. What a run fixes at
// its start (the project and its layers, the output mode, the displays and
// whether they draw) is not taken: it changes only while the engine is
// stopped, and a start draws.
// A frame whose state equals the last drawn one's, after that state was drawn
// a few frames in a row (the graph finishes some changes a frame later), needs
// no drawing: the screens keep what they show. Whatever may move on its own,
// with nothing else changing, always draws: a layer with a visual or an
// effect, a receiver of the shared output, the LED outputs, the video-mapping
// outputs, a display that reported an error or was exposed (a display given a
// new size is exposed). The master's mask shows only over what layers draw.
// Engine thread, except RequestDrawing.
class FrameChangeDetector {
public:
    static constexpr size_t kMaxLayers = 36;
    // Drawn frames of one state before it stops being drawn.
    static constexpr int32_t kSettleFrames = 3;

    // What the engine itself knows of the frame.
    struct EngineFacts {
        uint8_t displayOutputMode = 0;
        // LED outputs, receivers of shared frames: drawn every frame.
        bool continuousOutputs = false;
        // A window the engine draws into lost part of its picture (another
        // window lay over it and went): drawn again.
        bool displaysExposed = false;
    };

    FrameChangeDetector() = default;
    FrameChangeDetector(const FrameChangeDetector&) = delete;
    FrameChangeDetector& operator=(const FrameChangeDetector&) = delete;

    // The next frame draws, whatever its state (engine start).
    void Reset();
    // Any thread: the next frame draws (a display was exposed).
    void RequestDrawing() noexcept { requested_.store(true, std::memory_order_release); }
    // Takes the frame's state; true when the frame must be drawn.
    bool NeedsDrawing(const EngineFacts& facts);
    // A display step of a drawn frame failed: the next frame draws again.
    void DrawingFailed() noexcept { drawnInState_ = 0; }

private:
    struct State {
        std::array<float, kMaxLayers * Layer::kParameterCount> layerValues{};
        // Per layer: text string, cell effect slot. A layer with a visual or
        // an effect draws before its slots are taken.
        static constexpr size_t kObjectsPerLayer = 2;
        std::array<const void*, kMaxLayers * kObjectsPerLayer> layerObjects{};
        std::array<float, MasterControl::kParameterCount> masterValues{};
        // A new record at every change; the visual size limit follows it.
        const void* preferences = nullptr;
        // Changed while the engine runs: the output groups, the master
        // preview's zone.
        uint64_t routingRevision = 0;
        uint32_t selectedZone = 0;
        PreviewArrangement arrangement;
        int64_t highlightCell = -1;
        float highlightAlpha = 0.0F;

        bool operator==(const State& other) const noexcept;
    };

    // True when a layer or the master may change its picture by itself.
    bool Capture(State& state, const EngineFacts& facts);
    // True when the warp grids or custom soft edges changed since the last call.
    bool WarpOrSoftEdgesChanged();

    State states_[2];
    State* current_ = &states_[0];
    State* last_ = &states_[1];
    bool hasLast_ = false;
    int32_t drawnInState_ = 0;
    std::atomic<bool> requested_{false};
    // Held so that a new record never comes at the address of the last one.
    std::shared_ptr<const PreferencesSettingsRecord> preferences_;
    std::vector<int32_t> warpCounters_;
    std::vector<SoftEdgeScreenOutput> softEdges_;
    bool useCustomSoftEdges_ = false;
};
