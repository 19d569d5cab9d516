/*
 * Reads, copies and blends the typed values that an animation item's properties carry. The type
 * field picks the slot: Floats() returns the matching float storage, so reading and blending run
 * the same loop for one to four components.
 */
#include "Effects/Animation/Model/PropertyValue.h"

#include "Effects/ShaderFXLoader/FXParsing.h"

PropertyValue::PropertyValue(uint32_t valueType, const std::wstring& text)
    : type(valueType)
{
    if (valueType <= kFloat4) {
        FXParsing::ReadFloats(text, Floats(), ComponentCount(valueType));
    } else if (valueType == kBool) {
        boolean = text == L"true";
    } else if (valueType == kText) {
        this->text = text;
    }
}

std::optional<PropertyValue> PropertyValue::Parse(uint32_t valueType, const std::wstring& text)
{
    PropertyValue value;
    // The type has to be set before Floats() is called, because Floats() chooses its slot by it
    // and returns null for a boolean or a text.
    value.type = valueType;
    if (valueType <= kFloat4) {
        const int count = ComponentCount(valueType);
        if (FXParsing::ReadFloats(text, value.Floats(), count) != count) {
            return std::nullopt;
        }
    } else if (valueType == kBool) {
        const std::optional<bool> read = FXParsing::ReadBool(text);
        if (!read) {
            return std::nullopt;
        }
        value.boolean = *read;
    } else if (valueType == kText) {
        value.text = text;
    }
    return value;
}

const float* PropertyValue::Floats() const noexcept
{
    switch (type) {
    case kFloat1:
        return &float1;
    case kFloat2:
        return float2.data();
    case kFloat3:
        return float3.data();
    case kFloat4:
        return float4.data();
    default:
        return nullptr;
    }
}

float* PropertyValue::Floats() noexcept { return const_cast<float*>(static_cast<const PropertyValue*>(this)->Floats()); }

void PropertyValue::Assign(const PropertyValue& from, PropertyValue& out)
{
    out.type = from.type;
    out.float1 = from.float1;
    out.float2 = from.float2;
    out.float3 = from.float3;
    out.float4 = from.float4;
    out.boolean = from.boolean;
    out.text.assign(from.text);
}

// out must not be the same object as to: from is copied into out before to is read, so the blend
// would lose its target.
void PropertyValue::Lerp(const PropertyValue& from, const PropertyValue& to, float t, PropertyValue& out)
{
    if (from.type > kFloat4) {
        Assign(to, out);
        out.type = from.type;
        return;
    }
    Assign(from, out);
    const int count = ComponentCount(from.type);
    const float* a = from.Floats();
    // A recorded value always has its property's type; a stray one blends
    // from nothing rather than reading a slot of another size.
    const float* b = to.type == from.type ? to.Floats() : a;
    float* result = out.Floats();
    for (int i = 0; i < count; ++i) {
        // With a = 2, b = 6 and t = 0.25 this gives 0.75 * 2 + 0.25 * 6 = 3. t is not clamped, so
        // a value outside 0 to 1 extrapolates.
        result[i] = (1.0F - t) * a[i] + t * b[i];
    }
}
