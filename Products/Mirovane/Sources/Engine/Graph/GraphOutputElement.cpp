/*
 * Shows the group's picture, or the test pattern in its place, on the swap chain of one display.
 * ProcessFrame finds the chain through the display's identifier and returns without drawing when
 * there is none; then it treats the spans one after another, each in its own viewport and with its
 * own colour correction, and finally lays the identifier over them. Three members outlast the
 * frame: highlightStart_ and lastCorrectionId_ time the fade-in of the highlight, and animating_
 * tells callers whether the frame moved with the clock.
 */
#include "Engine/Graph/GraphOutputElement.h"

#include <algorithm>

#include "AweSome/Meshes/MeshGrid.h"
#include "AweSome/Meshes/MeshQuad.h"
#include "Engine/Graph/GraphShading.h"
#include "Engine/GraphData/GraphData.h"
#include "Engine/GraphData/GraphEditorViewData.h"
#include "Engine/GraphData/GraphOutputData.h"
#include "Engine/GraphData/GraphOutputGroupData.h"
#include "Engine/GraphData/GraphSEGCData.h"
#include "Model/QoxSpanElement.h"

namespace {

constexpr auto kColor = GPU::shaderParameterHash("g_vColor");
constexpr auto kEdgeOffset = GPU::shaderParameterHash("EdgeOffset");
constexpr auto kEdgeScale = GPU::shaderParameterHash("EdgeScale");
constexpr auto kEdgeDatasA = GPU::shaderParameterHash("EdgeDatas_A");
constexpr auto kEdgeDatasP = GPU::shaderParameterHash("EdgeDatas_P");
constexpr auto kGamma = GPU::shaderParameterHash("Gamma");
constexpr auto kBrightnessContrast = GPU::shaderParameterHash("BrightnessContrast");
constexpr auto kOffset = GPU::shaderParameterHash("Offset");

constexpr Zel::Vector4D<float> kGridHighlight{0.018818672f, 0.25818291f, 0.64447975f, 1.0f};
constexpr Zel::Vector4D<float> kGridBase{1.0f, 1.0f, 1.0f, 1.0f};
// This is 1/2.4, already inverted like the results of InverseGamma.
constexpr float kDefaultGamma = 0.41666666f;
constexpr int64_t kPatternPeriodMs = 10000;
// Below it 1/gamma would blow up.
constexpr double kSmallestGamma = 0.01;

// A gamma of 2.4 gives 0.4167; 0 or a negative value is raised to 0.01 and gives 100.
float InverseGamma(double gamma) { return float(1.0 / std::max(gamma, kSmallestGamma)); }

struct Correction {
    Zel::Vector3D<float> gamma{kDefaultGamma, kDefaultGamma, kDefaultGamma};
    Zel::Vector2D<float> brightnessContrast{0.0f, 0.0f};
};

Correction ColourCorrection(const GraphSEGCData& span)
{
    Correction result;
    const QoxSpanElement* element = span.GetSpanElement();
    if (!element || !span.IsColorTransformEnabled())
        return result;
    const QoxSpanColorCorrection& c = element->GetColorCorrection();
    result.gamma = {InverseGamma(c.gammaRed), InverseGamma(c.gammaGreen), InverseGamma(c.gammaBlue)};
    // Brightness 0.5 with contrast 0 gives {0, 0}, the same as the default; brightness 0.5 with
    // contrast 0.2 gives {-0.1, 0.2}.
    result.brightnessContrast = {float(c.brightness - 0.5 - 0.5 * c.contrast), float(c.contrast)};
    return result;
}

// The defaults serve inactive edges: 1 + 0 * coordinate is 1 everywhere, a full blend width from
// the edge, so the coordinate has no influence.
struct SoftEdges {
    Zel::Vector4D<float> offset{1.0f, 1.0f, 1.0f, 1.0f};
    Zel::Vector4D<float> scale{0.0f, 0.0f, 0.0f, 0.0f};
    Zel::Vector4D<float> centre{0.5f, 0.5f, 0.5f, 0.5f};
    Zel::Vector4D<float> curve{1.0f, 1.0f, 1.0f, 1.0f};
};

// Per edge, offset + scale * coordinate is the distance from the edge in
// blend widths (edges 0 and 2 along u, 1 and 3 along v).
SoftEdges EdgeVectors(const QoxSpanElement& element, Zel::Vector2D<int> resolution)
{
    SoftEdges edges;
    float* offset[4] = {&edges.offset.x, &edges.offset.y, &edges.offset.z, &edges.offset.w};
    float* scale[4] = {&edges.scale.x, &edges.scale.y, &edges.scale.z, &edges.scale.w};
    float* centre[4] = {&edges.centre.x, &edges.centre.y, &edges.centre.z, &edges.centre.w};
    float* curve[4] = {&edges.curve.x, &edges.curve.y, &edges.curve.z, &edges.curve.w};
    for (uint8_t i = 0; i < 4; ++i) {
        const auto edge = QoxSpanElement::EdgeIndex(i);
        if (!element.IsEdgeActive(edge))
            continue;
        const float size = float(i % 2 == 0 ? resolution.x : resolution.y);
        // A width of 192 on a span 1920 wide is 0.1. Edge 0 then gets scale 10 and offset 0, so u
        // = 0.05 lies 0.5 blend widths in; edge 2 gets scale -10 and offset 10, so u = 0.95 gives
        // 0.5 and u = 1 gives 0.
        const float width = float(element.GetSEWidth(edge)) / size;
        if (i < 2) {
            *scale[i] = 1.0f / width;
            *offset[i] = 0.0f;
        } else {
            *scale[i] = -1.0f / width;
            *offset[i] = 1.0f / width;
        }
        *centre[i] = float(element.GetSECenter(edge));
        *curve[i] = float(element.GetSECurve(edge));
    }
    return edges;
}

// Runs on every way out of the frame.
template <typename F>
class AtExit {
public:
    explicit AtExit(F f) : f_(std::move(f)) {}
    // Destructors are noexcept by default, so the action must not throw. Copying is deleted, so
    // one guard runs its action once.
    ~AtExit() { f_(); }
    AtExit(const AtExit&) = delete;
    AtExit& operator=(const AtExit&) = delete;

private:
    F f_;
};

} // namespace

GraphOutputElement::GraphOutputElement(const GraphCoreInitParams& params, GraphData& graphData,
                                       GraphOutputData& output)
    : GraphCoreElement(params, "GraphOutputElement"), graphData_(&graphData), outputData_(&output),
      renderer_(params.renderer), inputPin_(MakeGraphObject<GraphTexturePin>(*this, PIN_DIRECTION_INPUT))
{
    AddPin(*inputPin_);
}

GraphOutputElement::~GraphOutputElement() { Destroy(); }

void GraphOutputElement::Destroy()
{
    GraphCoreElement::Destroy();
    renderer_.reset();
    graphData_.reset();
    outputData_.reset();
    inputPin_.reset();
}

// With no current correction the old id is kept, so choosing the same one again later does not
// restart its highlight.
void GraphOutputElement::rememberCurrentCorrection()
{
    GraphGeomCorrectionEditorData* editor = graphData_ ? graphData_->GetGeomCorrectionEditor() : nullptr;
    if (GraphSEGCData* current = editor ? editor->GetCurrentGeometricCorrectionData() : nullptr)
        lastCorrectionId_ = current->GetId();
}

void GraphOutputElement::ProcessFrame(const double&)
{
    // Cleared before the early returns, so an output that was not drawn does not report itself as
    // moving.
    animating_ = false;
    if (!outputData_ || !renderer_)
        return;
    GPU::DisplaySettingsOutputPtr display = outputData_->GetDisplayOutput();
    if (!display || !display->enabled_ || !display->uniqueIdentifier_)
        return;
    std::shared_ptr<GPU::SwapChain> swapChain = renderer_->GetSwapChain(*display->uniqueIdentifier_);
    if (!swapChain)
        return;
    boost::intrusive_ptr<GPU::Texture2D> input = inputPin_->GetTexture();

    renderer_->SetRenderTarget(swapChain);
    GraphShading::ResetMatrices(*renderer_);
    renderer_->SetRasterizerState({0});
    // Spans overwrite the cleared target; blending is switched on further down for the identifier.
    renderer_->SetBlendState(GraphShading::kNoBlending);
    renderer_->SetDepthStencilState({0});
    renderer_->Clear(0x1, {0, 0, 0, 0}, 1.0f);

    const bool pattern = graphData_->options.gcTestPattern;
    Zel::Vector2D<float> offset{0.0f, 0.0f};
    const auto now = std::chrono::steady_clock::now();
    if (pattern && outputData_->AnimatePatternTexture()) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
        // The remainder is taken in integers, before the step to float, which could not hold a
        // long uptime to the millisecond. At 12500 ms the offset is 0.25. Outputs read the same
        // clock, so those drawn at the same time show the same offset.
        const float f = float(ms % kPatternPeriodMs) / float(kPatternPeriodMs);
        offset = {f, f};
        animating_ = true;
    }
    const AweSome::AweSomeRenderer* drawing = initParams_.drawingRenderer;
    auto edgeProgram = GraphShading::Program(drawing, pattern ? "shader_edge_blending_pattern" : "shader_edge_blending");
    auto correctionProgram =
        GraphShading::Program(drawing, pattern ? "shader_geocorr_helper_pattern" : "shader_geocorr_helper");
    auto fadeProgram =
        GraphShading::Program(drawing, pattern ? "shader_texcolarg_gamma_pattern" : "shader_texcolarg_gamma");

    // Created before the loop but run when the method ends, so the loop still compares with the id
    // remembered from an earlier frame. Storing the new id before the loop would keep the
    // highlight from restarting.
    AtExit remember([this] { rememberCurrentCorrection(); });

    GraphGeomCorrectionEditorData* editor = graphData_->GetGeomCorrectionEditor();
    GraphSEGCData* current = editor ? editor->GetCurrentGeometricCorrectionData() : nullptr;
    // A highlight is of use where there is something to tell apart: more than one span here, or
    // further outputs in the group.
    const bool several = outputData_->GetSpans().size() > 1 || !outputData_->IsSingleOutputInGroup();
    GraphOutputGroupData* group = outputData_->GetParent();
    AweSome::MeshQuad* identityQuad = graphData_->GetIdentityQuad();
    const GraphData::Options& options = graphData_->options;

    for (const auto& span : outputData_->GetSpans()) {
        if (!span)
            continue;
        const auto origin = span->GetViewportOrg();
        const auto size = span->GetViewportSize();
        renderer_->SetViewport({origin.x, origin.y, size.x, size.y});
        const Correction colour = ColourCorrection(*span);

        // The fade is tested before forceToBlack and so wins when both are set. It draws the input
        // on the identity quad, without warp mesh or soft edges; if the program is missing the
        // span stays as cleared.
        if (options.fadeActive) {
            if (fadeProgram) {
                const float v = options.fade;
                fadeProgram->SetFloat4(kColor, {v, v, v, v});
                fadeProgram->SetFloat3(kGamma, colour.gamma);
                fadeProgram->SetFloat2(kBrightnessContrast, colour.brightnessContrast);
                renderer_->SetShaderProgram(fadeProgram);
                renderer_->ApplyShaderParameters();
                renderer_->SetResource(0, input.get());
                renderer_->SetSamplerState(0, GraphShading::kClampedAnisotropic);
                if (identityQuad)
                    identityQuad->Render(renderer_);
            }
            continue;
        }
        if (options.forceToBlack)
            continue;

        const bool softEdge = span->IsSoftEdgeProcessingEnabled() && span->HasSoftEdge();
        const bool highlighted = current && several && current->GetId() == span->GetId();
        // A correction whose id differs from the remembered one starts its fade-in now.
        if (highlighted && current->GetId() != lastCorrectionId_)
            highlightStart_ = now;
        Zel::Vector4D<float> tint = pattern ? (highlighted ? kGridHighlight : kGridBase) : kGridBase;
        if (highlighted) {
            const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - highlightStart_).count();
            // After 250 ms the alpha is 0.25; from 1000 ms on it stays at 1 and no longer counts
            // as animation.
            tint.w = std::min(1.0f, float(ms) / 1000.0f);
            animating_ = animating_ || tint.w < 1.0f;
        }

        std::shared_ptr<GPU::ShaderProgram> shader = softEdge ? edgeProgram : correctionProgram;
        if (!shader)
            continue;
        if (softEdge && span->GetSpanElement()) {
            const SoftEdges edges = EdgeVectors(*span->GetSpanElement(), outputData_->GetSpanResolution());
            shader->SetFloat4(kEdgeOffset, edges.offset);
            shader->SetFloat4(kEdgeScale, edges.scale);
            shader->SetFloat4(kEdgeDatasA, edges.centre);
            shader->SetFloat4(kEdgeDatasP, edges.curve);
        }
        shader->SetFloat4(kColor, tint);
        shader->SetFloat3(kGamma, colour.gamma);
        shader->SetFloat2(kBrightnessContrast, colour.brightnessContrast);
        shader->SetFloat2(kOffset, offset);
        renderer_->SetShaderProgram(shader);
        // The pattern's offset can push coordinates past 1, so it needs the repeating sampler.
        renderer_->SetSamplerState(0, pattern ? GraphShading::kRepeatingAnisotropic : GraphShading::kClampedAnisotropic);
        renderer_->ApplyShaderParameters();
        renderer_->SetResource(0, pattern ? (group ? group->GetPatternTexture() : nullptr) : input.get());
        // With correction enabled but no mesh, nothing is drawn; the plain quad does not step in,
        // as the else belongs to the outer test.
        if (span->IsGeometryCorrectionEnabled()) {
            if (auto* mesh = span->GetStaticMesh())
                mesh->Render(renderer_);
        } else if (auto* quad = span->GetPlainQuad()) {
            quad->Render(renderer_);
        }
    }

    // Fade and forceToBlack skip the rest of a span's turn, not this part, so the identifier also
    // shows over a black output.
    if (options.screenIdentifiers) {
        if (auto textured = GraphShading::Program(drawing, "shader_textured")) {
            renderer_->SetBlendState(GraphShading::kAlphaBlending);
            renderer_->SetShaderProgram(textured);
            renderer_->ApplyShaderParameters();
            renderer_->SetResource(0, outputData_->GetIdentifierTexture());
            renderer_->SetSamplerState(0, GraphShading::kClampedAnisotropic);
            if (identityQuad)
                identityQuad->Render(renderer_);
        }
    }
}
