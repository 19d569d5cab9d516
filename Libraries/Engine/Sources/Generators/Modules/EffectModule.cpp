/*
 * Runs a library effect as a generator module. LoadParameterRessources finds the effect and the
 * input texture, and Start needs both before it makes the effect's processor. Each frame Process
 * closes the pass's rendering, computes four values from the bass level, lets the processor draw
 * into the target, and reopens the rendering for the pass to end. Stop releases the processor and
 * does nothing when there is none.
 */
#include "Generators/Modules/EffectModule.h"

#include <exception>

#include "Breakpad/Breakpad.h"
#include "Effects/Effect.h"
#include "Effects/EffectLibrary.h"
#include "Effects/Processor.h"
#include "Generators/Modules/ModuleSupport.h"
#include "Log/ZelLog.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"

EffectModuleProcessor::EffectModuleProcessor() = default;

EffectModuleProcessor::~EffectModuleProcessor() { Stop(); }

bool EffectModuleProcessor::LoadParameterRessources(const std::wstring& name, const std::wstring& value)
{
    const auto refuse = [] {
        // The toolkit's assertion dialogs are off in the program, so the
        // failed condition goes to the log.
        ::Zel::LogFormatted(true, "EffectModule.cpp", __LINE__, "Assertion \"%s\" failed in %s", "0",
                            "LoadParameterRessources");
        return false;
    };
    if (name == L"texture") {
        // Cleared first so that an earlier texture does not survive a lookup that finds nothing;
        // Start refuses a null input.
        input_ = nullptr;
        FindTexture(value, input_);
        return true;
    }
    if (name == L"name") {
        name_.SetFromText(value);
        effect_ = EffectLibrary::GetInstance()->FindEffect(value);
        if (effect_ == nullptr) {
            ::Zel::LogFormatted(false, "EffectModule.cpp", __LINE__,
                                "GENERATORS: EffectModuleProcessor could not find effect: %ls", value.c_str());
            return refuse();
        }
        return true;
    }
    for (size_t i = 0; i < 4; ++i) {
        // Names count from one and the arrays from zero: "param3" sets values_[2] and
        // "param3_bass_influence" sets influences_[2].
        const std::wstring param = L"param" + std::to_wstring(i + 1);
        if (name == param) {
            values_[i].SetFromText(value);
            return true;
        }
        if (name == param + L"_bass_influence") {
            influences_[i].SetFromText(value);
            return true;
        }
    }
    return refuse();
}

bool EffectModuleProcessor::Start(double time)
{
    if (input_ == nullptr || effect_ == nullptr) {
        return false;
    }
    // Starting again without a Stop would otherwise replace the old processor without releasing
    // its resources.
    Stop();
    processor_ = effect_->CreateProcessor();
    if (processor_ == nullptr) {
        return false;
    }
    return processor_->CreateResources(GetRenderer(), time);
}

void EffectModuleProcessor::Stop()
{
    if (processor_ != nullptr) {
        processor_->ReleaseResources();
        processor_.reset();
    }
}

std::array<float, 4> EffectModuleProcessor::ValuesAt(float bass) const
{
    std::array<float, 4> values{};
    for (size_t i = 0; i < 4; ++i) {
        // With a value of 0.5, an influence of 0.2 and a bass of 0.5 the result is 0.6; an
        // influence of 0 keeps the value fixed.
        values[i] = values_[i].Get() + influences_[i].Get() * bass;
    }
    return values;
}

void EffectModuleProcessor::Process(GPU_OLD::Texture2D* target, GPU_OLD::Int2 size, double time)
{
    GPU_OLD::Renderer* renderer = GetRenderer();
    // The effect binds the target itself.
    renderer->EndRender();
    try {
        // A target of another type is not drawn into, yet the rendering is still reopened below.
        auto* output = dynamic_cast<GPU_OLD::RenderTarget2D*>(target);
        if (processor_ != nullptr && output != nullptr) {
            // Zero stands if the channel writes no reading, which leaves the four values without
            // any bass influence.
            float bass = 0.0F;
            GeneratorModules::ChannelValue(L"audio:0:bass", bass);
            const std::array<float, 4> values = ValuesAt(bass);
            processor_->SetFrameTime(time);
            processor_->Process(renderer, output, GeneratorModules::CurrentTexture(input_), {size.x, size.y}, values);
            processor_->AfterFrame();
        }
    } catch (const std::exception& exception) {
        ::Zel::LogFormatted(true, "EffectModule.cpp", __LINE__, "Exception [%s]", exception.what());
        RequestCrashReport();
    } catch (...) {
        ::Zel::LogFormatted(true, "EffectModule.cpp", __LINE__, "Unknown exception");
        RequestCrashReport();
    }
    // The pass ends its rendering into the target.
    renderer->BeginRenderToTexture(target);
}
