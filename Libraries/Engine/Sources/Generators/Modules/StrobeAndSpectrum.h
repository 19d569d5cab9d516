#pragma once

#include <memory>

#include "Generators/GeneratorModule.h"
#include "Generators/GeneratorParameter.h"
#include "Generators/Modules/GeneratorModuleOf.h"

namespace GPU_OLD {
class Cube;
class DirectionnalLightOGL;
class Mapping;
class Quad;
} // namespace GPU_OLD

// A rhythm over the tempo, in units of two beats, that says which frames flash.
class StrobPattern {
public:
    explicit StrobPattern(double now) noexcept
        : lastTime_(now)
    {
    }
    virtual ~StrobPattern() = default;
    StrobPattern(const StrobPattern&) = delete;
    StrobPattern& operator=(const StrobPattern&) = delete;

    // One update a frame at the program clock's reading, tempo and beat.
    void Advance(double now, float tempo, bool beat);

    float GetFlash() const noexcept { return flash_; }
    float GetPosition() const noexcept { return position_; }
    float GetLength() const noexcept { return length_; }
    // For a test that places the cycle.
    void SetPosition(float position) noexcept { position_ = previous_ = position; }

protected:
    virtual void Evaluate() = 0;

    float flash_ = 0.0F;
    float position_ = 0.0F;
    float previous_ = 0.0F;
    float length_ = 4.0F;
    double lastTime_;
};

// Flashes on beats 0, 2, 4, 6, 6.5 and 7 of each eight.
class SimpleStrobPattern2 final : public StrobPattern {
public:
    using StrobPattern::StrobPattern;

protected:
    void Evaluate() override;
};

class BeatStrobProcessor final : public GeneratorModuleProcessor {
public:
    BeatStrobProcessor();
    ~BeatStrobProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

    StrobPattern* GetPattern() const noexcept { return pattern_.get(); }

private:
    std::unique_ptr<GPU_OLD::Quad> quad_;
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    GeneratorTexture* texture_ = nullptr;
    std::unique_ptr<StrobPattern> pattern_;
};

// A lit field of cubes: a row per spectrum of the history, a column per band.
class Spectrum3DProcessor final : public GeneratorModuleProcessor {
public:
    Spectrum3DProcessor();
    ~Spectrum3DProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

    // Cubes drawn by the last frame.
    int32_t GetDrawnCount() const noexcept { return drawn_; }

private:
    std::unique_ptr<GPU_OLD::Cube> cube_;
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    GeneratorTexture* texture_ = nullptr;
    GeneratorVector2D resolution_{10.0F, 10.0F};
    GeneratorValue size_{1.0F};
    GeneratorValue space_{1.0F};
    GeneratorCamera* camera_ = nullptr;
    std::unique_ptr<GPU_OLD::DirectionnalLightOGL> light_;
    int32_t drawn_ = 0;
};

using BeatStrob = GeneratorModuleOf<BeatStrobProcessor>;
using Spectrum3D = GeneratorModuleOf<Spectrum3DProcessor>;
