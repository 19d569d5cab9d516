/*
 * Reads sampler descriptions from XML and provides copying and lookup for lists of them.
 * FXSampler::Parse starts from a sampler with default settings and overwrites only those whose
 * attributes are present. ParseSamplerList applies it to each child, and the processor later finds
 * samplers by name to set up texture units.
 */
#include "Effects/ShaderFXLoader/FXSampler.h"

#include <optional>

#include <tinyxml.h>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Log/ZelLog.h"

namespace {

// An optional keyword attribute; false after logging the message.
bool ReadKeyword(const TiXmlElement& element, const char* name, std::initializer_list<std::wstring_view> keywords,
                 const char* message, int& field)
{
    const std::optional<std::wstring> text = FXParsing::Attribute(element, name);
    // A missing attribute is no error: the field keeps the default it had before the call.
    if (!text) {
        return true;
    }
    // The code is the keyword's position, so each list must follow the numbering of its field:
    // "3D" is at 2, which is k3D, and "point" is at 0.
    const int code = FXParsing::IndexOf(*text, keywords);
    if (code < 0) {
        // The message serves as the format string and must contain exactly one %ls for the
        // rejected text.
        ZEL_LOG_INFO(message, text->c_str());
        return false;
    }
    field = code;
    return true;
}

} // namespace

FXSampler::FXSampler(std::wstring samplerName, int samplerType, std::wstring textureName)
    : name(std::move(samplerName))
    , texture(std::move(textureName))
    , type(samplerType)
{
}

std::unique_ptr<FXSampler> FXSampler::Parse(const TiXmlElement& element)
{
    const std::optional<std::wstring> name = FXParsing::Attribute(element, "name");
    if (!name) {
        ZEL_LOG_INFO("Sampler name not defined");
        return nullptr;
    }
    const std::optional<std::wstring> texture = FXParsing::Attribute(element, "texture");
    if (!texture) {
        ZEL_LOG_INFO("Sampler parameter texture name not defined");
        return nullptr;
    }
    // k2D is what remains when the element has no "type".
    auto sampler = std::make_unique<FXSampler>(*name, k2D, *texture);
    const auto addresses = {std::wstring_view(L"REPEAT"), std::wstring_view(L"CLAMP_TO_EDGE")};
    const auto filters = {std::wstring_view(L"point"), std::wstring_view(L"linear")};
    if (!ReadKeyword(element, "type", {L"1D", L"2D", L"3D", L"cube"}, "Unknown sampler type: \"%ls\"", sampler->type) ||
        !ReadKeyword(element, "AddressU", addresses, "Sampler parameter \"AddressU\" unknown: \"%ls\"",
                     sampler->addressU) ||
        !ReadKeyword(element, "AddressV", addresses, "Sampler parameter \"AddressV\" unknown: \"%ls\"",
                     sampler->addressV) ||
        !ReadKeyword(element, "AddressW", addresses, "Sampler parameter \"AddressW\" unknown: \"%ls\"",
                     sampler->addressW) ||
        !ReadKeyword(element, "MinFilter", filters, "Sampler parameter \"MinFilter\" unknown: \"%ls\"",
                     sampler->minFilter) ||
        !ReadKeyword(element, "MagFilter", filters, "Sampler parameter \"MagFilter\" unknown: \"%ls\"",
                     sampler->magFilter)) {
        return nullptr;
    }
    return sampler;
}

std::unique_ptr<FXSamplerList> ParseSamplerList(const TiXmlElement& element)
{
    auto list = std::make_unique<FXSamplerList>();
    // One bad child discards the samplers already read, so callers never see a partial list.
    if (!FXParsing::ParseChildren(element, "sampler", FXSampler::Parse, *list)) {
        return nullptr;
    }
    return list;
}

FXSamplerList CopySamplerList(const FXSamplerList& list)
{
    FXSamplerList copy;
    for (const std::unique_ptr<FXSampler>& sampler : list) {
        // Each sampler is duplicated, so a pointer found in one list stays independent of the
        // other list's lifetime.
        copy.push_back(std::make_unique<FXSampler>(*sampler));
    }
    return copy;
}

FXSampler* FindSampler(const FXSamplerList& list, std::wstring_view name)
{
    for (const std::unique_ptr<FXSampler>& sampler : list) {
        // With duplicate names the first in the list wins.
        if (sampler->name == name) {
            return sampler.get();
        }
    }
    return nullptr;
}
