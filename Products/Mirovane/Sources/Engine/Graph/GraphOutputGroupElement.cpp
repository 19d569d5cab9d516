/*
 * Composes the group's surfaces into its off-screen target and hands that target on through the
 * output pin. ProcessFrame draws into a multisampled target when the group has one: background
 * first, then the pictures and plain aids, then the aids of selected surfaces, then rubber band,
 * highlight border and mouse cross, and last the resolve. The two surface passes walk the same Z
 * order and share a rule for who marks a surface, so a change to it must be made in both. Programs
 * are looked up by pass name, and a step whose program is missing is left out.
 */
#include "Engine/Graph/GraphOutputGroupElement.h"

#include <gsl/narrow>

#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "Engine/Graph/GraphShading.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphSourceData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenGridData.h"
#include "Log/ZelLog.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

namespace {

constexpr auto kColor = GPU::shaderParameterHash("g_vColor");
constexpr auto kFlashValue = GPU::shaderParameterHash("g_vFlashValue");
constexpr auto kInvertMask = GPU::shaderParameterHash("g_invertMask");
constexpr auto kCheckerSize = GPU::shaderParameterHash("g_checkerSizeValue");
constexpr auto kCheckerDimensions = GPU::shaderParameterHash("g_checkerDimensionsValue");
constexpr auto kTexcoords = GPU::shaderParameterHash("g_mTexcoords");
constexpr auto kTex0 = GPU::shaderParameterHash("Tex0S");
constexpr auto kTex1 = GPU::shaderParameterHash("Tex1S");

constexpr Zel::Vector4D<float> kWhite{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Zel::Vector4D<float> kTestScreenGrey{0.5f, 0.5f, 0.5f, 0.0f};
constexpr Zel::Vector4D<float> kWarpGridLines{0.70980394f, 0.70980394f, 0.70980394f, 0.4f};
constexpr EGROUPTESTPATTERNMODE kTestScreenGreyMode{1};
constexpr EGROUPTESTPATTERNMODE kTestScreenPictureMode{2};

// A NaN counts as set.
bool IsSet(float value) { return !(value == 0.0f); }

// A locked surface does not flash, even while its flash value is set.
bool IsFlashing(const GraphVirtualScreenData& surface)
{
    return IsSet(surface.GetSelectionFlash()) && !surface.IsLocked();
}

Zel::Matrix4x4 Identity() { return GPU::TransformationMatrix::Identity(); }

void Draw(const GPU::RendererPtr& renderer, AweSome::MeshLineSimple* mesh)
{
    if (mesh)
        mesh->Render(renderer);
}

void Draw(const GPU::RendererPtr& renderer, AweSome::MeshSprites* mesh)
{
    if (mesh)
        mesh->Render(renderer);
}

} // namespace

GraphOutputGroupElement::GraphOutputGroupElement(const GraphCoreInitParams& params, GraphData& graphData,
                                                 GraphOutputGroupData& group)
    : GraphCoreElement(params, "GraphOutputGroupElement"), graphData_(&graphData), groupData_(&group),
      renderer_(params.renderer), inputPin_(MakeGraphObject<GraphTexturePin>(*this, PIN_DIRECTION_INPUT)),
      outputPin_(MakeGraphObject<GraphTexturePin>(*this, PIN_DIRECTION_OUTPUT))
{
    AddPin(*inputPin_);
    AddPin(*outputPin_);
}

GraphOutputGroupElement::~GraphOutputGroupElement() { Destroy(); }

void GraphOutputGroupElement::Destroy()
{
    GraphCoreElement::Destroy();
    renderer_.reset();
    graphData_.reset();
    groupData_.reset();
    inputPin_.reset();
    outputPin_.reset();
}

// A lookup and nothing more: unlike the editor element's use(), it leaves the current program
// alone. Callers make the program current, set its parameters and then apply them. The result can
// be null.
std::shared_ptr<GPU::ShaderProgram> GraphOutputGroupElement::program(const char* pass) const
{
    return GraphShading::Program(initParams_.drawingRenderer, pass);
}

void GraphOutputGroupElement::resetMatrices() { GraphShading::ResetMatrices(*renderer_); }

// Compares the texture with the sizes of the source frame and of the zone; neither pointer may be
// null. For a 1920x1080 source and a 640x360 zone, a 640x360 texture gives true and a 1920x1080
// one false, selected or not. The two cases part at another size such as 800x600: true for a
// selected surface, false for an unselected one. If the zone is as large as the frame, a texture
// of that size gives false.
bool GraphOutputGroupElement::ReceivedFullTextureSize(const GPU::Texture2D* texture,
                                                      const SQoxVirtualScreenSamplingRenderZoneInfo* zone,
                                                      bool selected)
{
    const auto width = int64_t(texture->GetDesc().width);
    const auto height = int64_t(texture->GetDesc().height);
    const bool frameSize = width == zone->sourceSize[0] && height == zone->sourceSize[1];
    if (selected)
        return !frameSize;
    const bool zoneSize = width == zone->zoneSize[0] && height == zone->zoneSize[1];
    return zoneSize && !frameSize;
}

// The last argument asks for a flashing program, whose g_vFlashValue is set in
// DrawUnselectedVirtualScreens.
std::shared_ptr<GPU::ShaderProgram> GraphOutputGroupElement::getCorrectMeshShaderProgram(
    GraphVirtualScreenData* surface) const
{
    return GraphShading::SurfaceProgram(initParams_.drawingRenderer, *surface, graphData_->options.checkerOverlay,
                                        IsFlashing(*surface));
}

void GraphOutputGroupElement::ProcessFrame(const double&)
{
    if (!groupData_ || !renderer_ || !groupData_->GetGroupTarget())
        return;
    // The source hands on nothing in this graph; what comes is let go.
    boost::intrusive_ptr<GPU::Texture2D> input = inputPin_->GetTexture();

    GPU::RenderTarget2D* target = groupData_->GetGroupTarget();
    GPU::RenderTarget2D* drawTarget = groupData_->GetMultiSampledTarget() ? groupData_->GetMultiSampledTarget() : target;
    renderer_->SetRenderTarget(gsl::span<GPU::RenderTarget2D* const>(&drawTarget, 1), nullptr);
    // The viewport is taken from the plain target even when drawing goes to the multisampled one,
    // so both have to agree in size.
    renderer_->SetViewport({0, 0, int32_t(target->GetDesc().width), int32_t(target->GetDesc().height)});
    const EGROUPTESTPATTERNMODE mode = groupData_->GetTestScreenMode();
    renderer_->Clear(0x1, mode == kTestScreenGreyMode ? kTestScreenGrey : Zel::Vector4D<float>{0, 0, 0, 0}, 1.0f);
    resetMatrices();
    renderer_->SetRasterizerState({0});
    renderer_->SetBlendState(GraphShading::kAlphaBlending);
    renderer_->SetDepthStencilState({0});
    renderer_->SetSamplerState(0, GraphShading::kClampedAnisotropic);
    renderer_->SetSamplerState(1, GraphShading::kClampedLinear);

    // Drawn before the surfaces, so that it lies behind them.
    if (mode == kTestScreenPictureMode) {
        if (auto textured = program("shader_textured")) {
            renderer_->SetShaderProgram(textured);
            renderer_->ApplyShaderParameters();
            renderer_->SetResource(0, groupData_->GetOutputGroupTestScreenTexture());
            if (auto* quad = graphData_->GetIdentityQuad())
                quad->Render(renderer_);
        }
    }

    DrawUnselectedVirtualScreens();
    DrawSelectedVirtualScreens();

    GraphOutputEditorData* editor = graphData_->GetOutputEditor();
    // The rubber band belongs to the group open in the editor, so other groups must not show it.
    // The fill is shared with the editor's view, while the outline has a mesh of its own for the
    // outputs.
    if (editor && editor->GetCurrentGroup() == groupData_.get() && editor->GetRubberBand().active) {
        if (auto colored = program("shader_colored")) {
            renderer_->SetShaderProgram(colored);
            renderer_->ApplyShaderParameters();
            Draw(renderer_, editor->GetRubberBandFill());
            Draw(renderer_, editor->GetRubberBandOutputOutline());
        }
    }

    // The highlight time is handed to the shader as the flash value, so the border is skipped when
    // it is zero.
    if (IsSet(groupData_->GetHighlightTime()) && groupData_->GetSelectionBorder()) {
        if (auto flash = program("shader_colored_flash")) {
            flash->SetFloat(kFlashValue, groupData_->GetHighlightTime());
            flash->SetFloat4(kColor, kWhite);
            renderer_->SetShaderProgram(flash);
            renderer_->ApplyShaderParameters();
            Draw(renderer_, groupData_->GetSelectionBorder());
        }
    }

    if (graphData_->GetHoveredGroupId() == groupData_->GetId() && graphData_->options.fullScreenMouse) {
        if (auto lines = program("shader_line_pass")) {
            renderer_->SetShaderProgram(lines);
            renderer_->ApplyShaderParameters();
            Draw(renderer_, graphData_->GetMouseCrossMesh());
        }
    }

    // The resolve comes after the last draw, since it fills the plain target from what the
    // multisampled one holds at that moment. A negative result means failure: the multisampled
    // target is given up, and while the group has none, drawing goes straight into the plain
    // target.
    if (GPU::RenderTarget2D* multiSampled = groupData_->GetMultiSampledTarget()) {
        if (renderer_->ResolveResource(target, multiSampled) < 0) {
            ZEL_LOG_INFO("Failed to resolve multisampled rendertarget, disabling multisampling");
            groupData_->DropMultiSampledTarget();
        }
    }
    // The plain target is handed on in both cases, never the multisampled one.
    outputPin_->SetTexture(target);
}

// Covers more than its name says: the picture of a selected surface is drawn here as well, and
// just its aids are left to DrawSelectedVirtualScreens. The pictures need no editing option, so
// they appear whether or not fullScreenEditing is on.
void GraphOutputGroupElement::DrawUnselectedVirtualScreens()
{
    const bool live = graphData_->GetSource() && graphData_->GetSource()->IsConnectToZelkor();
    const bool names = graphData_->options.surfaceNames;
    const bool editing = graphData_->options.fullScreenEditing;
    const auto size = groupData_->GetSize();
    // Held already as the shaders take it.
    const float checkerStrength = graphData_->options.checkerStrength;
    const GraphOutputGroupData::SurfaceList surfaces = groupData_->GetOutputZOrder();
    for (const auto& surface : surfaces) {
        if (!surface || surface->IsRemoved() || !surface->IsVisible())
            continue;
        auto shader = getCorrectMeshShaderProgram(surface.get());
        if (!shader)
            continue;
        renderer_->SetShaderProgram(shader);
        GraphVirtualScreenData* partner = surface->GetPartner();
        // The partner supplies the picture; black stands in when there is no partner or it has no
        // texture.
        GPU::Texture2D* picture = partner ? partner->GetSamplingTexture() : nullptr;
        GraphShading::BindTexture(*renderer_, *shader, kTex0, picture ? picture : graphData_->GetBlackTexture());
        if (surface->IsMaskEnabled())
            GraphShading::BindTexture(*renderer_, *shader, kTex1, surface->GetMaskTexture());
        shader->SetFloat(kFlashValue, surface->GetSelectionFlash());
        shader->SetFloat4(kColor, kWhite);
        shader->SetFloat(kInvertMask, surface->IsMaskInverted() ? 1.0f : 0.0f);
        shader->SetFloat(kCheckerSize, checkerStrength);
        shader->SetFloat2(kCheckerDimensions, {size.x, size.y});
        // The identity stays in use unless a source is connected and the picture passes the size
        // test; then the crop's matrix replaces it.
        Zel::Matrix4x4 texcoords = Identity();
        if (live && picture && partner) {
            // The cast is unchecked and relies on the partner's virtual screen being a sampling
            // one.
            const auto& zone = static_cast<QoxVirtualScreenSampling*>(partner->GetVirtualScreen())->GetRenderZoneInfo();
            if (ReceivedFullTextureSize(picture, &zone, surface->IsSelected()))
                texcoords = GraphShading::ZoneTexcoords(zone.crop);
        }
        shader->SetMatrix(kTexcoords, texcoords);
        renderer_->ApplyShaderParameters();
        if (auto* mesh = surface->GetStaticMesh())
            mesh->Render(renderer_);
        if (auto* triangles = surface->GetTriangleMesh())
            triangles->Render(renderer_);

        // Without fullScreenEditing the outputs show pictures and no surface aids. A selected but
        // locked surface does go on, as DrawSelectedVirtualScreens skips it and it would otherwise
        // have no outline.
        if (!editing || (surface->IsSelected() && !surface->IsLocked()))
            continue;
        if (names && surface->NameFitsOnOutput() && surface->GetHighlightedNameTexture() &&
            surface->GetOutputNameSprite()) {
            if (auto textured = program("shader_textured")) {
                renderer_->SetShaderProgram(textured);
                resetMatrices();
                renderer_->ApplyShaderParameters();
                renderer_->SetResource(0, surface->GetPlainNameTexture());
                Draw(renderer_, surface->GetOutputNameSprite());
            }
        }
        if (auto lines = program("shader_line_pass")) {
            renderer_->SetShaderProgram(lines);
            renderer_->ApplyShaderParameters();
            Draw(renderer_, surface->GetOutputOutline());
        }
        if (surface->GetGeometryType() == VSGEOM_GRID) {
            if (auto lines = program("shader_line_colorarg_pass")) {
                lines->SetFloat4(kColor, kWarpGridLines);
                renderer_->SetShaderProgram(lines);
                renderer_->ApplyShaderParameters();
                if (auto* grid = surface->GetGridData())
                    Draw(renderer_, grid->GetOutputSegments());
            }
        }
    }
}

// Marks the selected, unlocked surfaces: name, border and handles, then the warp grid's lines and
// points. It runs after the pictures are complete, so a surface higher in the Z order cannot hide
// the aids of a lower one.
void GraphOutputGroupElement::DrawSelectedVirtualScreens()
{
    if (!graphData_->options.fullScreenEditing)
        return;
    const bool names = graphData_->options.surfaceNames;
    const GraphOutputGroupData::SurfaceList surfaces = groupData_->GetOutputZOrder();
    for (const auto& surface : surfaces) {
        if (!surface || surface->IsRemoved() || !surface->IsVisible() || !surface->IsSelected() || surface->IsLocked())
            continue;
        // Both programs are fetched up front and tested where they are used, so a missing one
        // drops its own steps without touching the rest.
        auto textured = program("shader_textured");
        auto lines = program("shader_line_pass");
        if (names && surface->NameFitsOnOutput() && surface->GetHighlightedNameTexture() &&
            surface->GetOutputNameSprite() && textured) {
            renderer_->SetShaderProgram(textured);
            renderer_->ApplyShaderParameters();
            renderer_->SetResource(0, surface->GetHighlightedNameTexture());
            Draw(renderer_, surface->GetOutputNameSprite());
        }
        if (lines) {
            renderer_->SetShaderProgram(lines);
            renderer_->ApplyShaderParameters();
            // The border's last line is the up tick, which the outputs leave out.
            if (auto* border = surface->GetOutputBorder(); border && border->GetCapacity() > 0)
                border->Render(renderer_, border->GetCapacity() - 1);
            Draw(renderer_, surface->GetOutputEdgeLine());
        }
        // Handles belong to a single selection; with several surfaces selected, just names and
        // lines mark them.
        if (surface->IsOnlySelected() && textured) {
            // The count is tested so that one less cannot fall below zero; 9 sprites draw 8.
            // gsl::narrow throws if the value does not fit an int32_t.
            if (auto* handles = surface->GetOutputHandles(); handles && handles->GetSpriteCount() > 0) {
                renderer_->SetShaderProgram(textured);
                renderer_->ApplyShaderParameters();
                renderer_->SetResource(0, graphData_->GetGUITexture());
                // Without the rotation handle, the last one.
                handles->Render(renderer_, gsl::narrow<int32_t>(handles->GetSpriteCount() - 1));
            }
        }
        GraphVirtualScreenGridData* grid = surface->GetGridData();
        // The border and handles above serve other geometries too; from here on a warp grid and
        // its data are needed.
        if (surface->GetGeometryType() != VSGEOM_GRID || !grid)
            continue;
        if (lines) {
            // Made current again because the handles may have switched to the textured program.
            renderer_->SetShaderProgram(lines);
            renderer_->ApplyShaderParameters();
            Draw(renderer_, grid->GetOutputSegments());
            Draw(renderer_, grid->GetOutputEdgeLines());
        }
        if (surface->IsOnlySelected() && textured) {
            renderer_->SetShaderProgram(textured);
            renderer_->ApplyShaderParameters();
            renderer_->SetResource(0, graphData_->GetGUITexture());
            Draw(renderer_, grid->GetOutputControlPoints());
            Draw(renderer_, grid->GetOutputGhostPoints());
        }
    }
}
