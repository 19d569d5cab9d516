/*
 * Plays the visual a layer selects through a controller obtained from the service. BeforeFrame
 * rebinds when the selection changes, steers the controller from the layer's settings and advances
 * its time; ProcessElement updates it and publishes its texture; AfterFrame seeks it and releases
 * that texture. newSource_ ties the stages together: binding sets it, Steer restarts playback on
 * it and ProcessElement clears it. Exceptions from these per-frame controller calls are logged and
 * do not leave the element.
 */
#include "Engine/Graph/XevSourceElementBase.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <string>

#include "Breakpad/Breakpad.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "Log/ZelLog.h"
#include "Model/Layer.h"
#include "Model/Preferences.h"
#include "Model/TextLibrary.h"
#include "Model/TimeCodeLibrary.h"
#include "Services/TimeCode/TimeCode.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/MoviePlayers/FlashMoviePlayer.h"
#include "Services/VisualSources/VisualSource.h"
#include "SourceController/SourceController.h"
#include "Tracing/ZelTraceScope.h"
#include "Tracing/ZelTracingManager.h"

namespace {

// Generators that take text show the layer's text entry.
void PassText(VisualSource& visual, const Layer& layer)
{
    // Runs at binding and again on every steered frame, so a changed text index or entry reaches
    // the visual. The temporary string lives only until SetText returns.
    if (visual.AcceptsText()) {
        visual.SetText(std::wstring(TextLibrary::Instance()->GetEntryLabel(layer.GetTextIndex())).c_str());
    }
}

} // namespace

XevSourceElementBase::XevSourceElementBase(std::string_view name, const Flavour& flavour, Layer* layer, int index,
                                           GraphOutputRecord* const* outputRecord)
    : GraphElement(name, index)
    , flavour_(flavour)
    , output_(std::make_shared<OutputTexturePin>(this))
    , layer_(layer)
    , outputRecord_(outputRecord)
{
    AddOutputPin(output_);
}

XevSourceElementBase::~XevSourceElementBase() = default;

bool XevSourceElementBase::Init(const EngineContext& context)
{
    service_ = context.sourceControllerService;
    // Pointers are cleared without releasing a controller, so a bound element has to go through
    // Stop or Uninit before it is initialised again.
    visual_ = nullptr;
    flash_ = nullptr;
    controller_ = nullptr;
    return true;
}

void XevSourceElementBase::Uninit()
{
    // Unbinding hands the controller back through service_, so service_ may be cleared only
    // afterwards.
    BindSource(nullptr);
    DisconnectPins();
    service_ = nullptr;
}

bool XevSourceElementBase::Start(const double& /*startTime*/)
{
    // The result is ignored: a visual that fails to bind does not fail the start, the element just
    // gives out a null texture.
    SetSource(layer_->GetCurrentVisual());
    return true;
}

void XevSourceElementBase::Stop()
{
    BindSource(nullptr);
}

bool XevSourceElementBase::SetSource(VisualSource* visual)
{
    if (visual == nullptr) {
        return BindSource(nullptr);
    }
    const std::array<char, VisualSource::kNameSize>& visualName = visual->GetName();
    // strnlen keeps the length within the array even if a name fills it without a terminator.
    Zel::TraceScope scope = flavour_.tracesVisualName
        ? Zel::TraceScope("SetSource", 9, "source", 6, Zel::kTraceGraph, visualName.data(),
                          strnlen(visualName.data(), visualName.size()))
        : Zel::TraceScope("SetSource", 9, Zel::kTraceGraph);
    // BindSource stores the visual before it can fail. Undoing that keeps HasSource false and lets
    // BeforeFrame see a difference and try again.
    if (!BindSource(visual)) {
        BindSource(nullptr);
        return false;
    }
    return true;
}

bool XevSourceElementBase::BindSource(VisualSource* visual)
{
    // Keeps the controller, and with it the playback position, when nothing changes. This also
    // covers unbinding an element that has no visual.
    if (visual == visual_ && !flavour_.rebindsBoundVisual) {
        return true;
    }
    // The old controller goes back before a new one is requested, so the element never holds two.
    if (controller_ != nullptr) {
        if (service_ != nullptr) {
            service_->ReleaseController(controller_);
        }
        controller_ = nullptr;
    }
    visual_ = visual;
    flash_ = dynamic_cast<FlashMoviePlayer*>(visual);
    if (visual != nullptr) {
        MemoryManagedSourceService* memory = MemoryManagedSourceService::Get();
        if (memory != nullptr && !memory->PrepareSource(visual)) {
            // Only this failure is remembered. A missing service or controller leaves unopenable_
            // alone, so BeforeFrame tries the binding again on the next frame.
            unopenable_ = visual;
            const std::string_view name = GetName();
            Zel::LogFormatted(true, flavour_.logSource, __LINE__,
                              "%.*s: %ls cannot be opened; the layer shows no picture", static_cast<int>(name.size()),
                              name.data(), visual->GetPath().GetPath().c_str());
            return false;
        }
        if (service_ == nullptr) {
            return false;
        }
        bool existing = false;
        controller_ = service_->GetController(visual, &existing);
        if (controller_ == nullptr) {
            return false;
        }
        controller_->SetPlayer(visual);
        PassText(*visual, *layer_);
        const double length = controller_->GetDuration();
        // Layer positions are fractions of the duration: with a duration of 80, a loop from 0.25
        // to 0.75 runs from 20 to 60.
        controller_->SetTimeRange(layer_->GetMovieStartPosition() * length, layer_->GetMovieLoopBegin() * length,
                                  layer_->GetMovieLoopEnd() * length);
        const auto preferences = Preferences::Instance();
        controller_->SetTimingSource(preferences->GetTimingSource());
        // A setting outside 0 to 2 leaves the controller's accuracy as it was.
        switch (preferences->GetEngineAccuracy()) {
        case 2:
            controller_->SetAccuracyFlag(true);
            controller_->SetAccuracy(3);
            break;
        case 1:
            controller_->SetAccuracyFlag(false);
            controller_->SetAccuracy(2);
            break;
        case 0:
            controller_->SetAccuracyFlag(false);
            controller_->SetAccuracy(1);
            break;
        default:
            break;
        }
        // A controller that already existed keeps playing from where it is, unless the flavour
        // counts every binding as new; otherwise Steer would restart it.
        newSource_ = flavour_.alwaysNewSource || !existing;
    }
    // Without this, a lyric parameter that is already high at binding would count as a rising edge
    // on the first steered frame. It also runs when unbinding, so the layer must still exist in
    // Stop and Uninit.
    if (flavour_.takesLyricsAtBinding) {
        TakeLyricValues();
    }
    return true;
}

void XevSourceElementBase::StepLyrics(FlashMoviePlayer& flash) const
{
    // Compares with the value of the previous frame: 0.2 followed by 0.8 steps once, and holding
    // 0.8 does not step again.
    auto rose = [this](Layer::Parameter parameter, float last) {
        return layer_->GetVariable(parameter).GetValue() > 0.5F && last < 0.5F;
    };
    if (rose(Layer::kLyricsNext, lastLyricsNext_)) {
        flash.NextEntry();
    }
    if (rose(Layer::kLyricsPrevious, lastLyricsPrevious_)) {
        flash.PreviousEntry();
    }
    if (rose(Layer::kLyricsReset, lastLyricsReset_)) {
        flash.ResetEntry();
    }
}

void XevSourceElementBase::TakeLyricValues()
{
    lastLyricsNext_ = layer_->GetVariable(Layer::kLyricsNext).GetValue();
    lastLyricsPrevious_ = layer_->GetVariable(Layer::kLyricsPrevious).GetValue();
    lastLyricsReset_ = layer_->GetVariable(Layer::kLyricsReset).GetValue();
}

// A null text stands for an exception not derived from std::exception. The logged line number is
// that of the call in here, not of the place that threw.
void XevSourceElementBase::LogException(const char* what) const
{
    const char* source = flavour_.logSource;
    if (flavour_.logsVisualPath) {
        const VisualSource* visual = controller_ != nullptr ? controller_->GetPlayer() : nullptr;
        const std::wstring path = visual != nullptr ? visual->GetPath().GetPath() : std::wstring(L"<null>");
        if (what != nullptr) {
            Zel::LogFormatted(true, source, __LINE__, "Exception [%s] for %ls %ls", what, L"source", path.c_str());
        } else {
            Zel::LogFormatted(true, source, __LINE__, "Unknown exception for %ls %ls", L"source", path.c_str());
        }
    } else {
        const std::string_view name = GetName();
        const int length = static_cast<int>(name.size());
        if (what != nullptr) {
            Zel::LogFormatted(true, source, __LINE__, "Exception [%s] for %s %.*s", what, "source", length,
                              name.data());
        } else {
            Zel::LogFormatted(true, source, __LINE__, "Unknown exception for %s %.*s", "source", length, name.data());
        }
    }
    RequestCrashReport();
}

void XevSourceElementBase::BeforeFrame(double& elapsed)
{
    const std::string_view name = GetName();
    Zel::TraceScope scope("BeforeFrame", 11, "Graph", 5, Zel::kTraceGraph, name.data(), name.size());
    double time = elapsed;
    VisualSource* visual = layer_->GetCurrentVisual();
    // Selecting nothing also clears the mark, so picking the same visual again afterwards gives it
    // another try.
    if (visual == nullptr || visual != unopenable_) {
        unopenable_ = nullptr;
        if (visual != visual_) {
            SetSource(visual);
        }
    }
    if (visual_ != nullptr && controller_ != nullptr) {
        bool steered = false;
        try {
            Steer(visual, time);
            steered = true;
        } catch (const std::exception& exception) {
            LogException(exception.what());
        } catch (...) {
            LogException(nullptr);
        }
        // If steering threw, the controller may be only partly set up, so its time is not advanced
        // in this frame.
        if (steered) {
            try {
                controller_->UpdateTime(time);
            } catch (const std::exception& exception) {
                LogException(exception.what());
            } catch (...) {
                LogException(nullptr);
            }
        }
    }
    // Stored only now because Steer and ChaseTimeCode compare against the previous frame's time;
    // AfterFrame seeks to the new value.
    lastTime_ = time;
    noSource_ = visual == nullptr;
    previousVisual_ = visual;
    // Written even after an exception, so a time already moved by the chase still reaches the
    // caller.
    elapsed = time;
}

// Turns the time code into a movie time and approaches it from lastTime_: small gaps are closed
// gradually, large ones in one jump.
bool XevSourceElementBase::ChaseTimeCode(double start, double end, double& time, double& threshold, double& seek)
{
    double speed = 1.0;
    const double code = timeCode_->GetTime(speed);
    const int rate = timeCode_->GetFramesPerSecond();
    // Nothing to chase while the decoder stands or has no frame rate.
    if (!(speed > 0.0) || rate <= 0) {
        return false;
    }
    const double fps = rate;
    const TimeCodeLibrary* library = TimeCodeLibrary::Instance();
    const double offset = library->GetOffset();
    const int32_t step = layer_->GetMovieSpeedStep();
    double target = 0.0;
    if (step < 128) {
        // Steps below 128 shift by frames around a centre of 64: step 74 with offset 0 at 25
        // frames per second adds 10 / 25 = 0.4 seconds.
        target = code + (step + offset - 64) / fps;
    } else {
        // From 128 on, the step selects a library time written as seconds with frames in the two
        // decimals. At 25 frames per second 12.10 means 12 seconds and 10 frames, so 12.4 is
        // subtracted; 12.30 is capped at frame 24.
        const double value = library->GetTime(step - 128);
        const double whole = std::floor(value);
        const double frames = std::min(std::floor((value - whole) * 100.0 + 0.5), fps - 1.0);
        target = code + offset / fps - (whole + frames / fps);
    }
    target = std::max(target, 0.0);
    // Makes the distance zero, so a new source starts right at the target instead of gliding
    // there.
    if (newSource_) {
        lastTime_ = target;
    }
    const double reference = lastTime_;
    threshold = 3.0 / fps;
    const double distance = std::fabs(reference - target);
    // Within ten frames the time glides. At 25 frames per second a gap of 0.2 gives excess 0.19
    // and k 0.475, so it moves about 0.053; a gap of up to a quarter frame closes at once. The cap
    // of 0.75 times the threshold keeps a glide below the limit at which Steer restarts the movie,
    // whereas a gap of ten frames or more exceeds that limit.
    if (distance < 10.0 / fps) {
        const double quarter = 0.25 / fps;
        const double excess = std::max(distance - quarter, 0.0);
        const double k = fps * excess * 0.1;
        const double move = std::min(excess * k * k + std::min(distance, quarter), 0.75 * threshold);
        target = target >= reference ? reference + move : reference - move;
    }
    time = target;
    // The time counts from the movie's start position, while seek is a position in the movie:
    // start 5 and target 12 with end 15 give 15.
    seek = std::min(start + target, end);
    return true;
}

void XevSourceElementBase::Steer(VisualSource* visual, double& time)
{
    SourceController& controller = *controller_;
    const int32_t mode = layer_->GetMovieLoopMode();
    const float speed = layer_->GetMovieSpeed();
    const double length = controller.GetDuration();
    const double start = layer_->GetMovieStartPosition() * length;
    const double begin = layer_->GetMovieLoopBegin() * length;
    const double end = layer_->GetMovieLoopEnd() * length;
    controller.SetTimeRange(start, begin, end);
    // These values hold unless ChaseTimeCode succeeds, since it leaves them alone when it returns
    // false.
    double seek = start;
    double threshold = 0.01;
    if (mode == 11 && timeCode_ != nullptr) {
        ChaseTimeCode(start, end, time, threshold, seek);
    }
    // A movie that has run out would stay ended under the new mode, so a mode change starts it
    // again. Requiring the same visual as in the last frame leaves newly selected ones to the
    // newSource_ branch.
    if (visual == previousVisual_ && mode != lastLoopMode_ && (controller.HasEnded() || controller.IsPastRange())) {
        controller.Restart(mode == 11 ? seek : start);
    }
    if (newSource_) {
        if (mode == 11) {
            // Modes 7 and 8 are left out because the switch below positions them on every frame
            // anyway.
            controller.Restart(seek);
        } else if (mode != 7 && mode != 8) {
            controller.Restart(start);
        }
    }
    lastLoopMode_ = static_cast<uint8_t>(mode);
    // Kind 2 loops whatever the layer's mode, unless the flavour sends it through the switch.
    if (visual->GetKind() == 2 && !flavour_.liveFollowsLoopMode) {
        controller.SetPlayMode(SourceController::kLoop);
        controller.SetSpeed(speed);
    } else {
        // Backward modes negate the speed. Transport mode is all that separates 1 and 2 from 9,
        // and 4 and 5 from 10; modes that do not set it keep the controller's last value.
        switch (mode) {
        case 0:
            controller.SetPlayMode(SourceController::kLoop);
            controller.SetSpeed(speed);
            break;
        case 1:
        case 2:
            controller.SetPlayMode(SourceController::kOnce);
            controller.SetSpeed(speed);
            controller.SetTransportMode(0);
            break;
        case 3:
            controller.SetPlayMode(SourceController::kLoop);
            controller.SetSpeed(-speed);
            break;
        case 4:
        case 5:
            controller.SetPlayMode(SourceController::kOnce);
            controller.SetSpeed(-speed);
            controller.SetTransportMode(0);
            break;
        case 6:
            controller.SetPlayMode(SourceController::kBounce);
            controller.SetSpeed(speed);
            break;
        // Modes 7 and 8 hold a still: speed zero and a restart at the loop's begin or end on every
        // frame, so moving that marker moves the picture.
        case 7:
            controller.SetSpeed(0.0F);
            controller.Restart(begin);
            break;
        case 8:
            controller.SetSpeed(0.0F);
            controller.Restart(end);
            break;
        case 9:
            controller.SetPlayMode(SourceController::kOnce);
            controller.SetSpeed(speed);
            controller.SetTransportMode(1);
            break;
        case 10:
            controller.SetPlayMode(SourceController::kOnce);
            controller.SetSpeed(-speed);
            controller.SetTransportMode(1);
            break;
        case 11:
            controller.SetPlayMode(SourceController::kOnce);
            controller.SetSpeed(speed);
            controller.SetTransportMode(1);
            // While chasing, the threshold is three frames, 0.12 at 25 frames per second. Smaller
            // steps are left to normal playback, which avoids a restart on every frame.
            if (std::fabs(time - lastTime_) > threshold) {
                controller.Restart(seek);
            }
            break;
        default:
            break;
        }
    }
    PassText(*visual, *layer_);
    const int kind = visual->GetKind();
    if (kind == 1 || kind == 3) {
        // Relies on the four effect parameters having consecutive values from kFxParam1; further
        // parameters of the visual are not set.
        const int count = std::min(visual->GetParameterCount(), 4);
        for (int i = 0; i < count; ++i) {
            visual->SetParameter(i, layer_->GetVariable(static_cast<Layer::Parameter>(Layer::kFxParam1 + i)).GetValue());
        }
    }
    // Lyric stepping joins with the Flash players.
    if (auto* flash = visual == visual_ ? flash_ : dynamic_cast<FlashMoviePlayer*>(visual)) {
        StepLyrics(*flash);
    }
    // Has to follow StepLyrics, which needs the old values to find an edge. It runs for other
    // visuals too, so the values stay current.
    TakeLyricValues();
    // Sound fades with the picture: transparency 0.5 and volume 0.8 give 0.4. Past the range it is
    // muted.
    controller.SetAudioVolume(controller.IsPastRange() ? 0.0F : layer_->GetTransparency() * layer_->GetSoundVolume());
    controller.SetAudioPan(layer_->GetSoundPan());
}

void XevSourceElementBase::ProcessElement()
{
    // Read afresh on each call, since the record may be exchanged or absent; outputRecord_ itself
    // must not be null.
    GraphOutputRecord* record = *outputRecord_;
    if (noSource_ || controller_ == nullptr || record == nullptr || controller_->HasEnded()) {
        output_->SetTexture(nullptr);
        return;
    }
    try {
        controller_->Update(record->size);
    } catch (const std::exception& exception) {
        LogException(exception.what());
    } catch (...) {
        LogException(nullptr);
    }
    // Also reached after a failed update, with whatever texture the controller has then; one that
    // is not a Texture2D becomes null.
    output_->SetTexture(dynamic_cast<GPU_OLD::Texture2D*>(controller_->GetTexture()));
    // Cleared only here, so while there is no output record the source stays new and Steer keeps
    // restarting it.
    newSource_ = false;
}

void XevSourceElementBase::AfterFrame()
{
    const std::string_view name = GetName();
    Zel::TraceScope scope("AfterFrame", 10, "Graph", 5, Zel::kTraceGraph, name.data(), name.size());
    GraphOutputRecord* record = *outputRecord_;
    if (controller_ == nullptr || record == nullptr) {
        return;
    }
    try {
        // lastTime_ already includes any chased time. The texture is released only now because
        // ProcessElement handed it to the elements that draw in this frame.
        controller_->Seek(false, lastTime_);
        controller_->ReleaseTexture();
    } catch (const std::exception& exception) {
        LogException(exception.what());
    } catch (...) {
        LogException(nullptr);
    }
}
