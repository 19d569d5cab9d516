#include "Transitions/TransitionProcessor.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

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

// Layers whose blends follow one another into the same targets are drawn
// this many in one pass: units 1 to 5 over unit 0. A mapping holds seven
// units at most, and a chain is of an odd length: over two targets taking
// turns an even one would end in what it reads below.
constexpr int kChainLength = 5;

// A blend program of kChainLength layers of one mode (and fold), made at its
// first use: each layer's result is stored at the 8 bits of the target its
// own pass would have drawn into, and blended under the next.
struct ChainProgram {
    std::unique_ptr<PixelShaderCG> shader;
    std::unique_ptr<ShaderProgramCG> program;
    CGparameter fixA = nullptr;
    CGparameter factors[kChainLength] = {};
    CGparameter fixB[kChainLength] = {};
    CGparameter folds[kChainLength] = {};
    // Tried and not made: not tried again this run.
    bool failed = false;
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
    ChainProgram chains[kBlendModeCount];
};
constexpr size_t kFoldSlots = 4;

// One layer's blend: what it draws into, from what, with which values.
struct BlendPass {
    RenderTarget2D* target = nullptr;
    Texture2D* textureA = nullptr;
    Texture2D* textureB = nullptr;
    TextureRect rectA;
    TextureRect rectB;
    float factorA = 0.0F;
    float factorB = 0.0F;
    Int2 origin{0, 0};
    Int2 size{0, 0};
    ShaderProgram* program = nullptr;
    const BlendParameters* parameters = nullptr;
    CGparameter foldParameter = nullptr;
    std::array<float, 4> foldValues{};
};

// The blends put off while a chain may still form: a chain is drawn once
// kChainLength of them follow one another, else each as it was asked.
class BlendChain final : public PendingPass {
public:
    void DrawPending(Renderer& renderer) override;
    // Draws the blends put off, each alone, and forgets them.
    void DrawEach(Renderer& renderer);

    bool on = false;
    Renderer* renderer = nullptr;
    int count = 0;
    // Of the chain's mode and fold: one program for each pair.
    ChainProgram* program = nullptr;
    std::array<BlendPass, kChainLength> passes;
};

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
    // The chains: one surface of the chain's units, and the programs without a fold.
    std::unique_ptr<GPUSurface> chainSurface;
    ChainProgram chains[kBlendModeCount];
    BlendChain chain;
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

// A pass of a blend program over the whole viewport into target, with unit 0
// what lies below; setValues binds the other units and sets the program's
// values.
template <typename SetValues>
void DrawBlendProgram(Renderer* renderer, GPUSurface* surface, RenderTarget2D* target, const BlendPass& first,
                      ShaderProgram* program, SetValues&& setValues)
{
    if (renderer->BeginRenderToTexture(target) != Result::kOK) {
        return;
    }
    GuardedCall("TransitionProcessor", [&] {
        renderer->SetViewport(first.origin, first.size);
        renderer->SetRenderState(STATE_DEPTH_TEST, false);
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        surface->SetTexture(0, first.textureA);
        // Every picture is placed by the first unit's coordinate.
        setValues(first.textureA->HasFlag(TEXTURE_FLIP_VERTICAL));
        renderer->SetShaderProgram(program);
        renderer->Draw(surface);
    });
    renderer->EndRender();
}

// One blend pass through the 2-unit surface.
void DrawPass(Renderer* renderer, GPUSurface* surface, const BlendPass& pass)
{
    DrawBlendProgram(renderer, surface, pass.target, pass, pass.program, [&](bool coordinateFlipped) {
        surface->SetTexture(1, pass.textureB);
        // Every value every pass: the program's last ones are another layer's.
        const BlendParameters* values = pass.parameters;
        cgGLSetParameter1f(values->factorA, pass.factorA);
        cgGLSetParameter1f(values->factorB, pass.factorB);
        const Float4 fixA = TexcoFix(pass.textureA, pass.rectA, coordinateFlipped);
        cgGLSetParameter4f(values->fixA, fixA.x, fixA.y, fixA.z, fixA.w);
        const Float4 fixB = TexcoFix(pass.textureB, pass.rectB, coordinateFlipped);
        cgGLSetParameter4f(values->fixB, fixB.x, fixB.y, fixB.z, fixB.w);
        if (pass.foldParameter != nullptr) {
            const std::array<float, 4>& v = pass.foldValues;
            cgGLSetParameter4f(pass.foldParameter, v[0], v[1], v[2], v[3]);
        }
    });
}

// The lines of text that keep answers true for, each ended by a newline.
template <typename Keep>
std::wstring KeptLines(std::wstring_view text, Keep&& keep)
{
    std::wstring kept;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find(L'\n', at);
        if (end == std::wstring_view::npos) {
            end = text.size();
        }
        const std::wstring_view line = text.substr(at, end - at);
        if (keep(line)) {
            kept.append(line);
            kept += L'\n';
        }
        at = end + 1;
    }
    return kept;
}

// The text of a chain program from a mode program and a fold (empty: none),
// or empty when either is not of the form the chain takes apart: the mode's
// main reads a and b in its first two lines and blends them in the rest; the
// fold declares its values and LayerPicture(c).
std::wstring ChainText(const std::wstring& mode, const std::wstring& fold)
{
    const size_t main = mode.find(L"float4 main(");
    const size_t open = main == std::wstring::npos ? main : mode.find(L"\n{", main);
    const size_t close = mode.rfind(L'}');
    if (open == std::wstring::npos || close == std::wstring::npos || close < open) {
        return {};
    }
    int reads = 0;
    const std::wstring body =
        KeptLines(std::wstring_view(mode).substr(open + 2, close - open - 2), [&](std::wstring_view line) {
            const bool read = line.find(L"float4 a = TEX_0_2D_POT(") != std::wstring_view::npos ||
                              line.find(L"float4 b = TEX_1_2D_POT(") != std::wstring_view::npos;
            reads += read ? 1 : 0;
            return !read;
        });
    if (reads != 2) {
        return {};
    }
    std::wstring text = mode.substr(0, main);
    if (!fold.empty()) {
        // The fold's values become LayerPicture's, each layer its own; its
        // redefinitions of unit 1 are the single blend's.
        const std::wstring declaration = L"uniform float4 fold_values;";
        const std::wstring function = L"float4 LayerPicture(float4 c)";
        std::wstring folded = fold;
        const size_t declared = folded.find(declaration);
        const size_t defined = folded.find(function);
        if (declared == std::wstring::npos || defined == std::wstring::npos) {
            return {};
        }
        folded.replace(defined, function.size(), L"float4 LayerPicture(float4 c, float4 fold_values)");
        folded.erase(declared, declaration.size());
        text += KeptLines(folded, [](std::wstring_view line) { return !line.starts_with(L'#'); });
    }
    text += L"float4 Stage(float4 a, float4 b, float factor_A, float factor_B)\n{\n" + body + L"}\n\n";
    // As an 8-bit target stores a result and a lookup reads it back: the
    // nearest of 256 steps, ties to the even one, times 1 / 255.
    text += L"float4 Stored(float4 c)\n{\n    float4 x = c * 255;\n    float4 r = floor(x + 0.5);\n"
            L"    float4 odd = r - 2 * floor(r * 0.5);\n    return (r - (r - x == 0.5 ? odd : 0)) * (1.0 / 255);\n}\n\n";
    text += L"float4 main(float2 texel : TEXCOORD0,\n            SAMPLER_0_2D_POT,\n";
    std::wstring steps = L"    float4 c = TEX_0_2D_POT(texcoAFix.xy / MAX_TEX_COORDS_0 + texel * texcoAFix.zw);\n";
    for (int layer = 1; layer <= kChainLength; ++layer) {
        const std::wstring n = std::to_wstring(layer);
        std::wstring picture;
        if (fold.empty()) {
            text += L"            SAMPLER_" + n + L"_2D_POT,\n            uniform float4 texcoBFix_" + n + L",\n";
            picture = L"TEX_" + n + L"_2D_POT(texcoBFix_" + n + L".xy / MAX_TEX_COORDS_" + n + L" + texel * texcoBFix_" +
                      n + L".zw)";
        } else {
            text += L"            uniform float2 MAX_TEX_COORDS_" + n + L", uniform sampler2D texture_" + n +
                    L", float2 fold_texel_" + n + L" : TEXCOORD" + n + L",\n            uniform float4 fold_values_" +
                    n + L",\n";
            picture = L"LayerPicture(tex2D(texture_" + n + L", fold_texel_" + n + L"), fold_values_" + n + L")";
        }
        text += L"            uniform float4 stage_" + n + L",\n";
        const std::wstring blend = L"Stage(c, " + picture + L", stage_" + n + L".x, stage_" + n + L".y)";
        steps += layer < kChainLength ? L"    c = Stored(" + blend + L");\n" : L"    return " + blend + L";\n";
    }
    text += L"            uniform float4 texcoAFix) : COLOR\n{\n" + steps + L"}\n";
    return text;
}

// The chain program of a mode and fold slot (null: none), made at its first
// ask; null when it cannot be made.
ChainProgram* FindChainProgram(int mode, FoldPrograms* slot)
{
    SharedResources& shared = Shared();
    ChainProgram& chain = slot != nullptr ? slot->chains[mode] : shared.chains[mode];
    if (chain.program != nullptr || chain.failed) {
        return chain.program != nullptr ? &chain : nullptr;
    }
    chain.failed = true;
    if (shared.chainSurface == nullptr) {
        shared.chainSurface = std::make_unique<GPUSurface>(
            shared.renderer, kChainLength + 1, VertexFormat::Make(false, false, {2, 2, 2, 2, 2, 2}));
    }
    if (!shared.chainSurface->IsValid()) {
        return nullptr;
    }
    const std::wstring text = ChainText(shared.sources[mode], slot != nullptr ? slot->text : std::wstring());
    if (text.empty() || !MakeBlendProgram(shared.renderer, text, chain.shader, chain.program)) {
        return nullptr;
    }
    CGprogram stage = chain.program->GetPixelProgram();
    chain.fixA = cgGetNamedParameter(stage, "texcoAFix");
    for (int layer = 0; layer < kChainLength; ++layer) {
        const std::string n = std::to_string(layer + 1);
        chain.factors[layer] = cgGetNamedParameter(stage, ("stage_" + n).c_str());
        chain.fixB[layer] = cgGetNamedParameter(stage, ("texcoBFix_" + n).c_str());
        chain.folds[layer] = cgGetNamedParameter(stage, ("fold_values_" + n).c_str());
    }
    chain.failed = false;
    return &chain;
}

// Whether a blend can be one layer of a chain: it draws over the whole of a
// target of the same size as what it reads below, pixel for pixel.
bool Chainable(const BlendPass& pass)
{
    const Int2 size{pass.target->GetWidth(), pass.target->GetHeight()};
    const TextureRect whole{};
    return pass.origin.x == 0 && pass.origin.y == 0 && pass.size.x == size.x && pass.size.y == size.y &&
           pass.rectA.x == whole.x && pass.rectA.y == whole.y && pass.rectA.width == whole.width &&
           pass.rectA.height == whole.height && pass.target != pass.textureA && pass.target != pass.textureB;
}

// Whether a chainable blend follows the chain's last: it reads below what
// that one drew, draws into a target of that size and reads neither what the
// chain reads below nor a target of the chain as its picture.
bool Continues(const BlendChain& chain, const BlendPass& pass, const ChainProgram* program)
{
    const BlendPass& last = chain.passes[static_cast<size_t>(chain.count - 1)];
    if (program != chain.program || pass.textureA != last.target ||
        pass.target->GetWidth() != last.target->GetWidth() || pass.target->GetHeight() != last.target->GetHeight() ||
        pass.textureB == chain.passes[0].textureA) {
        return false;
    }
    for (int i = 0; i < chain.count; ++i) {
        if (pass.textureB == chain.passes[static_cast<size_t>(i)].target) {
            return false;
        }
    }
    return true;
}

// The chain's layers in one pass, from what the first reads below into
// what the last draws into.
void DrawChained(Renderer* renderer, const BlendChain& chain)
{
    GPUSurface* surface = Shared().chainSurface.get();
    const ChainProgram* program = chain.program;
    const BlendPass& first = chain.passes[0];
    if (surface == nullptr) {
        return;
    }
    const auto setValues = [&](bool coordinateFlipped) {
        const Float4 fixA = TexcoFix(first.textureA, first.rectA, coordinateFlipped);
        cgGLSetParameter4f(program->fixA, fixA.x, fixA.y, fixA.z, fixA.w);
        for (int layer = 0; layer < kChainLength; ++layer) {
            const BlendPass& pass = chain.passes[static_cast<size_t>(layer)];
            surface->SetTexture(layer + 1, pass.textureB);
            cgGLSetParameter4f(program->factors[layer], pass.factorA, pass.factorB, 0.0F, 0.0F);
            const Float4 fixB = TexcoFix(pass.textureB, pass.rectB, coordinateFlipped);
            cgGLSetParameter4f(program->fixB[layer], fixB.x, fixB.y, fixB.z, fixB.w);
            const std::array<float, 4>& v = pass.foldValues;
            cgGLSetParameter4f(program->folds[layer], v[0], v[1], v[2], v[3]);
        }
    };
    DrawBlendProgram(renderer, surface, chain.passes[kChainLength - 1].target, first, program->program.get(),
                     setValues);
}

void BlendChain::DrawPending(Renderer& target)
{
    DrawEach(target);
}

void BlendChain::DrawEach(Renderer& target)
{
    // Forgotten first: each pass begins through the renderer, which would
    // draw the chain again.
    target.SetPendingPass(nullptr);
    const int drawn = std::exchange(count, 0);
    GPUSurface* surface = Shared().surface.get();
    for (int i = 0; i < drawn && surface != nullptr; ++i) {
        DrawPass(&target, surface, passes[static_cast<size_t>(i)]);
    }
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
    // Blends still put off go with the programs they would draw with.
    if (shared.chain.renderer != nullptr && shared.chain.count > 0) {
        shared.chain.renderer->SetPendingPass(nullptr);
    }
    shared.chain.on = false;
    shared.chain.count = 0;
    shared.chain.renderer = nullptr;
    shared.chain.program = nullptr;
    // Each program before the shader it was made from.
    for (FoldPrograms& slot : shared.folds) {
        for (int mode = 0; mode < kBlendModeCount; ++mode) {
            slot.programs[mode].reset();
            slot.chains[mode].program.reset();
        }
        slot = FoldPrograms{};
    }
    for (ChainProgram& chain : shared.chains) {
        chain.program.reset();
        chain = ChainProgram{};
    }
    shared.chainSurface.reset();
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
    if (surface == nullptr || shader_ == nullptr || program_ == nullptr || shaderMode_ < 0 || target == nullptr) {
        return;
    }
    BlendPass pass{target, textureA, textureB, rectA, rectB, factorA, factorB, origin, size,
                   program_, &shared.parameters[shaderMode_]};
    FoldPrograms* foldSlot = nullptr;
    // The fold's slot was made by CanFold; one without its program blends plainly.
    if (fold_ != nullptr) {
        for (FoldPrograms& slot : shared.folds) {
            if (slot.name == fold_->program && slot.programs[shaderMode_] != nullptr) {
                pass.parameters = &slot.parameters[shaderMode_];
                pass.program = slot.programs[shaderMode_].get();
                pass.foldParameter = slot.values[shaderMode_];
                pass.foldValues = fold_->values;
                foldSlot = &slot;
                break;
            }
        }
    }
    BlendChain& chain = shared.chain;
    if (!chain.on || chain.renderer != renderer) {
        DrawPass(renderer, surface, pass);
        return;
    }
    ChainProgram* program = Chainable(pass) ? FindChainProgram(shaderMode_, foldSlot) : nullptr;
    if (chain.count > 0 && (program == nullptr || !Continues(chain, pass, program))) {
        chain.DrawEach(*renderer);
    }
    if (program == nullptr) {
        DrawPass(renderer, surface, pass);
        return;
    }
    if (chain.count == 0) {
        chain.program = program;
        renderer->SetPendingPass(&chain);
    }
    chain.passes[static_cast<size_t>(chain.count++)] = pass;
    if (chain.count < kChainLength) {
        return;
    }
    // A chain that would end in what it reads below (two targets taking
    // turns an even number of times) is drawn pass by pass.
    if (chain.passes[kChainLength - 1].target == chain.passes[0].textureA) {
        chain.DrawEach(*renderer);
        return;
    }
    renderer->SetPendingPass(nullptr);
    chain.count = 0;
    DrawChained(renderer, chain);
}

void TransitionProcessor::BeginBlendChains(Renderer* renderer)
{
    BlendChain& chain = Shared().chain;
    chain.on = renderer != nullptr && UsesShaders();
    chain.renderer = renderer;
    chain.count = 0;
}

void TransitionProcessor::EndBlendChains()
{
    BlendChain& chain = Shared().chain;
    if (chain.count > 0 && chain.renderer != nullptr) {
        chain.DrawEach(*chain.renderer);
    }
    chain.on = false;
    chain.renderer = nullptr;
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
