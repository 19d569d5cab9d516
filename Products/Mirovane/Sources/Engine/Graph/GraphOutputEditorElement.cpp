/*
 * Renders one frame of the editing view into its swap chain, going through a multisampled target
 * when the editor has one. ProcessFrame lays down the canvas, lets drawSurfaces put the pictures
 * on it in Z order and drawSelectedSurfaces add the aids for selected surfaces, then draws the
 * overlays that lie on top. The passes share the renderer's current program, resource slot 0 and
 * rasterizer state, so a pass inherits whatever the one before left set. Both surface passes fetch
 * the current group again and rely on ProcessFrame having found it non-null.
 */
#include "Engine/Graph/GraphOutputEditorElement.h"

#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "Engine/Graph/GraphEditorViewDrawing.h"
#include "Engine/Graph/GraphOutputGroupElement.h"
#include "Engine/Graph/GraphShading.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphSourceData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenGridData.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

namespace {

constexpr auto kColor = GPU::shaderParameterHash("g_vColor");
constexpr auto kInvertMask = GPU::shaderParameterHash("g_invertMask");
constexpr auto kCheckerSize = GPU::shaderParameterHash("g_checkerSizeValue");
constexpr auto kCheckerDimensions = GPU::shaderParameterHash("g_checkerDimensionsValue");
constexpr auto kTexcoords = GPU::shaderParameterHash("g_mTexcoords");
constexpr auto kTex0 = GPU::shaderParameterHash("Tex0S");
constexpr auto kTex1 = GPU::shaderParameterHash("Tex1S");

constexpr Zel::Vector4D<float> kViewClear{0.2f, 0.22745098f, 0.2627451f, 0.0f};
constexpr Zel::Vector4D<float> kGreyCanvas{0.5f, 0.5f, 0.5f, 1.0f};
constexpr Zel::Vector4D<float> kBlackCanvas{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Zel::Vector4D<float> kWarpGridLines{0.70588237f, 0.70980394f, 0.70980394f, 0.4f};
constexpr Zel::Vector4D<float> kCanvasBorder{0.15686275f, 0.5019608f, 0.84313726f, 0.4f};
constexpr EGROUPTESTPATTERNMODE kTestScreenGreyMode{1};
constexpr EGROUPTESTPATTERNMODE kTestScreenPictureMode{2};

// A null mesh is skipped here, which lets callers pass a getter's result straight in.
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

// The border's lines without the last one (the up tick) unless shown.
void DrawLines(const GPU::RendererPtr& renderer, AweSome::MeshLineSimple* mesh, bool withLast)
{
    if (!mesh)
        return;
    // A capacity of 5 draws 5 lines with the last and 4 without it. The test for zero matters
    // because the count is unsigned: 0 - 1 would wrap to 4294967295.
    const uint32_t capacity = mesh->GetCapacity();
    if (withLast)
        mesh->Render(renderer, capacity);
    else if (capacity > 0)
        mesh->Render(renderer, capacity - 1);
}

} // namespace

// The intrusive pointers take a share in both data objects, so the references must name
// reference-counted objects. The renderer may be null: the border mesh then stays uncreated, and
// ProcessFrame returns before it would use it.
GraphOutputEditorElement::GraphOutputEditorElement(const GraphCoreInitParams& params, GraphData& graphData,
                                                   GraphOutputEditorData& editor)
    : GraphCoreElement(params, "GraphOutputEditorElement"), graphData_(&graphData), editorData_(&editor),
      renderer_(params.renderer), inputPin_(MakeGraphObject<GraphTexturePin>(*this, PIN_DIRECTION_INPUT)),
      borderLines_(std::make_unique<AweSome::MeshLineSimple>())
{
    AddPin(*inputPin_);
    if (renderer_)
        borderLines_->Create(renderer_, 4);
}

GraphOutputEditorElement::~GraphOutputEditorElement() { Destroy(); }

// The destructor calls this as well, so after an explicit call the whole sequence runs a second
// time and its steps have to bear that. With the pointers reset, a later ProcessFrame finds
// nothing to work with and returns.
void GraphOutputEditorElement::Destroy()
{
    GraphCoreElement::Destroy();
    renderer_.reset();
    graphData_.reset();
    editorData_.reset();
    inputPin_.reset();
    if (borderLines_)
        borderLines_->Destroy();
}

bool GraphOutputEditorElement::IsTerminal()
{
    return GraphEditorViewDrawing::ViewIsDrawable(renderer_, editorData_.get());
}

// The surface must not be null. The last argument is the flash choice, which the group element
// takes from the surface's flash value and lock; the editor passes false and so never asks for a
// flashing program.
std::shared_ptr<GPU::ShaderProgram> GraphOutputEditorElement::getCorrectMeshShaderProgram(
    GraphVirtualScreenData* surface) const
{
    return GraphShading::SurfaceProgram(initParams_.drawingRenderer, *surface, graphData_->options.checkerOverlay,
                                        false);
}

bool GraphOutputEditorElement::ReceivedFullTextureSize(const GPU::Texture2D* texture,
                                                       const SQoxVirtualScreenSamplingRenderZoneInfo* zone,
                                                       bool selected)
{
    return GraphOutputGroupElement::ReceivedFullTextureSize(texture, zone, selected);
}

// Looks the program up, makes it current and applies its parameters in one go, which suits
// programs that need no value from the caller. One that takes g_vColor is set up by hand instead,
// because the value has to be in place before ApplyShaderParameters. When the lookup fails the
// result is null and the previous program stays current, so callers test it before they draw.
std::shared_ptr<GPU::ShaderProgram> GraphOutputEditorElement::use(const char* pass)
{
    auto program = GraphShading::Program(initParams_.drawingRenderer, pass);
    if (program) {
        renderer_->SetShaderProgram(program);
        renderer_->ApplyShaderParameters();
    }
    return program;
}

void GraphOutputEditorElement::ProcessFrame(const double&)
{
    if (!editorData_ || !renderer_ || !graphData_)
        return;
    const bool live = graphData_->GetSource() && graphData_->GetSource()->IsConnectToZelkor();
    std::shared_ptr<GPU::SwapChain> chain = GraphEditorViewDrawing::SwapChainOf(*renderer_, *editorData_, true);
    if (!chain)
        return;
    GraphEditorViewDrawing::TargetView(*renderer_, *editorData_, chain);
    GraphOutputGroupData* group = editorData_->GetCurrentGroup();
    renderer_->Clear(0x1, kViewClear, 1.0f);
    GraphEditorViewDrawing::LoadViewProjection(*renderer_, *editorData_);
    renderer_->SetRasterizerState({0});
    renderer_->SetBlendState(GraphShading::kAlphaBlending);
    renderer_->SetDepthStencilState({0});
    renderer_->SetSamplerState(0, GraphShading::kClampedAnisotropic);
    renderer_->SetSamplerState(1, GraphShading::kClampedLinear);

    AweSome::MeshQuad* quad = graphData_->GetIdentityQuad();
    if (auto canvas = GraphShading::Program(initParams_.drawingRenderer, "shader_coloredarg")) {
        // The && binds tighter than the ?:, so a missing group gives the black canvas, as does a
        // mode other than grey.
        canvas->SetFloat4(kColor, group && group->GetTestScreenMode() == kTestScreenGreyMode ? kGreyCanvas : kBlackCanvas);
        renderer_->SetShaderProgram(canvas);
        renderer_->ApplyShaderParameters();
        if (quad)
            quad->Render(renderer_);
    }
    // Set after the canvas quad, so the wireframe option leaves the canvas filled.
    renderer_->SetRasterizerState({graphData_->options.wireframe ? 1u : 0u});

    if (group) {
        if (group->GetTestScreenMode() == kTestScreenPictureMode) {
            renderer_->SetRasterizerState({0});
            if (use("shader_textured")) {
                renderer_->SetResource(0, group->GetOutputGroupTestScreenTexture());
                if (quad)
                    quad->Render(renderer_);
            }
        }
        drawSurfaces(live);
        // Runs after drawSurfaces has finished, so that a surface higher in the Z order cannot
        // cover the aids of a selected one below it.
        drawSelectedSurfaces();
    }
    // Puts the state back so that the wireframe option does not reach the overlays below.
    renderer_->SetRasterizerState({0});

    const SRubberBand& box = editorData_->GetSelectionBox();
    if (box.active) {
        if (use("shader_line_pass"))
            Draw(renderer_, editorData_->GetSelectionBoxOutline());
        if (use("shader_textured")) {
            renderer_->SetResource(0, graphData_->GetGUITexture());
            Draw(renderer_, editorData_->GetSelectionBoxHandles());
        }
    }

    if (group && group->GetResolutionLabelTexture() && group->GetOutputEditorLabelMesh()) {
        if (use("shader_textured")) {
            renderer_->SetResource(0, group->GetResolutionLabelTexture());
            Draw(renderer_, group->GetOutputEditorLabelMesh());
        }
    }

    GraphEditorViewDrawing::BuildCanvasBorder(*borderLines_, *editorData_, kCanvasBorder);
    // The rubber band below has no program of its own and draws with this one, so a pass put in
    // between would have to set it again.
    if (use("shader_colored"))
        borderLines_->Render(renderer_);

    // With the program that is still current.
    if (editorData_->GetRubberBand().active) {
        Draw(renderer_, editorData_->GetRubberBandFill());
        Draw(renderer_, editorData_->GetRubberBandOutline());
    }

    // Has to stay last: a resolve copies what has been drawn so far, and later draws into the
    // multisampled target would miss the swap chain.
    if (editorData_->GetMultiSampledTarget())
        GraphEditorViewDrawing::ResolveIntoSwapChain(renderer_, initParams_.drawingRenderer, *editorData_, chain, quad);
}

void GraphOutputEditorElement::drawSurfaces(bool live)
{
    GraphOutputGroupData* group = editorData_->GetCurrentGroup();
    const bool names = graphData_->options.surfaceNames;
    const auto size = group->GetSize();
    // Held already as the shaders take it.
    const float checkerStrength = graphData_->options.checkerStrength;
    const GraphOutputGroupData::SurfaceList surfaces = group->GetOutputZOrder();
    for (const auto& surface : surfaces) {
        if (!surface || surface->IsRemoved() || !surface->IsVisible())
            continue;
        auto shader = getCorrectMeshShaderProgram(surface.get());
        // A surface without a program loses its name, outline and grid lines too, as the rest of
        // the loop body is skipped.
        if (!shader)
            continue;
        renderer_->SetShaderProgram(shader);
        GraphVirtualScreenData* partner = surface->GetPartner();
        // The picture belongs to the partner, not to the surface being drawn; with no partner or
        // no texture the black texture takes its place below.
        GPU::Texture2D* picture = partner ? partner->GetSamplingTexture() : nullptr;
        Zel::Matrix4x4 texcoords = GPU::TransformationMatrix::Identity();
        if (live && picture && partner) {
            // The cast is unchecked: the partner's virtual screen has to be a
            // QoxVirtualScreenSampling.
            const auto& zone = static_cast<QoxVirtualScreenSampling*>(partner->GetVirtualScreen())->GetRenderZoneInfo();
            // With a 1920x1080 source and a 640x360 zone, a 640x360 picture gets the matrix made
            // from the crop, and a 1920x1080 picture keeps the identity.
            if (ReceivedFullTextureSize(picture, &zone, surface->IsSelected()))
                texcoords = GraphShading::ZoneTexcoords(zone.crop);
        }
        shader->SetMatrix(kTexcoords, texcoords);
        shader->SetFloat(kInvertMask, surface->IsMaskInverted() ? 1.0f : 0.0f);
        GraphShading::BindTexture(*renderer_, *shader, kTex0, picture ? picture : graphData_->GetBlackTexture());
        if (surface->IsMaskEnabled())
            GraphShading::BindTexture(*renderer_, *shader, kTex1, surface->GetMaskTexture());
        shader->SetFloat(kCheckerSize, checkerStrength);
        shader->SetFloat2(kCheckerDimensions, {size.x, size.y});
        renderer_->ApplyShaderParameters();
        if (auto* mesh = surface->GetStaticMesh())
            mesh->Render(renderer_);
        if (auto* triangles = surface->GetTriangleMesh())
            triangles->Render(renderer_);

        // Selected and unlocked surfaces get their aids from drawSelectedSurfaces. A selected but
        // locked one goes on, since that method skips it, and is marked like an unselected
        // surface.
        if (surface->IsSelected() && !surface->IsLocked())
            continue;
        if (names && surface->NameFitsInEditor() && surface->GetHighlightedNameTexture() &&
            surface->GetEditorNameSprite() && use("shader_textured")) {
            renderer_->SetResource(0, surface->GetPlainNameTexture());
            Draw(renderer_, surface->GetEditorNameSprite());
        }
        if (use("shader_line_pass"))
            Draw(renderer_, surface->GetEditorOutline());
        if (surface->GetGeometryType() == VSGEOM_GRID) {
            if (auto lines = GraphShading::Program(initParams_.drawingRenderer, "shader_line_colorarg_pass")) {
                lines->SetFloat4(kColor, kWarpGridLines);
                renderer_->SetShaderProgram(lines);
                renderer_->ApplyShaderParameters();
                if (auto* grid = surface->GetGridData())
                    Draw(renderer_, grid->GetEditorSegments());
            }
        }
    }
}

void GraphOutputEditorElement::drawSelectedSurfaces()
{
    const bool names = graphData_->options.surfaceNames;
    const GraphOutputGroupData::SurfaceList surfaces = editorData_->GetCurrentGroup()->GetOutputZOrder();
    for (const auto& surface : surfaces) {
        if (!surface || surface->IsRemoved() || !surface->IsVisible() || !surface->IsSelected() || surface->IsLocked())
            continue;
        // With several surfaces selected, the handles and the last border line are left out; both
        // appear for a sole selection.
        const bool sole = surface->IsOnlySelected();
        if (names && surface->NameFitsInEditor() && surface->GetHighlightedNameTexture() &&
            surface->GetEditorNameSprite() && use("shader_textured")) {
            renderer_->SetResource(0, surface->GetHighlightedNameTexture());
            Draw(renderer_, surface->GetEditorNameSprite());
        }
        if (use("shader_line_pass"))
            DrawLines(renderer_, surface->GetEditorBorder(), sole);
        if (sole && use("shader_textured")) {
            renderer_->SetResource(0, graphData_->GetGUITexture());
            Draw(renderer_, surface->GetEditorHandles());
        }
        GraphVirtualScreenGridData* grid = surface->GetGridData();
        // Surfaces without a warp grid are finished here. The data is tested too, as the geometry
        // type alone does not prove that it is there.
        if (surface->GetGeometryType() != VSGEOM_GRID || !grid)
            continue;
        if (use("shader_line_pass"))
            DrawLines(renderer_, grid->GetBoxOutline(), sole);
        if (sole && use("shader_textured")) {
            renderer_->SetResource(0, graphData_->GetGUITexture());
            Draw(renderer_, grid->GetBoxHandles());
        }
        // Set again because the handles above may have left shader_textured current.
        if (use("shader_line_pass"))
            Draw(renderer_, grid->GetEditorSegments());
        if (sole && use("shader_textured")) {
            renderer_->SetResource(0, graphData_->GetGUITexture());
            Draw(renderer_, grid->GetEditorControlPoints());
            Draw(renderer_, grid->GetEditorGhostPoints());
        }
    }
}
