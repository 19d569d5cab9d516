/*
 * Places a layer's picture in its output: moved, scaled, turned, tiled, bent by its corners, or
 * wrapped on a cube or sphere. BeforeFrame copies the layer's settings into members and decides
 * whether the pass is needed; ProcessElement then lets Draw render into the output's target, and
 * AfterFrame keeps the time from which the next rotation step is measured. The tiling shader and
 * the light are shared by all mapping elements and have their own init and release, while meshes
 * and mappings belong to each element.
 */
#include "Engine/Graph/XevMappingElement.h"

#include <algorithm>

#include "Engine/Graph/XevOutputTargetPass.h"
#include "Graph/Base/GuardedCall.h"
#include "Model/Layer.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/Shader.h"
#include "Renderer/TransformationMatrix.h"
#include "Renderer/platform_specific/OGL/DirectionnalLightOGL.h"
#include "Renderer/platform_specific/OGL/ShaderCreation.h"
#include "Service/GPULevelService.h"
#include "Service/LittleTools.h"
#include "System/Path.h"

namespace {

using namespace GPU_OLD;

// Multiplies the texture by the incoming colour, which is the lit colour on a solid and plain
// white on the keystone grid.
constexpr Int4 kColourTimesLight{COMBINE_MULTIPLY, OPERAND_TEXTURE_COLOR, OPERAND_PREVIOUS_COLOR, 0};
constexpr Int4 kColourOfTexture{COMBINE_REPLACE, OPERAND_TEXTURE_COLOR, 0, 0};
constexpr Int4 kAlphaOfTexture{COMBINE_REPLACE, ALPHA_OPERAND_TEXTURE_ALPHA, 0, 0};
// At this distance a quad of -1..1 fills the height of the 45 degree view.
constexpr float kCameraDistance = 2.415F;

// Shared by every mapping element of one engine run.
struct SharedResources {
    std::unique_ptr<PixelShaderCG> tilingShader;
    std::unique_ptr<ShaderProgramCG> tilingProgram;
    std::unique_ptr<DirectionnalLightOGL> light;
};
// Built on first use and then kept for the whole process; the GPU objects inside live only from
// InitSharedResources to ReleaseSharedResources.
SharedResources& Shared()
{
    static SharedResources shared;
    return shared;
}

bool HasLevel2()
{
    return GPULevelService::Instance()->GetLevel() >= 2;
}

VertexFormat SolidFormat()
{
    return VertexFormat::Make(true, true, {2});
}

// Light changes the colour only. Alpha is taken from the texture alone, so shading never alters
// the picture's transparency.
std::unique_ptr<Mapping> SolidMapping(Renderer* renderer)
{
    auto mapping = Mapping::Create(renderer, 1);
    mapping->SetColorOperation(0, kColourTimesLight);
    mapping->SetAlphaOperation(0, kAlphaOfTexture);
    return mapping;
}

} // namespace

XevMappingElement::XevMappingElement(Layer* layer, int index, GraphOutputRecord* const* outputRecord)
    : XevPassThroughElement("XevMappingElement", layer, index, outputRecord)
{
}

XevMappingElement::~XevMappingElement() = default;

bool XevMappingElement::InitSharedResources(Renderer* renderer)
{
    // Releasing first makes a repeated call start from nothing instead of mixing old and new
    // objects.
    ReleaseSharedResources();
    SharedResources& shared = Shared();
    const std::wstring text = LittleTools::Instance()->ReadResourceText(Path(L"shaders:tiling.psh", true));
    // Below level 2 there is no tiling shader, and this still counts as success: only the light is
    // made, and Draw checks for the missing program.
    if (HasLevel2()) {
        shared.tilingShader = CreatePixelShaderCG(renderer, text, L"CG_PROFILE_ARBFP1");
        if (shared.tilingShader == nullptr || !shared.tilingShader->IsValid()) {
            return false;
        }
        shared.tilingProgram = ShaderProgramCG::Create(shared.tilingShader.get());
        if (shared.tilingProgram == nullptr || !shared.tilingProgram->IsValid()) {
            return false;
        }
    }
    shared.light = DirectionnalLightOGL::Create(renderer, {0.0F, 0.0F, -1.0F}, {1.0F, 1.0F, 1.0F, 1.0F});
    return true;
}

void XevMappingElement::ReleaseSharedResources()
{
    SharedResources& shared = Shared();
    // The program goes before the shader it was created from, since it was given only a plain
    // pointer to it.
    shared.tilingProgram.reset();
    shared.tilingShader.reset();
    shared.light.reset();
}

bool XevMappingElement::Init(const EngineContext& context)
{
    XevPassThroughElement::Init(context);
    renderer_ = context.renderer;
    // Having no renderer is not a failure; ProcessElement then skips the drawing.
    if (renderer_ == nullptr) {
        return true;
    }
    solidMapping_ = SolidMapping(renderer_);
    surface_ = std::make_unique<GPUSurface>(renderer_, 1, SolidFormat());
    if (Mapping* own = surface_->GetMapping()) {
        own->SetAlphaOperation(0, kAlphaOfTexture);
    }
    // Sphere and cube share one mapping through a plain pointer, so solidMapping_ has to outlive
    // both.
    sphere_ = std::make_unique<SymetricSphere>(renderer_, solidMapping_.get(), SolidFormat(),
                                               Float3{0.75F, 0.75F, 0.75F}, 30);
    cube_ = std::make_unique<Cube>(renderer_, solidMapping_.get(), SolidFormat(), 1.5F);
    // White vertex colours, so the grid's colour is its texture's with or
    // without the tiling program.
    grid_ = std::make_unique<GPUGrid>(renderer_, 1, VertexFormat::Make(true, false, {2}), Float2{1.0F, 1.0F},
                                      Int2{kGridCells, kGridCells});
    gridMapping_ = SolidMapping(renderer_);
    grid_->SetMapping(gridMapping_.get());
    // The untouched grid is kept aside, three floats per position and two per texture coordinate.
    // Each keystone change starts again from this copy, so offsets do not add up from one change
    // to the next.
    if (Mesh* mesh = grid_->GetMesh()) {
        const auto count = static_cast<size_t>(mesh->GetVertexCount());
        restPositions_.assign(mesh->GetPositions(), mesh->GetPositions() + 3 * count);
        restTexCoords_.assign(mesh->GetTexCoords(0), mesh->GetTexCoords(0) + 2 * count);
    }
    // The new grid is still unbent, so a cached corner set from an earlier run must not match.
    cacheValid_ = false;
    angle_ = {};
    const Int2 size = renderer_->GetSize();
    // Taken from the renderer's size, for example 1920 by 1080 gives about 1.78; a zero height
    // falls back to 1 instead of dividing by it.
    aspect_ = size.y != 0 ? static_cast<float>(size.x) / static_cast<float>(size.y) : 1.0F;
    return true;
}

void XevMappingElement::Uninit()
{
    XevPassThroughElement::Uninit();
    // Drawables are dropped before the mappings they point to.
    grid_.reset();
    gridMapping_.reset();
    cube_.reset();
    sphere_.reset();
    surface_.reset();
    solidMapping_.reset();
    restPositions_.clear();
    restTexCoords_.clear();
    renderer_ = nullptr;
}

bool XevMappingElement::Start(const double& /*startTime*/)
{
    // Time starts again at zero here, and the grid is rebuilt at its next use.
    cacheValid_ = false;
    frameTime_ = 0.0;
    previousFrameTime_ = 0.0F;
    return true;
}

void XevMappingElement::ReadLayer()
{
    position_ = layer_->GetPosition();
    const auto size = layer_->GetSize();
    size_ = {size[0], size[1], 1.0F};
    shape_ = static_cast<uint8_t>(layer_->GetShape());
    keystoneMode_ = layer_->GetKeystoneMode() ? 1 : 0;
    // The order, four x values and then four y values, is the one UpdateKeystoneGrid unpacks.
    corners_ = {layer_->GetKeystoneX1(), layer_->GetKeystoneX2(), layer_->GetKeystoneX3(), layer_->GetKeystoneX4(),
                layer_->GetKeystoneY1(), layer_->GetKeystoneY2(), layer_->GetKeystoneY3(), layer_->GetKeystoneY4()};
    tiling_ = layer_->GetTiling();
    rotationMode_ = {static_cast<uint8_t>(layer_->GetRotationXMode() ? 1 : 0),
                     static_cast<uint8_t>(layer_->GetRotationYMode() ? 1 : 0),
                     static_cast<uint8_t>(layer_->GetRotationZMode() ? 1 : 0)};
    const auto rotation = layer_->GetRotation();
    for (size_t axis = 0; axis < 3; ++axis) {
        // The same layer value means two things. In mode 0 it is the angle itself, in half turns,
        // so 0.5 is 90 degrees; otherwise it is a speed, and angle_ keeps its last value, so a
        // spin starts from the angle that was set before.
        if (rotationMode_[axis] == 0) {
            angle_[axis] = rotation[axis];
        } else {
            speed_[axis] = rotation[axis];
        }
    }
}

void XevMappingElement::BeforeFrame(double& elapsed)
{
    // Has to come first, as IsPassThrough judges mostly by the members filled here.
    ReadLayer();
    frameTime_ = elapsed;
    passThrough_ = IsPassThrough();
}

void XevMappingElement::AfterFrame()
{
    // Stored whether or not the frame was drawn, so a layer that was passed through does not jump
    // by the time it missed.
    previousFrameTime_ = static_cast<float>(frameTime_);
}

bool XevMappingElement::IsPassThrough() const
{
    // A fully transparent layer is not worth mapping, whatever its other settings.
    if (layer_->GetTransparency() == 0.0F) {
        return true;
    }
    const bool still = position_[0] == 0.0F && position_[1] == 0.0F && position_[2] == 0.0F &&
                       size_[0] == 1.0F && size_[1] == 1.0F && size_[2] == 1.0F;
    // A spinning mode blocks the pass-through even at speed 0, because the accumulated angle may
    // not be zero.
    const bool unturned = rotationMode_[0] == 0 && rotationMode_[1] == 0 && rotationMode_[2] == 0 &&
                          angle_[0] == 0.0F && angle_[1] == 0.0F && angle_[2] == 0.0F;
    const bool flat = shape_ == 0 && tiling_ == 1.0F &&
                      std::all_of(corners_.begin(), corners_.end(), [](float v) { return v == 0.0F; });
    return still && unturned && flat;
}

// Turns the layer's z into a shift along the view axis, with the same slope k on both sides of
// zero, so there is no kink there. With k 2.4, z 1 gives 2.4, which leaves 0.015 to the camera,
// just beyond the near plane at 0.01. Towards the back it grows much faster: z -0.5 gives -2.9 and
// z -1 gives -24.
float XevMappingElement::Depth(float z, float k) noexcept
{
    if (z >= 0.0F) {
        return z * k;
    }
    const float far = 1.0F - 4.0F * z;
    return z * z * (1.0F - far * far) + k * z * (1.0F - z * z);
}

void XevMappingElement::ProcessElement()
{
    const bool skip = passThrough_ || renderer_ == nullptr;
    RunOutputTargetPass(*input_, *output_, outputRecord_, context_.renderTargetPool, skip,
                        [this](Texture2D* input, Texture2D* target) { Draw(input, target); });
}

void XevMappingElement::Draw(Texture2D* input, Texture2D* target)
{
    // A failed begin returns before EndRender, which pairs only with a begin that succeeded.
    if (renderer_->BeginRenderToTexture(target) != Result::kOK) {
        return;
    }
    GuardedCall("XevMappingElement", [&] {
        std::array<float, 3> size = size_;
        float x = position_[0];
        GraphicalObject* drawable = nullptr;
        MappedObject* flatDrawable = nullptr;
        const bool solid = shape_ == 1 || shape_ == 2;
        if (solid) {
            drawable = shape_ == 1 ? static_cast<GraphicalObject*>(cube_.get()) : sphere_.get();
            // Solids take the mean of width and height on all three axes and so keep their
            // proportions: 1.0 and 0.5 give 0.75.
            const float side = (size[0] + size[1]) * 0.5F;
            size = {side, side, side};
        } else {
            flatDrawable = surface_.get();
            // The flat quad is square, so its width is stretched to the output's aspect. The x
            // position is stretched with it, which makes a position of 1 a move by one full
            // picture width.
            size[0] *= aspect_;
            x *= aspect_;
        }
        // Solids get the smaller factor because they have depth of their own towards the camera:
        // at z 1 their centre stays 0.815 away from it.
        const float z = Depth(position_[2], solid ? 1.6F : 2.4F);
        // The grid is used only once a corner has moved; solids ignore the corners.
        if (!solid && std::any_of(corners_.begin(), corners_.end(), [](float v) { return v != 0.0F; })) {
            UpdateKeystoneGrid();
            flatDrawable = grid_.get();
        }
        if (flatDrawable != nullptr) {
            drawable = flatDrawable;
        }

        renderer_->SetViewport({0, 0}, {target->GetWidth(), target->GetHeight()});
        // Whatever the shape does not cover stays transparent black, and with blending off the
        // picture replaces the target's content, alpha included.
        renderer_->Clear({0.0F, 0.0F, 0.0F, 0.0F});
        renderer_->ClearDepth(1.0F);
        renderer_->SetRenderState(STATE_DEPTH_TEST, true);
        renderer_->SetRenderState(STATE_BLEND, false);
        renderer_->SetBlendMode({BLEND_ADD, BLEND_ONE, BLEND_ZERO});
        renderer_->SetCullMode(solid ? 0 : 2);
        TransformationMatrix* projection = renderer_->GetProjectionMatrix();
        projection->LoadIdentity();
        projection->Perspective(45.0F, aspect_, 0.01F, 100.0F);
        TransformationMatrix* modelView = renderer_->GetModelViewMatrix();
        modelView->LoadIdentity();
        DirectionnalLightOGL* light = Shared().light.get();
        if (solid) {
            renderer_->SetRenderState(STATE_LIGHTING, true);
            // The solids' sizes scale their normals too.
            renderer_->SetRenderState(STATE_NORMALIZE, true);
            // Drawn while the model view is still the identity, before the layer's own move and
            // turn enter it.
            renderer_->Draw(light);
        }

        // Each Draw advances the angles, so it must run at most once a frame. A speed of 0.1 over
        // a step of 0.02 adds 0.1 * 0.02 * 5 = 0.01, which is 1.8 degrees.
        const float dt = static_cast<float>(frameTime_) - previousFrameTime_;
        const auto rotation = layer_->GetRotation();
        for (size_t axis = 0; axis < 3; ++axis) {
            if (rotationMode_[axis] == 0) {
                continue;
            }
            speed_[axis] = rotation[axis];
            float angle = angle_[axis] + speed_[axis] * dt * 5.0F;
            // Keeps the angle within -1..1. Both ends are the same orientation, 180 and -180
            // degrees, so passing from one to the other continues the spin.
            if (angle > 1.0F) {
                angle = -1.0F;
            } else if (angle < -1.0F) {
                angle = 1.0F;
            }
            angle_[axis] = angle;
        }

        // Position 0 is the centre, and a positive y moves the picture down. Move, turn and scale
        // must keep this order, as must the three turns among themselves, because matrix products
        // do not commute.
        modelView->Translate(2.0F * x, -2.0F * position_[1], z - kCameraDistance);
        if (angle_[0] != 0.0F || angle_[1] != 0.0F || angle_[2] != 0.0F) {
            modelView->Rotate(0.0F, 1.0F, 0.0F, angle_[1] * 180.0F);
            modelView->Rotate(1.0F, 0.0F, 0.0F, angle_[0] * 180.0F);
            modelView->Rotate(0.0F, 0.0F, 1.0F, angle_[2] * -180.0F);
        }
        if (size[0] != 1.0F || size[1] != 1.0F || size[2] != 1.0F) {
            modelView->Scale(size[0], size[1], size[2]);
        }

        SharedResources& shared = Shared();
        // Without level 2 or the shared program the layer is still drawn, only untiled.
        if (HasLevel2() && tiling_ != 1.0F && shared.tilingShader != nullptr && shared.tilingProgram != nullptr) {
            ShaderParameter parameter;
            parameter.SetFloat("factor", tiling_);
            shared.tilingShader->SetParameter(parameter);
            // The parameter object is reused, so the factor has to be handed over before this line
            // refills it with the input's size in pixels.
            parameter.SetFloat2("MAX_TEX_COORDS_0", static_cast<float>(input->GetWidth()),
                                static_cast<float>(input->GetHeight()));
            shared.tilingShader->SetParameter(parameter);
            renderer_->SetShaderProgram(shared.tilingProgram.get());
        }

        if (drawable != nullptr && drawable->GetMapping() != nullptr) {
            drawable->GetMapping()->SetTexture(0, input);
            renderer_->Draw(drawable);
            // The texture belongs to this frame's input; clearing it keeps the mapping from
            // holding on to it after the draw.
            drawable->GetMapping()->SetTexture(0, nullptr);
        }
        if (solid) {
            // The renderer is shared, and flat layers do not set these states themselves, so they
            // would otherwise be drawn lit.
            renderer_->SetRenderState(STATE_LIGHTING, false);
            renderer_->SetRenderState(STATE_NORMALIZE, false);
            renderer_->Render(light);
        }
    });
    renderer_->EndRender();
}

void XevMappingElement::UpdateKeystoneGrid()
{
    // The mesh is rewritten only when a corner or the mode differs from the last build; a still
    // keystone costs this comparison.
    if (cacheValid_ && corners_ == cachedCorners_ && keystoneMode_ == cachedKeystoneMode_) {
        return;
    }
    cachedCorners_ = corners_;
    cachedKeystoneMode_ = keystoneMode_;
    cacheValid_ = true;
    Mesh* mesh = grid_ != nullptr ? grid_->GetMesh() : nullptr;
    if (mesh == nullptr || restPositions_.empty()) {
        return;
    }
    const auto& [x1, x2, x3, x4, y1, y2, y3, y4] = corners_;
    // Goes into the drawn positions only. The texture coordinates below are computed from x and y
    // without it.
    const Float2 offset = renderer_->GetPixelCenterCorrection({kGridCells + 1, kGridCells + 1});
    float* positions = mesh->GetPositions();
    float* texCoords = mesh->GetTexCoords(0);
    constexpr int32_t across = kGridCells + 1;
    for (int32_t i = 0; i <= kGridCells; ++i) {
        const float v = static_cast<float>(i) / static_cast<float>(kGridCells);
        for (int32_t j = 0; j <= kGridCells; ++j) {
            const float u = static_cast<float>(j) / static_cast<float>(kGridCells);
            // Vertices are numbered row by row, with one more vertex than cells in each row.
            const auto vertex = static_cast<size_t>(i * across + j);
            // Spreads the four corner offsets over the grid by bilinear weights that add up to 1.
            // Corner 1 sits at u 0, v 0, corner 3 at u 1, v 0, corner 4 at u 1, v 1 and corner 2
            // at u 0, v 1. With x1 0.2 and the rest 0, corner 1 moves by 0.2, the centre by 0.05
            // and the other corners not at all.
            const float x = restPositions_[3 * vertex] +
                            (x1 * (1 - u) * (1 - v) + x3 * u * (1 - v) + x4 * u * v + x2 * (1 - u) * v);
            const float y = restPositions_[3 * vertex + 1] +
                            (y1 * (1 - u) * (1 - v) + y3 * u * (1 - v) + y4 * u * v + y2 * (1 - u) * v);
            positions[3 * vertex] = x + offset.x;
            positions[3 * vertex + 1] = y + offset.y;
            // Mode 1 takes the texture from where the vertex ends up, so the picture stays in
            // place and the corners only cut its outline: x -0.8 reads at 0.1, and y 1 reads at 0.
            // Mode 0 keeps the original coordinates, which bends the picture along with the
            // corners.
            if (keystoneMode_ == 1) {
                texCoords[2 * vertex] = (x + 1.0F) * 0.5F;
                texCoords[2 * vertex + 1] = 1.0F - (y + 1.0F) * 0.5F;
            } else {
                texCoords[2 * vertex] = restTexCoords_[2 * vertex];
                texCoords[2 * vertex + 1] = restTexCoords_[2 * vertex + 1];
            }
        }
    }
    // The loop changes only the mesh's own arrays; both have to be committed before the bent grid
    // can be drawn.
    mesh->CommitPositions();
    mesh->CommitTexCoords(0);
    ++gridUploads_;
}
