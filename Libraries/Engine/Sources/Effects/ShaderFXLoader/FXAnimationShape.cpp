/*
 * Turns an XML element into a shape that plays an animation, and moves the animation's time
 * forward frame by frame. Parse stores the settings as texts, CreateGraphicalObject makes drawable
 * objects and opens a time record for each, and Update resolves the texts to numbers and advances
 * one record. Copies share the parsed animation but begin without records, so each copy has to
 * create its own objects before Update has any effect.
 */
#include "Effects/ShaderFXLoader/FXAnimationShape.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <tinyxml.h>

#include "Effects/Animation/Model/AnimationObject.h"
#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Graph/Base/GuardedCall.h"
#include "Log/ZelLog.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Tempo/TempoService.h"
#include "System/WideText.h"

namespace {

// A value text: a user variable, a built-in, (for speed and position) a
// controller channel, then a number; else empty.
std::optional<float> Resolve(const std::string& text, const std::wstring& wide, const FXVariableList* user,
                             const FXVariableList* builtIns, bool channels)
{
    // The order decides which meaning wins: a user variable hides a built-in of the same name, and
    // both hide a channel or a number.
    if (const FXVariable* variable = FindVariable(user, text)) {
        return variable->GetValue();
    }
    if (const FXVariable* variable = FindVariable(builtIns, text)) {
        return variable->GetValue();
    }
    if (channels) {
        // Asked before the number is read, so a channel whose name looks like a number takes
        // precedence.
        if (const Channel* channel = ControllerService::Instance()->GetChannel(wide)) {
            return channel->GetValue();
        }
    }
    float number = 0.0F;
    if (FXParsing::ReadFloat(wide, number)) {
        return number;
    }
    return std::nullopt;
}

float Tempo()
{
    const TempoService* tempo = TempoService::Get();
    // Without a tempo service, beats run at 120 per minute, which is two beats a second.
    return tempo != nullptr ? tempo->GetTempo() : 120.0F;
}

} // namespace

FXAnimationShape::FXAnimationShape(std::wstring name, std::shared_ptr<const Animation> animation)
    : FXShape(std::move(name), kAnimation)
    , animation_(std::move(animation))
{
}

// The list is written by hand, so a new setting must be added here or clones lose it. objects_
// stays out because its records belong to objects made by the other shape.
FXAnimationShape::FXAnimationShape(const FXAnimationShape& other)
    : FXShape(other)
    , animation_(other.animation_)
    , controlMode_(other.controlMode_)
    , bpmSync_(other.bpmSync_)
    , speed_(other.speed_)
    , position_(other.position_)
    , fadeIn_(other.fadeIn_)
    , fadeOut_(other.fadeOut_)
    , speedWide_(other.speedWide_)
    , positionWide_(other.positionWide_)
    , fadeInWide_(other.fadeInWide_)
    , fadeOutWide_(other.fadeOutWide_)
{
}

FXAnimationShape::~FXAnimationShape() = default;

std::unique_ptr<FXAnimationShape> FXAnimationShape::Parse(const TiXmlElement& element)
{
    using FXParsing::Attribute;
    const std::optional<std::wstring> name = Attribute(element, "name");
    if (!name) {
        ZEL_LOG_INFO("Shape name not defined.");
        return nullptr;
    }
    const TiXmlElement* child = element.FirstChildElement("Animation");
    if (child == nullptr) {
        ZEL_LOG_ERROR("Parsing AnimationShape, Animation node not found");
        return nullptr;
    }
    std::unique_ptr<Animation> animation;
    // A parse that throws is logged and reported, and fails the shape.
    GuardedCall(__FILE_NAME__, [&] { animation = Animation::Parse(*child); });
    // Still null both when the parse returned nothing and when it threw.
    if (animation == nullptr) {
        return nullptr;
    }
    std::unique_ptr<FXAnimationShape> shape(new FXAnimationShape(*name, std::move(animation)));
    // A missing mode keeps speed control, while an unknown one fails the whole shape.
    if (const std::optional<std::wstring> mode = Attribute(element, "control_mode")) {
        if (*mode == L"speed_control") {
            shape->controlMode_ = kSpeedControl;
        } else if (*mode == L"position_control") {
            shape->controlMode_ = kPositionControl;
        } else {
            ZEL_LOG_INFO("Unknown Animation Control Mode: %ls", mode->c_str());
            return nullptr;
        }
    }
    // Attributes that are absent leave the defaults given in the class.
    const std::pair<const char*, std::string*> texts[] = {{"bpm_sync", &shape->bpmSync_},
                                                          {"speed", &shape->speed_},
                                                          {"position", &shape->position_},
                                                          {"fade_in", &shape->fadeIn_},
                                                          {"fade_out", &shape->fadeOut_}};
    for (const auto& [attribute, field] : texts) {
        if (const char* value = element.Attribute(attribute)) {
            *field = value;
        }
    }
    // Converted only after the overrides, so both forms of a text agree. Variables are looked up
    // by the narrow form, channels and numbers by the wide one.
    shape->speedWide_ = Utf8ToWide(shape->speed_);
    shape->positionWide_ = Utf8ToWide(shape->position_);
    shape->fadeInWide_ = Utf8ToWide(shape->fadeIn_);
    shape->fadeOutWide_ = Utf8ToWide(shape->fadeOut_);
    return shape;
}

std::unique_ptr<FXShape> FXAnimationShape::Clone() const
{
    return std::unique_ptr<FXShape>(new FXAnimationShape(*this));
}

std::unique_ptr<GPU_OLD::GraphicalObject> FXAnimationShape::CreateGraphicalObject(GPU_OLD::Renderer* renderer,
                                                                                  GPU_OLD::Mapping* /*mapping*/)
{
    auto object = std::make_unique<AnimationObject>(renderer, animation_.get());
    if (!object->CreateProcessors()) {
        return nullptr;
    }
    // The record holds a bare pointer while the caller owns the object, so Update may only be used
    // for an object that is still alive.
    objects_.push_back({object.get()});
    return object;
}

// Null stands for the newest object, and an object this shape did not make gives null. The result
// points into objects_, so creating another object can invalidate it.
FXAnimationShape::ObjectTimes* FXAnimationShape::TimesOf(const AnimationObject* object)
{
    if (objects_.empty()) {
        return nullptr;
    }
    if (object == nullptr) {
        return &objects_.back();
    }
    for (ObjectTimes& times : objects_) {
        if (times.object == object) {
            return &times;
        }
    }
    return nullptr;
}

double FXAnimationShape::GetAnimationTime(const AnimationObject* object) const
{
    // The cast only lets the lookup be reused; nothing is changed through it.
    const ObjectTimes* times = const_cast<FXAnimationShape*>(this)->TimesOf(object);
    return times != nullptr ? times->animationTime : 0.0;
}

void FXAnimationShape::Update(const FXVariableList* userVariables, const FXVariableList* builtIns, double time,
                              AnimationObject* object)
{
    bool bpmSync = false;
    if (bpmSync_ == "on") {
        bpmSync = true;
    } else if (bpmSync_ != "off") {
        // Any text other than "on" or "off" names a user variable, which switches the sync on from
        // 0.5 upwards. An unknown name means off.
        const FXVariable* variable = FindVariable(userVariables, bpmSync_);
        bpmSync = variable != nullptr && variable->GetValue() >= 0.5F;
    }
    float s = Resolve(speed_, speedWide_, userVariables, builtIns, true).value_or(0.6F);
    float p = 0.0F;
    if (const std::optional<float> position = Resolve(position_, positionWide_, userVariables, builtIns, true)) {
        p = *position;
    } else if (const FXVariable* elapsed = FindVariable(builtIns, "elapsed_time")) {
        p = elapsed->GetValue();
    }
    const float fadeIn = Resolve(fadeIn_, fadeInWide_, userVariables, builtIns, false).value_or(0.0F);
    const float fadeOut = Resolve(fadeOut_, fadeOutWide_, userVariables, builtIns, false).value_or(0.0F);
    // Folds the position into 0..1: -0.3 becomes 0.3 and 2.25 becomes 0.25, while exactly 1 stays
    // 1 and means the end.
    p = std::fabs(p);
    if (p > 1.0F) {
        p = std::fmod(p, 1.0F);
    }

    ObjectTimes* times = TimesOf(object);
    if (times == nullptr) {
        return;
    }
    // The first call only sets the starting point. Otherwise the whole time before it would count
    // as elapsed and the animation would leap ahead.
    if (times->first) {
        times->first = false;
        times->animationTime = 0.0;
        times->previousTime = time;
        times->object->SetTime(true, 0.0);
        return;
    }
    // The outer tenths of the range are five times as steep, without a jump at their edges. A
    // speed of 1 becomes 1.4 and so a factor of 10.8, and 0 gives -10.8.
    if (s > 0.9F) {
        s = (s - 0.9F) * 5.0F + 0.9F;
    } else if (s < 0.1F) {
        s = (s - 0.1F) * 5.0F + 0.1F;
    }
    // 0.5 stands still, the default 0.6 plays at 1.2 times real time, and values below 0.5 run
    // backwards.
    const float k = (s - 0.5F) * 12.0F;
    const double elapsed = time - times->previousTime;
    double& a = times->animationTime;
    if (controlMode_ == kSpeedControl && !bpmSync) {
        a += elapsed * k;
    } else if (controlMode_ == kSpeedControl) {
        // The factor is rounded up to whole animation seconds per beat. At speed 0.6 it goes from
        // 1.2 to 2, which at 120 beats per minute advances 4 seconds each second. Factors above -1
        // up to 0 stand still.
        a += Tempo() * std::ceil(k) * elapsed / 60.0;
    } else if (controlMode_ == kPositionControl) {
        const float duration = static_cast<float>(animation_->GetDuration());
        // Stays a thousandth of a second short of the end, so position 1 does not reach the full
        // duration. With a duration of 10, position 0.5 aims at 4.9995.
        const double target = static_cast<double>(p * (duration - 0.001F));
        if (a > target) {
            // fade_out limits moves back and fade_in moves forward, each as real seconds per
            // animation second. With fade_out 2 and 0.5 seconds elapsed, the time drops by 0.25
            // and stops at the target. Zero jumps at once and must not reach the division.
            a = fadeOut == 0.0F ? target : std::max(target, a - elapsed / fadeOut);
        } else if (a < target) {
            a = fadeIn == 0.0F ? target : std::min(target, a + elapsed / fadeIn);
        }
    }
    times->object->SetTime(true, a);
    times->previousTime = time;
}
