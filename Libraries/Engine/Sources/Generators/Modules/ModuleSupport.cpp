/*
 * Turns parameter words into codes, and those codes into blend modes and solids; it also reads the
 * tempo and control services and sets up textures and matrices for drawing. A word that is not
 * known becomes -1, which callers filter out before they store a code. The functions keep no state
 * of their own: services are looked up on each call, and the changes go to the renderer, mapping
 * or fields that the caller passes in.
 */
#include "Generators/Modules/ModuleSupport.h"

#include <cstdlib>

#include "Effects/ShaderFXLoader/FXParsing.h"
#include "Generators/GeneratorModule.h"
#include "Generators/GeneratorParameter.h"
#include "Generators/GeneratorTexture.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Renderer.h"
#include "Renderer/TransformationMatrix.h"
#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Tempo/TempoService.h"

namespace GeneratorModules {

// The position in the list is the code, and BlendOf switches on the same numbers, so the order of
// the words must not change: "multiply" is 3 in both.
int32_t CopyModeOf(const std::wstring& text)
{
    return FXParsing::IndexOf(text, {L"copy", L"add", L"subtract", L"multiply", L"minimum", L"maximum"});
}

// Code 0, and a code outside 1 to 5, takes the default. With a source alpha of 0.25, that copy
// gives 0.25 source + 0.75 destination, while add gives 0.25 source + the whole destination.
GPU_OLD::BlendMode BlendOf(int32_t copyMode)
{
    using namespace GPU_OLD;
    switch (copyMode) {
    case 1:
        return {BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE};
    case 2:
        // The source is taken from the destination: 0.8 there less 0.5 at full alpha leaves 0.3.
        return {BLEND_REVERSE_SUBTRACT, BLEND_SRC_ALPHA, BLEND_ONE};
    case 3:
        return {BLEND_ADD, BLEND_OTHER_COLOR, BLEND_ZERO};
    case 4:
        return {BLEND_MINIMUM, BLEND_ONE, BLEND_ONE};
    case 5:
        return {BLEND_MAXIMUM, BLEND_ONE, BLEND_ONE};
    default:
        return {BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA};
    }
}

// The particle module hands this code to SetCullMode unchanged, so the order of the words matters
// to the renderer too.
int32_t FaceVisibilityOf(const std::wstring& text)
{
    return FXParsing::IndexOf(text, {L"front", L"back", L"front_and_back"});
}

// The order has to match the Solid enum, which MakeSolid switches on.
int32_t SolidShapeOf(const std::wstring& text)
{
    return FXParsing::IndexOf(text, {L"cube", L"sphere", L"plane", L"cylinder", L"donut"});
}

// Each count serves its own shape and is ignored for the others. The dimensions all scale with
// size: a donut of size 3 gets 3 and 3 / 3 = 1. The caller owns the solid and keeps the mapping.
std::unique_ptr<GPU_OLD::GraphicalObject> MakeSolid(GPU_OLD::Renderer* renderer, GPU_OLD::Mapping* mapping,
                                                    const GPU_OLD::VertexFormat& format, int32_t shape, float size,
                                                    int32_t sphereSubdivisions, int32_t cylinderSegments,
                                                    int32_t donutSegments)
{
    using namespace GPU_OLD;
    const Float4 white{1.0F, 1.0F, 1.0F, 1.0F};
    switch (shape) {
    case kCube: {
        auto cube = std::make_unique<Cube>(renderer, mapping, format, size);
        cube->SetColor(white);
        return cube;
    }
    case kPlane: {
        auto quad = std::make_unique<Quad>(renderer, mapping, format, Int2{1, 1}, Float2{size, size});
        quad->SetColor(white);
        return quad;
    }
    case kCylinder: {
        auto cylinder = std::make_unique<SymetricCylinder>(renderer, mapping, format, Float2{size, size}, size / 5.0F,
                                                           cylinderSegments, cylinderSegments);
        cylinder->SetColor(white);
        return cylinder;
    }
    case kDonut: {
        auto donut = std::make_unique<Donut>(renderer, mapping, format, Float2{size, size},
                                             Float2{size / 3.0F, size / 3.0F}, donutSegments, donutSegments);
        donut->SetColor(white);
        return donut;
    }
    // The sphere also stands in for a code outside the enum, so the result is never null.
    default: {
        auto sphere = std::make_unique<SymetricSphere>(renderer, mapping, format, Float3{size, size, size},
                                                       sphereSubdivisions);
        sphere->SetColor(white);
        return sphere;
    }
    }
}

bool LoadSolidViewParameter(const GeneratorModuleProcessor& processor, const SolidView& view,
                            const std::wstring& name, const std::wstring& value, bool& accepted)
{
    if (name == L"texture") {
        // The view holds references, so this writes straight into the processor's own field. A
        // failed lookup still returns true with accepted false, which stops the caller from trying
        // the name elsewhere.
        accepted = processor.FindTexture(value, view.texture);
    } else if (name == L"camera") {
        accepted = processor.FindCamera(value, view.camera);
    } else if (name == L"size" || name == L"fov") {
        // A number that does not read keeps the old value.
        (name == L"size" ? view.size : view.fieldOfView).SetFromText(value);
        accepted = true;
    } else {
        // Here accepted is left as the caller set it.
        return false;
    }
    return true;
}

GPU_OLD::VertexFormat ColourAndNormal() { return GPU_OLD::VertexFormat::Make(true, true, {2}); }

GPU_OLD::VertexFormat ColourOnly() { return GPU_OLD::VertexFormat::Make(true, false, {2}); }

void SetTexturedUnit(GPU_OLD::Mapping& mapping, AlphaFrom alpha)
{
    using namespace GPU_OLD;
    // Unit 0 has no unit before it, so "previous" is the vertex colour; white vertices leave the
    // texture's colour as it is.
    mapping.SetColorOperation(0, {COMBINE_MULTIPLY, OPERAND_TEXTURE_COLOR, OPERAND_PREVIOUS_COLOR, 0});
    switch (alpha) {
    case kVertexAlpha:
        mapping.SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_PREVIOUS_ALPHA, 0, 0});
        break;
    case kTextureAlpha:
        mapping.SetAlphaOperation(0, {COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0});
        break;
    case kTexturedAlpha:
        // A texture alpha of 0.5 on a vertex alpha of 0.5 gives 0.25.
        mapping.SetAlphaOperation(0, {COMBINE_MULTIPLY, ALPHA_OPERAND_TEXTURE_ALPHA, ALPHA_OPERAND_PREVIOUS_ALPHA, 0});
        break;
    }
}

GPU_OLD::Texture2D* CurrentTexture(const GeneratorTexture* entry)
{
    return entry != nullptr ? entry->GetTexture() : nullptr;
}

float RandomFraction() { return static_cast<float>(std::rand()) / 2147483648.0F; }

bool IsBeat()
{
    const TempoService* tempo = TempoService::Get();
    return tempo != nullptr && tempo->IsBeat();
}

float Tempo()
{
    const TempoService* tempo = TempoService::Get();
    return tempo != nullptr ? tempo->GetTempo() : TempoService::kDefaultTempo;
}

bool ChannelValue(const wchar_t* address, float& value)
{
    const Channel* channel = ControllerService::Instance()->GetChannel(address);
    // The value is left alone when the channel is missing, so a caller can preset its default.
    if (channel == nullptr) {
        return false;
    }
    value = channel->GetValue();
    return true;
}

// The model-view is reset as well, so a camera or a translation has to be applied after this call.
// What lies nearer than 0.01 or farther than 100 is clipped.
void SetPerspective(GPU_OLD::Renderer& renderer, float fieldOfView, float aspect)
{
    GPU_OLD::TransformationMatrix* projection = renderer.GetProjectionMatrix();
    projection->LoadIdentity();
    projection->Perspective(fieldOfView, aspect, 0.01F, 100.0F);
    renderer.GetModelViewMatrix()->LoadIdentity();
}

} // namespace GeneratorModules
