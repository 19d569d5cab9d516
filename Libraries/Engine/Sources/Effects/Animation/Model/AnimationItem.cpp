/*
 * Builds the two kinds of quad and the table of properties each one offers, and translates mode
 * names into numeric codes. Parse picks the class from the type text, and its constructor declares
 * names, types and defaults. Cue parsing checks records against that table, while the processors
 * start from a copy of it and read it by position. The order of the declarations and of the name
 * lists is therefore part of the contract with the drawing code.
 */
#include "Effects/Animation/Model/AnimationItem.h"

#include <initializer_list>
#include <optional>

#include <tinyxml.h>

#include "Effects/Animation/Model/AnimationObject.h"
#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Log/ZelLog.h"

namespace {

// The code is the name's position in the list, so inserting or reordering names changes the codes
// the renderer receives. The output is written just on a match.
bool Lookup(std::wstring_view name, std::initializer_list<std::wstring_view> names, int32_t& code)
{
    const int found = FXParsing::IndexOf(name, names);
    if (found >= 0) {
        code = found;
    }
    return found >= 0;
}

} // namespace

AnimationItem::AnimationItem(std::wstring name, int32_t kind)
    : name_(std::move(name))
    , kind_(kind)
{
}

AnimationItem::~AnimationItem() = default;

// Appends, so the call order fixes the property's index. The default goes in as text and is read
// according to the type.
void AnimationItem::Declare(const wchar_t* name, uint32_t type, const wchar_t* defaultValue)
{
    properties_.push_back({name, PropertyValue(type, defaultValue)});
}

std::unique_ptr<AnimationItem> AnimationItem::Parse(const TiXmlElement& element)
{
    const std::optional<std::wstring> name = FXParsing::Attribute(element, "name");
    // An empty name attribute is not rejected here; just a missing one is.
    if (!name) {
        ZEL_LOG_INFO("AnimationItem name not defined");
        return nullptr;
    }
    const std::optional<std::wstring> type = FXParsing::Attribute(element, "type");
    if (!type) {
        ZEL_LOG_INFO("AnimationItem type not defined");
        return nullptr;
    }
    if (*type == L"SimpleQuad") {
        return std::make_unique<AnimationItemQuad>(*name);
    }
    if (*type == L"CustomQuad") {
        return std::make_unique<AnimationItemCustomQuad>(*name);
    }
    ZEL_LOG_ERROR("Parsing animation item, unknown item type \"%ls\"", type->c_str());
    return nullptr;
}

// Names are compared exactly, including case. The pointer refers into the item's own table.
const AnimationItemProperty* AnimationItem::FindProperty(std::wstring_view name) const
{
    for (const AnimationItemProperty& property : properties_) {
        if (property.name == name) {
            return &property;
        }
    }
    return nullptr;
}

AnimationItemQuad::AnimationItemQuad(std::wstring name)
    : AnimationItem(std::move(name), kSimpleQuad)
{
    // The quad processor reads these by index, with Visible at 0 and AlphaCombinationMode at 7. A
    // new property belongs at the end, or the indices in its Draw must change too.
    Declare(L"Visible", PropertyValue::kBool, L"true");
    Declare(L"Pos", PropertyValue::kFloat3, L"0,0,0");
    // With Pos at the origin, this size spans -1 to 1 on both axes, the same square as the custom
    // quad's default corners.
    Declare(L"Size", PropertyValue::kFloat2, L"2,2");
    Declare(L"Rotation", PropertyValue::kFloat3, L"0,0,0");
    Declare(L"RGBA", PropertyValue::kFloat4, L"1,1,1,1");
    Declare(L"BlendingMode", PropertyValue::kText, L"ADD,ONE,ZERO");
    Declare(L"ColorCombinationMode", PropertyValue::kText, L"REPLACE,TEXTURE_COLOR");
    Declare(L"AlphaCombinationMode", PropertyValue::kText, L"REPLACE,TEXTURE_ALPHA");
}

std::unique_ptr<AnimationItemProcessor> AnimationItemQuad::CreateProcessor(GPU_OLD::Renderer* renderer,
                                                                           const Animation* animation) const
{
    // The processor keeps plain pointers to the animation and to this item, so both must outlive
    // it.
    return std::make_unique<AnimationItemQuadProcessor>(renderer, animation, this);
}

AnimationItemCustomQuad::AnimationItemCustomQuad(std::wstring name)
    : AnimationItem(std::move(name), kCustomQuad)
{
    Declare(L"Visible", PropertyValue::kBool, L"true");
    // Corners run top left, top right, bottom left, bottom right, and T1 to T4 follow the same
    // order. The processor computes the indices of V1 to V4 and T1 to T4 from the vertex number,
    // so each group must stay contiguous.
    Declare(L"V1", PropertyValue::kFloat3, L"-1,1,0");
    Declare(L"V2", PropertyValue::kFloat3, L"1,1,0");
    Declare(L"V3", PropertyValue::kFloat3, L"-1,-1,0");
    Declare(L"V4", PropertyValue::kFloat3, L"1,-1,0");
    Declare(L"T1", PropertyValue::kFloat2, L"0,0");
    Declare(L"T2", PropertyValue::kFloat2, L"1,0");
    Declare(L"T3", PropertyValue::kFloat2, L"0,1");
    Declare(L"T4", PropertyValue::kFloat2, L"1,1");
    Declare(L"Translation", PropertyValue::kFloat3, L"0,0,0");
    Declare(L"Rotation", PropertyValue::kFloat3, L"0,0,0");
    Declare(L"RGBA", PropertyValue::kFloat4, L"1,1,1,1");
    Declare(L"BlendingMode", PropertyValue::kText, L"ADD,ONE,ZERO");
    Declare(L"ColorCombinationMode", PropertyValue::kText, L"REPLACE,TEXTURE_COLOR");
    Declare(L"AlphaCombinationMode", PropertyValue::kText, L"REPLACE,TEXTURE_ALPHA");
}

std::unique_ptr<AnimationItemProcessor> AnimationItemCustomQuad::CreateProcessor(GPU_OLD::Renderer* renderer,
                                                                                 const Animation* animation) const
{
    return std::make_unique<AnimationItemCustomQuadProcessor>(renderer, animation, this);
}

bool ParseBlendEquation(std::wstring_view name, int32_t& code)
{
    // "MINIMUM" is at position 3 and so gives code 3.
    return Lookup(name, {L"ADD", L"SUBTRACT", L"REVERSE_SUBTRACT", L"MINIMUM", L"MAXIMUM"}, code);
}

bool ParseSourceBlendFactor(std::wstring_view name, int32_t& code)
{
    // This list differs from the destination list at positions 2 and 3: a source factor may name
    // the destination colour but not the source colour. The other names have the same code in
    // both, such as ONE_MINUS_SRC_ALPHA with 5.
    return Lookup(name, {L"ZERO", L"ONE", L"DST_COLOR", L"ONE_MINUS_DST_COLOR", L"SRC_ALPHA", L"ONE_MINUS_SRC_ALPHA",
                         L"DST_ALPHA", L"ONE_MINUS_DST_ALPHA"},
                  code);
}

bool ParseDestinationBlendFactor(std::wstring_view name, int32_t& code)
{
    return Lookup(name, {L"ZERO", L"ONE", L"SRC_COLOR", L"ONE_MINUS_SRC_COLOR", L"SRC_ALPHA", L"ONE_MINUS_SRC_ALPHA",
                         L"DST_ALPHA", L"ONE_MINUS_DST_ALPHA"},
                  code);
}

bool ParseColorCombineFunction(std::wstring_view name, int32_t& code)
{
    return Lookup(name, {L"REPLACE", L"ADD", L"MULTIPLY", L"SUBTRACT"}, code);
}

bool ParseColorCombineOperand(std::wstring_view name, int32_t& code)
{
    return Lookup(name, {L"TEXTURE_COLOR", L"TEXTURE_ALPHA", L"PREVIOUS_COLOR", L"PREVIOUS_ALPHA"}, code);
}

bool ParseAlphaCombineFunction(std::wstring_view name, int32_t& code)
{
    // Unlike the colour functions, this list has no SUBTRACT, so that name fails for alpha.
    return Lookup(name, {L"REPLACE", L"ADD", L"MULTIPLY"}, code);
}

bool ParseAlphaCombineOperand(std::wstring_view name, int32_t& code)
{
    // These codes are not interchangeable with the colour operands: TEXTURE_ALPHA is 0 here but 1
    // there.
    return Lookup(name, {L"TEXTURE_ALPHA", L"PREVIOUS_ALPHA"}, code);
}
