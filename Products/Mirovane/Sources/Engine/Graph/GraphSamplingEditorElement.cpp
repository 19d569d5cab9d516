/*
 * Renders the cropping view of the sampling editor once per frame while crop mode is on.
 * ProcessFrameCropMode sets up target, states and matrices, then picks what to show: the current
 * surface if its picture is ready, else the previous one, else a placeholder picture.
 * DrawBackground lays down the picture, canvas border and label; DrawVirtualScreenElements adds
 * meshes, lines and handles over it and calls DrawGridElements for warp grids. The helpers share
 * the renderer's current state, so they depend on the order in which they run, and a multisampled
 * view is resolved last.
 */
#include "Engine/Graph/GraphSamplingEditorElement.h"

#include <cmath>

#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "Engine/Graph/GraphEditorViewDrawing.h"
#include "Engine/Graph/GraphShading.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphSourceData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenGridData.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"

namespace {

// Hashed at compile time from the parameter's name, so the text has to match the name the shader
// uses.
constexpr auto kColor = GPU::shaderParameterHash("g_vColor");
constexpr auto kTexcoords = GPU::shaderParameterHash("g_mTexcoords");

constexpr Zel::Vector4D<float> kViewClear{0.2f, 0.22745098f, 0.2627451f, 0.0f};
// DrawBackground draws the picture twice, first with this tint and then with kPictureVeil on top.
constexpr Zel::Vector4D<float> kDimmedPicture{0.2f, 0.2f, 0.2f, 1.0f};
constexpr Zel::Vector4D<float> kPictureVeil{1.0f, 1.0f, 1.0f, 0.2f};
constexpr Zel::Vector4D<float> kCanvasBorder{0.15686275f, 0.5019608f, 0.84313726f, 0.7f};
constexpr Zel::Vector4D<float> kWarpGridLines{0.70588237f, 0.70980394f, 0.70980394f, 0.4f};

// The cast is unchecked: the surface must hold a model screen, and that screen must be a sampling
// one. The reference points into the model's object, so it is used within the frame and not kept.
const SQoxVirtualScreenSamplingRenderZoneInfo& ZoneOf(const GraphVirtualScreenData& surface)
{
    return static_cast<QoxVirtualScreenSampling*>(surface.GetVirtualScreen())->GetRenderZoneInfo();
}

// Both dimensions must match exactly. For a 1920 x 1080 source, a 1920 x 1080 texture passes and a
// 960 x 1080 one, cut to half the width, does not.
bool HasFrameSize(const GPU::Texture2D& texture, const SQoxVirtualScreenSamplingRenderZoneInfo& zone)
{
    return int64_t(texture.GetDesc().width) == zone.sourceSize[0] &&
           int64_t(texture.GetDesc().height) == zone.sourceSize[1];
}

// Meshes that a surface or grid has not built are null and are skipped, which spares the callers a
// test for each one.
template <typename Mesh>
void Draw(const GPU::RendererPtr& renderer, Mesh* mesh)
{
    if (mesh)
        mesh->Render(renderer);
}

} // namespace

// Without a renderer the border mesh is allocated but not created. ProcessFrame returns early in
// that case, so the mesh is not drawn.
GraphSamplingEditorElement::GraphSamplingEditorElement(const GraphCoreInitParams& params, GraphData& graphData,
                                                       GraphSamplingEditorData& editor)
    : GraphCoreElement(params, "GraphSamplingEditorElement"), graphData_(&graphData), editorData_(&editor),
      renderer_(params.renderer), inputPin_(MakeGraphObject<GraphTexturePin>(*this, PIN_DIRECTION_INPUT)),
      borderLines_(std::make_unique<AweSome::MeshLineSimple>())
{
    AddPin(*inputPin_);
    if (renderer_)
        borderLines_->Create(renderer_, 4);
}

GraphSamplingEditorElement::~GraphSamplingEditorElement() { Destroy(); }

// Runs again from the destructor after an explicit call, so it has to cope with pointers that are
// already empty. ProcessFrame tests the same pointers and does nothing once they are gone.
void GraphSamplingEditorElement::Destroy()
{
    GraphCoreElement::Destroy();
    renderer_.reset();
    graphData_.reset();
    editorData_.reset();
    inputPin_.reset();
    if (borderLines_)
        borderLines_->Destroy();
}

bool GraphSamplingEditorElement::IsTerminal()
{
    return GraphEditorViewDrawing::ViewIsDrawable(renderer_, editorData_.get());
}

// Live means that the source exists and is connected. Only then do the size checks on sampling
// pictures matter.
bool GraphSamplingEditorElement::isLive() const
{
    return graphData_->GetSource() && graphData_->GetSource()->IsConnectToZelkor();
}

// A surface without a picture counts as ready, and so does one with a picture of any size while
// the source is not live. With a live 1920 x 1080 source, a 960 x 540 picture makes the surface
// not ready, and the caller falls back to another one.
bool GraphSamplingEditorElement::isReadyToBeUsed(GraphVirtualScreenData* surface) const
{
    if (!surface)
        return false;
    GPU::Texture2D* texture = surface->GetSamplingTexture();
    return !texture || !isLive() || HasFrameSize(*texture, ZoneOf(*surface));
}

void GraphSamplingEditorElement::ProcessFrame(const double&)
{
    if (editorData_ && renderer_ && graphData_ && graphData_->options.cropMode)
        ProcessFrameCropMode();
}

// Expects renderer_, graphData_ and editorData_ to be set, which ProcessFrame has checked. Without
// a swap chain it returns before touching any renderer state.
void GraphSamplingEditorElement::ProcessFrameCropMode()
{
    const bool live = isLive();
    std::shared_ptr<GPU::SwapChain> chain = GraphEditorViewDrawing::SwapChainOf(*renderer_, *editorData_, true);
    if (!chain)
        return;
    // The target is chosen before the clear, so that the clear and the draws after it land in this
    // view.
    GraphEditorViewDrawing::TargetView(*renderer_, *editorData_, chain);
    renderer_->SetRasterizerState({0});
    renderer_->SetBlendState(GraphShading::kAlphaBlending);
    renderer_->SetDepthStencilState({0});
    renderer_->Clear(0x1, kViewClear, 1.0f);
    GraphEditorViewDrawing::LoadViewProjection(*renderer_, *editorData_);
    auto textured = GraphShading::Program(initParams_.drawingRenderer, "shader_textured");
    if (textured) {
        renderer_->SetShaderProgram(textured);
        renderer_->ApplyShaderParameters();
    }
    renderer_->SetSamplerState(0, graphData_->GetCropSamplerState());

    // The previous surface stays on show while the current one waits for a picture of the right
    // size. If neither is ready, surface stays null and the placeholder branch below runs.
    GraphVirtualScreenData* surface = nullptr;
    if (isReadyToBeUsed(editorData_->GetCurrentSampling()))
        surface = editorData_->GetCurrentSampling();
    else if (isReadyToBeUsed(editorData_->GetPreviousSampling()))
        surface = editorData_->GetPreviousSampling();
    GraphOutputGroupData* group = editorData_->GetCurrentGroup();

    if (surface) {
        const SQoxVirtualScreenSamplingRenderZoneInfo& zone = ZoneOf(*surface);
        GPU::Texture2D* picture = surface->GetSamplingTexture();
        const bool shown = picture && live ? HasFrameSize(*picture, zone) : true;
        if (shown && group) {
            DrawBackground(&zone, surface, group, live);
            DrawVirtualScreenElements(&zone, surface, group, live);
            // The group's other surfaces get their elements only, since the background belongs to
            // the surface being cropped. They have not passed isReadyToBeUsed, so their live
            // picture may have another size than the frame; DrawVirtualScreenElements handles that
            // with its texture matrix.
            if (editorData_->IsShowingAllSurfaces()) {
                for (const auto& [id, other] : group->GetSamplingSurfaces()) {
                    if (!other || other.get() == surface || other->IsRemoved())
                        continue;
                    DrawVirtualScreenElements(&ZoneOf(*other), other.get(), group, live);
                }
            }
        }
    } else if (GPU::Texture2D* nothing = graphData_->GetCropModeTexture(); nothing && textured) {
        const GPU::DisplaySettingsOutputPtr& display = editorData_->GetDisplayOutput();
        const float width = float(display->width_);
        const float height = float(display->height_);
        renderer_->SetBlendState(GraphShading::kAlphaBlending);
        const auto& state = renderer_->GetCurrentRenderState();
        if (state) {
            // Replaces the projection with one unit per pixel, so that the world matrix below can
            // be written in pixels.
            state->projectionMatrix.Orthographic(0.0f, width, 0.0f, height, -1.0f, 1.0f);
            // At its own pixel size, centred on the floored half of the view.
            Zel::Matrix4x4 world = GPU::TransformationMatrix::Identity();
            // The scale is half the texture's size because the quad reaches one unit to either
            // side of its centre. A 400 x 200 texture in a 1001 x 600 view gets scale 200 x 100
            // and centre (500, 300), so it covers x from 300 to 700. Flooring keeps an odd view
            // size from putting the centre on half a pixel.
            world.m[0] = float(nothing->GetDesc().width) * 0.5f;
            world.m[5] = float(nothing->GetDesc().height) * 0.5f;
            world.m[12] = std::floor(width * 0.5f);
            world.m[13] = std::floor(height * 0.5f);
            state->worldMatrix.SetMatrix(world);
        }
        // The parameters are applied again because the matrices have changed since the program was
        // first set.
        renderer_->SetShaderProgram(textured);
        renderer_->SetResource(0, nothing);
        renderer_->ApplyShaderParameters();
        Draw(renderer_, graphData_->GetIdentityQuad());
    }

    // Comes after all the drawing, because it passes the finished multisampled picture on to the
    // swap chain.
    if (editorData_->GetMultiSampledTarget())
        MultiSampleResolvePass(chain);
}

// Needs the surface's picture, which may be null, and the group's label; the zone and the live
// flag are not used. It leaves the world matrix shifted if the label is drawn, and
// DrawVirtualScreenElements resets it.
void GraphSamplingEditorElement::DrawBackground(const SQoxVirtualScreenSamplingRenderZoneInfo*,
                                                GraphVirtualScreenData* surface, GraphOutputGroupData* group, bool)
{
    const auto& state = renderer_->GetCurrentRenderState();
    if (state)
        state->worldMatrix.LoadIdentity();
    renderer_->SetSamplerState(0, graphData_->GetCropSamplerState());
    renderer_->SetResource(0, surface->GetSamplingTexture());
    AweSome::MeshQuad* quad = graphData_->GetIdentityQuad();
    if (auto tinted = GraphShading::Program(initParams_.drawingRenderer, "shader_texcolarg")) {
        for (const auto& colour : {kDimmedPicture, kPictureVeil}) {
            // The colour has to be set before the parameters are applied, on both turns, or the
            // second pass would draw with the first tint.
            tinted->SetFloat4(kColor, colour);
            renderer_->SetShaderProgram(tinted);
            renderer_->ApplyShaderParameters();
            Draw(renderer_, quad);
        }
    }
    if (state)
        state->worldMatrix.LoadIdentity();
    if (auto lines = GraphShading::Program(initParams_.drawingRenderer, "shader_line_pass")) {
        renderer_->SetShaderProgram(lines);
        renderer_->ApplyShaderParameters();
        // The lines are rebuilt from the editor data on every draw, so the border follows changes
        // to the view.
        GraphEditorViewDrawing::BuildCanvasBorder(*borderLines_, *editorData_, kCanvasBorder);
        borderLines_->Render(renderer_);
    }
    if (group->GetCanvasLabelTexture() && group->GetSamplingEditorLabelMesh()) {
        if (state) {
            Zel::Matrix4x4 world = state->worldMatrix.Current();
            // Moves the label one unit along x; the translation sits in the last row of the
            // matrix.
            world.m[12] += 1.0f;
            state->worldMatrix.SetMatrix(world);
        }
        if (auto textured = GraphShading::Program(initParams_.drawingRenderer, "shader_textured")) {
            renderer_->SetShaderProgram(textured);
            renderer_->ApplyShaderParameters();
            renderer_->SetResource(0, group->GetCanvasLabelTexture());
            Draw(renderer_, group->GetSamplingEditorLabelMesh());
        }
    }
}

// Draws one surface with whatever target, view and projection the caller has set. Only a selected
// surface shows its picture meshes and handles; an unselected one shows its outline and, if it is
// a grid, the grid lines.
void GraphSamplingEditorElement::DrawVirtualScreenElements(const SQoxVirtualScreenSamplingRenderZoneInfo* zone,
                                                           GraphVirtualScreenData* surface, GraphOutputGroupData*,
                                                           bool live)
{
    const auto& state = renderer_->GetCurrentRenderState();
    // Also clears the label's shift left behind by DrawBackground.
    if (state)
        state->worldMatrix.LoadIdentity();
    GPU::Texture2D* picture = surface->GetSamplingTexture();
    renderer_->SetResource(0, picture);
    Zel::Matrix4x4 texcoords = GPU::TransformationMatrix::Identity();
    // A live picture of the zone alone is stretched back over the canvas.
    if (picture && live && !HasFrameSize(*picture, *zone))
        texcoords = GraphShading::ZoneTexcoords(zone->crop, true);
    const AweSome::AweSomeRenderer* drawing = initParams_.drawingRenderer;
    if (auto shader = GraphShading::Program(drawing, "shader_textured_texcoparams")) {
        shader->SetMatrix(kTexcoords, texcoords);
        renderer_->SetShaderProgram(shader);
        renderer_->ApplyShaderParameters();
    }
    // Wireframe applies to the picture meshes alone; the state is set back below so that lines and
    // handles are drawn filled.
    renderer_->SetRasterizerState({graphData_->options.wireframe ? 1u : 0u});
    const bool selected = surface->IsSelected();
    if (selected) {
        Draw(renderer_, surface->GetStaticMesh());
        Draw(renderer_, surface->GetTriangleMesh());
    }
    renderer_->SetRasterizerState({0});
    if (auto lines = GraphShading::Program(drawing, "shader_line_pass")) {
        renderer_->SetShaderProgram(lines);
        renderer_->ApplyShaderParameters();
        Draw(renderer_, selected ? surface->GetEditorBorder() : surface->GetEditorOutline());
    }
    if (auto textured = GraphShading::Program(drawing, "shader_textured")) {
        renderer_->SetShaderProgram(textured);
        renderer_->ApplyShaderParameters();
        // Replaces the surface's picture in slot 0, so the picture meshes have to be drawn before
        // this.
        renderer_->SetResource(0, graphData_->GetGUITexture());
        if (selected)
            Draw(renderer_, surface->GetEditorHandles());
    }
    if (surface->GetGeometryType() == VSGEOM_GRID)
        DrawGridElements(surface);
}

// Adds the grid's own lines and, for a selected surface, its control points and box. A grid
// surface without grid data draws nothing here.
void GraphSamplingEditorElement::DrawGridElements(GraphVirtualScreenData* surface)
{
    GraphVirtualScreenGridData* grid = surface->GetGridData();
    if (!grid)
        return;
    const AweSome::AweSomeRenderer* drawing = initParams_.drawingRenderer;
    const bool selected = surface->IsSelected();
    // An unselected grid takes its line colour from a shader parameter, which is why kColor is set
    // only in that case.
    auto lines = GraphShading::Program(drawing, selected ? "shader_line_pass" : "shader_line_colorarg_pass");
    if (lines) {
        if (!selected)
            lines->SetFloat4(kColor, kWarpGridLines);
        renderer_->SetShaderProgram(lines);
        renderer_->ApplyShaderParameters();
        Draw(renderer_, grid->GetEditorSegments());
    }
    auto textured = GraphShading::Program(drawing, "shader_textured");
    if (!textured)
        return;
    renderer_->SetShaderProgram(textured);
    renderer_->ApplyShaderParameters();
    renderer_->SetResource(0, graphData_->GetGUITexture());
    if (!selected)
        return;
    Draw(renderer_, grid->GetEditorControlPoints());
    if (auto plain = GraphShading::Program(drawing, "shader_line_pass")) {
        renderer_->SetShaderProgram(plain);
        renderer_->ApplyShaderParameters();
        Draw(renderer_, grid->GetBoxOutline());
    }
    // The outline pass has switched programs, so the textured one and its texture are set again
    // for the handles. If the line program is missing, this merely repeats the current state.
    renderer_->SetShaderProgram(textured);
    renderer_->ApplyShaderParameters();
    renderer_->SetResource(0, graphData_->GetGUITexture());
    Draw(renderer_, grid->GetBoxHandles());
}

void GraphSamplingEditorElement::MultiSampleResolvePass(const std::shared_ptr<GPU::SwapChain>& chain)
{
    GraphEditorViewDrawing::ResolveIntoSwapChain(renderer_, initParams_.drawingRenderer, *editorData_, chain,
                                                 graphData_->GetIdentityQuad());
}
