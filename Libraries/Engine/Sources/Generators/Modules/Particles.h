#pragma once

#include <array>
#include <memory>

#include "Generators/Audio/GeneratorAudioSystem.h"
#include "Generators/GeneratorModule.h"
#include "Generators/GeneratorParameter.h"
#include "Generators/Modules/GeneratorModuleOf.h"

namespace GPU_OLD {
class GPUSurface;
class GraphicalObject;
class Mapping;
} // namespace GPU_OLD

// One particle of the simulation, with its own solid.
struct AnimatedParticle {
    std::unique_ptr<GPU_OLD::GraphicalObject> solid;
    std::array<float, 3> position{};
    std::array<float, 3> velocity{};
    float angle = 0.0F;
    float spin = 0.0F;
};

// Textured solids moved by a small simulation that follows the bass pulse
// and the beat, seen through a generator camera.
class AnimatedParticlesProcessor final : public GeneratorModuleProcessor {
public:
    static constexpr size_t kSlots = 1024;

    AnimatedParticlesProcessor();
    ~AnimatedParticlesProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

    // The simulation alone, for one frame at that time.
    void Simulate(double time);
    // Particles that exist: those n below the count, at most the slots.
    size_t GetParticleCount() const noexcept;
    const AnimatedParticle* GetParticle(size_t n) const noexcept { return particles_[n].get(); }

private:
    std::array<std::unique_ptr<AnimatedParticle>, kSlots> particles_;
    int32_t shape_ = 1;
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    GeneratorTexture* texture_ = nullptr;
    GeneratorValue size_{1.0F};
    GeneratorValue fieldOfView_{90.0F};
    GeneratorValue resolution_{20.0F};
    GeneratorValue count_{10.0F};
    GeneratorValue repulsion_{1.0F};
    GeneratorValue maxRotationSpeed_{1.0F};
    GeneratorValue initialRotation_{0.0F};
    GeneratorValue aspectRatio_{1.3333334F};
    GeneratorVector3D rotationAxis_{0.0F, 0.0F, 1.0F};
    GeneratorCamera* camera_ = nullptr;
    int32_t faceVisibility_ = 2;
    int32_t copyMode_ = 0;
    double previousTime_ = 0.0;
};

// A row of small squares that follow the waveform or the spectrum.
class ParticleAudioProcessor final : public AudioShapeGenerator {
public:
    ParticleAudioProcessor();
    ~ParticleAudioProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

    int32_t GetDrawnCount() const noexcept { return drawn_; }

private:
    GeneratorColor colour_;
    GeneratorTexture* texture_ = nullptr;
    GeneratorValue size_{0.02F};
    std::unique_ptr<GPU_OLD::GPUSurface> square_;
    int32_t drawn_ = 0;
};

using AnimatedParticles = GeneratorModuleOf<AnimatedParticlesProcessor>;
using ParticleAudio = GeneratorModuleOf<ParticleAudioProcessor>;
