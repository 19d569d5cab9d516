#pragma once

#include <cstdint>
#include <memory>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class Layer;
class SourceController;
class SourceControllerService;
class TimeCode;
class VisualSource;
struct GraphOutputRecord;

// The first element of a layer: follows the visual the layer selects, binds
// it to a source controller, steers the controller from the layer's playback
// parameters and hands on the controller's frame.
class XevSourceElement : public GraphElement {
public:
    XevSourceElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord);
    ~XevSourceElement() override;

    bool Init(const EngineContext& context) override;
    void Uninit() override;
    bool Start(const double& startTime) override;
    void Stop() override;
    // In time-code locked play the time is moved to the chased position.
    void BeforeFrame(double& elapsed) override;
    void ProcessElement() override;
    void AfterFrame() override;

    bool HasSource() const noexcept { return visual_ != nullptr; }
    bool SetSource(VisualSource* visual);
    bool BindSource(VisualSource* visual);

    // The application's time-code reader; null while it has none.
    void SetTimeCode(TimeCode* timeCode) noexcept { timeCode_ = timeCode; }
    SourceController* GetController() const noexcept { return controller_; }
    const std::shared_ptr<OutputTexturePin>& GetOutputPin() const noexcept { return output_; }

private:
    void Steer(VisualSource* visual, double& time);
    // False, changing nothing, while the decoder stands.
    bool ChaseTimeCode(double start, double end, double& time, double& threshold, double& seek);
    void LogException(const char* what) const;

    SourceControllerService* service_ = nullptr;
    SourceController* controller_ = nullptr;
    VisualSource* visual_ = nullptr;
    std::shared_ptr<OutputTexturePin> output_;
    Layer* layer_;
    GraphOutputRecord* const* outputRecord_;
    TimeCode* timeCode_ = nullptr;
    uint8_t lastLoopMode_ = 255;
    double lastTime_ = 0.0;
    float lastLyricsNext_ = 0.0F;
    float lastLyricsPrevious_ = 0.0F;
    float lastLyricsReset_ = 0.0F;
    bool noSource_ = true;
    bool newSource_ = false;
    VisualSource* previousVisual_ = nullptr;
    // The layer's visual that could not be opened: not tried again (nor
    // logged again) until the layer selects another one. Only compared.
    const VisualSource* unopenable_ = nullptr;
};
