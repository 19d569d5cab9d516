/*
 * Declares four effect processors and wraps each in GeneratorModuleOf as a module type. A
 * processor collects parameter texts, creates its GPU objects in Start, draws them in Process and
 * releases them in Stop. It owns those objects through unique pointers, while texture and camera
 * pointers are plain, start out null and are not freed here. Start refuses while one that it needs
 * is missing.
 */
#pragma once

#include <memory>
#include <vector>

#include "Generators/Audio/GeneratorAudioSystem.h"
#include "Generators/GeneratorModule.h"
#include "Generators/GeneratorParameter.h"
#include "Generators/Modules/GeneratorModuleOf.h"

namespace GPU_OLD {
class GPUGrid;
class GraphicalObject;
class Mapping;
class Quad;
} // namespace GPU_OLD

// A plane that rests, flies away and back, or twists, in time with the music.
class AnimatedPlaneProcessor final : public GeneratorModuleProcessor {
public:
    // NextPhase leads from kAway to kBack and from kBack to kTwist; kRest and kTwist choose what
    // follows at random.
    enum Phase : int32_t { kRest = 0, kAway = 1, kBack = 2, kTwist = 3 };

    AnimatedPlaneProcessor();
    ~AnimatedPlaneProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

    int32_t GetPhase() const noexcept { return phase_; }
    double GetPhaseStart() const noexcept { return phaseStart_; }
    double GetPhaseDuration() const noexcept { return phaseDuration_; }

private:
    void NextPhase(double time);
    void Twist(float progress);

    GeneratorValue frequency_{1.0F};
    std::unique_ptr<GPU_OLD::Quad> plane_;
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    GeneratorTexture* texture_ = nullptr;
    int32_t phase_ = kRest;
    // On the same clock as the time passed to Process; only NextPhase changes it.
    double phaseStart_ = -1.0;
    double phaseDuration_ = 0.0;
    // Random value redrawn by NextPhase. Its low four bits choose the distortion, 0x10 and 0x20
    // the spin, and remainders modulo 3 set the distortion's strength.
    int32_t variation_ = 0;
};

// A band that traces the waveform or the spectrum.
class ShapeAudioProcessor final : public AudioShapeGenerator {
public:
    ShapeAudioProcessor();
    ~ShapeAudioProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

private:
    GeneratorColor colour_;
    GeneratorTexture* texture_ = nullptr;
    GeneratorValue width_{0.05F};
    // 0 draws a line of constant thickness, 1 fills between the sample and the offset line.
    int32_t shape_ = 0;
    std::unique_ptr<GPU_OLD::GPUGrid> band_;
    // Vertices along one edge of the band. Fixed in Start, because the mesh is built for this
    // number; 0 when there is no band.
    int32_t points_ = 0;
};

// A textured grid bent by one of six presets.
class DeformatorProcessor final : public GeneratorModuleProcessor {
public:
    DeformatorProcessor();
    ~DeformatorProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

    GPU_OLD::GPUGrid* GetGrid() const noexcept { return grid_.get(); }

private:
    void Deform();

    std::unique_ptr<GPU_OLD::GPUGrid> grid_;
    GeneratorTexture* texture_ = nullptr;
    int32_t preset_ = 0;
    GeneratorValue transparency_{1.0F};
    GeneratorVector2D resolution_{20.0F, 15.0F};
    // Undeformed positions, three floats per vertex in mesh order, from which presets 2 to 5
    // compute each frame.
    std::vector<float> rest_;
    // Turns false once preset 0 or 1 has grown the grid; the other presets leave it true.
    bool pending_ = true;
};

// A sphere or cube of scattered vertices, scattered again on beats and bass jumps.
class DistortedShapeProcessor final : public GeneratorModuleProcessor {
public:
    DistortedShapeProcessor();
    ~DistortedShapeProcessor() override;
    bool Start(double time) override;
    void Stop() override;
    void Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time) override;
    bool LoadParameterRessources(const std::wstring& name, const std::wstring& value) override;

    int32_t GetScatterCount() const noexcept { return scatters_; }

private:
    void Scatter();

    std::unique_ptr<GPU_OLD::GraphicalObject> solid_;
    std::unique_ptr<GPU_OLD::Mapping> mapping_;
    GeneratorTexture* texture_ = nullptr;
    int32_t shape_ = 0;
    GeneratorValue size_{1.0F};
    GeneratorValue fieldOfView_{90.0F};
    GeneratorCamera* camera_ = nullptr;
    int32_t faceVisibility_ = 2;
    bool firstFrame_ = true;
    // Running average, 95 percent old and 5 percent new on frames with a bass value; a jump sets
    // it straight to the bass.
    float smoothedBass_ = 0.0F;
    int32_t scatters_ = 0;
};

using AnimatedPlane = GeneratorModuleOf<AnimatedPlaneProcessor>;
using ShapeAudio = GeneratorModuleOf<ShapeAudioProcessor>;
using Deformator = GeneratorModuleOf<DeformatorProcessor>;
using DistortedShape = GeneratorModuleOf<DistortedShapeProcessor>;
