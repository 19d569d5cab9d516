/*
 * Splits the picture into its red, green and blue parts and adds them up again with red and blue
 * moved in opposite directions. CreateResources makes one tinted surface for each colour; Process
 * moves the red and blue ones by the shift that RedShift derives from the parameters, then draws
 * all three with the same picture. Process needs all three surfaces and returns false if one is
 * null.
 */
#include "Effects/Irisation/IrisationProcessor.h"

#include <cmath>

#include "Renderer/GPUSurface.h"
#include "Renderer/Mapping.h"

using namespace GPU_OLD;

namespace {
constexpr TableEffect::Parameter kParameters[] = {{L"Offset", 0.2F}, {L"Rotation", 0.0F}};

// Places a quad of the full target size, 2 by 2 device units, with its centre at by. The corners
// run upper left, lower left, upper right, lower right.
void Shift(GPUSurface& surface, Float2 by)
{
    BuiltIn::PlaceCorners(surface.GetMesh(), {Float2{by.x - 1.0F, by.y + 1.0F}, Float2{by.x - 1.0F, by.y - 1.0F},
                                              Float2{by.x + 1.0F, by.y + 1.0F}, Float2{by.x + 1.0F, by.y - 1.0F}});
}
} // namespace

Irisation::Irisation()
    : TableEffect(L"Irisation", kParameters, L"Rotation", 0.0F)
{
}

std::unique_ptr<Processor> Irisation::CreateProcessor()
{
    return std::make_unique<IrisationProcessor>(renderer_);
}

IrisationProcessor::~IrisationProcessor() = default;

bool IrisationProcessor::CreateResources(Renderer* renderer, const double& frameTime)
{
    frameTime_ = frameTime;
    const VertexFormat format = VertexFormat::Make(true, false, {2});
    const Float4 colours[3] = {{1.0F, 0.0F, 0.0F, 1.0F}, {0.0F, 1.0F, 0.0F, 1.0F}, {0.0F, 0.0F, 1.0F, 1.0F}};
    std::unique_ptr<GPUSurface>* surfaces[3] = {&red_, &green_, &blue_};
    for (size_t i = 0; i < 3; ++i) {
        *surfaces[i] = std::make_unique<GPUSurface>(renderer, 1, format);
        GPUSurface& surface = **surfaces[i];
        if (!surface.IsValid()) {
            return false;
        }
        surface.SetColor(colours[i]);
        // The vertex colour masks the texture: on the red surface (r, g, b) becomes (r, 0, 0). Its
        // alpha of 1 leaves the texture's alpha as it is.
        surface.GetMapping()->SetColorOperation(0, {COMBINE_MULTIPLY, OPERAND_TEXTURE_COLOR, OPERAND_PREVIOUS_COLOR, 0});
        surface.GetMapping()->SetAlphaOperation(
            0, {COMBINE_MULTIPLY, ALPHA_OPERAND_TEXTURE_ALPHA, ALPHA_OPERAND_PREVIOUS_ALPHA, 0});
    }
    return true;
}

void IrisationProcessor::ReleaseResources()
{
    red_.reset();
    green_.reset();
    blue_.reset();
}

Float2 IrisationProcessor::RedShift(float offset, float rotation)
{
    // Rotation 0..1 covers one full turn, so 0.25 points straight up.
    const double angle = static_cast<double>(rotation + rotation) * 3.14159;
    const float dx = static_cast<float>(std::cos(angle)) * offset;
    const float dy = static_cast<float>(std::sin(angle)) * offset;
    // Red and blue each take half, so they end up offset apart: offset 0.2 with rotation 0.25
    // moves red up by about 0.1 and blue down by as much.
    return {0.5F * dx, 0.5F * dy};
}

bool IrisationProcessor::Process(Renderer* renderer, RenderTarget2D* target, Texture* input, OutputSize /*size*/,
                                 EffectParameterValues values)
{
    Texture2D* picture = BuiltIn::UsableInput(input);
    if (picture == nullptr || red_ == nullptr || green_ == nullptr || blue_ == nullptr) {
        return false;
    }
    const Float2 shift = RedShift(BuiltIn::Value(values, 0), BuiltIn::Value(values, 1));
    return BuiltIn::RenderInto(renderer, target, "IrisationProcessor", [&] {
        // The draws below add to what the target holds, so it has to start from zero. This also
        // blanks the strips that a moved quad leaves uncovered.
        renderer->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ONE});
        Shift(*red_, shift);
        Shift(*blue_, {-shift.x, -shift.y});
        for (GPUSurface* surface : {red_.get(), green_.get(), blue_.get()}) {
            surface->SetTexture(0, picture);
            renderer->Draw(surface);
        }
    });
}
