#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Effects/Animation/Model/AnimationCue.h"
#include "Effects/Animation/Model/AnimationItem.h"

class TiXmlElement;

// A keyframed scene of quads: items and the cues that record their values.
// Cue i starts at the sum of the lengths before it; the last cue's segment
// leads back to the first in "loop" and "pingpong" and holds in "once".
// Never changed after parsing.
class Animation {
public:
    enum LoopMode : int32_t { kOnce = 0, kLoop = 1, kPingPong = 2 };

    Animation() = default;
    Animation(const Animation&) = delete;
    Animation& operator=(const Animation&) = delete;

    // One "Animation" element; null after the error line.
    static std::unique_ptr<Animation> Parse(const TiXmlElement& element);

    double GetDuration() const;
    // Playback needs a cue and a positive duration.
    bool IsPlayable() const;

    int32_t loopMode = kLoop;
    bool usePrivateRenderTarget = false;
    std::vector<std::unique_ptr<AnimationItem>> items;
    std::vector<std::unique_ptr<AnimationCue>> cues;
};
