/*
 * Changes brightness and contrast of a picture, by blending alone on a GPU of level 0 and by a Cg
 * pixel shader on higher levels. Both processors pass their values through ContrastValues::Read,
 * which turns them into an offset k and a gain c, or reports that there is nothing to do. The
 * blending path needs a scratch target between offset and gain; the shader path does both in one
 * draw. Shader processors on one renderer share a program, which the effect only watches through a
 * weak pointer.
 */
#include "Effects/Contrast/Contrast.h"

#include <cmath>

#include "Effects/PictureFold.h"
#include "GPU/GPUEnginePreferencesService.h"
#include "Graph/Base/GuardedCall.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shader.h"
#include "Renderer/ShaderPrelude.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/ShaderCreation.h"
#include "Service/GPULevelService.h"
#include "Service/LittleTools.h"
#include "System/Path.h"

using namespace GPU_OLD;

namespace {

int8_t MachineLevel()
{
    return static_cast<int8_t>(GPULevelService::Instance()->GetLevel());
}

// A whole-target surface of one unit with vertex colours.
std::unique_ptr<GPUSurface> MakeSurface(Renderer* renderer)
{
    return std::make_unique<GPUSurface>(renderer, 1, VertexFormat::Make(true, false, {2}));
}

Texture2D* UsableInput(Texture* input)
{
    // Only Texture2D makes textures of two dimensions.
    auto* texture = input != nullptr && input->GetDimension() == 2 ? static_cast<Texture2D*>(input) : nullptr;
    return texture != nullptr && texture->IsValid() ? texture : nullptr;
}

constexpr Int4 kColourFromTexture{COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0};
constexpr Int4 kColourFromVertex{COMBINE_REPLACE, OPERAND_PREVIOUS_COLOR, 0, 0};
constexpr Int4 kAlphaFromTexture{COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0};
constexpr Int4 kAlphaFromVertex{COMBINE_REPLACE, ALPHA_OPERAND_PREVIOUS_ALPHA, 0, 0};

} // namespace

Contrast::Contrast()
    : GPUEffect(L"Contrast")
{
    // EffectLibrary::AddEffect turns away effects that need more than the machine's level. A
    // machine of level 1 therefore asks for 0 and one of level 3 for 2, so both accept the effect.
    SetRequiredGpuLevel(MachineLevel() <= 1 ? 0 : 2);
}

std::unique_ptr<Processor> Contrast::CreateProcessor()
{
    // Only level 0 takes the blending path: level 1 shares its required level but already runs the
    // shader.
    if (MachineLevel() == 0) {
        return std::make_unique<ContrastProcessorGPULevel0>(renderer_, this);
    }
    return std::make_unique<ContrastProcessorGPULevel1>(renderer_, this);
}

const wchar_t* Contrast::GetParameterName(int index)
{
    switch (index) {
    case 0:
        return L"Brightness";
    case 1:
        return L"Contrast";
    default:
        return nullptr;
    }
}

float Contrast::GetParameterDefault(int index)
{
    return index == 0 ? 0.5F : 0.0F;
}

// Returns the living program if its shader belongs to this renderer, else compiles a new one. The
// result is never null, even when compiling fails; then its program or parameters stay null, and
// the processors test those before drawing. Since program_ is weak, the caller has to hold the
// returned pointer, or the next call compiles again.
std::shared_ptr<ContrastProgram> Contrast::ProgramFor(Renderer* renderer)
{
    std::shared_ptr<ContrastProgram> program = program_.lock();
    if (program != nullptr && program->shader != nullptr && program->shader->GetRenderer() == renderer) {
        return program;
    }
    program = std::make_shared<ContrastProgram>();
    const std::wstring source =
        LittleTools::Instance()->ReadResourceText(Path(L"shaders:contrast_ps_1_3.psh", true));
    program->shader = CreatePixelShaderCG(renderer, source, kDefaultPixelProfile);
    if (program->shader != nullptr && program->shader->IsValid()) {
        program->program = ShaderProgramCG::Create(program->shader.get());
        if (program->program != nullptr) {
            CGprogram stage = program->program->GetPixelProgram();
            program->brightness = cgGetNamedParameter(stage, "brightness");
            program->contrast = cgGetNamedParameter(stage, "contrast");
        }
    }
    program_ = program;
    return program;
}

bool ContrastValues::Read(Contrast& effect, EffectParameterValues values, ContrastValues& out)
{
    const float brightness = values.size() >= 1 ? values[0] : 0.0F;
    const float contrast = values.size() >= 2 ? values[1] : 0.0F;
    // The comparison is exact: the slightest move away from the defaults makes the processors
    // draw.
    if (brightness == effect.GetParameterDefault(0) && contrast == effect.GetParameterDefault(1)) {
        return false;
    }
    // The term 0.5 c lowers the picture before the gain. With b 0.5 and c 0.5, k is -0.25: an
    // input of 0.5 gives 0.25 x 1.5 = 0.375, 0.75 stays 0.75, and 1 gives 1.125, which is clamped
    // to 1.
    out.brightnessOffset = (brightness - 0.5F) - 0.5F * contrast;
    out.contrast = contrast;
    return true;
}

ContrastProcessorGPULevel0::ContrastProcessorGPULevel0(Renderer* renderer, Contrast* effect)
    : Processor(renderer)
    , effect_(effect)
{
}

ContrastProcessorGPULevel0::~ContrastProcessorGPULevel0() = default;

bool ContrastProcessorGPULevel0::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    if (renderer == nullptr) {
        return false;
    }
    const GPUEnginePreferencesService::Size size = GPUEnginePreferencesService::GetRenderSize(*renderer);
    scratch_ = RenderTarget2D::Create(renderer, {size.width, size.height}, TEXTURE_BGRA8, "Contrast Processor L0");
    if (scratch_ == nullptr || !scratch_->IsValid()) {
        return false;
    }
    surfaceA_ = MakeSurface(renderer);
    if (!surfaceA_->IsValid()) {
        return false;
    }
    surfaceB_ = MakeSurface(renderer);
    return surfaceB_->IsValid();
}

void ContrastProcessorGPULevel0::ReleaseResources()
{
    scratch_.reset();
    surfaceA_.reset();
    surfaceB_.reset();
}

bool ContrastProcessorGPULevel0::Process(Renderer* renderer, RenderTarget2D* target, Texture* input,
                                         OutputSize /*size*/, EffectParameterValues values)
{
    Texture2D* picture = UsableInput(input);
    ContrastValues read;
    if (picture == nullptr || !ContrastValues::Read(*effect_, values, read) || scratch_ == nullptr ||
        surfaceA_ == nullptr || surfaceB_ == nullptr) {
        return false;
    }
    const float k = read.brightnessOffset;
    const float c = read.contrast;
    const float magnitude = std::fabs(k);
    Mapping* mappingA = surfaceA_->GetMapping();
    Mapping* mappingB = surfaceB_->GetMapping();
    // Vertex colours carry the constants into the blending. The offset goes in as its magnitude,
    // with its sign choosing between adding and subtracting below, and alpha 0 keeps it out of the
    // picture's alpha. The alpha of surfaceA_ holds c, which stays unused until the gain pass
    // reads it.
    surfaceB_->SetColor({magnitude, magnitude, magnitude, 0.0F});
    surfaceA_->SetColor({0.0F, 0.0F, 0.0F, c});

    // The scratch target: input + k on each colour channel, the input's alpha.
    if (renderer->BeginRenderToTexture(scratch_.get()) != Result::kOK) {
        return false;
    }
    GuardedCall("ContrastProcessorGPULevel0", [&] {
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetRenderState(STATE_BLEND, true);
        surfaceA_->SetTexture(0, picture);
        // Set anew for each pass, because a gain pass in an earlier frame leaves this mapping
        // reading the vertex alpha.
        mappingA->SetColorOperation(0, kColourFromTexture);
        mappingA->SetAlphaOperation(0, kAlphaFromTexture);
        if (k > 0.0F) {
            // The first draw replaces whatever the scratch target held, the second adds k to each
            // colour channel. The 8-bit target clamps the sum before the gain: 0.9 with k 0.25 is
            // stored as 1.
            renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
            renderer->Draw(surfaceA_.get());
            renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ONE});
            surfaceB_->SetTexture(0, picture);
            mappingB->SetColorOperation(0, kColourFromVertex);
            mappingB->SetAlphaOperation(0, kAlphaFromVertex);
            renderer->Draw(surfaceB_.get());
        } else {
            // Subtracting takes the target from the source, so the magnitude is laid down first
            // and the picture drawn over it: 0.75 with k -0.25 leaves 0.5, and results below 0
            // become 0. The cleared alpha of 0 leaves the picture's alpha whole. A k of 0 also
            // comes this way and subtracts nothing.
            renderer->Clear({magnitude, magnitude, magnitude, 0.0F});
            renderer->SetBlendMode({BLEND_SUBTRACT, BLEND_ONE, BLEND_ONE});
            renderer->Draw(surfaceA_.get());
        }
    });
    renderer->EndRender();

    // The target: the scratch picture, then scratch x c added for the gain.
    if (renderer->BeginRenderToTexture(target) != Result::kOK) {
        return false;
    }
    GuardedCall("ContrastProcessorGPULevel0", [&] {
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetRenderState(STATE_BLEND, true);
        surfaceA_->SetTexture(0, scratch_.get());
        mappingA->SetColorOperation(0, kColourFromTexture);
        mappingA->SetAlphaOperation(0, kAlphaFromTexture);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        renderer->Draw(surfaceA_.get());
        if (c > 0.0F) {
            // The gain's weight c travels in the vertex alpha; the target
            // keeps the picture's alpha.
            mappingA->SetAlphaOperation(0, kAlphaFromVertex);
            // Colour becomes scratch x c + target, and the target already holds the scratch
            // picture, which makes scratch x (1 + c): 0.5 with c 0.5 gives 0.25 + 0.5 = 0.75. The
            // alpha factors zero and one discard the c written as source alpha.
            renderer->SetBlendModeSeparate({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE, BLEND_ZERO, BLEND_ONE});
            renderer->Draw(surfaceA_.get());
        }
    });
    renderer->EndRender();
    return true;
}

// The effect is dereferenced here and again in each Process, so it must not be null and must
// outlive the processor. The program is fetched at construction and survives ReleaseResources,
// which drops only the surface.
ContrastProcessorGPULevel1::ContrastProcessorGPULevel1(Renderer* renderer, Contrast* effect)
    : Processor(renderer)
    , effect_(effect)
    , program_(effect->ProgramFor(renderer))
{
}

ContrastProcessorGPULevel1::~ContrastProcessorGPULevel1()
{
    surface_.reset();
}

bool ContrastProcessorGPULevel1::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    if (renderer == nullptr) {
        return false;
    }
    surface_ = MakeSurface(renderer);
    return surface_->IsValid();
}

void ContrastProcessorGPULevel1::ReleaseResources()
{
    surface_.reset();
}

bool ContrastProcessorGPULevel1::Process(Renderer* renderer, RenderTarget2D* target, Texture* input,
                                         OutputSize /*size*/, EffectParameterValues values)
{
    Texture2D* picture = UsableInput(input);
    ContrastValues read;
    ShaderProgramCG* program = program_->program.get();
    // These tests come before the target is opened, so a false return leaves it untouched.
    if (picture == nullptr || !ContrastValues::Read(*effect_, values, read) || surface_ == nullptr ||
        program == nullptr || !program->IsValid() || program_->brightness == nullptr ||
        program_->contrast == nullptr) {
        return false;
    }
    if (renderer->BeginRenderToTexture(target) != Result::kOK) {
        return false;
    }
    GuardedCall("ContrastProcessorGPULevel1", [&] {
        // Every pass begins without a depth test.
        renderer->SetRenderState(STATE_BLEND, false);
        // Both values every pass: the program's last ones are another layer's.
        cgGLSetParameter1f(program_->brightness, read.brightnessOffset);
        cgGLSetParameter1f(program_->contrast, read.contrast);
        renderer->SetShaderProgram(program);
        surface_->SetTexture(0, picture);
        renderer->Draw(surface_.get());
    });
    renderer->EndRender();
    return true;
}

// The tests must stay in step with those in Process: folding where Process would draw nothing, or
// the reverse, would make the picture depend on which route the blend takes. The picture itself is
// not tested, since it is not passed in.
bool ContrastProcessorGPULevel1::FoldsIntoBlend(EffectParameterValues values, PictureFold& fold) const
{
    ContrastValues read;
    // Where Process draws nothing (the defaults, no program) the plain blend is the picture.
    const ShaderProgramCG* program = program_->program.get();
    if (!ContrastValues::Read(*effect_, values, read) || surface_ == nullptr || program == nullptr ||
        !program->IsValid() || program_->brightness == nullptr || program_->contrast == nullptr) {
        return false;
    }
    fold.program = L"contrast_fold";
    fold.values = {read.brightnessOffset, read.contrast, 0.0F, 0.0F};
    return true;
}
