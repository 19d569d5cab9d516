/*
 * Reads typed parameter values from text and computes colours that may change with time. An "exp"
 * attribute is split into name and value, and the value's text is then parsed by the matching
 * SetFromText. A failed parse leaves the former value in place.
 */
#include "Generators/GeneratorParameter.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <optional>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "System/SysTime.h"

bool GeneratorValue::SetFromText(const std::wstring& text)
{
    float read = 0.0F;
    // Leading blanks and trailing text are let through: " 1.5x" reads as 1.5.
    if (std::swscanf(text.c_str(), L"%f", &read) != 1) {
        return false;
    }
    value_ = read;
    return true;
}

bool GeneratorVector2D::SetFromText(const std::wstring& text)
{
    std::array<float, 2> read{};
    // Blanks may follow the comma but not precede it: "1, 2" is read, "1 ,2" is refused.
    if (std::swscanf(text.c_str(), L"%f,%f", &read[0], &read[1]) != 2) {
        return false;
    }
    value_ = read;
    return true;
}

bool GeneratorVector3D::SetFromText(const std::wstring& text)
{
    std::array<float, 3> read{};
    if (std::swscanf(text.c_str(), L"%f,%f,%f", &read[0], &read[1], &read[2]) != 3) {
        return false;
    }
    value_ = read;
    return true;
}

// The phase is an offset in seconds, drawn once per colour so that two colours with the same
// animation need not run in step. A rand() of 2^30 gives 0.5 * 20 = 10 seconds.
GeneratorColor::GeneratorColor(const std::array<float, 4>& rgba)
    : GeneratorParameter(kColor)
    , rgba_(rgba)
    , phase_(static_cast<float>(std::rand()) * (1.0F / 2147483648.0F) * 20.0F)
{
}

bool GeneratorColor::SetFromText(const std::wstring& text)
{
    std::array<float, 4> read{};
    const int count = std::swscanf(text.c_str(), L"%f,%f,%f,%f", &read[0], &read[1], &read[2], &read[3]);
    if (count == 4) {
        rgba_ = read;
        return true;
    }
    // Three numbers mean an opaque colour: "1,0,0" becomes 1, 0, 0, 1. With fewer, the text is
    // tried as an animation name.
    if (count == 3) {
        rgba_ = {read[0], read[1], read[2], 1.0F};
        return true;
    }
    // Cuts out the first word between blanks, so " Rainbow slow" is taken as "Rainbow".
    size_t start = 0;
    while (start < text.size() && std::iswspace(static_cast<wint_t>(text[start])) != 0) {
        ++start;
    }
    size_t end = start;
    while (end < text.size() && std::iswspace(static_cast<wint_t>(text[end])) == 0) {
        ++end;
    }
    if (end - start > kMaxWord) {
        return false;
    }
    const int kind = FXParsing::IndexOf(std::wstring_view(text).substr(start, end - start),
                                        {L"FastRainbow", L"Rainbow", L"Blue", L"Red", L"Green"});
    if (kind < 0) {
        return false;
    }
    // The position in the list plus one is the animation's number, "Blue" giving 3, so the list
    // must keep the order of the animation constants.
    animation_ = kind + 1;
    return true;
}

std::array<float, 4> GeneratorColor::Evaluate() const
{
    SysTime* clock = SysTime::Get();
    // Without a clock the time is 0, and an animated colour stands still at its phase.
    return EvaluateAt(clock != nullptr ? static_cast<double>(clock->GetMilliseconds()) / 1000.0 : 0.0);
}

std::array<float, 4> GeneratorColor::EvaluateAt(double seconds) const
{
    if (animation_ == kFixed) {
        return rgba_;
    }
    const float t = static_cast<float>(seconds) + phase_;
    const double td = t;
    const auto f = [](double value) { return static_cast<float>(value); };
    switch (animation_) {
    case kFastRainbow:
        // Adding 1 and halving brings the waves from -1..1 into 0..1. At t = 0 this gives 1, 0.5,
        // 1.
        return {f((std::cos(2.0 * td) + 1.0) * 0.5), f((std::sin(2.0 * td) + 1.0) * 0.5), f((std::cos(td) + 1.0) * 0.5),
                1.0F};
    case kRainbow: {
        static constexpr float kTable[6][3] = {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}};
        const float cycle = t / 6.0F;
        // Keeps the fraction of a six-second cycle: t = 9 gives 1.5, so c is 0.5 and i is 3.
        const float c = cycle - std::floor(cycle);
        int i = static_cast<int>(6.0F * c);
        // For a tiny negative cycle the subtraction can round up to exactly 1, which would index
        // past the table.
        if (i >= 6) {
            i = 5;
        }
        const int j = i + 1 >= 6 ? 0 : i + 1;
        std::array<float, 4> colour{0.0F, 0.0F, 0.0F, 1.0F};
        for (int k = 0; k < 3; ++k) {
            colour[static_cast<size_t>(k)] = kTable[i][k] * (1.0F - c) + kTable[j][k] * c;
        }
        return colour;
    }
    case kBlue:
        // Green swings between 0 and 0.4 while blue stays full; the next two cases work alike,
        // with peaks of 0.3 and 0.5.
        return {f((std::cos(2.0 * td) + 1.0) * static_cast<double>(0.4F) * 0.5), 0.0F, 1.0F, 1.0F};
    case kRed:
        return {1.0F, f((std::cos(2.0 * td) + 1.0) * static_cast<double>(0.3F) * 0.5), 0.0F, 1.0F};
    case kGreen:
        return {0.0F, 1.0F, f((std::cos(1.5 * td) + 1.0) * 0.5 * 0.5), 1.0F};
    default:
        return rgba_;
    }
}

// A second '=' ends the value: "speed = 2 = x" gives "speed" and "2". Both outputs are written
// only on success, and an empty name is not refused.
bool SplitAssignment(std::wstring_view text, std::wstring& name, std::wstring& value)
{
    const size_t first = text.find(L'=');
    // Nothing after the first '=' gives no value.
    if (first == std::wstring_view::npos || first + 1 >= text.size()) {
        return false;
    }
    const std::wstring_view rest = text.substr(first + 1);
    const size_t second = rest.find(L'=');
    name = FXParsing::Trim(text.substr(0, first));
    value = FXParsing::Trim(rest.substr(0, second));
    return true;
}

// False for a missing "exp" as well as for one that does not split; LoadRessources turns either
// into a refused pass.
bool ReadParameterElement(const TiXmlElement& element, std::wstring& name, std::wstring& value)
{
    const std::optional<std::wstring> expression = FXParsing::Attribute(element, "exp");
    if (!expression) {
        return false;
    }
    return SplitAssignment(*expression, name, value);
}
