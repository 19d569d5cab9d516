/*
 * Draws two kinds of particles: textured solids moved by a simulation that the bass pulse drives
 * and the beat halts, and a row of squares placed by an audio source. In both, parameters are
 * loaded first, Start builds the drawable objects from them, Process draws a frame and Stop frees
 * the objects. Shape, size and resolution of the solids are read in Start alone, so a later change
 * waits for the next Start. The solids fill their array from slot 0 without gaps, and the loops
 * that simulate and draw them end at the first empty slot.
 */
#include "Generators/Modules/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Generators/Modules/ModuleSupport.h"
#include "Log/ZelLog.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Renderer.h"
#include "Renderer/TransformationMatrix.h"

using namespace GeneratorModules;

namespace {

// The order of the arguments matters: a value that is not a number fails the comparison in max and
// comes out as low.
float Clamp(float value, float low, float high) { return std::min(high, std::max(low, value)); }

// (rand() + 1) x scale / 2^31: a small nudge that is never 0.
float Nudge(float scale) { return static_cast<float>(static_cast<double>(std::rand()) + 1.0) * scale / 2147483648.0F; }

} // namespace

AnimatedParticlesProcessor::AnimatedParticlesProcessor() = default;
AnimatedParticlesProcessor::~AnimatedParticlesProcessor() = default;

bool AnimatedParticlesProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    bool accepted = false;
    if (LoadSolidViewParameter(*this, {texture_, camera_, size_, fieldOfView_}, name, value, accepted)) {
        return accepted;
    }
    // These names differ just in the field they fill, so the chain picks the field and one call
    // sets it. A known name is accepted whatever its text.
    GeneratorValue* number = name == L"resolution"         ? &resolution_
                             : name == L"maxRotationSpeed" ? &maxRotationSpeed_
                             : name == L"initialRotation"  ? &initialRotation_
                             : name == L"particles"        ? &count_
                             : name == L"repulsion"        ? &repulsion_
                             : name == L"aspectRatio"      ? &aspectRatio_
                                                           : nullptr;
    if (number != nullptr) {
        number->SetFromText(value);
        return true;
    }
    if (name == L"rotationAxis") {
        rotationAxis_.SetFromText(value);
        return true;
    }
    if (name == L"shape") {
        // A word that is not known leaves the old shape, so shape_ stays within 0 to 4.
        return TakeKeyword(SolidShapeOf(value), shape_);
    }
    if (name == L"face_visibility") {
        return TakeKeyword(FaceVisibilityOf(value), faceVisibility_);
    }
    if (name == L"mode") {
        const int32_t mode = CopyModeOf(value);
        if (mode < 0) {
            ::Zel::LogFormatted(true, "AnimatedParticles.cpp", __LINE__, "Unknown copy mode \"%ls\"", value.c_str());
            return false;
        }
        copyMode_ = mode;
        return true;
    }
    return false;
}

size_t AnimatedParticlesProcessor::GetParticleCount() const noexcept
{
    // A count of 2.5 gives 3 particles, since n = 2 is still below it. It is compared with the
    // slots before the cast, so a huge count never reaches the integer conversion.
    const float count = count_.Get();
    // Written as a negation so that a count that is not a number also gives 0.
    if (!(count > 0.0F)) {
        return 0;
    }
    // Particle n exists while n < count; the slots end the row.
    return count >= static_cast<float>(kSlots) ? kSlots : static_cast<size_t>(std::ceil(count));
}

bool AnimatedParticlesProcessor::Start(double time)
{
    // The mapping is made after this check, and Process relies on that: it tests mapping_ alone
    // before it uses camera_.
    if (camera_ == nullptr || texture_ == nullptr) {
        return false;
    }
    // One mapping serves all the solids, so the texture that Process sets on it reaches each of
    // them.
    mapping_ = GPU_OLD::Mapping::Create(GetRenderer(), 1);
    // The fraction is dropped, 20.7 giving 20, and the same number serves as sphere subdivisions,
    // cylinder segments and donut segments.
    const auto resolution = static_cast<int32_t>(Clamp(resolution_.Get(), 1.0F, 256.0F));
    const size_t count = GetParticleCount();
    for (size_t n = 0; n < count; ++n) {
        auto particle = std::make_unique<AnimatedParticle>();
        particle->solid =
            MakeSolid(GetRenderer(), mapping_.get(), ColourOnly(), shape_, size_.Get(), resolution, resolution, resolution);
        SetTexturedUnit(*mapping_, kTexturedAlpha);
        for (float& coordinate : particle->position) {
            // The product is taken in 64 bits, as 1024 times a rand() value can pass 32. For n = 2
            // and a rand() of 1000, 3000 % 256 = 184, and 184 / 256 - 0.5 = 0.21875. Coordinates
            // run from -0.5 to just under 0.5.
            const auto k = static_cast<int64_t>((static_cast<int64_t>(n) + 1) * static_cast<int64_t>(std::rand()) % 256);
            coordinate = static_cast<float>(k) / 256.0F - 0.5F;
        }
        particle->angle = initialRotation_.Get();
        particles_[n] = std::move(particle);
    }
    // The first simulated step is measured from here.
    previousTime_ = time;
    return true;
}

void AnimatedParticlesProcessor::Simulate(double time)
{
    // Elapsed time in steps of 0.025: a gap of 0.05 gives s = 2. The rates below are multiplied by
    // s, so the motion follows time and not the number of frames.
    const auto s = static_cast<float>((time - previousTime_) / 0.025);
    previousTime_ = time;
    // Stays at 0.1 when the channel does not exist.
    float pulse = 0.1F;
    ChannelValue(L"audio:0:basspulse", pulse);
    size_t count = 0;
    while (count < kSlots && particles_[count] != nullptr) {
        ++count;
    }
    // The count may have changed since Start. A higher one cannot reach past the particles that
    // were built, and a lower one leaves the rest unmoved.
    count = std::min(count, GetParticleCount());
    const bool beat = IsBeat();
    if (count > 0) {
        // Divided by the count, so that more particles do not mean a stronger total force. A pulse
        // of 0.6, 10 particles and a repulsion of 1 give 0.6 / 30 = 0.02.
        const float k = pulse / (3.0F * static_cast<float>(count)) * repulsion_.Get();
        for (size_t i = 0; i < count; ++i) {
            AnimatedParticle& p = *particles_[i];
            const float speed = std::sqrt(p.velocity[0] * p.velocity[0] + p.velocity[1] * p.velocity[1] +
                                          p.velocity[2] * p.velocity[2]);
            // Friction takes 0.01 x s off the speed and keeps the direction; the floor of 0 stops
            // it from reversing the motion. At speed 0.05 and s = 2 the factor is 0.03 / 0.05 =
            // 0.6. A resting particle is skipped, as it would divide by zero.
            if (speed != 0.0F) {
                const float factor = std::max(0.0F, speed - 0.01F * s) / speed;
                for (float& v : p.velocity) {
                    v *= factor;
                }
            }
            for (size_t axis = 0; axis < 3; ++axis) {
                // A pull towards the origin that grows with distance: -0.005 at 0.5. At exactly 0
                // a tiny nudge replaces it, so a particle does not rest there.
                float f = -0.01F * p.position[axis];
                if (f == 0.0F) {
                    f = Nudge(0.0001F);
                }
                p.velocity[axis] += f * s;
            }
            for (size_t j = 0; j < count; ++j) {
                if (j == i) {
                    continue;
                }
                AnimatedParticle& other = *particles_[j];
                for (size_t axis = 0; axis < 3; ++axis) {
                    // Apart before the division, however often it takes.
                    for (int tries = 0; other.position[axis] == p.position[axis] && tries < 64; ++tries) {
                        other.position[axis] += Nudge(0.01F);
                    }
                }
                std::array<float, 3> force{};
                for (size_t axis = 0; axis < 3; ++axis) {
                    const float apart = other.position[axis] - p.position[axis];
                    // The tries above are limited, so equal coordinates are still possible and
                    // give no force. Otherwise the force grows as the gap shrinks, up to the
                    // limit: with k = 0.02, a gap of 0.01 gives 2 and a gap of 0.001 gives 10, not
                    // 20.
                    force[axis] = apart != 0.0F ? Clamp(k / apart, -10.0F, 10.0F) : 0.0F;
                    p.velocity[axis] += 0.1F * force[axis] * s;
                }
                // Spin is fed by the z part of the force alone.
                p.spin += 3.0F * force[2] * s;
            }
            for (float& v : p.velocity) {
                v = Clamp(v, -5.0F, 5.0F);
            }
            // Comes after the forces, so this frame's pushes are dropped too. Spin is kept: on a
            // beat the particles stop travelling but go on turning.
            if (beat) {
                p.velocity = {0.0F, 0.0F, 0.0F};
            }
        }
    }
    // Positions move in a second pass, once all the velocities are known; moving them above would
    // let later particles react to places already updated.
    for (size_t i = 0; i < count; ++i) {
        AnimatedParticle& p = *particles_[i];
        for (size_t axis = 0; axis < 3; ++axis) {
            p.position[axis] = Clamp(p.position[axis] + p.velocity[axis] * s, -10.0F, 10.0F);
        }
        // Friction works on the size of the spin and the sign is put back afterwards: -0.3 at s =
        // 2 becomes -0.2. A small spin ends at 0 instead of changing direction.
        const float magnitude = Clamp(std::fabs(p.spin) - 0.05F * s, 0.0F, 40.0F);
        p.spin = std::copysign(magnitude, p.spin);
        // maxRotationSpeed_ acts as a factor on the spin; the limit is the 40 above.
        p.angle += p.spin * maxRotationSpeed_.Get() * s;
    }
}

void AnimatedParticlesProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double time)
{
    if (mapping_ == nullptr) {
        return;
    }
    Simulate(time);
    GPU_OLD::Renderer* renderer = GetRenderer();
    mapping_->SetTexture(0, CurrentTexture(texture_));
    // Depth is cleared so that the solids hide one another and are not hidden by anything drawn
    // before.
    renderer->ClearDepth(1.0F);
    renderer->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, true);
    renderer->SetRenderState(GPU_OLD::STATE_LIGHTING, false);
    renderer->SetCullMode(faceVisibility_);
    SetPerspective(*renderer, fieldOfView_.Get(), aspectRatio_.Get());
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer->SetBlendMode(BlendOf(copyMode_));
    // Must follow SetPerspective, which resets the model-view matrix that the particles are then
    // placed in.
    camera_->Apply(time);
    GPU_OLD::TransformationMatrix* matrix = renderer->GetModelViewMatrix();
    const auto& axis = rotationAxis_.Get();
    for (size_t i = 0; i < kSlots && particles_[i] != nullptr; ++i) {
        AnimatedParticle& p = *particles_[i];
        // Push and Pop keep the camera's matrix for the next particle. Translating before rotating
        // turns each solid about its own centre and not about the origin.
        matrix->Push();
        matrix->Translate(p.position[0], p.position[1], p.position[2]);
        matrix->Rotate(axis[0], axis[1], axis[2], p.angle);
        renderer->Draw(p.solid.get());
        matrix->Pop();
    }
}

void AnimatedParticlesProcessor::Stop()
{
    // The solids were built on a bare pointer to the mapping, so they are freed before it.
    for (std::unique_ptr<AnimatedParticle>& particle : particles_) {
        particle.reset();
    }
    mapping_.reset();
}

ParticleAudioProcessor::ParticleAudioProcessor()
    : colour_({1.0F, 1.0F, 1.0F, 1.0F})
{
}

ParticleAudioProcessor::~ParticleAudioProcessor() = default;

bool ParticleAudioProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    if (name == L"texture") {
        // The result of the lookup is not passed on; Start is what refuses to run while texture_
        // is null.
        FindTexture(value, texture_);
        return true;
    }
    if (name == L"color") {
        colour_.SetFromText(value);
        return true;
    }
    if (name == L"size") {
        size_.SetFromText(value);
        return true;
    }
    return AudioShapeGenerator::LoadParameterRessources(name, value);
}

bool ParticleAudioProcessor::Start(double /*time*/)
{
    if (texture_ == nullptr) {
        return false;
    }
    square_ = std::make_unique<GPU_OLD::GPUSurface>(GetRenderer(), 1, ColourOnly(),
                                                    GPU_OLD::Float2{size_.Get(), size_.Get()});
    const std::array<float, 4> c = colour_.Evaluate();
    square_->SetColor({c[0], c[1], c[2], c[3]});
    SetTexturedUnit(*square_->GetMapping(), kVertexAlpha);
    return true;
}

void ParticleAudioProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double /*time*/)
{
    // Reset before the early return, so a stopped processor reports 0 drawn squares.
    drawn_ = 0;
    if (square_ == nullptr) {
        return;
    }
    GPU_OLD::Renderer* renderer = GetRenderer();
    square_->SetTexture(0, CurrentTexture(texture_));
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    // Colours add up without regard to alpha, so overlapping squares brighten and their order does
    // not matter.
    renderer->SetBlendMode({GPU_OLD::BLEND_ADD, GPU_OLD::BLEND_ONE, GPU_OLD::BLEND_ONE});
    // A fixed colour was already set in Start.
    if (colour_.IsAnimated()) {
        const std::array<float, 4> c = colour_.Evaluate();
        square_->SetColor({c[0], c[1], c[2], c[3]});
    }
    const float resolution = GetResolution();
    // A resolution below 1, or one that is not a number, draws nothing. The cap comes before the
    // cast, so a huge value cannot overflow it.
    const int32_t n = resolution >= 1.0F ? static_cast<int32_t>(std::fmin(resolution, 65536.0F)) : 0;
    renderer->GetProjectionMatrix()->LoadIdentity();
    GPU_OLD::TransformationMatrix* matrix = renderer->GetModelViewMatrix();
    for (int32_t i = 0; i < n; ++i) {
        // At resolution 4, x is 0, 0.25, 0.5 and 0.75, which puts the squares at -1, -0.5, 0 and
        // 0.5. With the identity projection these are already screen coordinates from -1 to 1.
        const float x = static_cast<float>(i) / resolution;
        matrix->LoadIdentity();
        matrix->Translate(2.0F * x - 1.0F, GetSource()->GetValue(x) * GetScale() + GetOffset(), 0.0F);
        renderer->Draw(square_.get());
        ++drawn_;
    }
}

void ParticleAudioProcessor::Stop() { square_.reset(); }
