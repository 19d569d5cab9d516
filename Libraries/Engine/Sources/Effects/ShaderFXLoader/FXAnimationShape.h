#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Effects/ShaderFXLoader/FXShape.h"
#include "Effects/ShaderFXLoader/FXVariable.h"

class Animation;
class AnimationObject;

// A pass shape that plays an animation: by speed (optionally in steps of
// whole animation seconds per beat) or by position, with fades in time.
// Values are texts resolved every frame against variables, controller
// channels or numbers.
class FXAnimationShape final : public FXShape {
public:
    enum ControlMode : int { kSpeedControl = 0, kPositionControl = 1 };

    // One "animation_shape" element with its "Animation" child; null after
    // the first error.
    static std::unique_ptr<FXAnimationShape> Parse(const TiXmlElement& element);

    ~FXAnimationShape() override;

    // Shares the animation without owning it; times start afresh.
    std::unique_ptr<FXShape> Clone() const override;
    // An animation object for the renderer (the mapping is not used); null
    // when its items cannot be drawn.
    std::unique_ptr<GPU_OLD::GraphicalObject> CreateGraphicalObject(GPU_OLD::Renderer* renderer,
                                                                    GPU_OLD::Mapping* mapping) override;

    // Moves the animation object to time (seconds). Each object the shape
    // made keeps its own times, so passes sharing the shape each advance
    // theirs; without an object given, the one made last.
    void Update(const FXVariableList* userVariables, const FXVariableList* builtIns, double time,
                AnimationObject* object = nullptr);

    const Animation* GetAnimation() const noexcept { return animation_.get(); }
    int GetControlMode() const noexcept { return controlMode_; }
    const std::string& GetBpmSync() const noexcept { return bpmSync_; }
    const std::string& GetSpeed() const noexcept { return speed_; }
    const std::string& GetPosition() const noexcept { return position_; }
    const std::string& GetFadeIn() const noexcept { return fadeIn_; }
    const std::string& GetFadeOut() const noexcept { return fadeOut_; }
    // The animation time each object shows, seconds.
    double GetAnimationTime(const AnimationObject* object = nullptr) const;

private:
    FXAnimationShape(std::wstring name, std::shared_ptr<const Animation> animation);
    FXAnimationShape(const FXAnimationShape& other);

    struct ObjectTimes {
        AnimationObject* object = nullptr;
        bool first = true;
        double animationTime = 0.0;
        double previousTime = 0.0;
    };

    ObjectTimes* TimesOf(const AnimationObject* object);

    // Shared by every copy; the parsed shape's destructor does not outlive
    // its copies' use because each processor holds a share.
    std::shared_ptr<const Animation> animation_;
    int controlMode_ = kSpeedControl;
    std::string bpmSync_ = "off";
    std::string speed_ = "0.6";
    std::string position_ = "elapsed_time";
    std::string fadeIn_ = "0";
    std::string fadeOut_ = "0";
    std::wstring speedWide_ = L"0.6";
    std::wstring positionWide_ = L"elapsed_time";
    std::wstring fadeInWide_ = L"0";
    std::wstring fadeOutWide_ = L"0";
    std::vector<ObjectTimes> objects_;
};
