/*
 * Turns an "Animation" element into a checked model and answers timing questions about it. Items
 * are read before the sequence, because a cue's records are checked against the items already
 * parsed. The first failure returns null and discards what was built so far. Playback code asks
 * IsPlayable before it divides by the duration.
 */
#include "Effects/Animation/Model/Animation.h"

#include <cmath>
#include <optional>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Graph/Base/GuardedCall.h"
#include "Log/ZelLog.h"

std::unique_ptr<Animation> Animation::Parse(const TiXmlElement& element)
{
    auto animation = std::make_unique<Animation>();
    // Absent attributes keep the field defaults, here kLoop. The names are compared exactly, so
    // "Loop" is an error.
    if (const std::optional<std::wstring> mode = FXParsing::Attribute(element, "LoopMode")) {
        if (*mode == L"once") {
            animation->loopMode = kOnce;
        } else if (*mode == L"loop") {
            animation->loopMode = kLoop;
        } else if (*mode == L"pingpong") {
            animation->loopMode = kPingPong;
        } else {
            ZEL_LOG_ERROR("Animation loop mode syntaxt error");
            return nullptr;
        }
    }
    if (const std::optional<std::wstring> text = FXParsing::Attribute(element, "UsePrivateRT")) {
        const std::optional<bool> value = FXParsing::ReadBool(*text);
        if (!value) {
            ZEL_LOG_ERROR("Animation UsePrivateRT syntaxt error");
            return nullptr;
        }
        animation->usePrivateRenderTarget = *value;
    }
    const TiXmlElement* items = element.FirstChildElement("Items");
    if (items == nullptr) {
        ZEL_LOG_ERROR("Animation has no Items node");
        return nullptr;
    }
    if (!FXParsing::ParseChildren(*items, "Item", AnimationItem::Parse, animation->items)) {
        return nullptr;
    }
    const TiXmlElement* sequence = element.FirstChildElement("Sequence");
    if (sequence == nullptr) {
        ZEL_LOG_ERROR("Animation has no Sequence node");
        return nullptr;
    }
    // A sequence without cues still parses; IsPlayable then refuses the animation.
    for (const TiXmlElement* child = sequence->FirstChildElement("Cue"); child != nullptr;
         child = child->NextSiblingElement("Cue")) {
        std::unique_ptr<AnimationCue> cue;
        // A cue that throws is logged and reported, and fails the animation.
        GuardedCall(__FILE_NAME__, [&] { cue = AnimationCue::Parse(*child, animation->items); });
        // Null covers both a cue that failed to parse and one that threw, since the assignment was
        // never reached.
        if (cue == nullptr) {
            return nullptr;
        }
        animation->cues.push_back(std::move(cue));
    }
    return animation;
}

// The last cue's length counts too: lengths 1, 2 and 1 give 4, with the final 1 spent looping back
// or holding.
double Animation::GetDuration() const
{
    double duration = 0.0;
    for (const std::unique_ptr<AnimationCue>& cue : cues) {
        duration += cue->length;
    }
    return duration;
}

bool Animation::IsPlayable() const
{
    const double duration = GetDuration();
    // A NaN sum fails the comparison, and an infinite one fails isfinite.
    return !cues.empty() && duration > 0.0 && std::isfinite(duration);
}
