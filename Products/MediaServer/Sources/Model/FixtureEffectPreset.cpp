/*
 * Reads presets from XML and connects them to effects. Parse stores just the effect's name; the
 * effect library is asked later, so a preset can be read before its effect is available. GetEffect
 * remembers what it finds, while CreateProcessor searches by name on each call and gives the
 * effect and the mappings to a new FixtureEffectProcessor.
 */
#include "Model/FixtureEffectPreset.h"

#include <wx/bitmap.h>

#include "Effects/Effect.h"
#include "Effects/EffectLibrary.h"
#include "Log/ZelLog.h"
#include "Model/FixtureEffectProcessor.h"
#include "Model/FixtureEffectXml.h"
#include "System/WideText.h"

FixtureEffectPreset::FixtureEffectPreset(int32_t id, std::wstring name, std::wstring effectName)
    : id_(id)
    , name_(std::move(name))
    , effectName_(std::move(effectName))
{
}

FixtureEffectPreset::~FixtureEffectPreset() = default;

std::unique_ptr<FixtureEffectPreset> FixtureEffectPreset::Parse(const TiXmlElement& element)
{
    int32_t id = 0;
    switch (FixtureEffectXml::ReadId(element, id)) {
    case FixtureEffectXml::IdResult::kMissing:
        ZEL_LOG_ERROR("FixtureEffect ID not defined");
        return nullptr;
    case FixtureEffectXml::IdResult::kSyntaxError:
        ZEL_LOG_ERROR("FixtureEffect ID syntaxt error");
        return nullptr;
    case FixtureEffectXml::IdResult::kRead:
        break;
    }
    const char* name = element.Attribute("NAME");
    if (name == nullptr) {
        ZEL_LOG_ERROR("FixtureEffect name not defined");
        return nullptr;
    }
    // Only the first EFFECT child counts; further ones are ignored.
    const TiXmlElement* effect = element.FirstChildElement("EFFECT");
    if (effect == nullptr) {
        ZEL_LOG_ERROR("Effect not defined in preset \"%s\"", name);
        return nullptr;
    }
    // An EFFECT without NAME names no effect: the preset reads, but its
    // effect is never found.
    const char* effectName = effect->Attribute("NAME");
    auto preset = std::make_unique<FixtureEffectPreset>(id, Utf8ToWide(name),
                                                        effectName != nullptr ? Utf8ToWide(effectName) : L"");

    const bool read = FixtureEffectXml::ReadList(element, "PARAMETER", [&](const TiXmlElement& child, int position) {
        std::unique_ptr<ParameterMapping> mapping = ParameterMapping::Parse(child);
        if (mapping == nullptr) {
            ZEL_LOG_ERROR("Parameter mapping %d of PRESET \"%s\"", position, name);
            return false;
        }
        // Stored by value and in the order read. The order matters: when two mappings name the
        // same parameter, FixtureEffectProcessor::Init lets the later one win. They are still
        // unresolved here, since a preset belongs to no layer.
        preset->AddParameterMapping(*mapping);
        return true;
    });
    if (!read) {
        return nullptr;
    }
    return preset;
}

Effect* FixtureEffectPreset::GetEffect() const
{
    // Two threads may both find this null and both search; that repeats work but needs no lock, as
    // the pointer is a single atomic word. Acquire pairs with the release below, so a thread that
    // gets the pointer also sees what the storing thread had seen of the effect.
    Effect* effect = effect_.load(std::memory_order_acquire);
    if (effect == nullptr) {
        effect = EffectLibrary::GetInstance()->FindEffect(effectName_);
        if (effect != nullptr) {
            effect_.store(effect, std::memory_order_release);
        }
    }
    return effect;
}

std::shared_ptr<wxBitmap> FixtureEffectPreset::GetEffectIcon(int kind) const
{
    Effect* effect = GetEffect();
    return effect != nullptr ? effect->GetIcon(kind) : nullptr;
}

std::unique_ptr<FixtureEffectProcessor> FixtureEffectPreset::CreateProcessor(GPU_OLD::Renderer* renderContext,
                                                                           const Layer& layer) const
{
    Effect* effect = EffectLibrary::GetInstance()->FindEffect(effectName_);
    if (effect == nullptr) {
        ZEL_LOG_ERROR("Effect \"%s\" referenced by fixture preset \"%s\" not found", WideToUtf8(effectName_).c_str(),
                      WideToUtf8(name_).c_str());
        return nullptr;
    }
    // The processor copies mappings_, so resolving them for this layer leaves the preset untouched
    // and several layers can use it at once.
    auto processor = std::make_unique<FixtureEffectProcessor>(layer, renderContext, *effect, mappings_);
    // A processor is handed out only after Init succeeds. One mapping that does not resolve or
    // names an unknown parameter is enough to fail it, as is an effect that makes no processor;
    // the new object is then destroyed on return.
    if (!processor->Init()) {
        ZEL_LOG_ERROR("Could not initialize processor for effect \"%s\" referenced by fixture preset \"%s\" not found.",
                      WideToUtf8(effectName_).c_str(), WideToUtf8(name_).c_str());
        return nullptr;
    }
    return processor;
}
