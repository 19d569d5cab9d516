#pragma once

#include <array>
#include <memory>

#include "Generators/GeneratorModule.h"
#include "Generators/GeneratorParameter.h"
#include "Generators/Modules/GeneratorModuleOf.h"

class Effect;
class Processor;

// Applies an effect of the effect library inside a pass: it reads one of the
// generator's textures and draws into the pass's target, with four values
// that may follow the bass.
class EffectModuleProcessor final : public GeneratorModuleProcessor {
public:
    EffectModuleProcessor();
    ~EffectModuleProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

    // The four values of a frame at that bass level.
    std::array<float, 4> ValuesAt(float bass) const;
    Effect* GetEffect() const noexcept { return effect_; }

private:
    Effect* effect_ = nullptr;
    GeneratorTexture* input_ = nullptr;
    GeneratorString name_{L""};
    std::array<GeneratorValue, 4> values_{GeneratorValue{0.0F}, GeneratorValue{0.0F}, GeneratorValue{0.0F},
                                          GeneratorValue{0.0F}};
    std::array<GeneratorValue, 4> influences_{GeneratorValue{0.0F}, GeneratorValue{0.0F}, GeneratorValue{0.0F},
                                              GeneratorValue{0.0F}};
    std::unique_ptr<Processor> processor_;
};

using EffectModule = GeneratorModuleOf<EffectModuleProcessor, 2>;
