/*
 * Scans shader descriptions into a list and wraps each one in an effect for the library. An effect
 * shares ownership of its core with the list, so it survives when the list is cleared. The
 * constructor patches the pixel shader text, Initialize then compiles it, and CreateProcessor
 * hands on the renderer and pool that Initialize stored, so it belongs between Initialize and
 * Uninitialize.
 */
#include "Effects/ShaderFXLoader/ShaderFXLoader.h"

#include "Effects/EffectLibrary.h"
#include "Effects/ShaderFXLoader/FXCore.h"
#include "Effects/ShaderFXLoader/ShaderFXProcessor.h"
#include "Service/GPULevelService.h"

ShaderFXEffect::ShaderFXEffect(std::shared_ptr<FXCore> core)
    : Effect(L"")
    , core_(std::move(core))
{
    SetIconFileName(core_->GetIconName());
    SetName(core_->GetName());
    SetRequiredGpuLevel(static_cast<int8_t>(core_->GetRequiredLevel()));
    // This edits the source text held by the core, so it has to come before Initialize builds the
    // programs from it.
    AddColourAdjustment(*core_);
}

ShaderFXEffect::~ShaderFXEffect() = default;

void ShaderFXEffect::AddColourAdjustment(FXCore& core)
{
    const bool cg = GPU_OLD::GetShaderLanguage() == 1;
    const std::wstring uniform = cg ? L"uniform " : L"";
    const std::wstring prelude = uniform + L"float red_adjustment;\n" + uniform + L"float green_adjustment;\n" +
                                 uniform + L"float blue_adjustment;\n" +
                                 L"float4 apply_color_adjustment(float4 color)\n"
                                 L"{\n"
                                 L"\treturn float4(color.rgb * float3(red_adjustment, green_adjustment, "
                                 L"blue_adjustment), color.a);\n"
                                 L"}\n";
    for (size_t i = 0; i < core.GetPasses().size(); ++i) {
        FXShader* shader = core.GetPassPixelShader(static_cast<int>(i));
        if (shader == nullptr) {
            continue;
        }
        const std::wstring& code = shader->GetCode();
        const auto has = [&code](const wchar_t* text) { return code.find(text) != std::wstring::npos; };
        // The test is a plain text search, so a name inside a shader comment counts too. One
        // missing adjustment name is enough to add the whole prelude. Patched code contains all
        // three names, so a second run, or a shader shared by two passes, does not get the prelude
        // twice.
        if (has(L"apply_color_adjustment") &&
            !(has(L"red_adjustment") && has(L"green_adjustment") && has(L"blue_adjustment"))) {
            shader->SetCode(prelude + code);
        }
    }
}

bool ShaderFXEffect::Initialize(GPU_OLD::Renderer* renderer, RenderTargetPool* pool)
{
    renderer_ = renderer;
    pool_ = pool;
    return core_->CreateShaderPrograms(renderer);
}

void ShaderFXEffect::Uninitialize()
{
    core_->ReleaseShaderPrograms();
    renderer_ = nullptr;
    pool_ = nullptr;
}

std::unique_ptr<Processor> ShaderFXEffect::CreateProcessor()
{
    return std::make_unique<ShaderFXProcessor>(renderer_, *core_, pool_);
}

int ShaderFXEffect::GetParameterCount() { return core_->GetVariableCount(); }

const wchar_t* ShaderFXEffect::GetParameterName(int index) { return core_->GetVariableDisplayName(index); }

float ShaderFXEffect::GetParameterDefault(int index) { return core_->GetVariableDefault(index); }

bool ShaderFXEffect::GeneratesAlpha() { return core_->GeneratesAlpha(); }

int ShaderFXLoader::LoadEffects(EffectLibrary* library)
{
    list_.Scan(Path(L"fx:", true));
    for (int i = 0; i < list_.GetCount(); ++i) {
        std::shared_ptr<FXCore> core = list_.GetAt(i);
        // The category is copied out first because the next statement moves the core away.
        const std::wstring category = core->GetCategory();
        library->AddEffect(std::make_unique<ShaderFXEffect>(std::move(core)), category);
    }
    // The result is 0 however many effects were added.
    return 0;
}
