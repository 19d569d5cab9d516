#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Effects/Animation/Model/PropertyValue.h"

class Animation;
class AnimationItemProcessor;
class TiXmlElement;

namespace GPU_OLD {
class Renderer;
}

// One quad of an animation. Its kind fixes the properties cues can record
// for it, their types and their defaults; the item never changes.
class AnimationItem {
public:
    enum Kind : int32_t { kSimpleQuad = 0, kCustomQuad = 1 };

    virtual ~AnimationItem();
    AnimationItem(const AnimationItem&) = delete;
    AnimationItem& operator=(const AnimationItem&) = delete;

    // One "Item" element; null after the error line.
    static std::unique_ptr<AnimationItem> Parse(const TiXmlElement& element);

    // A processor that draws the item; never null for the two kinds.
    virtual std::unique_ptr<AnimationItemProcessor> CreateProcessor(GPU_OLD::Renderer* renderer,
                                                                    const Animation* animation) const = 0;

    // The first declared property of that name, or null.
    const AnimationItemProperty* FindProperty(std::wstring_view name) const;

    const std::wstring& GetName() const noexcept { return name_; }
    int32_t GetKind() const noexcept { return kind_; }
    const std::vector<AnimationItemProperty>& GetProperties() const noexcept { return properties_; }

protected:
    AnimationItem(std::wstring name, int32_t kind);
    void Declare(const wchar_t* name, uint32_t type, const wchar_t* defaultValue);

private:
    std::wstring name_;
    int32_t kind_;
    std::vector<AnimationItemProperty> properties_;
};

// A rectangle of a centre, a size and three angles about the origin.
class AnimationItemQuad final : public AnimationItem {
public:
    explicit AnimationItemQuad(std::wstring name);
    std::unique_ptr<AnimationItemProcessor> CreateProcessor(GPU_OLD::Renderer* renderer,
                                                            const Animation* animation) const override;
};

// Four free corners with free texture coordinates.
class AnimationItemCustomQuad final : public AnimationItem {
public:
    explicit AnimationItemCustomQuad(std::wstring name);
    std::unique_ptr<AnimationItemProcessor> CreateProcessor(GPU_OLD::Renderer* renderer,
                                                            const Animation* animation) const override;
};

// The names of the items' mode texts as renderer codes: true with the code
// set, false with it untouched.
bool ParseBlendEquation(std::wstring_view name, int32_t& code);
bool ParseSourceBlendFactor(std::wstring_view name, int32_t& code);
bool ParseDestinationBlendFactor(std::wstring_view name, int32_t& code);
bool ParseColorCombineFunction(std::wstring_view name, int32_t& code);
bool ParseColorCombineOperand(std::wstring_view name, int32_t& code);
bool ParseAlphaCombineFunction(std::wstring_view name, int32_t& code);
bool ParseAlphaCombineOperand(std::wstring_view name, int32_t& code);
