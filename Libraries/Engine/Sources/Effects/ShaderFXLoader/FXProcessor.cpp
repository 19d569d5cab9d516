/*
 * Draws one frame of a shader effect from a private copy of its description. The constructor
 * builds textures, mappings and objects, the last two indexed like the passes. For each frame,
 * Process refreshes the variables, borrows the frame's render targets, runs the passes that write
 * to them, then draws the "output" passes into the caller's texture and gives the targets back.
 * RenderPass is the common path: it sets states and matrices, binds textures, sends the uniforms
 * and draws. The time has to be set before Process, since variables, conditions and animations
 * work from it.
 */
#include "Effects/ShaderFXLoader/FXProcessor.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "Breakpad/Breakpad.h"
#include "Effects/Animation/Model/AnimationObject.h"
#include "Effects/ShaderFXLoader/FXAnimationShape.h"
#include "GPU/GPUResourceService.h"
#include "Log/ZelLog.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"
#include "Renderer/ShaderProgram.h"
#include "Renderer/Texture.h"
#include "Renderer/TransformationMatrix.h"
#include "Service/GPULevelService.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Tempo/TempoService.h"

using namespace GPU_OLD;

namespace {

constexpr int kUnits = FXPass::kMaxInputs;

// The uniform's name and the value it holds until the first update.
struct BuiltInDefinition {
    const char* name;
    float initial;
};

// The order must match the BuiltIn enum, because UpdateVariables uses the enum values as indices
// into the list made from this table. UpdateVariables sets no value for kTransLevel or the six
// adjustments.
constexpr BuiltInDefinition kBuiltIns[FXProcessor::kBuiltInCount] = {
    {"timer", 0.0F},          {"render_count", 0.0F},          {"elapsed_time", 0.0F},
    {"audiolevel", 0.0F},     {"audiolow", 0.0F},              {"audiomid", 0.0F},
    {"audiohigh", 0.0F},      {"audiolowpulse", 0.0F},         {"trans_level", 0.0F},
    {"hue_adjustment", 0.0F}, {"saturation_adjustment", 1.0F}, {"lightness_adjustment", 1.0F},
    {"red_adjustment", 1.0F}, {"green_adjustment", 1.0F},      {"blue_adjustment", 1.0F},
    {"random", 0.0F},         {"tempo", 120.0F},
};

// Ties a controller address to the index of the built-in that receives its value.
struct AudioChannel {
    const wchar_t* address;
    int builtIn;
};

constexpr AudioChannel kAudioChannels[] = {
    {L"audio:0:volume", FXProcessor::kAudioLevel},    {L"audio:0:bass", FXProcessor::kAudioLow},
    {L"audio:0:mid", FXProcessor::kAudioMid},         {L"audio:0:high", FXProcessor::kAudioHigh},
    {L"audio:0:basspulse", FXProcessor::kAudioLowPulse},
};

// Only the first letter of the argument counts: 'M' selects the "MAX_TEX_COORDS_" names, anything
// else the "texture_" ones. Both tables are filled on the first call, so later frames format no
// strings. Unit 3 has "MAX_TEX_COORDS_3" and "texture_3_size".
const std::array<std::string, kUnits>& UnitNames(const char* format)
{
    static std::array<std::string, kUnits> coords;
    static std::array<std::string, kUnits> sizes;
    static const bool made = [] {
        char name[32];
        for (int unit = 0; unit < kUnits; ++unit) {
            std::snprintf(name, sizeof name, "MAX_TEX_COORDS_%d", unit);
            coords[static_cast<size_t>(unit)] = name;
            std::snprintf(name, sizeof name, "texture_%d_size", unit);
            sizes[static_cast<size_t>(unit)] = name;
        }
        return true;
    }();
    (void)made;
    return format[0] == 'M' ? coords : sizes;
}

// The sizes of a unit's texture, in texels: 2 values for 2D, 3 for 3D.
int TextureSize(const Texture* texture, float (&size)[3])
{
    // A dynamic_cast of a null pointer gives null, so a unit without a texture falls through to 0,
    // as does a texture of another class.
    if (const auto* flat = dynamic_cast<const Texture2D*>(texture)) {
        size[0] = static_cast<float>(flat->GetWidth());
        size[1] = static_cast<float>(flat->GetHeight());
        return 2;
    }
    if (const auto* volume = dynamic_cast<const Texture3D*>(texture)) {
        size[0] = static_cast<float>(volume->GetWidth());
        size[1] = static_cast<float>(volume->GetHeight());
        size[2] = static_cast<float>(volume->GetDepth());
        return 3;
    }
    return 0;
}

// Expects 2 or 3 dimensions; the caller skips units that report 0.
void SetSize(ShaderParameter& parameter, const std::string& name, int dimensions, const float (&size)[3])
{
    if (dimensions == 2) {
        parameter.SetFloat2(name, size[0], size[1]);
    } else {
        parameter.SetFloat3(name, size[0], size[1], size[2]);
    }
}

// Null for a missing texture and for other kinds. The kind has to be checked first, since the
// static_cast does not verify the class itself.
FXTexture_RenderTarget* RenderTargetOf(const FXTexture* texture)
{
    return texture != nullptr && texture->GetKind() == FXTexture::kRenderTarget
               ? const_cast<FXTexture_RenderTarget*>(static_cast<const FXTexture_RenderTarget*>(texture))
               : nullptr;
}

} // namespace

FXProcessor::FXProcessor(Renderer* renderer, const FXCore& core)
    : core_(std::make_unique<FXCore>(core))
    , renderer_(renderer)
{
    core_->CreateShaderPrograms(renderer);
    const Int2 size = renderer != nullptr ? renderer->GetSize() : Int2{0, 0};
    for (const std::unique_ptr<FXTexture>& texture : core_->GetTextures()) {
        // Leaving here keeps usable_ false and the mappings, objects and built-ins empty. Process
        // therefore tests usable_ before it indexes them, and UpdateVariables tests the size of
        // the built-in list.
        if (texture->Create(renderer, size) < 0) {
            return;
        }
    }
    for (const std::unique_ptr<FXPass>& pass : core_->GetPasses()) {
        mappings_.push_back(Mapping::Create(renderer, pass->inputCount));
        FXShape* shape = core_->GetShapes().Find(pass->shape);
        // A missing shape still adds a null entry; without it the objects of later passes would no
        // longer sit at their pass index.
        objects_.push_back(shape != nullptr ? shape->CreateGraphicalObject(renderer, mappings_.back().get()) : nullptr);
    }
    builtIns_.reserve(kBuiltInCount);
    for (const BuiltInDefinition& builtIn : kBuiltIns) {
        builtIns_.emplace_back(std::wstring(), builtIn.name, FXVariable::kNormal, builtIn.initial);
    }
    usable_ = true;
}

FXProcessor::~FXProcessor()
{
    // Teardown runs against the order of construction: objects were given raw pointers to the
    // mappings, so they are destroyed before them.
    core_->ReleaseShaderPrograms();
    builtIns_.clear();
    objects_.clear();
    mappings_.clear();
}

// Restarts render_count and elapsed_time but not timer, which carries the absolute time. After
// Reset(10) and SetTime(12.5), the next update gives a timer of 12.5 and an elapsed_time of 2.5.
bool FXProcessor::Reset(double time)
{
    frameCount_ = 0;
    startTime_ = time;
    currentTime_ = time;
    return true;
}

bool FXProcessor::SetParameters(int64_t count, const float* values)
{
    UpdateVariables(count, values);
    return true;
}

// The effect's own variables are updated before the built-ins, so the built-in list handed to them
// still holds the values of the previous update, or the initial ones on the first.
void FXProcessor::UpdateVariables(int64_t count, const float* values)
{
    const auto now = static_cast<float>(currentTime_);
    FXVariableList& variables = core_->GetVariables();
    for (size_t i = 0; i < variables.size(); ++i) {
        // Parameters match variables by position. With a count of 2 and four variables, the first
        // two take the caller's values and the others their defaults; a null array gives defaults
        // throughout, and surplus values are ignored.
        const float p = static_cast<int64_t>(i) < count && values != nullptr ? values[i]
                                                                              : variables[i].GetParameterDefault();
        variables[i].Update(p, now, &variables, &builtIns_);
    }
    // The list is empty after a failed construction, and the indices used below would then lie
    // outside it.
    if (builtIns_.size() != kBuiltInCount) {
        return;
    }
    // Built-ins depend on no other variable, so they are updated without the two lists.
    const auto set = [this, now](int builtIn, float value) {
        builtIns_[static_cast<size_t>(builtIn)].Update(value, now, nullptr, nullptr);
    };
    set(kTimer, static_cast<float>(currentTime_));
    set(kRenderCount, static_cast<float>(frameCount_));
    set(kElapsedTime, static_cast<float>(currentTime_ - startTime_));
    set(kRandom, static_cast<float>(std::rand()) * (1.0F / 2147483648.0F));
    const TempoService* tempo = TempoService::Get();
    set(kTempo, tempo != nullptr ? tempo->GetTempo() : TempoService::kDefaultTempo);
    // Without the service or a channel, the audio built-ins keep their last values.
    if (const ControllerService* controllers = ControllerService::Existing()) {
        for (const AudioChannel& audio : kAudioChannels) {
            if (const Channel* channel = controllers->GetChannel(audio.address)) {
                set(audio.builtIn, channel->GetValue());
            }
        }
    }
}

// A pass without a condition runs each frame. Conditions are evaluated just before their pass, on
// the variables of the latest update.
bool FXProcessor::PassRuns(const FXPass& pass) const
{
    return pass.condition == nullptr || pass.condition->Evaluate(&core_->GetVariables(), &builtIns_, renderer_);
}

bool FXProcessor::Process(Texture2D* target, Texture* input, Int2 size, RenderTargetPool* pool, int64_t count,
                          const float* values)
{
    // Done before the checks, so the variables advance even for a frame that is refused.
    UpdateVariables(count, values);
    if (input == nullptr || !usable_ || target == nullptr) {
        return false;
    }
    // Each render-target texture gets its frame target before any pass runs, because
    // RenderTargetPasses asks for the write textures and later passes may sample them. The release
    // loop at the end is the counterpart.
    for (const std::unique_ptr<FXTexture>& texture : core_->GetTextures()) {
        if (FXTexture_RenderTarget* renderTarget = RenderTargetOf(texture.get())) {
            renderTarget->AcquireFrameTarget(renderTarget->SizeFor(size), pool);
        }
    }
    // Step e belongs to the layer's processor, whose name its lines carry.
    const auto report = [](const char* what) {
        if (what != nullptr) {
            ::Zel::LogFormatted(true, "ShaderFXProcessor.cpp", __LINE__, "Exception [%s]", what);
        } else {
            ::Zel::LogFormatted(true, "ShaderFXProcessor.cpp", __LINE__, "Unknown exception");
        }
        RequestCrashReport();
    };
    try {
        // These passes open and close their own render targets, so they must finish before the
        // output target is opened. There is no second input here, so "input_visual_B" binds
        // nothing.
        RenderTargetPasses(input, nullptr);
        renderer_->BeginRenderToTexture(target);
        // The inner try makes sure that EndRender follows a successful BeginRenderToTexture when a
        // pass throws. The remaining output passes are then dropped; the outer handlers take
        // errors raised outside this block.
        try {
            const FXPassList& passes = core_->GetPasses();
            for (size_t i = 0; i < passes.size(); ++i) {
                if (passes[i]->renderTarget != L"output" || !PassRuns(*passes[i])) {
                    continue;
                }
                RenderPass(static_cast<int>(i), input, nullptr);
            }
        } catch (const std::exception& exception) {
            report(exception.what());
        } catch (...) {
            report(nullptr);
        }
        renderer_->EndRender();
    } catch (const std::exception& exception) {
        report(exception.what());
    } catch (...) {
        report(nullptr);
    }
    // Reached after a caught exception too, so the borrowed targets do not stay with the effect.
    for (const std::unique_ptr<FXTexture>& texture : core_->GetTextures()) {
        if (FXTexture_RenderTarget* renderTarget = RenderTargetOf(texture.get())) {
            renderTarget->ReleaseFrameTarget();
        }
    }
    // True also when an exception was caught and reported, so it does not tell that each pass was
    // drawn.
    return true;
}

void FXProcessor::RenderTargetPasses(Texture* input, Texture* second)
{
    UpdateWaveformTexture(currentTime_);
    UpdateSpectrumTexture(currentTime_);
    renderer_->GetProjectionMatrix()->LoadIdentity();
    const FXPassList& passes = core_->GetPasses();
    for (size_t i = 0; i < passes.size(); ++i) {
        const FXPass& pass = *passes[i];
        // Output passes are left to Process, which draws them after this loop.
        if (pass.renderTarget == L"output" || !PassRuns(pass)) {
            continue;
        }
        FXTexture_RenderTarget* target = RenderTargetOf(FindTexture(core_->GetTextures(), pass.renderTarget));
        auto* write = target != nullptr ? dynamic_cast<Texture2D*>(target->GetWriteTexture()) : nullptr;
        // A pass is skipped when its target name matches no render-target texture or there is no
        // 2D texture to write to.
        if (write == nullptr) {
            continue;
        }
        renderer_->BeginRenderToTexture(write);
        // Caught per pass: a failure ends this pass alone, and the following ones still run. In
        // Process, by contrast, one failing output pass ends the loop.
        try {
            RenderPass(static_cast<int>(i), input, second);
        } catch (const std::exception& exception) {
            ZEL_LOG_ERROR("Exception [%s]", exception.what());
            RequestCrashReport();
        } catch (...) {
            ZEL_LOG_ERROR("Unknown exception");
            RequestCrashReport();
        }
        renderer_->EndRender();
        // Swapped only after EndRender, when drawing into the write texture is over. A later pass
        // with the same target asks for its write texture anew.
        target->Swap();
    }
}

// Expects a render target to be open, since the clears and the draw go to it. The index selects
// the pass, its mapping and its object alike.
void FXProcessor::RenderPass(int index, Texture* input, Texture* second)
{
    const FXPass& pass = *core_->GetPasses()[static_cast<size_t>(index)];
    renderer_->SetRenderState(STATE_DEPTH_TEST, pass.depthTest != 0);
    renderer_->SetRenderState(STATE_BLEND, pass.alphaBlending != 0);
    renderer_->SetFillMode(pass.fillMode);
    renderer_->SetCullMode(pass.cullMode);
    if (pass.clearDepthFirst) {
        renderer_->ClearDepth(1.0F);
    }
    if (pass.clearColourFirst) {
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
    }
    // With both matrices at identity, shape coordinates are clip coordinates, so a plane of the
    // default size covers the target. A vertex shader or the perspective flag brings in the camera
    // below.
    renderer_->GetModelViewMatrix()->LoadIdentity();
    renderer_->GetProjectionMatrix()->LoadIdentity();
    if (core_->GetPassVertexShader(index) != nullptr || pass.perspective) {
        renderer_->GetProjectionMatrix()->Perspective(pass.fieldOfView, pass.aspectRatio, pass.nearPlane,
                                                      pass.farPlane);
        renderer_->GetModelViewMatrix()->Translate(pass.viewPoint[0], pass.viewPoint[1], pass.viewPoint[2]);
    }
    // Must come before SetPassParameters, which reads the texture sizes back from the mapping
    // filled here.
    BindTextures(index, input, second);
    FXShape* shape = core_->GetShapes().Find(pass.shape);
    const bool animated = shape != nullptr && shape->GetKind() == FXShape::kAnimation;
    Mapping* mapping = mappings_[static_cast<size_t>(index)].get();
    // An animated shape gets its texture directly through BindTextures, so its mapping is not set.
    if (!animated && mapping != nullptr) {
        renderer_->SetMapping(mapping);
    }
    if (ShaderProgram* program = core_->GetPassProgram(index)) {
        SetPassParameters(index);
        renderer_->SetShaderProgram(program);
    }
    GraphicalObject* object = objects_[static_cast<size_t>(index)].get();
    if (animated) {
        // The kind check above permits the static_cast. The object is passed as null if it is
        // missing or of another class.
        static_cast<FXAnimationShape*>(shape)->Update(&core_->GetVariables(), &builtIns_, currentTime_,
                                                      dynamic_cast<AnimationObject*>(object));
    }
    // Null when the shape was not found or its object could not be built; the pass then still
    // changes states and clears, but draws nothing.
    if (object != nullptr) {
        renderer_->Draw(object);
    }
}

// Either shader may be null, as a pass need not have both.
void FXProcessor::SetOnShaders(Shader* pixel, Shader* vertex, const ShaderParameter& parameter)
{
    if (pixel != nullptr) {
        pixel->SetParameter(parameter);
    }
    if (vertex != nullptr) {
        vertex->SetParameter(parameter);
    }
}

void FXProcessor::SetPassParameters(int index)
{
    Shader* pixel = core_->GetPassPixelShaderObject(index);
    Shader* vertex = core_->GetPassVertexShaderObject(index);
    // Effect variables go first and built-ins later, so if an effect declares a variable named
    // "timer", the built-in value is the one set last.
    for (const FXVariable& variable : core_->GetVariables()) {
        parameter_.SetFloat(variable.GetName(), variable.GetValue());
        SetOnShaders(pixel, vertex, parameter_);
    }
    // Refers to the renderer's matrices, which RenderPass has loaded by now, instead of carrying
    // values.
    parameter_.SetStateMatrix("WorldViewProj", ShaderParameter::MODELVIEW_PROJECTION);
    SetOnShaders(pixel, vertex, parameter_);
    for (const FXVariable& variable : builtIns_) {
        parameter_.SetFloat(variable.GetName(), variable.GetValue());
        SetOnShaders(pixel, vertex, parameter_);
    }
    const FXPass& pass = *core_->GetPasses()[static_cast<size_t>(index)];
    const FXShape* shape = core_->GetShapes().Find(pass.shape);
    const bool animated = shape != nullptr && shape->GetKind() == FXShape::kAnimation;
    const Mapping* mapping = mappings_[static_cast<size_t>(index)].get();
    const int units = mapping != nullptr ? mapping->GetUnitCount() : 0;
    for (int unit = 0; unit < units; ++unit) {
        float size[3] = {};
        const int dimensions = TextureSize(mapping->GetTexture(unit), size);
        if (dimensions == 0) {
            continue;
        }
        // Language 1 is the one whose code FXShader reads from "CG_code". These names go to the
        // pixel shader only.
        if (GetShaderLanguage() == 1 && pixel != nullptr) {
            SetSize(parameter_, UnitNames("M")[static_cast<size_t>(unit)], dimensions, size);
            pixel->SetParameter(parameter_);
        }
        // A 1920 by 1080 texture on unit 0 sets "texture_0_size" to (1920, 1080); a 3D texture
        // sends its depth as a third value.
        if (!animated && (pixel != nullptr || vertex != nullptr)) {
            SetSize(parameter_, UnitNames("t")[static_cast<size_t>(unit)], dimensions, size);
            SetOnShaders(pixel, vertex, parameter_);
        }
    }
}

// The fixed names are tested before the samplers, so a sampler that has one of these names is not
// reached. The sampler stays null for fixed names, which tells BindTextures to leave address modes
// and filters alone.
Texture* FXProcessor::InputTexture(const std::wstring& name, Texture* input, Texture* second,
                                   const FXSampler*& sampler) const
{
    sampler = nullptr;
    if (name == L"input_visual") {
        return input;
    }
    if (name == L"input_visual_B") {
        return second;
    }
    if (name == L"reserved_rgb_2_hsv" || name == L"reserved_hsv_2_rgb") {
        const GPUResourceService* resources = GPUResourceService::Get();
        const Texture* lookup =
            resources != nullptr ? resources->GetColourCubeTexture(name == L"reserved_rgb_2_hsv" ? 0 : 1) : nullptr;
        return lookup != nullptr && lookup->IsValid() ? const_cast<Texture*>(lookup) : nullptr;
    }
    // Known names that bind nothing; returning here keeps them out of the sampler search.
    if (name == L"input_background" || name == L"output") {
        return nullptr;
    }
    sampler = FindSampler(core_->GetSamplers(), name);
    // The sampler can be set while the result is null, when its texture is not found. Callers must
    // test the texture first.
    const FXTexture* texture = sampler != nullptr ? FindTexture(core_->GetTextures(), sampler->texture) : nullptr;
    return texture != nullptr ? texture->GetTexture() : nullptr;
}

void FXProcessor::BindTextures(int index, Texture* input, Texture* second)
{
    const FXPass& pass = *core_->GetPasses()[static_cast<size_t>(index)];
    renderer_->SetBlendMode({pass.blendOperation, pass.sourceBlend, pass.destinationBlend});
    const FXShape* shape = core_->GetShapes().Find(pass.shape);
    if (shape != nullptr && shape->GetKind() == FXShape::kAnimation) {
        // An animation takes only its first input, and no lookup table.
        auto* animation = dynamic_cast<AnimationObject*>(objects_[static_cast<size_t>(index)].get());
        const FXSampler* sampler = nullptr;
        Texture* texture = nullptr;
        if (animation != nullptr && pass.inputCount >= 1 && pass.inputs[0] != L"reserved_rgb_2_hsv" &&
            pass.inputs[0] != L"reserved_hsv_2_rgb") {
            texture = InputTexture(pass.inputs[0], input, second, sampler);
        }
        // Succeeds only for a 2D texture, and a texture was looked up only if the animation
        // exists, so the pointer needs no further test. Otherwise the animation keeps the texture
        // it has.
        if (auto* flat = dynamic_cast<Texture2D*>(texture)) {
            animation->SetTexture(flat);
        }
        return;
    }
    Mapping* mapping = mappings_[static_cast<size_t>(index)].get();
    if (mapping == nullptr) {
        return;
    }
    // The mapping may offer fewer units than the pass has inputs; the surplus inputs are not
    // bound.
    const int count = std::min(pass.inputCount, static_cast<int>(mapping->GetUnitCount()));
    for (int unit = 0; unit < count; ++unit) {
        const FXSampler* sampler = nullptr;
        Texture* texture = InputTexture(pass.inputs[static_cast<size_t>(unit)], input, second, sampler);
        // The mapping lives as long as the processor, so a skipped unit keeps what an earlier
        // frame put there.
        if (texture == nullptr) {
            continue;
        }
        mapping->SetTexture(unit, texture);
        if (sampler != nullptr) {
            mapping->SetAddressModes(unit, {sampler->addressU, sampler->addressV, sampler->addressW});
            mapping->SetFilter(unit, {sampler->minFilter, sampler->magFilter});
        }
    }
}
