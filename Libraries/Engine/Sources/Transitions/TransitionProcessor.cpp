#include "Transitions/TransitionProcessor.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "Effects/PictureFold.h"
#include "GPU/GPUEnginePreferencesService.h"
#include "GPU/GPUResourceService.h"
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

constexpr const wchar_t* kBlendModeNames[kBlendModeCount] = {
    L"none",         L"invert",      L"multiply",        L"add",           L"subtract",    L"difference",
    L"exclusion",    L"darken",      L"lighten",         L"invert_multiply", L"pin_light", L"hard_mix",
    L"minimum",      L"maximum",     L"screen",          L"overlay",       L"hard_light",  L"soft_light",
    L"color_dodge",  L"color_burn",  L"linear_burn",     L"vivid_light",   L"linear_light", L"none_no_alpha"};

// A blend program's values, found once by name: a pass sets them without one.
struct BlendParameters {
    CGparameter factorA = nullptr;
    CGparameter factorB = nullptr;
    CGparameter fixA = nullptr;
    CGparameter fixB = nullptr;
};

// The blend programs with one fold applied to B, each made at its first use.
struct FoldPrograms {
    // The fold's program name, by address; null: a free slot.
    const wchar_t* name = nullptr;
    std::wstring text;
    std::unique_ptr<PixelShaderCG> shaders[kBlendModeCount];
    std::unique_ptr<ShaderProgramCG> programs[kBlendModeCount];
    BlendParameters parameters[kBlendModeCount];
    CGparameter values[kBlendModeCount] = {};
    // Tried and not made: not tried again this run.
    bool failed[kBlendModeCount] = {};
};
constexpr size_t kFoldSlots = 4;

// What every transition processor draws with, made once per engine run.
struct SharedResources {
    Texture2D* clear = nullptr; // the resource service's
    // Below level 2.
    std::unique_ptr<GPUSurface> surface1;
    std::unique_ptr<GPUSurface> surface2;
    std::unique_ptr<RenderTarget2D> intermediate;
    // Level 2 and up.
    std::unique_ptr<GPUSurface> surface;
    std::unique_ptr<PixelShaderCG> shaders[kBlendModeCount];
    std::unique_ptr<ShaderProgramCG> programs[kBlendModeCount];
    BlendParameters parameters[kBlendModeCount];
    std::wstring sources[kBlendModeCount];
    Renderer* renderer = nullptr;
    FoldPrograms folds[kFoldSlots];
};

SharedResources& Shared()
{
    static SharedResources shared;
    return shared;
}

BlendParameters FindBlendParameters(ShaderProgramCG& program)
{
    // A program without one of the values leaves it null, and setting it does nothing.
    CGprogram stage = program.GetPixelProgram();
    return {cgGetNamedParameter(stage, "factor_A"), cgGetNamedParameter(stage, "factor_B"),
            cgGetNamedParameter(stage, "texcoAFix"), cgGetNamedParameter(stage, "texcoBFix")};
}

// The blend program of a pixel shader's text; false (and both null) when either fails to build.
bool MakeBlendProgram(Renderer* renderer, const std::wstring& text, std::unique_ptr<PixelShaderCG>& shader,
                      std::unique_ptr<ShaderProgramCG>& program)
{
    shader = text.empty() ? nullptr : CreatePixelShaderCG(renderer, text, kDefaultPixelProfile);
    if (shader != nullptr && shader->GetStatus() == 0) {
        program = ShaderProgramCG::Create(shader.get());
    }
    if (program == nullptr || program->GetStatus() != 0) {
        // The program before the shader it was made from.
        program.reset();
        shader.reset();
        return false;
    }
    return true;
}

// The slot of the fold's programs, taken at its first ask; null when all are taken.
FoldPrograms* FoldSlot(SharedResources& shared, const wchar_t* name)
{
    for (FoldPrograms& slot : shared.folds) {
        if (slot.name == name) {
            return &slot;
        }
        if (slot.name == nullptr) {
            slot.name = name;
            slot.text = LittleTools::Instance()->ReadResourceText(
                Path(std::wstring(L"shaders:") + name + L".psh", true));
            return &slot;
        }
    }
    return nullptr;
}

bool UsesShaders()
{
    return static_cast<int8_t>(GPULevelService::Instance()->GetLevel()) >= 2;
}

// The programs place both pictures by the coordinate of the first unit,
// which has already passed that unit's texture matrix: it runs downwards
// when what lies below is a flipped render target. Each picture's fix
// undoes that and reads its rectangle the way up its own texture is stored,
// so every layer lands as the fixed-function blend puts it.
Float4 TexcoFix(const Texture2D* texture, const TextureRect& rect, bool coordinateFlipped)
{
    const auto width = static_cast<float>(texture->GetWidth());
    const auto height = static_cast<float>(texture->GetHeight());
    const bool flipped = texture->HasFlag(TEXTURE_FLIP_VERTICAL);
    float top = rect.y;
    float step = rect.height;
    if (flipped) {
        top = 1.0F - top;
        step = -step;
    }
    if (coordinateFlipped) {
        top += step;
        step = -step;
    }
    return {width * rect.x, height * top, rect.width, step};
}

} // namespace

const wchar_t* BlendModeName(int mode)
{
    return mode >= 0 && mode < kBlendModeCount ? kBlendModeNames[mode] : nullptr;
}

TransitionProcessor::TransitionProcessor(Renderer* renderer) noexcept
    : Processor(renderer)
{
}

bool TransitionProcessor::InitializeShared(Renderer* renderer)
{
    ReleaseShared();
    SharedResources& shared = Shared();
    if (GPUResourceService* resources = GPUResourceService::Get()) {
        shared.clear = resources->GetClearTexture();
    }
    if (!UsesShaders()) {
        shared.surface1 = std::make_unique<GPUSurface>(renderer, 1, VertexFormat::Make(false, false, {2}));
        shared.surface2 = std::make_unique<GPUSurface>(renderer, 1, VertexFormat::Make(true, false, {2}));
        // Surface 1 keeps the picture's alpha; surface 2 (the default) takes the vertex alpha.
        shared.surface1->GetMapping()->SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
        const GPUEnginePreferencesService::Size size = GPUEnginePreferencesService::GetRenderSize(*renderer);
        shared.intermediate =
            RenderTarget2D::Create(renderer, {size.width, size.height}, TEXTURE_BGRA8, "Transition for level <2");
        return true;
    }
    shared.surface = std::make_unique<GPUSurface>(renderer, 2, VertexFormat::Make(false, false, {2, 2}));
    shared.renderer = renderer;
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        std::wstring& source = shared.sources[mode];
        source = LittleTools::Instance()->ReadResourceText(
            Path(std::wstring(L"shaders:blender_") + kBlendModeNames[mode] + L".psh", true));
        if (!MakeBlendProgram(renderer, source, shared.shaders[mode], shared.programs[mode])) {
            throw std::runtime_error("Null pointer in 'push_back()'");
        }
        shared.parameters[mode] = FindBlendParameters(*shared.programs[mode]);
    }
    return true;
}

bool TransitionProcessor::CanFold(const PictureFold& fold, int mode)
{
    SharedResources& shared = Shared();
    if (fold.program == nullptr || mode < 0 || mode >= kBlendModeCount || shared.surface == nullptr ||
        shared.programs[mode] == nullptr) {
        return false;
    }
    FoldPrograms* slot = FoldSlot(shared, fold.program);
    if (slot == nullptr || slot->failed[mode]) {
        return false;
    }
    if (slot->programs[mode] != nullptr) {
        return true;
    }
    // The fold's function and its lookup of unit 1 come before the blend's text.
    if (slot->text.empty() || !MakeBlendProgram(shared.renderer, slot->text + L"\n" + shared.sources[mode],
                                                slot->shaders[mode], slot->programs[mode])) {
        slot->failed[mode] = true;
        return false;
    }
    slot->parameters[mode] = FindBlendParameters(*slot->programs[mode]);
    slot->values[mode] = cgGetNamedParameter(slot->programs[mode]->GetPixelProgram(), "fold_values");
    return true;
}

void TransitionProcessor::ReleaseShared()
{
    SharedResources& shared = Shared();
    // Each program before the shader it was made from.
    for (FoldPrograms& slot : shared.folds) {
        for (int mode = 0; mode < kBlendModeCount; ++mode) {
            slot.programs[mode].reset();
        }
        slot = FoldPrograms{};
    }
    for (int mode = 0; mode < kBlendModeCount; ++mode) {
        shared.programs[mode].reset();
        shared.shaders[mode].reset();
        shared.parameters[mode] = {};
        shared.sources[mode].clear();
    }
    shared.renderer = nullptr;
    shared.surface.reset();
    shared.intermediate.reset();
    shared.surface2.reset();
    shared.surface1.reset();
    shared.clear = nullptr;
}

void TransitionProcessor::SetBlendMode(int mode)
{
    if (UsesShaders()) {
        if (mode >= 0 && mode < kBlendModeCount) {
            shader_ = Shared().shaders[mode].get();
            program_ = Shared().programs[mode].get();
            shaderMode_ = mode;
        }
        return;
    }
    switch (mode) {
    case 0:
        blend_ = {BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA};
        break;
    case 2:
        blend_ = {BLEND_ADD, BLEND_OTHER_COLOR, BLEND_ZERO};
        break;
    case 3:
        blend_ = {BLEND_ADD, BLEND_ONE, BLEND_ONE};
        break;
    case 4:
        blend_ = {BLEND_REVERSE_SUBTRACT, BLEND_ONE, BLEND_ONE};
        break;
    case 12:
        blend_ = {BLEND_MINIMUM, BLEND_ONE, BLEND_ONE};
        break;
    case 13:
        blend_ = {BLEND_MAXIMUM, BLEND_ONE, BLEND_ONE};
        break;
    default:
        break; // no fixed-function form: the previous one stays
    }
}

void TransitionProcessor::BlendTextures(Renderer* renderer, RenderTarget2D* target, Texture2D* textureA,
                                        Texture2D* textureB, const TextureRect& rectA, float factorA, float factorB,
                                        const TextureRect& rectB, Int2 origin, Int2 size)
{
    if (textureA == nullptr) {
        textureA = Shared().clear;
    }
    if (textureB == nullptr) {
        textureB = Shared().clear;
    }
    if (textureA == nullptr || textureB == nullptr) {
        return;
    }
    if (UsesShaders()) {
        BlendWithShader(renderer, target, textureA, textureB, rectA, factorA, factorB, rectB, origin, size);
    } else {
        BlendFixedFunction(renderer, target, textureA, textureB, factorB);
    }
}

void TransitionProcessor::BlendWithShader(Renderer* renderer, RenderTarget2D* target, Texture2D* textureA,
                                          Texture2D* textureB, const TextureRect& rectA, float factorA,
                                          float factorB, const TextureRect& rectB, Int2 origin, Int2 size)
{
    SharedResources& shared = Shared();
    GPUSurface* surface = shared.surface.get();
    if (surface == nullptr || shader_ == nullptr || program_ == nullptr || shaderMode_ < 0) {
        return;
    }
    const BlendParameters* values = &shared.parameters[shaderMode_];
    ShaderProgram* program = program_;
    CGparameter foldValues = nullptr;
    // The fold's slot was made by CanFold; one without its program blends plainly.
    if (fold_ != nullptr) {
        for (FoldPrograms& slot : shared.folds) {
            if (slot.name == fold_->program && slot.programs[shaderMode_] != nullptr) {
                values = &slot.parameters[shaderMode_];
                program = slot.programs[shaderMode_].get();
                foldValues = slot.values[shaderMode_];
                break;
            }
        }
    }
    if (renderer->BeginRenderToTexture(target) != Result::kOK) {
        return;
    }
    GuardedCall("TransitionProcessor", [&] {
        renderer->SetViewport(origin, size);
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        surface->SetTexture(0, textureA);
        surface->SetTexture(1, textureB);
        // Every value every pass: the program's last ones are another layer's.
        cgGLSetParameter1f(values->factorA, factorA);
        cgGLSetParameter1f(values->factorB, factorB);
        const bool coordinateFlipped = textureA->HasFlag(TEXTURE_FLIP_VERTICAL);
        const Float4 fixA = TexcoFix(textureA, rectA, coordinateFlipped);
        cgGLSetParameter4f(values->fixA, fixA.x, fixA.y, fixA.z, fixA.w);
        const Float4 fixB = TexcoFix(textureB, rectB, coordinateFlipped);
        cgGLSetParameter4f(values->fixB, fixB.x, fixB.y, fixB.z, fixB.w);
        if (foldValues != nullptr) {
            const std::array<float, 4>& v = fold_->values;
            cgGLSetParameter4f(foldValues, v[0], v[1], v[2], v[3]);
        }
        renderer->SetShaderProgram(program);
        renderer->Draw(surface);
    });
    renderer->EndRender();
}

void TransitionProcessor::BlendFixedFunction(Renderer* renderer, RenderTarget2D* target, Texture2D* textureA,
                                             Texture2D* textureB, float factorB)
{
    SharedResources& shared = Shared();
    if (shared.surface1 == nullptr || shared.surface2 == nullptr) {
        return;
    }
    const bool direct = factorB == 1.0F;
    RenderTarget2D* first = direct ? target : shared.intermediate.get();
    if (first == nullptr || renderer->BeginRenderToTexture(first) != Result::kOK) {
        return;
    }
    GuardedCall("TransitionProcessor", [&] {
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        shared.surface1->SetTexture(0, textureA);
        renderer->Draw(shared.surface1.get());
        renderer->SetBlendMode(blend_);
        shared.surface1->SetTexture(0, textureB);
        renderer->Draw(shared.surface1.get());
    });
    renderer->EndRender();
    if (direct || renderer->BeginRenderToTexture(target) != Result::kOK) {
        return;
    }
    // A x (1 - factorB) + (A blended with B) x factorB.
    GuardedCall("TransitionProcessor", [&] {
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        shared.surface1->SetTexture(0, textureA);
        renderer->Draw(shared.surface1.get());
        renderer->SetBlendMode({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA});
        shared.surface2->SetTexture(0, shared.intermediate.get());
        shared.surface2->SetColor({1.0F, 1.0F, 1.0F, factorB});
        renderer->Draw(shared.surface2.get());
    });
    renderer->EndRender();
}
