/*
 * Turns the name and value texts of a preset parameter into a number that can be read on every
 * frame. A parsed mapping holds only the two texts; resolving decides once which source the value
 * names and keeps the constant or a raw pointer, so that reading never parses text. The pointers
 * are not owned: the variable and the channel must stay alive for as long as the mapping is read.
 */
#include "Model/ParameterMapping.h"

#include <cmath>
#include <cwchar>

#include <tinyxml.h>

#include "Log/ZelLog.h"
#include "Model/ControlVariable.h"
#include "Model/Layer.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "System/WideText.h"

namespace {

constexpr std::wstring_view kLayerPrefix = L"LAYER:";
// The single-precision value nearest 0.002: layer parameters reach effects in
// whole steps of it.
constexpr float kLayerParameterStep = 0.002f;

} // namespace

ParameterMapping::ParameterMapping(std::wstring name, std::wstring value)
    : name_(std::move(name))
    , value_(std::move(value))
{
}

ParameterMapping::ParameterMapping(const ParameterMapping& other)
    : name_(other.name_)
    , value_(other.value_)
{
}

ParameterMapping& ParameterMapping::operator=(const ParameterMapping& other)
{
    // Without this test a self-assignment would throw away the binding it already has.
    if (this != &other) {
        name_ = other.name_;
        value_ = other.value_;
        kind_ = SourceKind::Unresolved;
        constant_ = 0.0f;
        layerParameter_ = nullptr;
        channel_ = nullptr;
    }
    return *this;
}

ParameterMapping::~ParameterMapping() = default;

std::unique_ptr<ParameterMapping> ParameterMapping::Parse(const TiXmlElement& element)
{
    const char* name = element.Attribute("NAME");
    if (name == nullptr) {
        ZEL_LOG_ERROR("Parameter NAME not defined");
        return nullptr;
    }
    const char* value = element.Attribute("VALUE");
    if (value == nullptr) {
        ZEL_LOG_ERROR("VALUE not defined");
        return nullptr;
    }
    return std::make_unique<ParameterMapping>(Utf8ToWide(name), Utf8ToWide(value));
}

bool ParameterMapping::Resolve(const Layer& layer)
{
    // As the wide "%f" scan reads it: leading blanks, anything after the number ignored.
    float number = 0.0f;
    // The number test comes first, so a text that starts with a number is a constant: "1.5 x"
    // gives 1.5 and is never looked up as a channel.
    if (std::swscanf(value_.c_str(), L"%f", &number) == 1) {
        kind_ = SourceKind::Constant;
        constant_ = number;
        return true;
    }
    const std::wstring_view text(value_);
    // The prefix is compared with case: "layer:X" counts as a channel name.
    if (!text.starts_with(kLayerPrefix)) {
        const Channel* channel = ControllerService::Instance()->GetChannel(text);
        if (channel == nullptr) {
            return false;
        }
        kind_ = SourceKind::ControllerChannel;
        channel_ = channel;
        return true;
    }
    const ControlVariable* variable = layer.FindVariableByName(text.substr(kLayerPrefix.size()));
    if (variable == nullptr) {
        return false;
    }
    kind_ = SourceKind::LayerParameter;
    layerParameter_ = variable;
    return true;
}

float ParameterMapping::GetValue() const noexcept
{
    switch (kind_) {
    case SourceKind::Constant:
        return constant_;
    case SourceKind::LayerParameter: {
        // Cut toward zero to a multiple of the step: the remainder in double
        // precision, the subtraction in single precision.
        const float value = layerParameter_->GetValue();
        // fmod keeps the sign of the value: 0.0155 leaves about 0.0015 and returns about 0.014,
        // -0.003 leaves about -0.001 and returns about -0.002.
        const auto remainder = static_cast<float>(
            std::fmod(static_cast<double>(value), static_cast<double>(kLayerParameterStep)));
        return value - remainder;
    }
    case SourceKind::ControllerChannel:
        return channel_->GetValue();
    case SourceKind::Unresolved:
        break;
    }
    // A mapping that was not resolved, or whose first Resolve failed, reads as zero.
    return 0.0f;
}

bool ParameterMapping::IsLayerFxParameter(int index) const
{
    // Compares the text, so it works before Resolve; index 0 matches "LAYER:FXPARAM1".
    return value_ == std::wstring(kLayerPrefix) + L"FXPARAM" + std::to_wstring(index + 1);
}
