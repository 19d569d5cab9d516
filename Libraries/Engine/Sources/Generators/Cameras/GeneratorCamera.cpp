/*
 * Moves the view by applying translations and rotations to the renderer's model-view matrix,
 * driven by time, bass level and beats. GeneratorCamera is a thin shell: Load finds a module by
 * name, has it create a processor and feeds that the parameters, and the other calls are passed on
 * to it. The rotating camera derives its pose directly from the time, while the zooming and
 * beat-animated ones carry state from one Apply to the next. Those two need Start before a run, so
 * that the first step doesn't span the time since an earlier one.
 */
#include "Generators/Cameras/GeneratorCamera.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Renderer/Renderer.h"
#include "Renderer/TransformationMatrix.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Tempo/TempoService.h"

namespace {

// A draw of rand() above the threshold: 715,827,883 two chances in three,
// 429,496,730 four in five.
bool Draw(int threshold) { return std::rand() >= threshold; }

// Splits a vector into axis and length: {0, 3, 4} gives {0, 0.6, 0.8} and 5. A zero vector comes
// back unchanged with length 0, which callers must test before they rotate about it.
std::array<float, 3> Normalised(const std::array<float, 3>& v, float& length)
{
    length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length == 0.0F) {
        return v;
    }
    return {v[0] / length, v[1] / length, v[2] / length};
}

} // namespace

// Without the channel the level is 0, so cameras behave as in silence.
float GeneratorCameraModuleProcessor::Bass()
{
    const Channel* bass = ControllerService::Instance()->GetChannel(L"audio:0:bass");
    return bass != nullptr ? bass->GetValue() : 0.0F;
}

bool GeneratorCameraModuleProcessor::IsBeat()
{
    const TempoService* tempo = TempoService::Get();
    return tempo != nullptr && tempo->IsBeat();
}

bool GeneratorCameraModuleLibrary::CreateResources(const EngineContext& context)
{
    for (const std::unique_ptr<GeneratorCameraModule>& module : modules_) {
        module->CreateResources(context);
    }
    return true;
}

void GeneratorCameraModuleLibrary::ReleaseResources()
{
    for (const std::unique_ptr<GeneratorCameraModule>& module : modules_) {
        module->ReleaseResources();
    }
}

// The library keeps ownership; of two modules with the same name the first is found.
GeneratorCameraModule* GeneratorCameraModuleLibrary::FindModule(std::wstring_view name) const
{
    for (const std::unique_ptr<GeneratorCameraModule>& module : modules_) {
        if (module->GetName() == name) {
            return module.get();
        }
    }
    return nullptr;
}

GeneratorCamera::~GeneratorCamera() = default;

bool GeneratorCamera::Load(const TiXmlElement& element)
{
    const std::optional<std::wstring> module = FXParsing::Attribute(element, "module");
    GeneratorCameraModule* found =
        module ? GeneratorCameraModuleLibrary::GetInstance()->FindModule(*module) : nullptr;
    if (found == nullptr) {
        return false;
    }
    const std::optional<std::wstring> name = FXParsing::Attribute(element, "name");
    if (!name) {
        return false;
    }
    // Module and name are checked before anything is stored, so those failures leave the camera as
    // it was.
    name_ = *name;
    processor_ = found->CreateProcessor();
    if (processor_ == nullptr) {
        return false;
    }
    for (const TiXmlElement* child = element.FirstChildElement("parameter"); child != nullptr;
         child = child->NextSiblingElement("parameter")) {
        std::wstring key;
        std::wstring value;
        // One unreadable parameter fails the whole camera. The processors below accept names they
        // don't know.
        if (!ReadParameterElement(*child, key, value) || !processor_->LoadParameter(key, value)) {
            return false;
        }
    }
    return true;
}

bool GeneratorCamera::CreateResources(const EngineContext& context)
{
    // A camera without a processor has nothing to create and counts as a success; Start does the
    // same.
    return processor_ == nullptr || processor_->CreateResources(context);
}

void GeneratorCamera::ReleaseResources()
{
    if (processor_ != nullptr) {
        processor_->ReleaseResources();
    }
}

bool GeneratorCamera::Start() { return processor_ == nullptr || processor_->Start(); }

void GeneratorCamera::Stop()
{
    if (processor_ != nullptr) {
        processor_->Stop();
    }
}

void GeneratorCamera::Apply(double time)
{
    if (processor_ != nullptr) {
        processor_->Apply(time);
    }
}

// The random phase keeps cameras with equal settings from turning in step.
YRotatingCameraProcessor::YRotatingCameraProcessor()
    : phase_(static_cast<float>(std::rand()) / 2147483648.0F * 10.0F)
{
    // Without "speed" or "angle" the camera turns as its defaults say.
    speedAxis_ = Normalised(speed_.Get(), speedLength_);
    angleAxis_ = Normalised(angle_.Get(), angleLength_);
}

bool YRotatingCameraProcessor::LoadParameter(const std::wstring& name, const std::wstring& value)
{
    if (name == L"speed") {
        if (!speed_.SetFromText(value)) {
            return false;
        }
        // Axis and length are derived from the value and have to be refreshed whenever it changes,
        // since Apply uses only them.
        speedAxis_ = Normalised(speed_.Get(), speedLength_);
    } else if (name == L"angle") {
        if (!angle_.SetFromText(value)) {
            return false;
        }
        angleAxis_ = Normalised(angle_.Get(), angleLength_);
    } else if (name == L"distance") {
        return distance_.SetFromText(value);
    }
    return true;
}

void YRotatingCameraProcessor::Apply(double time)
{
    if (renderer_ == nullptr) {
        return;
    }
    // Taken from the absolute time rather than summed up, so uneven frames cause no drift.
    const float u = phase_ + static_cast<float>(time);
    const auto& d = distance_.Get();
    // Bass blends from the first distance to the second: with 10 and 4, a level of 0.5 gives 7.
    const float distance = d[0] - (d[0] - d[1]) * Bass();
    GPU_OLD::TransformationMatrix* matrix = renderer_->GetModelViewMatrix();
    matrix->Translate(0.0F, 0.0F, -distance);
    if (angleLength_ != 0.0F) {
        // The vector's length is the fixed tilt itself. Rotations don't commute, so tilt and spin
        // can't be swapped without changing the picture.
        matrix->Rotate(angleAxis_[0], angleAxis_[1], angleAxis_[2], angleLength_);
    }
    if (speedLength_ != 0.0F) {
        // A speed of {0, 2, 0} turns 20 for each unit of time, so 60 when u is 3.
        matrix->Rotate(speedAxis_[0], speedAxis_[1], speedAxis_[2], u * speedLength_ * 10.0F);
    }
}

bool ZoomingCameraProcessor::Start()
{
    // -1 marks that no frame has been seen yet. The distance is taken from far_ here, so the
    // parameters must be loaded first.
    previousTime_ = -1.0;
    distance_ = far_.Get();
    return true;
}

bool ZoomingCameraProcessor::LoadParameter(const std::wstring& name, const std::wstring& value)
{
    // A value that does not read keeps the old one.
    if (name == L"attack") {
        attack_.SetFromText(value);
    } else if (name == L"release") {
        release_.SetFromText(value);
    } else if (name == L"distance_min") {
        near_.SetFromText(value);
    } else if (name == L"distance_max") {
        far_.SetFromText(value);
    }
    return true;
}

void ZoomingCameraProcessor::Apply(double time)
{
    // The first frame gets a dt of 0, however late the clock already is.
    if (previousTime_ == -1.0) {
        previousTime_ = time;
    }
    const float dt = static_cast<float>(time - previousTime_);
    previousTime_ = time;
    const bool beat = IsBeat();
    const float target = beat ? near_.Get() : far_.Get();
    const float rate = beat ? attack_.Get() : release_.Get();
    // A negative rate would move away for ever: it jumps like 0.
    if (!(rate > 0.0F)) {
        distance_ = target;
    } else if (dt > 0.0F) {
        // The rate is time per unit of distance: 0.5 with a dt of 0.02 moves 0.04. Larger rates
        // are slower.
        const float step = dt / rate;
        if (distance_ > target) {
            // The clamp stops at the target; without it a long frame would overshoot and the
            // camera would swing around it.
            distance_ = std::max(target, distance_ - step);
        } else {
            distance_ = std::min(target, distance_ + step);
        }
    }
    // The distance has already advanced, so only the drawing depends on the renderer.
    if (renderer_ != nullptr) {
        renderer_->GetModelViewMatrix()->Translate(0.0F, 0.0F, -distance_);
    }
}

// Resets only the clock: angles, directions and distance go on from where they were.
bool BeatAnimatedCameraProcessor::Start()
{
    previousTime_ = -1.0;
    return true;
}

bool BeatAnimatedCameraProcessor::LoadParameter(const std::wstring& name, const std::wstring& value)
{
    bool read = true;
    if (name == L"DistanceRange") {
        read = distanceRange_.SetFromText(value);
    } else if (name == L"speed") {
        read = speed_.SetFromText(value);
    } else if (name == L"speed_bass_factor") {
        read = speedBassFactor_.SetFromText(value);
    } else if (name == L"zpos_bass_factor") {
        read = zBassFactor_.SetFromText(value);
    } else if (name == L"SpeedMaxIncreaseSpeed") {
        read = increaseRate_.SetFromText(value);
    } else if (name == L"SpeedMaxDecreaseSpeed") {
        read = decreaseRate_.SetFromText(value);
    } else if (name == L"AngleRangeX") {
        read = angleRanges_[0].SetFromText(value);
    } else if (name == L"AngleRangeY") {
        read = angleRanges_[1].SetFromText(value);
    } else if (name == L"AngleRangeZ") {
        read = angleRanges_[2].SetFromText(value);
    }
    if (!read) {
        return false;
    }
    // Runs after every parameter and restarts the motion from all current values, so the order of
    // the parameters in the file makes no difference.
    distance_ = distanceRange_.Get()[0];
    for (size_t axis = 0; axis < 3; ++axis) {
        angles_[axis] = angleRanges_[axis].Get()[0];
        angularSpeeds_[axis] = speed_.Get();
    }
    distanceSpeed_ = speed_.Get();
    return true;
}

void BeatAnimatedCameraProcessor::Apply(double time)
{
    if (previousTime_ == -1.0) {
        previousTime_ = time;
    }
    const float dt = static_cast<float>(time - previousTime_);
    previousTime_ = time;
    const float bass = Bass();
    const float b = bass * speedBassFactor_.Get();
    // Silence leaves a fifth of the speed. With speed 3 and b at 1.2 the target is (0.4 + 0.2) x 3
    // = 1.8.
    const float target = (b / 3.0F + 0.2F) * speed_.Get();
    // A rate of 0 means no limit: the huge step reaches the target at once, where dt x 0 would
    // freeze the speed.
    const float inc = increaseRate_.Get() == 0.0F ? 100000.0F : dt * increaseRate_.Get();
    const float dec = decreaseRate_.Get() == 0.0F ? 100000.0F : dt * decreaseRate_.Get();
    // Each speed nears the target by at most one step: from 0.5 toward 0.8 with inc 0.1 it becomes
    // 0.6. The clamp in the first branch keeps the second from undoing it.
    for (float& s : angularSpeeds_) {
        if (target > s) {
            s = std::min(target, s + inc);
        }
        if (s > target) {
            s = std::max(target, s - dec);
        }
    }
    if (IsBeat()) {
        // One draw flips all three axes together and the later ones flip each alone, so an axis
        // can flip twice on a beat and keep its direction.
        if (Draw(715827883)) {
            for (int32_t& direction : directions_) {
                direction = -direction;
            }
        }
        if (Draw(715827883)) {
            // The distance has no separate direction; the sign of its speed is the direction.
            distanceSpeed_ = -distanceSpeed_;
        }
        for (int32_t& direction : directions_) {
            if (Draw(429496730)) {
                direction = -direction;
            }
        }
    }
    for (size_t axis = 0; axis < 3; ++axis) {
        const auto& range = angleRanges_[axis].Get();
        float& angle = angles_[axis];
        angle += static_cast<float>(directions_[axis]) * angularSpeeds_[axis] * dt;
        // Turns round only when heading outward, so an angle already on its way back isn't caught
        // again. With an upper bound of 0.5, 0.49 plus a step of 0.04 is set to 0.5 and the
        // direction becomes -1.
        if (directions_[axis] > 0 && angle > range[1]) {
            angle = range[1];
            directions_[axis] = -1;
        } else if (directions_[axis] < 0 && angle < range[0]) {
            angle = range[0];
            directions_[axis] = 1;
        }
    }
    // Bass quickens the travel: the factor is 10 in silence and 20 when b is 0.5. With a distance
    // speed of 0.1 and a dt of 0.02 the latter moves 0.04.
    distance_ += dt * (b * 20.0F + 10.0F) * distanceSpeed_;
    const auto& range = distanceRange_.Get();
    if (distanceSpeed_ > 0.0F && distance_ > range[1]) {
        distance_ = range[1];
        // Takes the size of the speed from the parameter again and points it back into the range.
        distanceSpeed_ = -speed_.Get();
    } else if (distanceSpeed_ < 0.0F && distance_ < range[0]) {
        distance_ = range[0];
        distanceSpeed_ = speed_.Get();
    }
    if (renderer_ == nullptr) {
        return;
    }
    GPU_OLD::TransformationMatrix* matrix = renderer_->GetModelViewMatrix();
    // Bass pulls the view closer: distance 10, level 0.5 and factor 4 translate by -8.
    matrix->Translate(0.0F, 0.0F, bass * zBassFactor_.Get() - distance_);
    // Angles are in half turns, so 0.5 becomes 90 degrees. The first, read from "AngleRangeX",
    // turns about the y axis, and the second, from "AngleRangeY", about the x axis.
    matrix->Rotate(0.0F, 1.0F, 0.0F, angles_[0] * 180.0F);
    matrix->Rotate(1.0F, 0.0F, 0.0F, angles_[1] * 180.0F);
    matrix->Rotate(0.0F, 0.0F, 1.0F, angles_[2] * 180.0F);
    // A constant quarter turn about x, applied after the animated ones and independent of them.
    matrix->Rotate(1.0F, 0.0F, 0.0F, 90.0F);
}
