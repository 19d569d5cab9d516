#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "Effects/Animation/Model/Animation.h"
#include "Renderer/GraphicalObject.h"

namespace GPU_OLD {
class GPUSurface;
class Texture2D;
} // namespace GPU_OLD

// Where a time (already wrapped into the duration) falls among the cues:
// the segment's cue, the cue it leads to, the segment's start and end, and
// whether the time lay past every segment but the last.
struct AnimationSegment {
    size_t from = 0;
    size_t to = 0;
    double start = 0.0;
    double end = 0.0;
    bool pastEnd = false;
};
AnimationSegment FindAnimationSegment(const Animation& animation, double time);

// Draws one item with its current values.
class AnimationItemProcessor : public GPU_OLD::GraphicalObject {
public:
    AnimationItemProcessor(GPU_OLD::Renderer* renderer, const Animation* animation, const AnimationItem* item);
    ~AnimationItemProcessor() override;

    virtual void SetTexture(GPU_OLD::Texture2D* texture) = 0;

    // The current values for a wrapped time: each property's value at the
    // segment's two cues, blended towards an interpolating cue or stepped.
    void Update(bool forward, double time);
    // The current value of that property, or null.
    const PropertyValue* FindValue(std::wstring_view name) const;
    const GPU_OLD::GPUSurface* GetSurface() const noexcept { return surface_.get(); }

protected:
    // Applies the mode texts and the colour: false (nothing to draw) when a
    // mode text does not parse.
    bool ApplyModes(const PropertyValue& blending, const PropertyValue& colour, const PropertyValue& alpha,
                    const PropertyValue& rgba);
    // Switches blending on and draws the surface when visible.
    GPU_OLD::GPUResultCode Finish(bool visible);
    const PropertyValue& Value(size_t index) const { return values_[index].value; }

    const Animation* animation_;
    const AnimationItem* item_;
    std::unique_ptr<GPU_OLD::GPUSurface> surface_;

private:
    std::vector<AnimationItemProperty> values_;
    // Per property and cue, the value a cue carries: its own record, else the
    // latest earlier one, else the declared default. The animation never
    // changes, so this is worked out once.
    std::vector<std::vector<const PropertyValue*>> carried_;
};

class AnimationItemQuadProcessor final : public AnimationItemProcessor {
public:
    AnimationItemQuadProcessor(GPU_OLD::Renderer* renderer, const Animation* animation, const AnimationItem* item);
    void SetTexture(GPU_OLD::Texture2D* texture) override;
    GPU_OLD::GPUResultCode Draw() override;
};

class AnimationItemCustomQuadProcessor final : public AnimationItemProcessor {
public:
    AnimationItemCustomQuadProcessor(GPU_OLD::Renderer* renderer, const Animation* animation,
                                     const AnimationItem* item);
    void SetTexture(GPU_OLD::Texture2D* texture) override;
    GPU_OLD::GPUResultCode Draw() override;
};

// The drawable of an animation: one processor per item, drawn in item order
// at the time last set. An animation without cues or without a positive
// duration draws nothing.
class AnimationObject : public GPU_OLD::GraphicalObject {
public:
    AnimationObject(GPU_OLD::Renderer* renderer, const Animation* animation);
    ~AnimationObject() override;

    bool CreateProcessors();
    // Wraps the time into the duration and moves every processor to it;
    // backwards swaps the segment's cues.
    void SetTime(bool forward, double time);
    void SetTexture(GPU_OLD::Texture2D* texture);
    GPU_OLD::GPUResultCode Draw() override;

    double GetLocalTime() const noexcept { return localTime_; }
    const AnimationCue* GetFromCue() const noexcept { return from_; }
    const AnimationCue* GetToCue() const noexcept { return to_; }
    const std::vector<std::unique_ptr<AnimationItemProcessor>>& GetProcessors() const noexcept { return processors_; }

private:
    const Animation* animation_;
    std::vector<std::unique_ptr<AnimationItemProcessor>> processors_;
    const AnimationCue* from_ = nullptr;
    const AnimationCue* to_ = nullptr;
    double localTime_ = 0.0;
};
