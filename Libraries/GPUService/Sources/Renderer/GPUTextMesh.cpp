/*
 * Collects text quads as vertices in target pixels and draws them with shader programs that all
 * text meshes share. Begin loads the programs when needed and restarts the vertex count, AddVertex
 * appends, and DrawText or DrawBackground then draws the same vertices with its own program.
 * Colours and switches are kept in each mesh and handed to the shared shader right before drawing,
 * since another mesh may have left its own values there.
 */
#include "Renderer/GPUTextMesh.h"

#include "Renderer/Mapping.h"
#include "Renderer/Texture.h"
#include "Renderer/Mesh.h"
#include "Renderer/Renderer.h"
#include "Renderer/ShaderPrelude.h"
#include "Renderer/TransformationMatrix.h"
#include "Renderer/platform_specific/OGL/ShaderCreation.h"
#include "Service/LittleTools.h"
#include "System/Path.h"

namespace GPU_OLD {

namespace {

// The programs every text mesh draws with.
struct TextPrograms {
    // Each program is declared after the shader it is made from, so that it is destroyed before
    // that shader.
    std::unique_ptr<PixelShaderCG> textShader;
    std::unique_ptr<ShaderProgramCG> text;
    std::unique_ptr<PixelShaderCG> backgroundShader;
    std::unique_ptr<ShaderProgramCG> background;
};

TextPrograms& Programs()
{
    // Built on the first call and shared from then on; the programs themselves are loaded later.
    static TextPrograms programs;
    return programs;
}

// Replaces the slot's shader and program by ones made from the file; false
// when the file is empty or does not make a program.
bool LoadProgram(Renderer* renderer, const wchar_t* file, std::unique_ptr<PixelShaderCG>& shader,
                 std::unique_ptr<ShaderProgramCG>& program)
{
    const std::wstring text = LittleTools::Instance()->ReadResourceText(Path(file, true));
    if (text.empty()) {
        return false;
    }
    // The old program goes before the shader it was made from is replaced.
    program.reset();
    shader = CreatePixelShaderCG(renderer, text, kDefaultPixelProfile);
    if (shader && shader->IsValid()) {
        program = ShaderProgramCG::Create(shader.get());
    }
    // An invalid program is dropped, so a slot that is not null after loading holds a valid one.
    if (program && !program->IsValid()) {
        program.reset();
    }
    return program != nullptr;
}

} // namespace

// The parameters get their start values before the renderer is checked, so they are set even in an
// object that fails. The capacity is kept in one byte: values up to 255 pass unchanged, and 300
// becomes 44.
GPUTextMesh::GPUTextMesh(Renderer* renderer, uint32_t maxChars, bool outline)
    : GraphicalObject(renderer, nullptr)
    , maxChars_(static_cast<uint8_t>(maxChars & 0xFFU))
{
    drawStep_.SetFloat("g_drawStep", 0.0F);
    drawOutline_.SetFloat("g_drawOutline", outline ? 1.0F : 0.0F);
    fontColor_.SetFloat4("g_fontColor", 1.0F, 1.0F, 1.0F, 1.0F);
    outlineColor_.SetFloat4("g_outlineColor", 0.0F, 0.0F, 0.0F, 1.0F);
    backOpacity_.SetFloat("g_backOpacity", 0.0F);
    if (renderer_ == nullptr) {
        SetStatus(Result::kEmptySize);
        return;
    }
    // Six vertices a character, for two separate triangles.
    mesh_ = renderer_->CreateMesh(static_cast<int32_t>(maxChars_) * 6, 0, PRIMITIVE_TRIANGLES,
                                  VertexFormat::Make(false, false, {2}));
    ownedMapping_ = Mapping::Create(renderer_, 1);
    ownedMapping_->SetFilter(0, {0, 0});
    SetMapping(ownedMapping_.get());
}

GPUTextMesh::~GPUTextMesh() = default;

bool GPUTextMesh::LoadTextPrograms(Renderer* renderer)
{
    TextPrograms& programs = Programs();
    if (programs.text && programs.textShader) {
        return true;
    }
    if (!LoadProgram(renderer, L"shaders:text.psh", programs.textShader, programs.text)) {
        return false;
    }
    return LoadProgram(renderer, L"shaders:text_background.psh", programs.backgroundShader, programs.background);
}

// Affects all text meshes at once: their programs are gone until the next Begin loads them again.
void GPUTextMesh::ReleaseTextPrograms()
{
    TextPrograms& programs = Programs();
    programs.text.reset();
    programs.textShader.reset();
    programs.background.reset();
    programs.backgroundShader.reset();
}

// The pointer is null before loading and after ReleaseTextPrograms, and stays owned by the shared
// slot.
ShaderProgram* GPUTextMesh::GetTextProgram()
{
    return Programs().text.get();
}

ShaderProgram* GPUTextMesh::GetBackgroundProgram()
{
    return Programs().background.get();
}

void GPUTextMesh::Begin(Int2 targetSize)
{
    targetSize_ = targetSize;
    if (LoadTextPrograms(renderer_)) {
        vertexCount_ = 0;
    }
}

void GPUTextMesh::AddVertex(float x, float y, float u, float v)
{
    // Vertices beyond the capacity are dropped, so text that is too long is cut off and never
    // written past the mesh.
    if (!mesh_ || vertexCount_ >= mesh_->GetVertexCount()) {
        return;
    }
    mesh_->SetPosition(vertexCount_, x, y, 0.0F);
    mesh_->SetTexCoord(0, vertexCount_, u, v);
    ++vertexCount_;
}

void GPUTextMesh::SetTexture(Texture2D* texture)
{
    if (ownedMapping_) {
        ownedMapping_->SetTexture(0, texture);
    }
}

void GPUTextMesh::SetFontColor(const Float4& colour)
{
    fontColor_.SetFloat4("g_fontColor", colour.x, colour.y, colour.z, colour.w);
}

void GPUTextMesh::SetOutline(bool enabled, const Float4& colour)
{
    drawOutline_.SetFloat("g_drawOutline", enabled ? 1.0F : 0.0F);
    outlineColor_.SetFloat4("g_outlineColor", colour.x, colour.y, colour.z, colour.w);
}

void GPUTextMesh::SetBackgroundOpacity(float opacity)
{
    backOpacity_.SetFloat("g_backOpacity", opacity);
}

// Draws the same vertices once or twice. With the outline on, a pass with g_drawStep 0 comes
// first; the pass with g_drawStep 1 follows in either case and lies on top, because the depth test
// is off.
void GPUTextMesh::DrawText()
{
    PixelShaderCG* shader = Programs().textShader.get();
    if (shader != nullptr) {
        shader->SetParameter(fontColor_);
        shader->SetParameter(outlineColor_);
        shader->SetParameter(drawOutline_);
    }
    if (drawOutline_.values[0] != 0.0F) {
        drawStep_.SetFloat("g_drawStep", 0.0F);
        if (shader != nullptr) {
            shader->SetParameter(drawStep_);
        }
        DrawWithProgram(Programs().text.get());
    }
    drawStep_.SetFloat("g_drawStep", 1.0F);
    if (shader != nullptr) {
        // Sent again because the first pass may have left 0 in the shader.
        shader->SetParameter(drawStep_);
    }
    DrawWithProgram(Programs().text.get());
}

void GPUTextMesh::DrawBackground()
{
    if (PixelShaderCG* shader = Programs().backgroundShader.get()) {
        shader->SetParameter(backOpacity_);
    }
    DrawWithProgram(Programs().background.get());
}

void GPUTextMesh::DrawWithProgram(ShaderProgram* program)
{
    // Returns before the matrix is pushed, so Push and Pop stay paired.
    if (!mesh_ || renderer_ == nullptr) {
        return;
    }
    mesh_->CommitPositions();
    mesh_->CommitTexCoords(0);
    renderer_->SetRenderState(STATE_DEPTH_TEST, false);
    renderer_->SetRenderState(STATE_LIGHTING, false);
    renderer_->SetCullMode(0);
    renderer_->SetRenderState(STATE_BLEND, true);
    // Weights the new colour by its alpha and what is already in the target by the rest.
    renderer_->SetBlendMode({BLEND_ADD, BLEND_SRC_ALPHA, BLEND_ONE_MINUS_SRC_ALPHA});
    // Without a program the renderer refuses the draw (-82).
    renderer_->SetShaderProgram(program);
    TransformationMatrix* modelView = renderer_->GetModelViewMatrix();
    modelView->Push();
    renderer_->SetMapping(ownedMapping_.get());
    modelView->Ortho(0.0F, static_cast<float>(targetSize_.x), static_cast<float>(targetSize_.y), 0.0F, 0.0F, 1.0F);
    // Limited to the vertices added since the count was last restarted; the mesh may hold older
    // ones behind them.
    renderer_->DrawMesh(mesh_.get(), vertexCount_);
    renderer_->UnbindShaderProgram();
    renderer_->UnbindMapping();
    modelView->Pop();
}

} // namespace GPU_OLD
