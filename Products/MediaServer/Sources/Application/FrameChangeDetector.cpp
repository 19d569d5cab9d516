#include "Application/FrameChangeDetector.h"

#include <algorithm>
#include <cstring>

#include "Engine/GPU/DisplayerService.h"
#include "Engine/GeometricCorrectionOutput.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Model/Preferences.h"
#include "Model/Project.h"
#include "System/TimeService.h"

namespace {

// Bit for bit: a value that moved by the least step is a change.
template <typename T, size_t N>
bool SameBits(const std::array<T, N>& a, const std::array<T, N>& b) noexcept
{
    return std::memcmp(a.data(), b.data(), sizeof(T) * N) == 0;
}

} // namespace

bool FrameChangeDetector::State::operator==(const State& other) const noexcept
{
    return SameBits(layerValues, other.layerValues) && SameBits(layerObjects, other.layerObjects) &&
           SameBits(masterValues, other.masterValues) && preferences == other.preferences &&
           routingRevision == other.routingRevision && selectedZone == other.selectedZone &&
           arrangement == other.arrangement && highlightCell == other.highlightCell &&
           std::memcmp(&highlightAlpha, &other.highlightAlpha, sizeof(float)) == 0;
}

void FrameChangeDetector::Reset()
{
    hasLast_ = false;
    drawnInState_ = 0;
    requested_.store(false, std::memory_order_release);
    preferences_.reset();
    warpCounters_.clear();
    softEdges_.clear();
    useCustomSoftEdges_ = false;
}

bool FrameChangeDetector::NeedsDrawing(const EngineFacts& facts)
{
    bool moving = Capture(*current_, facts);
    moving = WarpOrSoftEdgesChanged() || moving;
    moving = requested_.exchange(false, std::memory_order_acq_rel) || moving;
    moving = facts.displaysExposed || moving;
    // A moving frame is drawn and starts its state's settling anew whether or
    // not the state changed: it only has to become the last one, which
    // comparing some 20 kB of values a frame would not alter.
    if (moving || !hasLast_ || !(*current_ == *last_)) {
        std::swap(current_, last_);
        hasLast_ = true;
        drawnInState_ = 0;
    }
    // What moves by itself is drawn, and once it stops its last state is
    // settled like any other.
    if (moving) {
        drawnInState_ = 0;
    }
    if (drawnInState_ >= kSettleFrames) {
        return false;
    }
    ++drawnInState_;
    return true;
}

bool FrameChangeDetector::Capture(State& state, const EngineFacts& facts)
{
    // A moving frame is drawn, and the frame after it is drawn whatever it
    // finds in the state taken here (the settling starts anew either way):
    // once something moves, the rest of the state is not taken.
    if (facts.continuousOutputs || facts.displayOutputMode != 0) {
        return true;
    }
    Project* project = Project::Instance();
    const int32_t count = std::min(project->GetLayerCount(), static_cast<int32_t>(kMaxLayers));
    // What no layer below writes stays zero; a full project's layers write all.
    const auto written = static_cast<size_t>(std::max(count, 0));
    std::fill(state.layerValues.begin() + static_cast<ptrdiff_t>(written * Layer::kParameterCount),
              state.layerValues.end(), 0.0F);
    constexpr size_t kObjects = State::kObjectsPerLayer;
    std::fill(state.layerObjects.begin() + static_cast<ptrdiff_t>(written * kObjects), state.layerObjects.end(),
              nullptr);
    for (int32_t i = 0; i < count; ++i) {
        const auto base = static_cast<size_t>(i);
        float* values = state.layerValues.data() + base * Layer::kParameterCount;
        const Layer* layer = project->GetLayer(i);
        if (layer == nullptr) {
            std::fill(values, values + Layer::kParameterCount, 0.0F);
            std::fill(state.layerObjects.begin() + static_cast<ptrdiff_t>(base * kObjects),
                      state.layerObjects.begin() + static_cast<ptrdiff_t>((base + 1) * kObjects), nullptr);
            continue;
        }
        // A visual plays, an effect may animate: the layer draws every frame.
        if (layer->GetCurrentVisual() != nullptr || layer->GetEffect() != nullptr) {
            return true;
        }
        const int32_t variables = std::min(layer->GetVariableCount(), static_cast<int32_t>(Layer::kParameterCount));
        for (int32_t v = 0; v < variables; ++v) {
            values[v] = layer->GetVariable(static_cast<Layer::Parameter>(v)).GetValue();
        }
        std::fill(values + std::max(variables, 0), values + Layer::kParameterCount, 0.0F);
        state.layerObjects[base * kObjects + 0] = layer->GetTextString();
        state.layerObjects[base * kObjects + 1] = layer->GetCellEffectSlot();
    }

    MasterControl* master = MasterControl::Instance();
    state.masterValues.fill(0.0F);
    const int32_t masterCount = std::min(master->GetVariableCount(), static_cast<int32_t>(MasterControl::kParameterCount));
    for (int32_t v = 0; v < masterCount; ++v) {
        const ControlVariable* variable = master->GetVariable(static_cast<MasterControl::Parameter>(v));
        state.masterValues[static_cast<size_t>(v)] = variable != nullptr ? variable->GetValue() : 0.0F;
    }

    RenderLayerManager* manager = project->GetRenderLayerManager();
    const RenderLayerEngine* engine = manager != nullptr ? manager->GetCurrentEngine() : nullptr;
    state.routingRevision = engine != nullptr ? engine->GetRevision() : 0;
    state.selectedZone = manager != nullptr ? manager->GetSelectedZoneId() : 0;

    preferences_ = Preferences::Instance()->GetSnapshot();
    state.preferences = preferences_.get();

    const DisplayerService* displays = DisplayerService::Get();
    FastPreviewDisplayer* previews = displays != nullptr ? displays->GetFastPreviewDisplayer() : nullptr;
    state.arrangement = previews != nullptr ? previews->GetArrangement() : PreviewArrangement();
    // A selection fades out over a second.
    PreviewArrangement::Colour highlight{};
    state.highlightCell = state.arrangement.GetSelectionHighlight(highlight, TimeService::Instance()->GetElapsedSeconds());
    state.highlightAlpha = state.highlightCell >= 0 ? highlight[3] : 0.0F;
    return false;
}

bool FrameChangeDetector::WarpOrSoftEdgesChanged()
{
    MasterControl* master = MasterControl::Instance();
    bool changed = false;
    {
        const GeometricCorrectionSettings& warp = master->GetGeometricCorrectionSettings();
        const auto lock = warp.Lock();
        const auto outputs = static_cast<size_t>(std::max(warp.GetOutputCount(), 0));
        // The set's counter, the overall grid's, the show-grid flag, then each output's.
        const size_t size = outputs + 3;
        if (warpCounters_.size() != size) {
            warpCounters_.assign(size, 0);
            changed = true;
        }
        const int32_t values[3] = {warp.GetChangeCounter(), warp.GetOverall().GetChangeCounter(),
                                   warp.GetShowGrid() ? 1 : 0};
        for (size_t i = 0; i < size; ++i) {
            const int32_t value = i < 3 ? values[i] : warp.GetOutput(static_cast<int32_t>(i - 3))->GetChangeCounter();
            changed = changed || warpCounters_[i] != value;
            warpCounters_[i] = value;
        }
    }
    const CustomSoftEdgeSettings& edges = master->GetCustomSoftEdgeSettings();
    const auto lock = edges.Lock();
    const auto outputs = static_cast<size_t>(std::max(edges.GetOutputCount(), 0));
    if (softEdges_.size() != outputs || useCustomSoftEdges_ != edges.GetUseCustomSettings()) {
        softEdges_.resize(outputs);
        useCustomSoftEdges_ = edges.GetUseCustomSettings();
        changed = true;
    }
    for (size_t i = 0; i < outputs; ++i) {
        const SoftEdgeScreenOutput* source = edges.GetOutput(static_cast<int32_t>(i));
        for (size_t edge = 0; edge < 4 && source != nullptr; ++edge) {
            SoftEdgeFade& mine = softEdges_[i].edges[edge];
            const SoftEdgeFade& theirs = source->edges[edge];
            if (!mine.FadeEquals(theirs)) {
                mine.CopyFadeFrom(theirs);
                changed = true;
            }
        }
    }
    return changed;
}
