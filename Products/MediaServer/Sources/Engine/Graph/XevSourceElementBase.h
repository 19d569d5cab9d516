#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Graph/Base/GraphElement.h"
#include "Graph/Base/TexturePins.h"

class FlashMoviePlayer;
class Layer;
class SourceController;
class SourceControllerService;
class TimeCode;
class VisualSource;
struct GraphOutputRecord;

// The first element of a layer: follows the visual the layer selects, binds
// it to a source controller, steers the controller from the layer's playback
// parameters and hands on the controller's frame. The two editions' source
// elements differ only in the points their flavour names.
class XevSourceElementBase : public GraphElement {
public:
    struct Flavour {
        // The log's source name: the file name of the edition's element.
        const char* logSource;
        // SetSource's trace scope carries the visual's name as "source".
        bool tracesVisualName;
        // Binding the visual that is already bound binds it anew.
        bool rebindsBoundVisual;
        // Every binding counts as a new source, even to a shared controller.
        bool alwaysNewSource;
        // The lyric steps' last values are taken from the layer at binding.
        bool takesLyricsAtBinding;
        // Live and generated visuals follow the loop mode like the others.
        bool liveFollowsLoopMode;
        // Exception lines name the controller's visual ("<null>" without one)
        // rather than the element.
        bool logsVisualPath;
    };

    ~XevSourceElementBase() override;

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

protected:
    XevSourceElementBase(std::string_view name, const Flavour& flavour, Layer* layer, int index,
                         GraphOutputRecord* const* outputRecord);

private:
    void Steer(VisualSource* visual, double& time);
    // False, changing nothing, while the decoder stands.
    bool ChaseTimeCode(double start, double end, double& time, double& threshold, double& seek);
    void TakeLyricValues();
    // Rising edges of the lyric parameters step the movie's text entries.
    void StepLyrics(FlashMoviePlayer& flash) const;
    void LogException(const char* what) const;

    const Flavour& flavour_;
    SourceControllerService* service_ = nullptr;
    SourceController* controller_ = nullptr;
    VisualSource* visual_ = nullptr;
    // The bound visual as a Flash movie (null for others), found when it is bound.
    FlashMoviePlayer* flash_ = nullptr;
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
