/*
 * Composes each output group's surfaces into a render target and draws that picture onto the
 * displays' swap chains. An output element pulls its group element, which collects what each
 * visible surface draws with, joins neighbours with equal looks into batched meshes, and sets the
 * result on its pin. The output element then draws it span by span through warp meshes, with
 * colour correction and soft edges. Graph keeps one element per group and output, and
 * ReconstructGraph matches them to the graph data. Batches live from frame to frame and are
 * refilled only when their meshes change.
 */
#include "Engine/Graph/Graph.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <utility>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "Engine/Graph/GraphSEGCData.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "GPU/Renderer/ShaderProgram.h"
#include "Log/ZelLog.h"
#include "Model/QoxSpanElement.h"

namespace {

constexpr GPU::BlendState kGroupBlend{0x0A102841};
constexpr GPU::BlendState kOutputBlend{0x00040010};
constexpr GPU::SamplerState kAnisotropicClamp{0x02020255};
constexpr GPU::SamplerState kLinearClamp{0x02020215};
constexpr uint64_t kClearColour = 0x1;
constexpr uint64_t kClearColourAndDepth = 0x3;
const Zel::Vector4D<float> kGridNoColor{1.0f, 1.0f, 1.0f, 1.0f};

// Parameter names hashed at compile time, so setting one needs no string; each must match the name
// in the shader programs.
constexpr GPU::ShaderParameterHash kTex0 = GPU::shaderParameterHash("Tex0S");
constexpr GPU::ShaderParameterHash kTex1 = GPU::shaderParameterHash("Tex1S");
constexpr GPU::ShaderParameterHash kInvertMask = GPU::shaderParameterHash("g_invertMask");
constexpr GPU::ShaderParameterHash kTexcoords = GPU::shaderParameterHash("g_mTexcoords");
constexpr GPU::ShaderParameterHash kTexSize = GPU::shaderParameterHash("g_mTexSize0");
constexpr GPU::ShaderParameterHash kEdgeOffset = GPU::shaderParameterHash("EdgeOffset");
constexpr GPU::ShaderParameterHash kEdgeScale = GPU::shaderParameterHash("EdgeScale");
constexpr GPU::ShaderParameterHash kEdgeCentre = GPU::shaderParameterHash("EdgeDatas_A");
constexpr GPU::ShaderParameterHash kEdgeCurve = GPU::shaderParameterHash("EdgeDatas_P");
constexpr GPU::ShaderParameterHash kGamma = GPU::shaderParameterHash("Gamma");
constexpr GPU::ShaderParameterHash kBrightnessContrast = GPU::shaderParameterHash("BrightnessContrast");
constexpr GPU::ShaderParameterHash kColour = GPU::shaderParameterHash("g_vColor");
constexpr GPU::ShaderParameterHash kOffset = GPU::shaderParameterHash("Offset");

// Clears transforms left by earlier drawing; without a current render state there is nothing to
// clear.
void ResetMatrices(const GPU::RendererPtr& renderer)
{
    if (const std::shared_ptr<GPU::RenderState>& state = renderer->GetCurrentRenderState()) {
        state->worldMatrix.LoadIdentity();
        state->viewMatrix.LoadIdentity();
        state->projectionMatrix.LoadIdentity();
    }
}

const std::shared_ptr<GPU::ShaderProgram>* Program(AweSome::AweSomeRenderer* facade, const char* name)
{
    // A missing facade, pool, entry or program all give null, so callers test one pointer. The
    // result points into the pool and takes no reference of its own.
    if (facade == nullptr || !facade->shaderProgramPool) {
        return nullptr;
    }
    const std::shared_ptr<GPU::ShaderProgram>* program = facade->shaderProgramPool->Find(name);
    return program != nullptr && *program ? program : nullptr;
}

// Maps the zone's part of the whole frame onto a picture of the zone alone.
Zel::Matrix4x4 ZoneTexcoords(const SQoxVirtualScreenSamplingRenderZoneInfo& zone)
{
    const float pu = zone.crop[0];
    const float pv = zone.crop[1];
    const float qu = zone.crop[2];
    const float qv = zone.crop[3];
    // Moves the zone's corner to 0, then stretches the zone to the length 1. With crop {0.5, 1, 1,
    // 0.5} the shift is -0.5 and the scale 2 on both axes, so u = 0.75 becomes 0.5. Vertically
    // crop[3] maps to 0 and crop[1] to 1.
    Zel::Matrix4x4 translation = GPU::TransformationMatrix::Identity();
    translation.m[12] = -pu;
    translation.m[13] = -qv;
    Zel::Matrix4x4 scale = GPU::TransformationMatrix::Identity();
    scale.m[0] = 1.0f / (qu - pu);
    scale.m[5] = 1.0f / (pv - qv);
    return GPU::Multiply(translation, scale);
}

// The GL texture and its target behind a shell, for telling whether two
// shells hold the same texture.
std::pair<uint32_t, uint32_t> GLTexture(const GPU::Texture2D* texture)
{
    // A texture without a GL side gives {0, 0}, which SameLook does not accept as a match by name.
    const GPU::OGLTexture2DImpl* impl = texture != nullptr ? texture->GetOGLImpl() : nullptr;
    return impl != nullptr ? std::pair<uint32_t, uint32_t>{impl->glTexture, impl->glTarget}
                           : std::pair<uint32_t, uint32_t>{0, 0};
}

// The layout every surface mesh is made with: only such meshes share a batch.
bool Batchable(const std::shared_ptr<GPU::GPUMesh>& mesh)
{
    // The layouts are compared by address, so a mesh must use the shared layout array itself; an
    // equal copy does not count. The stride has to match because Refill copies the vertices as raw
    // bytes.
    return mesh && mesh->GetVertexBuffer() && mesh->GetInputLayout().data() == GPU::layoutDoubleTexCoord.data() &&
           mesh->GetVertexBuffer()->GetStride() == sizeof(GPU::VERTEX_3P2T2T);
}

} // namespace

// The false makes the pointer adopt the reference a new pin starts with; counting it again would
// keep the pin alive for good. The pin in turn holds this element until Destroy.
GraphOutputGroupElement::GraphOutputGroupElement(const GraphCoreInitParams& params, GraphData& root,
                                                 GraphOutputGroupData& group)
    : GraphCoreElement(params, "GraphOutputGroupElement"), root_(&root), group_(&group), renderer_(params.renderer),
      pin_(new GraphTexturePin(*this, PIN_OUTPUT), false)
{
    AddPin(*pin_);
}

void GraphOutputGroupElement::Destroy()
{
    // The pins give up their references to this element here, so the caller must hold one of its
    // own. Destroy runs again when the last reference is released, and then finds everything
    // already empty.
    GraphCoreElement::Destroy();
    batches_.clear();
    looks_.clear();
    renderer_.reset();
    root_.reset();
    group_.reset();
    pin_.reset();
}

void GraphOutputGroupElement::ProcessFrame(const double& /*time*/)
{
    GPU::RenderTarget2D* target = group_ ? group_->GetRenderTarget() : nullptr;
    if (target == nullptr || !renderer_) {
        return;
    }
    renderer_->SetRasterizerState(GPU::RasterizerState{0});
    renderer_->SetBlendState(kGroupBlend);
    renderer_->SetDepthStencilState(GPU::DepthStencilState{0});
    GPU::RenderTarget2D* multisampled = group_->GetMultiSampledRenderTarget();
    // Surfaces are drawn into the multisampled target when the group has one and resolved into the
    // plain target below; otherwise they go straight into the plain one.
    const std::array<GPU::RenderTarget2D*, 1> targets{multisampled != nullptr ? multisampled : target};
    renderer_->SetRenderTarget(targets, nullptr);
    renderer_->SetViewport({0, 0, static_cast<int32_t>(target->GetDesc().width),
                            static_cast<int32_t>(target->GetDesc().height)});
    // With the debug tools on, areas no surface covers show up in green.
    const Zel::Vector4D<float> clear =
        root_->AreDebugToolsEnabled() ? Zel::Vector4D<float>{0.0f, 0.5f, 0.3f, 1.0f} : Zel::Vector4D<float>{};
    renderer_->Clear(kClearColourAndDepth, clear, 1.0f);
    ResetMatrices(renderer_);
    renderer_->SetSamplerState(0, kAnisotropicClamp);
    renderer_->SetSamplerState(1, kLinearClamp);

    AweSome::AweSomeRenderer* facade = params_.facade;
    // Looked up once a frame rather than once a surface.
    const std::array<const std::shared_ptr<GPU::ShaderProgram>*, 3> programs{
        Program(facade, "shader_textured_texcoparams_rect"), Program(facade, "shader_blackmasktextured_rect"),
        Program(facade, "shader_transmasktextured_rect")};
    looks_.clear();
    // The list's order decides what covers what, so looks_ keeps it.
    for (const auto& surface : group_->GetZOrderedSurfaces()) {
        if (!surface || surface->IsRemoved() || !surface->IsVisible()) {
            continue;
        }
        SurfaceLook look;
        look.surface = surface.get();
        // The index follows the order of the programs above: 0 without a mask, 1 for a mask mode
        // other than 0, 2 for mask mode 0. A surface whose program is missing is left out of this
        // frame.
        look.program = programs[!surface->IsMaskEnabled() ? 0 : surface->GetMaskMode() != 0 ? 1 : 2];
        if (look.program == nullptr) {
            continue;
        }
        // A surface without a picture yet is drawn with the black texture, so it still covers what
        // lies beneath it.
        look.picture =
            surface->GetSamplingTexture() != nullptr ? surface->GetSamplingTexture() : root_->GetBlackTexture();
        look.mask = surface->GetMaskTexture();
        look.pictureName = GLTexture(look.picture);
        look.maskName = GLTexture(look.mask);
        look.invertMask = surface->IsMaskInverted() ? 1.0f : 0.0f;
        look.texcoords = GPU::TransformationMatrix::Identity();
        if (look.picture != nullptr) {
            const SQoxVirtualScreenSamplingRenderZoneInfo& zone = surface->GetRenderZoneInfo();
            // The picture's size tells which kind it is. For a 960x540 zone of a 1920x1080 source,
            // a 960x540 picture holds the zone alone and needs the remapping, while a 1920x1080
            // one keeps the mesh's coordinates. A zone as large as its source needs none either.
            const auto width = static_cast<int32_t>(look.picture->GetDesc().width);
            const auto height = static_cast<int32_t>(look.picture->GetDesc().height);
            // The host sent the cropped zone alone rather than the whole frame.
            if (width == zone.zoneSize[0] && height == zone.zoneSize[1] &&
                (width != zone.sourceSize[0] || height != zone.sourceSize[1])) {
                look.texcoords = ZoneTexcoords(zone);
            }
            look.pictureSize = {static_cast<float>(width), static_cast<float>(height)};
            // The "_rect" programs take picture coordinates in pixels and divide
            // them by the picture's size; the meshes carry them from 0 to 1.
            Zel::Matrix4x4 pixels = GPU::TransformationMatrix::Identity();
            pixels.m[0] = look.pictureSize.x;
            pixels.m[5] = look.pictureSize.y;
            // The zone's mapping comes first, then the pixels: a coordinate that the zone maps to
            // 0.5 becomes 480 on a picture 960 wide.
            look.texcoords = GPU::Multiply(look.texcoords, pixels);
        }
        looks_.push_back(look);
    }
    // Every draw call costs the driver its state checks, whatever it draws:
    // the surfaces that draw with the same program, pictures and parameters
    // one after another (zones sharing one host picture) go in one call.
    // Within a call the triangles are drawn in order, so later surfaces
    // still cover earlier ones.
    size_t batchIndex = 0;
    // Only neighbours are joined. Looks A A B A give the runs 0 to 2, 2 to 3 and 3 to 4: drawing
    // the last A with the first two would put it beneath B.
    for (size_t first = 0; first < looks_.size();) {
        size_t end = first + 1;
        while (end < looks_.size() && SameLook(looks_[first], looks_[end])) {
            ++end;
        }
        DrawRun(first, end, batchIndex);
        first = end;
    }
    // Drops the batches this frame did not use: after three last frame and one now, one remains.
    batches_.resize(std::min(batches_.size(), batchIndex));
    // The target must no longer be bound for drawing when it is resolved into and then sampled by
    // the outputs.
    renderer_->UnBindRenderTargets();
    // A failed resolve costs the group its multisampled target, but the plain target is still
    // handed on for this frame.
    if (multisampled != nullptr && renderer_->ResolveResource(target, multisampled) < 0) {
        ZEL_LOG_INFO("Failed to resolve multisampled rendertarget, disabling multisampling");
        group_->DropMultiSampledTarget();
    }
    pin_->SetTexture(target);
}

bool GraphOutputGroupElement::SameLook(const SurfaceLook& a, const SurfaceLook& b)
{
    // Two shells may wrap one GL texture, so equal names match as well as equal pointers; the name
    // 0 means no texture and proves nothing.
    const bool samePicture = a.picture == b.picture || (a.pictureName.first != 0 && a.pictureName == b.pictureName);
    const bool sameMask = a.mask == b.mask || (a.maskName.first != 0 && a.maskName == b.maskName);
    // The matrices are compared byte by byte. Values that are equal but stored differently, such
    // as 0 and -0, merely cost a separate draw call.
    return a.program == b.program && samePicture && sameMask &&
           a.invertMask == b.invertMask && a.pictureSize == b.pictureSize &&
           std::memcmp(a.texcoords.m, b.texcoords.m, sizeof(a.texcoords.m)) == 0;
}

void GraphOutputGroupElement::ApplyLook(const SurfaceLook& look)
{
    const std::shared_ptr<GPU::ShaderProgram>& program = *look.program;
    renderer_->SetShaderProgram(program);
    const int pictureSlot = program->GetTextureSlot(kTex0, GPU::SHADER_PARAMETER_TEXTURE2D);
    // A negative slot means the program has no such texture; the program for surfaces without a
    // mask need not have a second one.
    if (pictureSlot >= 0) {
        renderer_->SetResource(pictureSlot, look.picture);
    }
    const int maskSlot = program->GetTextureSlot(kTex1, GPU::SHADER_PARAMETER_TEXTURE2D);
    if (maskSlot >= 0) {
        renderer_->SetResource(maskSlot, look.mask);
    }
    program->SetFloat(kInvertMask, look.invertMask);
    if (look.picture != nullptr) {
        program->SetFloat2(kTexSize, look.pictureSize);
    }
    program->SetMatrix(kTexcoords, look.texcoords);
    // Comes after the last parameter, so that the draw calls that follow use the complete set.
    renderer_->ApplyShaderParameters();
}

void GraphOutputGroupElement::DrawRun(size_t first, size_t end, size_t& batchIndex)
{
    // The first look serves the whole run, since the others were found equal to it.
    ApplyLook(looks_[first]);
    // A single surface is drawn from its own meshes, as copying it into a batch would save no
    // call.
    if (end - first > 1) {
        if (batchIndex >= batches_.size()) {
            batches_.resize(batchIndex + 1);
        }
        Batch& batch = batches_[batchIndex];
        if (Refill(batch, first, end)) {
            // Advances only when the batch was filled, so a slot whose run could not be batched is
            // offered to the next run.
            ++batchIndex;
            // The count is in triangles, 36 indices making 12, and comes from the batch because
            // its buffers may be larger than this run needs.
            renderer_->DrawMesh(batch.mesh.get(), 0, static_cast<int>(batch.indexCount / 3));
            return;
        }
    }
    // The way for single surfaces and for runs that cannot be batched: same look, one call per
    // mesh, in the same order as a batch.
    for (size_t i = first; i < end; ++i) {
        const GraphVirtualScreenData& surface = *looks_[i].surface;
        if (surface.GetGridMesh() != nullptr) {
            surface.GetGridMesh()->Render(renderer_);
        }
        if (surface.GetTriangleMesh() != nullptr) {
            surface.GetTriangleMesh()->Render(renderer_);
        }
    }
}

// Makes the batch hold the meshes of the run and returns whether it can be drawn. It first looks
// for a batch that is still current, then measures the run, makes larger buffers if needed, and
// copies vertices and indices. On false the caller draws the surfaces one by one.
bool GraphOutputGroupElement::Refill(Batch& batch, size_t first, size_t end)
{
    constexpr uint64_t kStride = sizeof(GPU::VERTEX_3P2T2T);
    // The meshes in drawing order: each surface's grid, then its triangles.
    const auto forEachMesh = [&](auto&& visit) {
        for (size_t i = first; i < end; ++i) {
            const GraphVirtualScreenData& surface = *looks_[i].surface;
            if (surface.GetGridMesh() != nullptr && !visit(surface.GetGridMesh()->GetMesh())) {
                return false;
            }
            if (surface.GetTriangleMesh() != nullptr && !visit(surface.GetTriangleMesh()->GetMesh())) {
                return false;
            }
        }
        return true;
    };
    // Kept while the run has the same meshes: a surface's meshes are made
    // anew when its geometry changes, and a static one keeps the vertices it
    // was made with; a dynamic one is compared with the copy last uploaded.
    if (batch.mesh) {
        const uint8_t* kept = batch.mesh->GetVertexBuffer()->GetData();
        size_t count = 0;
        const bool same = forEachMesh([&](const std::shared_ptr<GPU::GPUMesh>& mesh) {
            if (count >= batch.meshes.size() || batch.meshes[count].mesh != mesh) {
                return false;
            }
            const BatchMember& member = batch.meshes[count++];
            GPU::VertexBuffer& vertices = *mesh->GetVertexBuffer();
            // A dynamic mesh can change its vertices while staying the same object, so its bytes
            // are compared with the stretch of the batch that starts at its first vertex.
            return !member.dynamic || std::memcmp(kept + member.firstVertex * kStride, vertices.GetData(),
                                                  vertices.GetVertexCount() * kStride) == 0;
        });
        // The count catches a run that has become shorter: two meshes that match the first two of
        // a batch of three still lead to a refill.
        if (same && count == batch.meshes.size()) {
            return true;
        }
    }
    // Measured before anything is written, so a run that is refused leaves the batch untouched.
    uint64_t vertices = 0;
    uint64_t indices = 0;
    const bool batchable = forEachMesh([&](const std::shared_ptr<GPU::GPUMesh>& mesh) {
        if (!Batchable(mesh)) {
            return false;
        }
        const uint64_t n = mesh->GetVertexBuffer()->GetVertexCount();
        const std::shared_ptr<GPU::IndexBuffer>& index = mesh->GetIndexBuffer();
        // Rounded down to whole triangles, 8 indices counting as 6; a leftover would shift the
        // triangles of the meshes behind it. A mesh without an index buffer counts one index per
        // vertex. The copying below must round the same way, or it would write a different number
        // than was reserved.
        indices += (index ? index->GetIndexCount() : n) / 3 * 3;
        vertices += n;
        return true;
    });
    if (!batchable || vertices == 0) {
        // The slot stays for the next run that can use it.
        return false;
    }
    const GPU::VertexBuffer* vertexBuffer = batch.mesh ? batch.mesh->GetVertexBuffer().get() : nullptr;
    const GPU::IndexBuffer* indexBuffer = batch.mesh ? batch.mesh->GetIndexBuffer().get() : nullptr;
    // Larger buffers are kept and reused; new ones are made only when the run does not fit.
    if (vertexBuffer == nullptr || indexBuffer == nullptr || vertexBuffer->GetVertexCount() < vertices ||
        indexBuffer->GetIndexCount() < indices) {
        batch.mesh.reset();
        std::shared_ptr<GPU::GPUMesh> mesh;
        // Indices are 4 bytes wide because those of the joined meshes can pass 65535 even where
        // each mesh alone fits in 2 bytes.
        if (renderer_->CreateMesh(GPU::layoutDoubleTexCoord, {vertices, 1}, {indices, 1, 4}, mesh) < 0 || !mesh ||
            !mesh->GetVertexBuffer() || !mesh->GetIndexBuffer()) {
            // Emptied completely, so that no list of meshes stays behind without the buffers it
            // described.
            batch = Batch{};
            return false;
        }
        batch.mesh = std::move(mesh);
    }
    uint8_t* vertexOut = batch.mesh->GetVertexBuffer()->GetData();
    auto* indexOut = reinterpret_cast<uint32_t*>(batch.mesh->GetIndexBuffer()->GetData());
    batch.meshes.clear();
    // The number of vertices copied so far, and so the offset for the next mesh's indices. After a
    // mesh of 4 vertices, index 2 of the next one becomes 6.
    uint64_t base = 0;
    uint64_t written = 0;
    forEachMesh([&](const std::shared_ptr<GPU::GPUMesh>& mesh) {
        const uint64_t n = mesh->GetVertexBuffer()->GetVertexCount();
        std::memcpy(vertexOut + base * kStride, mesh->GetVertexBuffer()->GetData(), n * kStride);
        if (const std::shared_ptr<GPU::IndexBuffer>& index = mesh->GetIndexBuffer()) {
            const uint64_t m = index->GetIndexCount() / 3 * 3;
            const uint8_t* data = index->GetData();
            for (uint64_t j = 0; j < m; ++j) {
                uint32_t value = 0;
                // Indices of 2 bytes are widened and others read as 4 bytes; memcpy makes no
                // demand on the alignment of the data.
                if (index->GetIndexSize() == 2) {
                    uint16_t small = 0;
                    std::memcpy(&small, data + 2 * j, sizeof(small));
                    value = small;
                } else {
                    std::memcpy(&value, data + 4 * j, sizeof(value));
                }
                indexOut[written++] = static_cast<uint32_t>(base) + value;
            }
        } else {
            // Vertices without indices already stand in triangle order, so they are numbered in
            // sequence: 7 vertices at base 4 give the indices 4 to 9, and the seventh is not
            // drawn.
            for (uint64_t j = 0; j < n / 3 * 3; ++j) {
                indexOut[written++] = static_cast<uint32_t>(base + j);
            }
        }
        // Records where the mesh's vertices begin and whether they may change, which is what the
        // check at the top needs next frame.
        batch.meshes.push_back({mesh, base, mesh->GetVertexBuffer()->IsDynamic()});
        base += n;
        return true;
    });
    batch.vertexCount = vertices;
    batch.indexCount = indices;
    // Called once both buffers are filled. Their data stays readable afterwards and serves as the
    // copy that dynamic meshes are compared with.
    batch.mesh->GetVertexBuffer()->UpdateBuffer();
    batch.mesh->GetIndexBuffer()->UpdateBuffer();
    return true;
}

// Has one input pin, through which the group element is pulled and its picture arrives; as above,
// the pointer adopts the new pin's first reference.
GraphOutputElement::GraphOutputElement(const GraphCoreInitParams& params, GraphData& root, GraphOutputData& output)
    : GraphCoreElement(params, "GraphOutputElement"), root_(&root), output_(&output), renderer_(params.renderer),
      pin_(new GraphTexturePin(*this, PIN_INPUT), false)
{
    AddPin(*pin_);
}

void GraphOutputElement::Destroy()
{
    GraphCoreElement::Destroy();
    renderer_.reset();
    root_.reset();
    output_.reset();
    pin_.reset();
}

void GraphOutputElement::ProcessFrame(const double& /*time*/)
{
    const GPU::DisplaySettingsOutputPtr& display = output_ ? output_->GetDisplaySettingsOutput() : nullptr;
    // A disabled or unidentified display, or one without a swap chain, is passed over without
    // touching the renderer's state.
    if (!display || !display->enabled_ || !display->uniqueIdentifier_ || !renderer_) {
        return;
    }
    const std::shared_ptr<GPU::SwapChain> swapChain = renderer_->GetSwapChain(*display->uniqueIdentifier_);
    if (!swapChain) {
        return;
    }
    // Takes the reference out of the pin, so the pin is empty for the next frame and the picture
    // lives until this method returns. Taken before the blackout check, so the pin does not hold a
    // picture through a blackout.
    const boost::intrusive_ptr<GPU::Texture2D> picture = pin_->GetTexture();
    renderer_->SetRenderTarget(swapChain);
    ResetMatrices(renderer_);
    renderer_->SetRasterizerState(GPU::RasterizerState{0});
    renderer_->SetBlendState(kOutputBlend);
    renderer_->SetDepthStencilState(GPU::DepthStencilState{0});
    renderer_->Clear(kClearColour, {0.0f, 0.0f, 0.0f, 0.0f}, 1.0f);
    // Checked after the clear, so a blackout shows black and not the last picture.
    if (root_->IsBlackout()) {
        return;
    }
    AweSome::AweSomeRenderer* facade = params_.facade;
    const Zel::Vector2D<int> span = output_->GetSpanResolution();
    const auto resX = static_cast<float>(span.x);
    const auto resY = static_cast<float>(span.y);
    for (const auto& data : output_->GetSpans()) {
        const Zel::Vector2D<int> origin = data->GetViewportOrg();
        const Zel::Vector2D<int> size = data->GetViewportSize();
        renderer_->SetViewport({origin.x, origin.y, size.x, size.y});
        // Used without colour correction, and equal to 1 / 2.4: a corrected span with a gamma of
        // 2.4 for each colour is drawn with the same exponents.
        Zel::Vector3D<float> gamma{0.41666666f, 0.41666666f, 0.41666666f};
        Zel::Vector2D<float> brightnessContrast{0.0f, 0.0f};
        const QoxSpanElement* element = data->GetSpanElement();
        if (element != nullptr && element->IsColorTransformEnabled()) {
            const QoxSpanColorCorrection& colour = element->GetColorCorrection();
            gamma = {1.0f / static_cast<float>(colour.gammaRed), 1.0f / static_cast<float>(colour.gammaGreen),
                     1.0f / static_cast<float>(colour.gammaBlue)};
            const auto brightness = static_cast<float>(colour.brightness);
            const auto contrast = static_cast<float>(colour.contrast);
            // Brightness 0.5 with contrast 0 gives {0, 0}, the same pair as without correction;
            // brightness 0.5 with contrast 1 gives {-0.5, 1}.
            brightnessContrast = {brightness - 0.5f - 0.5f * contrast, contrast};
        }
        const std::shared_ptr<GPU::ShaderProgram>* program = nullptr;
        // Scale and offset describe a line across the span for each edge. Scale 0 with offset 1 is
        // constantly 1, so an edge that is not active has no ramp.
        Zel::Vector4D<float> scale{0.0f, 0.0f, 0.0f, 0.0f};
        Zel::Vector4D<float> offset{1.0f, 1.0f, 1.0f, 1.0f};
        std::array<float, 4> centre{0.5f, 0.5f, 0.5f, 0.5f};
        std::array<float, 4> curve{1.0f, 1.0f, 1.0f, 1.0f};
        const bool edges = data->IsSoftEdgeProcessingEnabled() && data->HasSoftEdge();
        if (edges) {
            program = Program(facade, "shader_edge_blending");
            if (program != nullptr) {
                for (int i = 0; i < 4; ++i) {
                    const auto edge = static_cast<QoxSpanElement::EdgeIndex>(i);
                    if (!element->IsEdgeActive(edge)) {
                        continue;
                    }
                    const auto w = static_cast<float>(element->GetSEWidth(edge));
                    switch (i) {
                    case 0:
                        // The width is in pixels and the line in fractions of the span's
                        // resolution. With a width of 192 and a resolution of 1920 the scale is
                        // 10, so the line rises from 0 at the edge to 1 at 0.1.
                        scale.x = 1.0f / (w / resX);
                        offset.x = 0.0f;
                        break;
                    case 1:
                        scale.y = 1.0f / (w / resY);
                        offset.y = 0.0f;
                        break;
                    case 2:
                        // The mirrored line for the far edge: with the same numbers, scale -10 and
                        // offset 10 give 1 at 0.9 and 0 at 1.
                        scale.z = -1.0f / (w / resX);
                        offset.z = 1.0f / (w / resX);
                        break;
                    default:
                        scale.w = -1.0f / (w / resY);
                        offset.w = 1.0f / (w / resY);
                        break;
                    }
                    centre[static_cast<size_t>(i)] = static_cast<float>(element->GetSECenter(edge));
                    curve[static_cast<size_t>(i)] = static_cast<float>(element->GetSECurve(edge));
                }
            }
        } else {
            program = Program(facade, "shader_geocorr_helper");
        }
        // Without its program the span is left as cleared, and the other spans are still drawn.
        if (program == nullptr) {
            continue;
        }
        renderer_->SetShaderProgram(*program);
        if (edges) {
            (*program)->SetFloat4(kEdgeOffset, offset);
            (*program)->SetFloat4(kEdgeScale, scale);
            (*program)->SetFloat4(kEdgeCentre, {centre[0], centre[1], centre[2], centre[3]});
            (*program)->SetFloat4(kEdgeCurve, {curve[0], curve[1], curve[2], curve[3]});
        }
        (*program)->SetFloat3(kGamma, gamma);
        (*program)->SetFloat2(kBrightnessContrast, brightnessContrast);
        (*program)->SetFloat4(kColour, kGridNoColor);
        (*program)->SetFloat2(kOffset, {0.0f, 0.0f});
        renderer_->ApplyShaderParameters();
        renderer_->SetResource(0, picture.get());
        if (data->GetWarpMesh() != nullptr) {
            data->GetWarpMesh()->Render(renderer_);
        }
    }
}

int32_t Graph::Init(GraphData& data)
{
    // Kept for as long as the graph lives and let go of in Destroy.
    data_ = &data;
    ReconstructGraph(data);
    return 0;
}

// Brings the elements in line with the data and keeps those that still apply, along with their
// batches. With groups 1 and 2 known and 2 and 3 in the data, 2 stays, 3 is made and 1 goes.
// Outputs are handled likewise, and the connections are made afresh at the end.
void Graph::ReconstructGraph(GraphData& data)
{
    for (auto& [id, element] : groups_) {
        element->SetSeen(false);
        // Old connections are dropped for kept elements too, since a group may have lost or
        // exchanged an output.
        element->DisconnectPins();
    }
    for (const auto& [id, group] : data.GetGroups()) {
        // A group that feeds no output gets no element, and one made earlier stays unmarked and is
        // removed below.
        if (group->GetOutputs().empty()) {
            continue;
        }
        auto found = groups_.find(id);
        if (found != groups_.end()) {
            found->second->SetSeen(true);
            continue;
        }
        auto element = boost::intrusive_ptr<GraphOutputGroupElement>(
            new GraphOutputGroupElement(params_, data, *group), false);
        // The element list takes its own reference beside the one in the map.
        AddGraphElement(*element);
        groups_[id] = element;
    }
    for (auto it = groups_.begin(); it != groups_.end();) {
        if (it->second->IsSeen()) {
            ++it;
            continue;
        }
        // The map's reference keeps the element alive through its Destroy, and erasing the entry
        // lets go of it last. The iterator continues from what erase returns, as the erased one is
        // no longer valid.
        RemoveGraphElement(*it->second);
        it->second->Destroy();
        it = groups_.erase(it);
    }
    for (auto& [id, element] : outputs_) {
        element->SetSeen(false);
        element->DisconnectPins();
    }
    for (const auto& [id, output] : data.GetOutputs()) {
        auto found = outputs_.find(id);
        if (found != outputs_.end()) {
            found->second->SetSeen(true);
            continue;
        }
        auto element =
            boost::intrusive_ptr<GraphOutputElement>(new GraphOutputElement(params_, data, *output), false);
        AddGraphElement(*element);
        outputs_[id] = element;
    }
    for (auto it = outputs_.begin(); it != outputs_.end();) {
        if (it->second->IsSeen()) {
            ++it;
            continue;
        }
        RemoveGraphElement(*it->second);
        it->second->Destroy();
        it = outputs_.erase(it);
    }
    // Runs after both maps are settled, so links are made between the elements that remain. A
    // group may feed several outputs; its element is still drawn once a frame.
    for (const auto& [groupId, group] : data.GetGroups()) {
        auto element = groups_.find(groupId);
        if (element == groups_.end()) {
            // A group without outputs has no element by design, so only one with outputs is worth
            // a message.
            if (!group->GetOutputs().empty()) {
                ZEL_LOG_INFO("Graph: Reconstruct: Syncing problem with output group!");
            }
            continue;
        }
        for (const auto& [outputId, output] : group->GetOutputs()) {
            auto found = outputs_.find(outputId);
            if (found == outputs_.end()) {
                ZEL_LOG_INFO("Graph: Reconstruct: Syncing problem with output!");
                continue;
            }
            // The display's element has the input pin and the group's the output pin; in the other
            // order Connect would refuse the pair.
            Connect(found->second->GetInputPin(), element->second->GetOutputPin());
        }
    }
}

void Graph::Destroy()
{
    // The list lets go first while the maps still hold the elements. Each Destroy then breaks the
    // cycle between an element and its pin, and clearing the maps drops the references left. A
    // second call, as when the last reference is released, finds nothing more to do.
    RemoveGraphElements();
    for (auto& [id, element] : groups_) {
        element->Destroy();
    }
    groups_.clear();
    for (auto& [id, element] : outputs_) {
        element->Destroy();
    }
    outputs_.clear();
    data_.reset();
}
