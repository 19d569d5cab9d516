/*
 * Colours, keys and crops a layer's picture by drawing it once into a target of the layer's output
 * size. Before each frame the element copies the layer's settings, picks the surface and shader
 * for the mask type and decides whether the input can go on untouched; the drawing step then works
 * from those stored values alone. From GPU level 2 up the work is done by pixel programs held in
 * one static store, while each element owns its surfaces and its key lookup texture. Below that
 * level a single surface with fixed texture operations does the tint and crop. Init has to come
 * first, since it creates these resources and the first key.
 */
#include "Engine/Graph/XevMaskingElement.h"

#include <cmath>
#include <cstring>

#include "Engine/Graph/XevOutputTargetPass.h"
#include "Graph/Base/GuardedCall.h"
#include "Model/Layer.h"
#include "Renderer/Mapping.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shader.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/ShaderCreation.h"
#include "Service/GPULevelService.h"
#include "Service/LittleTools.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"

namespace {

using namespace GPU_OLD;

constexpr Int4 kColourTimesVertex{COMBINE_MULTIPLY, OPERAND_TEXTURE_COLOR, OPERAND_PREVIOUS_COLOR, 0};
constexpr Int4 kAlphaOfTexture{COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0};
// The neutral saturation and value: SATURATION and VALUE 0.5 scaled by 255/128.
constexpr float kUnitScale = 0.99609375F;

// The three programs every layer masking element shares: luma, chroma, plain.
struct SharedShaders {
    // Tells that creation was attempted, not that it succeeded: it is set even when a shader
    // failed or the GPU level needs none.
    bool created = false;
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<PixelShaderCG> shaders[3];
    std::unique_ptr<ShaderProgramCG> programs[3];
};
// Built on first use and shared by all elements; the pointers an element takes from here are
// borrowed.
SharedShaders& Shared()
{
    static SharedShaders shared;
    return shared;
}

constexpr const wchar_t* kShaderFiles[3] = {L"shaders:luma_keying.psh", L"shaders:chroma_keying.psh",
                                            L"shaders:rgb.psh"};

void CreateSharedShaders(Renderer* renderer, uint8_t level)
{
    SharedShaders& shared = Shared();
    if (level >= 2) {
        shared.width = GPULevelService::Instance()->ClampTextureSize(1024);
        shared.height = GPULevelService::Instance()->ClampTextureSize(2);
        for (size_t i = 0; i < 3; ++i) {
            const std::wstring text = LittleTools::Instance()->ReadResourceText(Path(kShaderFiles[i], true));
            shared.shaders[i] = CreatePixelShaderCG(renderer, text, L"CG_PROFILE_ARBFP1");
            // A shader that fails leaves its slot and program null, and the other two are still
            // made. It is not tried again until the store has been released, because created is
            // set regardless.
            if (shared.shaders[i] == nullptr) {
                continue;
            }
            // Only the luma and chroma shaders get the filter size; the plain one at index 2 does
            // no keying.
            if (i < 2) {
                ShaderParameter size;
                size.SetFloat2("filterSize", static_cast<float>(shared.width), static_cast<float>(shared.height));
                shared.shaders[i]->SetParameter(size);
            }
            shared.programs[i] = ShaderProgramCG::Create(shared.shaders[i].get());
        }
    }
    shared.created = true;
}

void ReleaseSharedShaders()
{
    SharedShaders& shared = Shared();
    for (size_t i = 0; i < 3; ++i) {
        // The program goes before the shader because it was created from a raw pointer to it.
        shared.programs[i].reset();
        shared.shaders[i].reset();
    }
    shared.created = false;
}

VertexFormat KeyFormat()
{
    return VertexFormat::Make(false, false, {3});
}

} // namespace

XevMaskingElement::XevMaskingElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
    : XevPassThroughElement("XevMaskingElement", layer, index, outputRecord)
{
}

// Defined here, where PixelBuffer and BitmapTexture2D are complete types; the header only declares
// them, and unique_ptr needs the full type to delete.
XevMaskingElement::~XevMaskingElement() = default;

bool XevMaskingElement::Init(const EngineContext& context)
{
    XevPassThroughElement::Init(context);
    renderer_ = context.renderer;
    level_ = GPULevelService::Instance()->GetLevel();
    // Without a renderer Init still succeeds; ProcessElement then finds renderer_ null and hands
    // the input on.
    if (renderer_ == nullptr) {
        return true;
    }
    if (!Shared().created) {
        CreateSharedShaders(renderer_, level_);
    }
    if (level_ >= 2) {
        const SharedShaders& shared = Shared();
        filterBitmap_ = PixelBuffer::Create(shared.width, shared.height, 3, true);
        if (filterBitmap_ != nullptr) {
            // BuildFilter writes nothing for types other than 1 and 2, so the bitmap is zeroed
            // here to keep uninitialised memory out of the upload. The size uses the pitch, which
            // covers any row padding.
            std::memset(filterBitmap_->GetData(), 0,
                        static_cast<size_t>(filterBitmap_->GetPitch()) * static_cast<size_t>(shared.height));
            filterTexture_ = BitmapTexture2D::CreateFromBitmap(renderer_, filterBitmap_.get(), 0);
        }
        lumaSurface_ = std::make_unique<GPUCropSurface>(renderer_, 2, KeyFormat());
        lumaSurface_->SetTexture(1, filterTexture_.get());
        chromaSurface_ = std::make_unique<GPUCropSurface>(renderer_, 1, KeyFormat());
        plainSurface_ = std::make_unique<GPUCropSurface>(renderer_, 1, KeyFormat());
    } else {
        basicSurface_ = std::make_unique<GPUCropSurface>(renderer_, 1, VertexFormat::Make(true, false, {2}));
        if (Mapping* mapping = basicSurface_->GetMapping()) {
            mapping->SetColorOperation(0, kColourTimesVertex);
            mapping->SetAlphaOperation(0, kAlphaOfTexture);
        }
    }
    ReadLayer();
    // The filter is built from the layer's first values, whatever the stored ones.
    maskType_ = static_cast<uint8_t>(layer_->GetMaskType());
    // Storing the values here also means the first ReadMask sees no change and does not build the
    // same filter twice.
    maskCentre_ = layer_->GetMaskCenter();
    maskWidth_ = layer_->GetMaskWidth();
    maskSmoothing_ = layer_->GetMaskSmooth();
    if (level_ >= 2) {
        if (filterBitmap_ != nullptr && filterTexture_ != nullptr) {
            BuildFilter(*filterBitmap_, maskType_, maskCentre_, maskWidth_, maskSmoothing_);
            filterTexture_->Upload();
        }
        SelectShader();
    }
    return true;
}

void XevMaskingElement::Uninit()
{
    XevPassThroughElement::Uninit();
    // The first element to reach this releases the shared programs; later ones find created false
    // and skip it.
    if (Shared().created) {
        ReleaseSharedShaders();
    }
    shader_ = nullptr;
    program_ = nullptr;
    surface_ = nullptr;
    // Detach the filter from the surface before the texture is destroyed below.
    if (lumaSurface_) {
        lumaSurface_->SetTexture(1, nullptr);
    }
    filterTexture_.reset();
    filterBitmap_.reset();
    lumaSurface_.reset();
    chromaSurface_.reset();
    plainSurface_.reset();
    basicSurface_.reset();
    renderer_ = nullptr;
}

void XevMaskingElement::ReadLayer()
{
    colour_ = layer_->GetColour();
    const auto hsv = layer_->GetHsv();
    // Saturation and value of 0.5 become exactly 0.99609375, which is kUnitScale, so IsPassThrough
    // can compare with ==.
    hsv_ = {hsv[0] * (255.0F / 256.0F), hsv[1] * (255.0F / 128.0F), hsv[2] * (255.0F / 128.0F)};
    const auto c1 = layer_->GetCroppingPoint1();
    const auto c2 = layer_->GetCroppingPoint2();
    const auto c3 = layer_->GetCroppingPoint3();
    const auto c4 = layer_->GetCroppingPoint4();
    // Each coordinate is neutral at 0.5, which yields the full picture: (0,0), (1,0), (1,1),
    // (0,1). Larger values pull a corner inwards from its own side: 0.75 gives 2 * 0.75 - 1 = 0.5
    // for a left x and 2 - 2 * 0.75 = 0.5 for a right x, so both meet in the middle.
    corners_ = {Float2{2.0F * c1[0] - 1.0F, 2.0F * c1[1] - 1.0F}, Float2{2.0F - 2.0F * c2[0], 2.0F * c2[1] - 1.0F},
                Float2{2.0F - 2.0F * c3[0], 2.0F - 2.0F * c3[1]}, Float2{2.0F * c4[0] - 1.0F, 2.0F - 2.0F * c4[1]}};
    softness_ = layer_->GetCroppingSoftness();
}

void XevMaskingElement::ReadMask()
{
    const auto type = static_cast<uint8_t>(layer_->GetMaskType());
    const float centre = layer_->GetMaskCenter();
    const float width = layer_->GetMaskWidth();
    const float smoothing = layer_->GetMaskSmooth();
    // Rebuilding and uploading the filter is skipped while all four values are unchanged.
    if (type == maskType_ && centre == maskCentre_ && width == maskWidth_ && smoothing == maskSmoothing_) {
        return;
    }
    maskType_ = type;
    maskCentre_ = centre;
    maskWidth_ = width;
    maskSmoothing_ = smoothing;
    if (filterBitmap_ != nullptr && filterTexture_ != nullptr) {
        BuildFilter(*filterBitmap_, maskType_, maskCentre_, maskWidth_, maskSmoothing_);
        filterTexture_->Upload();
    }
}

void XevMaskingElement::BeforeFrame(double& /*elapsed*/)
{
    ReadLayer();
    const auto bc = layer_->GetBrightnessContrast();
    brightness_ = bc[0];
    contrast_ = bc[1];
    // Below level 2 there is no shader to take the tint, so it travels as the surface colour,
    // which the texture operation set in Init multiplies with the picture.
    if (level_ < 2) {
        surface_ = basicSurface_.get();
        if (surface_ != nullptr) {
            surface_->SetColor({colour_[0], colour_[1], colour_[2], 1.0F});
        }
    } else {
        ReadMask();
        SelectShader();
    }
    // Must come last: IsPassThrough tests the members refreshed above, and ProcessElement relies
    // on the stored answer.
    passThrough_ = IsPassThrough();
}

// Surface and program are chosen as a pair, because only the luma surface carries the filter as a
// second texture. Types 1 and 2 take luma, 3 and 4 chroma, and anything else the plain program.
void XevMaskingElement::SelectShader()
{
    SharedShaders& shared = Shared();
    size_t which = 2;
    surface_ = plainSurface_.get();
    if (maskType_ == 1 || maskType_ == 2) {
        which = 0;
        surface_ = lumaSurface_.get();
    } else if (maskType_ == 3 || maskType_ == 4) {
        which = 1;
        surface_ = chromaSurface_.get();
    }
    shader_ = shared.shaders[which].get();
    program_ = shared.programs[which].get();
}

bool XevMaskingElement::IsPassThrough() const
{
    // A transparency of exactly 0 passes the input on whatever the other settings are.
    if (layer_->GetTransparency() == 0.0F) {
        return true;
    }
    const bool rest = corners_[0].x == 0.0F && corners_[0].y == 0.0F && corners_[1].x == 1.0F &&
                      corners_[1].y == 0.0F && corners_[2].x == 1.0F && corners_[2].y == 1.0F &&
                      corners_[3].x == 0.0F && corners_[3].y == 1.0F;
    // The tests are exact, so the smallest deviation causes a draw. The mask type does not count
    // below level 2, where no key is applied.
    return brightness_ == 0.5F && contrast_ == 0.0F && colour_[0] == 1.0F && colour_[1] == 1.0F &&
           colour_[2] == 1.0F && hsv_[0] == 0.0F && hsv_[1] == kUnitScale && hsv_[2] == kUnitScale && rest &&
           softness_ == 0.0F && (maskType_ == 0 || level_ < 2);
}

void XevMaskingElement::BuildFilter(PixelBuffer& bitmap, int32_t type, float centre, float width, float smoothing)
{
    if (type != 1 && type != 2) {
        return;
    }
    const int32_t n = bitmap.GetWidth();
    uint8_t* row = bitmap.GetData();
    for (int32_t i = 0; i < n; ++i) {
        const float e = static_cast<float>(i) / static_cast<float>(n);
        float f = 0.0F;
        // The key is 1 within width of the centre and falls linearly to 0 over smoothing on both
        // sides. With centre 0.5, width 0.1 and smoothing 0.2, column 256 of 1024 has e = 0.25 and
        // f = (0.25 - 0.2) / 0.2 = 0.25. When smoothing is 0 both ramp ranges are empty, so the
        // divisions by it are not reached.
        if (e < centre - width - smoothing) {
            f = 0.0F;
        } else if (e < centre - width) {
            f = (e - (centre - width - smoothing)) / smoothing;
        } else if (e <= centre + width) {
            f = 1.0F;
        } else if (e <= centre + width + smoothing) {
            f = 1.0F - (e - (centre + width)) / smoothing;
        }
        // Type 2 stores the key and type 1 its inverse, with fractions cut off: f = 0.25 gives 63
        // for type 2 and 191 for type 1.
        const auto byte = static_cast<uint8_t>(type == 2 ? std::trunc(f * 255.0F) : std::trunc(255.0F - f * 255.0F));
        std::memset(row + 4 * i, byte, 4);
    }
    for (int32_t y = 1; y < bitmap.GetHeight(); ++y) {
        // Rows are stepped by pitch, but only the 4 * n bytes of pixels are copied.
        std::memcpy(bitmap.GetData() + static_cast<ptrdiff_t>(y) * bitmap.GetPitch(), row,
                    static_cast<size_t>(4 * n));
    }
}

void XevMaskingElement::ProcessElement()
{
    const bool skip = passThrough_ || renderer_ == nullptr || surface_ == nullptr;
    RunOutputTargetPass(*input_, *output_, outputRecord_, context_.renderTargetPool, skip,
                        [this](Texture2D* input, Texture2D* target) { Draw(input, target); });
}

void XevMaskingElement::Draw(Texture2D* input, Texture2D* target)
{
    // EndRender pairs with a successful begin, so a failure returns before reaching it.
    if (renderer_->BeginRenderToTexture(target) != Result::kOK) {
        return;
    }
    GuardedCall("XevMaskingElement", [&] {
        if (level_ >= 2) {
            renderer_->SetViewport({0, 0}, {target->GetWidth(), target->GetHeight()});
        }
        // Whatever the crop leaves uncovered stays transparent black. With blending off, the drawn
        // pixels replace this rather than mix with it.
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer_->SetRenderState(STATE_DEPTH_TEST, false);
        renderer_->SetRenderState(STATE_BLEND, false);
        if (level_ >= 2 && shader_ != nullptr) {
            ShaderParameter parameter;
            parameter.SetFloat3("color", colour_[0], colour_[1], colour_[2]);
            shader_->SetParameter(parameter);
            parameter.SetFloat3("hsv", hsv_[0], hsv_[1], hsv_[2]);
            shader_->SetParameter(parameter);
            parameter.SetFloat("offset", 0.0F);
            shader_->SetParameter(parameter);
            // Half the contrast is taken off the brightness, which is centred on 0.5: brightness
            // 0.5 and contrast 0.4 send -0.2, and the neutral pair sends 0.
            parameter.SetFloat("brightness", (brightness_ - 0.5F) + (-0.5F * contrast_));
            shader_->SetParameter(parameter);
            parameter.SetFloat("contrast", contrast_);
            shader_->SetParameter(parameter);
            parameter.SetFloat("maskCenter", maskCentre_);
            shader_->SetParameter(parameter);
            parameter.SetFloat("maskWidth", maskWidth_);
            shader_->SetParameter(parameter);
            parameter.SetFloat("maskSmoothing", maskSmoothing_);
            shader_->SetParameter(parameter);
            // The even types, 2 and 4, are the inverted forms of the luma and chroma keys.
            parameter.SetFloat("maskInvert", maskType_ == 2 || maskType_ == 4 ? 1.0F : 0.0F);
            shader_->SetParameter(parameter);
            if (program_ != nullptr) {
                renderer_->SetShaderProgram(program_);
            }
        }
        surface_->SetTexture(0, input);
        surface_->DrawFitted(corners_, softness_);
        // The input is bound for this draw only, so the surface keeps no reference to a picture
        // that the element does not own.
        surface_->SetTexture(0, nullptr);
    });
    renderer_->EndRender();
}
