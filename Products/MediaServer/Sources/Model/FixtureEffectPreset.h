#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Effects/EffectTypes.h"
#include "Model/ParameterMapping.h"

class Effect;
class FixtureEffectProcessor;
class Layer;
class TiXmlElement;
class wxBitmap;

// One numbered preset of a fixture-effect library: an effect of the effect
// library, named in the personality, and where each of its parameters takes
// its value from. Read once and then only read, from any thread.
class FixtureEffectPreset {
public:
    FixtureEffectPreset(int32_t id, std::wstring name, std::wstring effectName);
    ~FixtureEffectPreset();

    FixtureEffectPreset(const FixtureEffectPreset&) = delete;
    FixtureEffectPreset& operator=(const FixtureEffectPreset&) = delete;

    // From a PRESET element: ID, NAME, an EFFECT child, then the mappings.
    // Null, logged, when anything required is missing or malformed.
    static std::unique_ptr<FixtureEffectPreset> Parse(const TiXmlElement& element);

    int32_t GetId() const noexcept { return id_; }
    const std::wstring& GetName() const noexcept { return name_; }
    const std::wstring& GetEffectName() const noexcept { return effectName_; }

    void AddParameterMapping(const ParameterMapping& mapping) { mappings_.push_back(mapping); }
    int32_t GetParameterMappingCount() const noexcept { return static_cast<int32_t>(mappings_.size()); }
    // 0 <= index < count.
    const ParameterMapping& GetParameterMapping(int32_t index) const
    {
        return mappings_[static_cast<std::size_t>(index)];
    }

    // Looked up by name in the effect library on first use and kept; a miss
    // is not kept, so the next call looks again.
    Effect* GetEffect() const;
    // Empty when the effect is not in the effect library.
    std::shared_ptr<wxBitmap> GetEffectIcon(int kind) const;

    // A processor of the effect for the layer, its mappings resolved against
    // the layer; null, logged, when the effect is missing or a mapping
    // cannot be honoured.
    std::unique_ptr<FixtureEffectProcessor> CreateProcessor(GPU_OLD::Renderer* renderContext, const Layer& layer) const;

private:
    int32_t id_;
    std::wstring name_;
    std::wstring effectName_;
    std::vector<ParameterMapping> mappings_;
    // Effects live as long as the effect library.
    mutable std::atomic<Effect*> effect_{nullptr};
};
