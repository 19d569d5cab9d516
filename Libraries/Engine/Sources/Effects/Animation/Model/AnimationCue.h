#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Effects/Animation/Model/AnimationItem.h"
#include "Effects/Animation/Model/PropertyValueRecord.h"

class TiXmlElement;

// One step of an animation: how long it lasts until the next cue, whether
// values blend towards it or jump, whether the target is cleared while it is
// reached, and the values it records.
class AnimationCue {
public:
    static constexpr size_t kMaxNameLength = 511;

    AnimationCue() = default;
    AnimationCue(const AnimationCue&) = delete;
    AnimationCue& operator=(const AnimationCue&) = delete;

    // One "Cue" element against the animation's items; its text holds the
    // records ("item.property="value"" pairs). Null after the error line.
    static std::unique_ptr<AnimationCue> Parse(const TiXmlElement& element,
                                               const std::vector<std::unique_ptr<AnimationItem>>& items);

    // The value of the first record of that item and property, or null.
    const PropertyValue* FindRecord(std::wstring_view item, std::wstring_view property) const;

    double length = 1.0;
    int32_t beatLength = 1;
    bool interpolate = false;
    bool clear = false;
    std::vector<std::unique_ptr<PropertyValueRecord>> records;
};
