/*
 * Draws two effects: a quad that flashes in a fixed rhythm, and a field of lit cubes whose depth
 * follows spectrum values. The strobe first advances its pattern, which moves a position by the
 * elapsed time and lets the subclass decide whether this frame flashes, and then shows either
 * black or the texture. The cube field reads the shared spectrum system anew for each cell. Both
 * need a texture before Start succeeds, and the cubes need a camera too.
 */
#include "Generators/Modules/StrobeAndSpectrum.h"

#include <cmath>

#include "Generators/Audio/GeneratorAudioSystem.h"
#include "Generators/Modules/ModuleSupport.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Renderer.h"
#include "Renderer/TransformationMatrix.h"
#include "Renderer/platform_specific/OGL/DirectionnalLightOGL.h"
#include "System/TimeService.h"

using namespace GeneratorModules;

void StrobPattern::Advance(double now, float tempo, bool beat)
{
    const double elapsed = now - lastTime_;
    // Stored before the tempo check, so time that passes without a tempo is not made up in one
    // leap later.
    lastTime_ = now;
    // Without a beat length (tempo 0, absurd tempos) the rhythm holds.
    const double unit = 120.0 / static_cast<double>(tempo);
    if (!(tempo > 0.0F) || !std::isfinite(unit) || !(unit > 0.0)) {
        flash_ = 0.0F;
        previous_ = position_;
        return;
    }
    // unit is the seconds in two beats: tempo 120 gives 1 second, so a cycle of length 4 lasts 4
    // seconds, or 8 beats.
    position_ = static_cast<float>(static_cast<double>(position_) + elapsed / unit);
    // A beat close to either end of the cycle pulls the position to 0 and so lines the pattern up
    // with the music: 3.95 and 0.05 both become 0, while a beat at 1.5 changes nothing.
    if (beat && (std::fabs(position_ - length_) < 0.1F || std::fabs(position_) < 0.1F)) {
        position_ = 0.0F;
    }
    // The negated comparison also restarts the cycle on NaN. Overshoot is dropped, not carried
    // over: 4.03 becomes 0.
    if (!(position_ < length_)) {
        position_ = 0.0F;
    }
    // Evaluate compares position_ with previous_, so previous_ may only be updated afterwards.
    Evaluate();
    previous_ = position_;
}

void SimpleStrobPattern2::Evaluate()
{
    static constexpr float kMarks[] = {0.0F, 1.0F, 2.0F, 3.0F, 3.25F, 3.5F};
    flash_ = 0.0F;
    for (const float mark : kMarks) {
        // Flashes on the frame that crosses a mark: 2.98 to 3.01 flashes, and a next step to 3.04
        // does not. Mark 0 needs the equality, because after a wrap previous_ still holds the end
        // of the cycle and is not below 0.
        if (position_ == mark || (position_ >= mark && previous_ < mark)) {
            flash_ = 1.0F;
        }
    }
}

BeatStrobProcessor::BeatStrobProcessor() = default;
BeatStrobProcessor::~BeatStrobProcessor() = default;

bool BeatStrobProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    return name == L"texture" && FindTexture(value, texture_);
}

bool BeatStrobProcessor::Start(double /*time*/)
{
    if (texture_ == nullptr) {
        return false;
    }
    mapping_ = GPU_OLD::Mapping::Create(GetRenderer(), 1);
    quad_ = std::make_unique<GPU_OLD::Quad>(GetRenderer(), mapping_.get(), ColourAndNormal(), GPU_OLD::Int2{1, 1},
                                            GPU_OLD::Float2{2.0F, 2.0F});
    quad_->SetColor({1.0F, 1.0F, 1.0F, 1.0F});
    SetTexturedUnit(*mapping_, kTexturedAlpha);
    // Created last because Process tests only this pointer before it uses the quad and mapping. It
    // starts on the same clock that Process hands to Advance, so the first elapsed time counts
    // from here.
    pattern_ = std::make_unique<SimpleStrobPattern2>(TimeService::Instance()->GetElapsedSeconds());
    return true;
}

void BeatStrobProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double /*time*/)
{
    if (pattern_ == nullptr) {
        return;
    }
    GPU_OLD::Renderer* renderer = GetRenderer();
    pattern_->Advance(TimeService::Instance()->GetElapsedSeconds(), Tempo(), IsBeat());
    if (pattern_->GetFlash() <= 0.5F) {
        renderer->Clear({0.0F, 0.0F, 0.0F, 1.0F});
        return;
    }
    mapping_->SetTexture(0, CurrentTexture(texture_));
    renderer->ClearDepth(1.0F);
    renderer->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, true);
    renderer->SetCullMode(2);
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer->SetBlendMode(BlendOf(0));
    SetPerspective(*renderer, 90.0F, 1.0F);
    renderer->GetModelViewMatrix()->Translate(0.0F, 0.0F, -1.0F);
    renderer->Draw(quad_.get());
}

void BeatStrobProcessor::Stop()
{
    pattern_.reset();
    quad_.reset();
    mapping_.reset();
}

Spectrum3DProcessor::Spectrum3DProcessor() = default;
Spectrum3DProcessor::~Spectrum3DProcessor() = default;

bool Spectrum3DProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    if (name == L"texture") {
        return FindTexture(value, texture_);
    }
    if (name == L"camera") {
        return FindCamera(value, camera_);
    }
    if (name == L"resolution") {
        resolution_.SetFromText(value);
    } else if (name == L"size") {
        size_.SetFromText(value);
    } else if (name == L"space") {
        space_.SetFromText(value);
    } else {
        return false;
    }
    return true;
}

bool Spectrum3DProcessor::Start(double /*time*/)
{
    if (camera_ == nullptr || texture_ == nullptr) {
        return false;
    }
    mapping_ = GPU_OLD::Mapping::Create(GetRenderer(), 1);
    mapping_->SetTexture(0, CurrentTexture(texture_));
    cube_ = std::make_unique<GPU_OLD::Cube>(GetRenderer(), mapping_.get(), ColourAndNormal(), size_.Get());
    cube_->SetColor({1.0F, 1.0F, 1.0F, 1.0F});
    SetTexturedUnit(*mapping_, kVertexAlpha);
    light_ = GPU_OLD::DirectionnalLightOGL::Create(GetRenderer(), {0.0F, 0.0F, -1.0F}, {1.0F, 1.0F, 1.0F, 1.0F});
    return true;
}

void Spectrum3DProcessor::Process(GPU_OLD::Texture2D* /*target*/, GPU_OLD::Int2 /*size*/, double time)
{
    // Reset before the early return, so the count is 0 when nothing is drawn.
    drawn_ = 0;
    if (cube_ == nullptr) {
        return;
    }
    GPU_OLD::Renderer* renderer = GetRenderer();
    renderer->ClearDepth(1.0F);
    renderer->SetRenderState(GPU_OLD::STATE_DEPTH_TEST, true);
    renderer->SetCullMode(0);
    renderer->SetRenderState(GPU_OLD::STATE_BLEND, true);
    renderer->SetBlendMode(BlendOf(0));
    GPU_OLD::TransformationMatrix* projection = renderer->GetProjectionMatrix();
    projection->LoadIdentity();
    projection->Perspective(90.0F, 1.3333334F, 0.01F, 100.0F);
    renderer->SetRenderState(GPU_OLD::STATE_LIGHTING, true);
    renderer->Draw(light_.get());
    camera_->Apply(time);
    GPU_OLD::TransformationMatrix* modelView = renderer->GetModelViewMatrix();
    modelView->Push();
    const auto& resolution = resolution_.Get();
    const float columns = resolution[0];
    const float rows = resolution[1];
    const float size = size_.Get();
    const float space = space_.Get();
    const float w = size + space;
    // Centres the field on the origin, leaving out the gap after the last cube. Size 1, space 1
    // and 10 columns give w = 2 and a half width of 9.5, so cube centres run from -9 to 9.
    const float halfWidth = (columns * w - space) / 2.0F;
    const float halfHeight = (rows * w - space) / 2.0F;
    const float depth = static_cast<float>(GeneratorSpectrumSystem::Instance()->GetHistoryDepth());
    const GeneratorSpectrumSystem* spectrum = GeneratorSpectrumSystem::Instance();
    // Whole cells only, and at most 256 each way, so a file cannot stall the frame.
    const auto count = [](float n) { return n >= 1.0F ? static_cast<int32_t>(std::fmin(n, 256.0F)) : 0; };
    const int32_t rowCount = count(rows);
    const int32_t columnCount = count(columns);
    for (int32_t i = 0; i < rowCount; ++i) {
        for (int32_t j = 0; j < columnCount; ++j) {
            // The whole part selects the history row and the fraction the band: with depth 32 and
            // 10 by 10 cells, row 3 and column 5 give floor(9.6) + 0.5 = 9.5.
            const float u = static_cast<float>(j) / columns + std::floor(depth * static_cast<float>(i) / rows);
            const float v = spectrum->GetValue(u);
            // Goes back to the matrix saved after the camera was applied and saves it again, so
            // cell transforms do not add up. One saved copy stays on the stack for the Pop after
            // the loops, even when there are no cells.
            modelView->Pop();
            modelView->Push();
            modelView->Translate(static_cast<float>(j) * w + size / 2.0F - halfWidth,
                                 static_cast<float>(i) * w + size / 2.0F - halfHeight, 0.0F);
            // A value of 0 keeps the cube's own depth; 0.5 makes it six times as deep.
            modelView->Scale(1.0F, 1.0F, 10.0F * v + 1.0F);
            renderer->Draw(cube_.get());
            ++drawn_;
        }
    }
    modelView->Pop();
    renderer->Render(light_.get());
    renderer->SetRenderState(GPU_OLD::STATE_LIGHTING, false);
}

void Spectrum3DProcessor::Stop()
{
    cube_.reset();
    mapping_.reset();
    light_.reset();
}
