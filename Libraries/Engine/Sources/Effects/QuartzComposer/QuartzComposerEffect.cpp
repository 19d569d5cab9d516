/*
 * Runs a composition as an effect through a client that renders it outside the renderer's own
 * drawing. The effect object holds the composition path and parameter table and copies both into
 * each processor. CreateResources starts the client, wraps its surface texture as output_ and
 * notes which inputs the composition has. Each frame, ProcessToTexture passes the picture and
 * parameter values to the client, renders at the time last set, and returns output_. Without a
 * client output_ stays null, which tells the caller to use its input unchanged.
 */
#include "Effects/QuartzComposer/QuartzComposerEffect.h"

#include <array>
#include <cmath>
#include <vector>

#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/FrameBufferObject.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/OutsideTexturesOGL.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerAudioInputs.h"
#include "Services/VisualSources/QuartzComposerPlayer/ZelQuartzClient.h"
#include "System/WideText.h"

namespace {

// Must give the same keys that the loader's TestLoad stores. The map sorts them as text, so index
// order and map order agree only for single digits: "param10" would come before "param2".
std::wstring ParameterKey(int index)
{
    return L"param" + std::to_wstring(index);
}

} // namespace

namespace QuartzComposerValues {

int Switch(float value) noexcept
{
    return value >= 0.5F ? 1 : 0;
}

double Number(float value, float minimum, float maximum) noexcept
{
    return static_cast<double>(value * (maximum - minimum));
}

std::array<double, 3> Colour(float value) noexcept
{
    // The fmod wraps value 1 back to hue 0, so both ends of the range are red. Value 0.25 is 90
    // degrees, hue 1.5: sector 1 with f 0.5, giving {0.5, 1, 0}.
    const double hue = std::fmod(static_cast<double>(value) * 360.0, 360.0) / 60.0;
    const int sector = static_cast<int>(std::floor(hue));
    const double f = hue - sector;
    switch (sector) {
    case 0:
        return {1.0, f, 0.0};
    case 1:
        return {1.0 - f, 1.0, 0.0};
    case 2:
        return {0.0, 1.0, f};
    case 3:
        return {0.0, 1.0 - f, 1.0};
    case 4:
        return {f, 0.0, 1.0};
    // Sector 5, from magenta back to red: value 0.9 gives hue 5.4 and {1, 0, 0.6}.
    default:
        return {1.0, 0.0, 1.0 - f};
    }
}

} // namespace QuartzComposerValues

QuartzComposerEffect::QuartzComposerEffect(const Path& composition, std::wstring_view name,
                                           QuartzComposerParameterTable table)
    : composition_(composition)
    , table_(std::move(table))
{
    SetName(name);
    SetRequiredGpuLevel(3);
    SetIconFileName(L"Quartz Composer Effect.jpg");
}

QuartzComposerEffect::~QuartzComposerEffect() = default;

bool QuartzComposerEffect::Initialize(GPU_OLD::Renderer* renderer, RenderTargetPool*)
{
    renderer_ = renderer;
    return true;
}

std::unique_ptr<Processor> QuartzComposerEffect::CreateProcessor()
{
    // Initialize must have run first: a processor built with a null renderer has no context and a
    // zero render size.
    return std::make_unique<QuartzComposerEffectProcessor>(renderer_, composition_, table_);
}

// The pointer belongs to the table, so it is valid only while this effect lives. An index without
// an entry gives an empty name, not null.
const wchar_t* QuartzComposerEffect::GetParameterName(int index)
{
    const auto found = table_.find(ParameterKey(index));
    return found != table_.end() ? found->second.displayName.c_str() : L"";
}

void QuartzComposerEffectProcessor::ClientDeleter::operator()(ZelQuartzClient* client) const
{
    QuartzClientDestroy(client);
}

QuartzComposerEffectProcessor::QuartzComposerEffectProcessor(GPU_OLD::Renderer* renderer, const Path& composition,
                                                             QuartzComposerParameterTable table)
    : Processor(renderer)
    , table_(std::move(table))
    , composition_(composition)
{
    // The size is read once, here. The client and the frame buffer are both made from it, so a
    // later change of the renderer's size does not reach this processor.
    if (renderer != nullptr) {
        rendererContext_ = static_cast<GPU_OLD::RendererOGL*>(renderer)->GetMainContext();
        renderWidth_ = renderer->GetSize().x;
        renderHeight_ = renderer->GetSize().y;
    }
}

QuartzComposerEffectProcessor::~QuartzComposerEffectProcessor()
{
    ReleaseResources();
}

bool QuartzComposerEffectProcessor::CreateResources(GPU_OLD::Renderer* renderer, const double&)
{
    // A second call without a release keeps the running client and its output, and only reads the
    // input flags again.
    if (!client_) {
        client_.reset(QuartzClientCreate(composition_.GetPath(), renderWidth_, renderHeight_, 1));
        if (!client_) {
            // Still a success: ProcessToTexture then returns the null output_ and the layer shows
            // its plain picture.
            return true;
        }
        time_ = 0.0;
        QuartzClientHasInput(client_.get());
        QuartzClientGetInputCount(client_.get());
        const uint32_t name = QuartzClientGetSurfaceTextureAt(client_.get(), rendererContext_, 0);
        frameBuffer_ = std::make_unique<GPU_OLD::FrameBufferObject>(
            renderer, GL_TEXTURE_2D, GL_RGBA, GPU_OLD::Int2{renderWidth_, renderHeight_},
            QuartzClientGetContext(client_.get()));
        // It keeps the vertical flip of every render target: the helper's
        // first row, which becomes the texture's row 0, is the picture's bottom.
        output_ = GPU_OLD::RenderTarget2DOGL::Create(renderer, frameBuffer_.get(), name, "RenderTarget2D");
    }
    hasSpectrum_ = QuartzClientHasInputNamed(client_.get(), QuartzComposerAudioInputs::kSpectrum);
    hasPeak_ = QuartzClientHasInputNamed(client_.get(), QuartzComposerAudioInputs::kPeak);
    // One flag per table entry, in map order, because SendInputs finds them by position. Without
    // the clear, a repeated call would append a second set behind the old one.
    hasParameter_.clear();
    for (const auto& [key, parameter] : table_) {
        hasParameter_.push_back(QuartzClientHasInputNamed(client_.get(), WideToUtf8(parameter.inputName).c_str()));
    }
    return true;
}

void QuartzComposerEffectProcessor::ReleaseResources()
{
    // Reverse order of creation: output_ was built on frameBuffer_, which was built with the
    // client's context, so the client goes last.
    output_.reset();
    frameBuffer_.reset();
    client_.reset();
}

GPU_OLD::Texture* QuartzComposerEffectProcessor::ProcessToTexture(GPU_OLD::Renderer*, GPU_OLD::Texture* input,
                                                                  OutputSize, EffectParameterValues values)
{
    if (input == nullptr || input->GetStatus() != 0) {
        return nullptr;
    }
    if (client_) {
        const auto* picture = dynamic_cast<GPU_OLD::Texture2D*>(input);
        const auto* implementation = dynamic_cast<GPU_OLD::TextureImplOGL*>(input->GetImplementation());
        // Without a usable GL texture the client still renders this frame; it is just given no new
        // picture.
        if (picture != nullptr && implementation != nullptr) {
            if (implementation->GetName() != 0) {
                // Asks for inversion only when the vertical flip flag is set and the rectangle
                // flip flag is not.
                const bool invert = input->HasFlag(GPU_OLD::TEXTURE_FLIP_VERTICAL) &&
                                    !input->HasFlag(GPU_OLD::TEXTURE_FLIP_RECTANGLE);
                QuartzClientSetInputTexture(client_.get(), nullptr, implementation->GetName(), picture->GetWidth(),
                                            picture->GetHeight(), invert);
            }
        }
        // The picture and the inputs must be sent before the render call for this frame to show
        // them; the surface texture is fetched after it.
        SendInputs(values);
        QuartzClientRender(client_.get(), time_);
        QuartzClientGetSurfaceTexture(client_.get(), rendererContext_);
    }
    return output_.get();
}

void QuartzComposerEffectProcessor::SendInputs(EffectParameterValues values)
{
    // A composition without the spectrum input gets no peak either.
    if (hasSpectrum_) {
        QuartzComposerAudioInputs::SendSpectrum(client_.get());
        if (hasPeak_) {
            QuartzComposerAudioInputs::SendPeak(client_.get());
        }
    }
    size_t i = 0;
    for (const auto& [key, parameter] : table_) {
        // The index moves on for skipped entries too, which keeps flags, values and table aligned:
        // if the composition lacks the input of param1, param2 still reads values[2]. When values
        // is shorter than the table, the remaining inputs are not sent.
        if (i < hasParameter_.size() && hasParameter_[i] && i < values.size()) {
            const float v = values[i];
            const std::string input = WideToUtf8(parameter.inputName);
            switch (parameter.type) {
            case QUARTZ_INPUT_BOOLEAN:
                QuartzClientSetInteger(client_.get(), input.c_str(), QuartzComposerValues::Switch(v));
                break;
            case QUARTZ_INPUT_INDEX:
            case QUARTZ_INPUT_FLOAT:
                QuartzClientSetDouble(client_.get(), input.c_str(),
                                      QuartzComposerValues::Number(v, parameter.minimum, parameter.maximum));
                break;
            case QUARTZ_INPUT_COLOR: {
                const std::array<double, 3> rgb = QuartzComposerValues::Colour(v);
                QuartzClientSetColor(client_.get(), input.c_str(), rgb[0], rgb[1], rgb[2]);
                break;
            }
            default:
                break;
            }
        }
        ++i;
    }
}
