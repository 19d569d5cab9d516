/*
 * Draws the geometric-correction editor's view, layer by layer from back to front. ProcessFrame
 * finds the swap chain, picks the multisampled target or the chain itself, and lets SetupRendering
 * clear it and paint the canvas. The correction mesh, control grid, box, border and label follow,
 * and a multisampled picture is resolved at the end. Renderer state set in one step carries over
 * to the next, so the order of the steps matters. Being terminal, the element is started by the
 * graph, and its input pin makes the source run first.
 */
#include "Engine/Graph/GraphGeomCorrectionEditorElement.h"

#include <gsl/span>

#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Meshes/MeshLineSimple.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "AweSome/Meshes/MeshSprites.h"
#include "Engine/Graph/GraphEditorViewDrawing.h"
#include "Engine/Graph/GraphShading.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphSEGCData.h"
#include "Engine/GraphData/GraphVirtualScreen/GraphVirtualScreenGridData.h"

namespace {

constexpr auto kColor = GPU::shaderParameterHash("g_vColor");
constexpr auto kTexcoords = GPU::shaderParameterHash("g_mTexcoords");

// Colours are red, green, blue and alpha from 0 to 1; this one is 51, 58, 67 on a scale of 255. It
// stays visible wherever the canvas does not cover the view.
constexpr Zel::Vector4D<float> kViewClear{0.2f, 0.22745098f, 0.2627451f, 1.0f};
constexpr Zel::Vector4D<float> kCanvas{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Zel::Vector4D<float> kCanvasBorder{0.15686275f, 0.5019608f, 0.84313726f, 0.4f};

template <typename Mesh>
void Draw(const GPU::RendererPtr& renderer, Mesh* mesh)
{
    if (mesh)
        mesh->Render(renderer);
}

} // namespace

GraphGeometricCorrectionEditorElement::GraphGeometricCorrectionEditorElement(const GraphCoreInitParams& params,
                                                                             GraphData& graphData,
                                                                             GraphGeomCorrectionEditorData& editor)
    : GraphCoreElement(params, "GraphGeomCorrectionEditorElement"), graphData_(&graphData), editorData_(&editor),
      renderer_(params.renderer), inputPin_(MakeGraphObject<GraphTexturePin>(*this, PIN_DIRECTION_INPUT)),
      borderLines_(std::make_unique<AweSome::MeshLineSimple>())
{
    AddPin(*inputPin_);
    // Room for four lines, the number BuildCanvasBorder adds. Without a renderer nothing is
    // created, and ProcessFrame returns early.
    if (renderer_)
        borderLines_->Create(renderer_, 4);
}

GraphGeometricCorrectionEditorElement::~GraphGeometricCorrectionEditorElement() { Destroy(); }

void GraphGeometricCorrectionEditorElement::Destroy()
{
    // The base gives up its list of pins first; inputPin_ still holds the pin until it is reset
    // below.
    GraphCoreElement::Destroy();
    graphData_.reset();
    editorData_.reset();
    // When this was the last reference to the pin, the pin drops its own reference to this
    // element. A caller from outside must therefore hold one while Destroy runs, as Graph does,
    // since members are still used below.
    inputPin_.reset();
    // The mesh was created with the renderer, so it is destroyed before the renderer is let go.
    if (borderLines_)
        borderLines_->Destroy();
    renderer_.reset();
}

void GraphGeometricCorrectionEditorElement::SetupRendering(const GPU::GPURect& rect)
{
    // The caller must have bound the render target already, as the clear and the canvas go to
    // whatever is bound.
    renderer_->SetViewport(rect);
    renderer_->Clear(0x1, kViewClear, 1.0f);
    // The canvas border has an alpha of 0.4 and needs blending to show as translucent.
    renderer_->SetBlendState(GraphShading::kAlphaBlending);
    renderer_->SetDepthStencilState({0});
    GraphEditorViewDrawing::LoadViewProjection(*renderer_, *editorData_);
    renderer_->SetSamplerState(0, GraphShading::kClampedAnisotropic);
    renderer_->SetSamplerState(1, GraphShading::kClampedLinear);
    if (auto canvas = GraphShading::Program(initParams_.drawingRenderer, "shader_coloredarg")) {
        canvas->SetFloat4(kColor, kCanvas);
        renderer_->SetShaderProgram(canvas);
        renderer_->ApplyShaderParameters();
    }
    // This outlasts the method: with the wireframe option on, the canvas, the correction mesh and
    // the control grid are drawn with it, until ProcessFrame sets the state back to 0.
    renderer_->SetRasterizerState({graphData_->options.wireframe ? 1u : 0u});
    Draw(renderer_, graphData_->GetIdentityQuad());
}

void GraphGeometricCorrectionEditorElement::ProcessFrame(const double&)
{
    if (!editorData_ || !renderer_ || !graphData_)
        return;
    // False lets the view draw on a disabled display too.
    std::shared_ptr<GPU::SwapChain> chain = GraphEditorViewDrawing::SwapChainOf(*renderer_, *editorData_, false);
    if (!chain)
        return;
    GraphSEGCData* current = editorData_->GetCurrentGeometricCorrectionData();
    // With no current correction there is only the empty canvas to show, so it goes straight to
    // the swap chain and needs no resolve.
    GPU::RenderTarget2D* multiSampled = current ? editorData_->GetMultiSampledTarget() : nullptr;
    if (multiSampled) {
        renderer_->SetRenderTarget(gsl::span<GPU::RenderTarget2D* const>(&multiSampled, 1), nullptr);
        SetupRendering({0, 0, int32_t(multiSampled->GetDesc().width), int32_t(multiSampled->GetDesc().height)});
    } else {
        renderer_->SetRenderTarget(chain);
        SetupRendering({0, 0, int32_t(chain->width), int32_t(chain->height)});
    }
    if (!current)
        return;

    const AweSome::AweSomeRenderer* drawing = initParams_.drawingRenderer;
    // Binds the named program and returns it, so that the conditions below skip a layer whose
    // program is missing. They test the mesh first, so a program is not bound for nothing.
    auto use = [&](const char* pass) {
        auto program = GraphShading::Program(drawing, pass);
        if (program) {
            renderer_->SetShaderProgram(program);
            renderer_->ApplyShaderParameters();
        }
        return program;
    };
    GPU::Texture2D* gui = graphData_->GetGUITexture();
    GraphVirtualScreenGridData* grid = current->GetGridData();
    if (grid && current->IsGeometryCorrectionEnabled()) {
        if (auto* mesh = current->GetStaticMesh()) {
            if (auto shader = GraphShading::Program(drawing, "shader_textured_texcoparams")) {
                shader->SetMatrix(kTexcoords, GPU::TransformationMatrix::Identity());
                renderer_->SetShaderProgram(shader);
                renderer_->ApplyShaderParameters();
                // Clears slot 0, so that the mesh is not drawn with a texture left there by an
                // earlier draw.
                renderer_->SetResource(0, nullptr);
                mesh->Render(renderer_);
            }
        }
        if (grid->GetEditorSegments() && use("shader_line_pass"))
            grid->GetEditorSegments()->Render(renderer_);
        if ((grid->GetEditorControlPoints() || grid->GetEditorGhostPoints()) && use("shader_textured")) {
            renderer_->SetResource(0, gui);
            Draw(renderer_, grid->GetEditorControlPoints());
            Draw(renderer_, grid->GetEditorGhostPoints());
        }
        // From here on the wireframe option no longer applies: the box, its handles, the border
        // and the label use state 0.
        renderer_->SetRasterizerState({0});
        if (grid->GetBoxOutline() && use("shader_line_pass"))
            grid->GetBoxOutline()->Render(renderer_);
        if (grid->GetBoxHandles() && use("shader_textured")) {
            renderer_->SetResource(0, gui);
            grid->GetBoxHandles()->Render(renderer_);
        }
        // Rebuilt on every such frame, because the line width follows the view's current pixel
        // size.
        GraphEditorViewDrawing::BuildCanvasBorder(*borderLines_, *editorData_, kCanvasBorder);
        if (use("shader_colored"))
            borderLines_->Render(renderer_);
    }
    // Outside the grid branch, so the label also appears while the correction is switched off or
    // has no grid.
    if (current->GetLabelTexture() && current->GetLabelSprite() && use("shader_textured")) {
        renderer_->SetResource(0, current->GetLabelTexture());
        current->GetLabelSprite()->Render(renderer_);
    }
    // Has to come last, since anything drawn into the multisampled target after the resolve would
    // be missing from the swap chain.
    if (multiSampled)
        GraphEditorViewDrawing::ResolveIntoSwapChain(renderer_, drawing, *editorData_, chain,
                                                     graphData_->GetIdentityQuad());
}
