#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

// A typed value of an animation item's property: one to four floats, a
// boolean or a text. Every slot is present; only the one of the value's type
// is meaningful.
struct PropertyValue {
    enum Type : uint32_t { kFloat1 = 0, kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kBool = 4, kText = 5 };

    PropertyValue() = default;
    // Lenient, for declared defaults: what cannot be read stays zero, a
    // boolean other than "true" is false, a type above 5 leaves every slot zero.
    PropertyValue(uint32_t valueType, const std::wstring& text);

    // Strict: the float forms need all their numbers, a boolean is exactly
    // "true" or "false"; any text is a text.
    static std::optional<PropertyValue> Parse(uint32_t valueType, const std::wstring& text);

    // The float components blended in single precision; a boolean or a text
    // takes the to-value whatever t is. The result has from's type; out's
    // text storage is reused.
    static void Lerp(const PropertyValue& from, const PropertyValue& to, float t, PropertyValue& out);
    // Copies every slot into out, reusing its text storage.
    static void Assign(const PropertyValue& from, PropertyValue& out);

    // The components of a float type (1 to 4 of them).
    const float* Floats() const noexcept;
    float* Floats() noexcept;
    static int ComponentCount(uint32_t valueType) noexcept { return valueType <= kFloat4 ? int(valueType) + 1 : 0; }

    uint32_t type = kFloat1;
    float float1 = 0.0F;
    std::array<float, 2> float2{};
    std::array<float, 3> float3{};
    std::array<float, 4> float4{};
    bool boolean = false;
    std::wstring text;
};

// A property's name and value: declared with its default in an item, the
// current value in a processor.
struct AnimationItemProperty {
    std::wstring name;
    PropertyValue value;
};
