/*
 * Feeds an effect's processor with values taken from parameter mappings. Init resolves the
 * mappings, fills sources_ with the mapping for each parameter and creates processor_ last, so a
 * null processor_ marks an object that is not ready, and the forwarding methods test for it.
 * ProcessFrame, ProcessFrameToTexture and FoldsIntoBlend share RenderWithValues, which gathers the
 * values anew on each call and stops exceptions there.
 */
#include "Model/FixtureEffectProcessor.h"

#include <string_view>

#include <boost/container/small_vector.hpp>

#include "Effects/Effect.h"
#include "Effects/PictureFold.h"
#include "Effects/Processor.h"
#include "Log/ZelLog.h"
#include "Model/Layer.h"

namespace {

// Room for the values of an ordinary frame without a heap allocation.
constexpr std::size_t kInlineValueCount = 1024;
using ValueBuffer = boost::container::small_vector<float, kInlineValueCount>;

// A null name becomes an empty view, because a wstring_view must not be built from a null pointer.
// The view refers to the effect's own text.
std::wstring_view ParameterName(Effect& effect, int index)
{
    const wchar_t* name = effect.GetParameterName(index);
    return name != nullptr ? std::wstring_view(name) : std::wstring_view();
}

} // namespace

// Only the addresses of the layer and the effect are kept, so both must outlive this object.
FixtureEffectProcessor::FixtureEffectProcessor(const Layer& layer, GPU_OLD::Renderer* renderContext, Effect& effect,
                                               const std::vector<ParameterMapping>& mappings)
    : layer_(&layer)
    , effect_(&effect)
    , mappings_(mappings)
    , renderContext_(renderContext)
{
}

FixtureEffectProcessor::~FixtureEffectProcessor() = default;

bool FixtureEffectProcessor::Init()
{
    for (ParameterMapping& mapping : mappings_) {
        // Resolves in place, which is why the constructor takes copies.
        if (!mapping.Resolve(*layer_)) {
            return false;
        }
        const int count = effect_->GetParameterCount();
        bool named = false;
        for (int index = 0; index < count && !named; ++index) {
            named = mapping.GetName() == ParameterName(*effect_, index);
        }
        // A mapping for an unknown parameter fails the whole Init, whereas a parameter without a
        // mapping is allowed.
        if (!named) {
            return false;
        }
    }
    const int count = effect_->GetParameterCount();
    // The test keeps a negative count from turning into a huge size; such an effect gets an empty
    // table.
    sources_.assign(count > 0 ? static_cast<std::size_t>(count) : 0U, -1);
    for (std::size_t index = 0; index < sources_.size(); ++index) {
        const std::wstring_view name = ParameterName(*effect_, static_cast<int>(index));
        // Runs to the end without a break, so a later mapping replaces an earlier one. With
        // parameters Speed and Size and two mappings that both name Size, sources_ becomes -1, 1:
        // Speed gets 0 and Size the value of mapping 1.
        for (std::size_t m = 0; m < mappings_.size(); ++m) {
            if (mappings_[m].GetName() == name) {
                sources_[index] = static_cast<int>(m);
            }
        }
    }
    // Made after all checks, so a rejected mapping never costs an effect processor.
    processor_ = effect_->CreateProcessor();
    // An effect that makes no processor cannot be driven.
    return processor_ != nullptr;
}

bool FixtureEffectProcessor::RendersOwnTexture()
{
    return processor_ != nullptr && processor_->RendersToOwnTexture();
}

bool FixtureEffectProcessor::OverwritesTarget() const
{
    return processor_ != nullptr && processor_->OverwritesTarget();
}

bool FixtureEffectProcessor::CreateResources(const double& frameTime)
{
    return processor_ != nullptr && processor_->CreateResources(renderContext_, frameTime);
}

void FixtureEffectProcessor::ReleaseResources()
{
    if (processor_ != nullptr) {
        processor_->ReleaseResources();
    }
}

void FixtureEffectProcessor::SetContext(const double& frameTime)
{
    if (processor_ != nullptr) {
        processor_->SetFrameTime(frameTime);
    }
}

void FixtureEffectProcessor::AfterFrame()
{
    if (processor_ != nullptr) {
        processor_->AfterFrame();
    }
}

// Result is the type render would return, found without calling it, so Result{} is false or a null
// texture depending on the caller. The return type is deduced, so this definition must stand
// before the methods that use it.
template <typename Render>
auto FixtureEffectProcessor::RenderWithValues(Render&& render)
{
    using Result = decltype(render(EffectParameterValues()));
    // The block also covers gathering the values, so a mapping or an allocation that throws ends
    // the same way as a failing render.
    try {
        if (processor_ == nullptr) {
            return Result{};
        }
        // Starting at 0 gives unmapped parameters their value. Above 1024 parameters the buffer
        // moves to the heap.
        ValueBuffer values(sources_.size(), 0.0f);
        for (std::size_t index = 0; index < values.size(); ++index) {
            if (const int source = sources_[index]; source >= 0) {
                values[index] = mappings_[static_cast<std::size_t>(source)].GetValue();
            }
        }
        // The buffer ends with this call, so nothing reached through render may keep its address.
        return render(EffectParameterValues(values.data(), values.size()));
    } catch (...) {
        ZEL_LOG_INFO("Catched exception in FixtureEffectProcessor::ProcessFrame");
        return Result{};
    }
}

bool FixtureEffectProcessor::ProcessFrame(GPU_OLD::RenderTarget2D* output, GPU_OLD::Texture* input, OutputSize size)
{
    return RenderWithValues([&](EffectParameterValues values) {
        return processor_->Process(renderContext_, output, input, size, values);
    });
}

bool FixtureEffectProcessor::FoldsIntoBlend(PictureFold& fold)
{
    // An exception gives false here, the same answer as a processor that does not fold.
    return RenderWithValues([&](EffectParameterValues values) { return processor_->FoldsIntoBlend(values, fold); });
}

GPU_OLD::Texture* FixtureEffectProcessor::ProcessFrameToTexture(GPU_OLD::Texture* input, OutputSize size)
{
    return RenderWithValues([&](EffectParameterValues values) {
        return processor_->ProcessToTexture(renderContext_, input, size, values);
    });
}
