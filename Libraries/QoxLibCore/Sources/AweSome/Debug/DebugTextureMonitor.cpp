/*
 * Draws the watched thumbnails that are marked as shown, with their labels, in a column down the
 * right side of the first active swap chain. Init fetches the shader programs, texture slots and
 * font from the facade's pools. StartFrame clears the marks, so a thumbnail has to be marked again
 * in each frame before Render to appear. Thumbnails, marks and labels are parallel vectors sharing
 * one index, and Destroy releases the targets.
 */
#include "AweSome/Debug/DebugTextureMonitor.h"

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Fonts/FontBMFont.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "GPU/Renderer/Renderer.h"

namespace AweSome {

namespace {

// Linear filtering, clamped in U, V and W.
constexpr GPU::SamplerState kLinearClamp{0x02020214};

// The offset sits in elements 12 to 14, the layout for row vectors, where the left factor of a
// product applies first.
Zel::Matrix4x4 Translation(float x, float y, float z)
{
    Zel::Matrix4x4 m = GPU::TransformationMatrix::Identity();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

Zel::Matrix4x4 Scale(float x, float y, float z)
{
    Zel::Matrix4x4 m = GPU::TransformationMatrix::Identity();
    m.m[0] = x;
    m.m[5] = y;
    m.m[10] = z;
    return m;
}

} // namespace

int32_t DebugTextureMonitor::Init(AweSomeRenderer& facade, const GPU::RendererPtr& renderer)
{
    renderer_ = renderer;
    quad_.Create(renderer_);
    if (facade.shaderProgramPool) {
        copyProgram_ = facade.shaderProgramPool->shader_texture_copy_pass;
        displayProgram_ = facade.shaderProgramPool->shader_texture_finalrender_pass;
        labelProgram_ = facade.shaderProgramPool->shader_color_pass;
    }
    const GPU::ShaderParameterHash texture = GPU::shaderParameterHash("Tex0S");
    if (copyProgram_) {
        copySlot_ = copyProgram_->GetTextureSlot(texture, GPU::SHADER_PARAMETER_TEXTURE2D);
        // The copy pass draws into a target of thumbnail size, so its frame dimensions are set
        // once here.
        copyProgram_->SetFloat2(GPU::shaderParameterHash("g_frameDimensions"),
                                {static_cast<float>(kThumbnailWidth), static_cast<float>(kThumbnailHeight)});
    }
    if (displayProgram_) {
        displaySlot_ = displayProgram_->GetTextureSlot(texture, GPU::SHADER_PARAMETER_TEXTURE2D);
    }
    if (facade.fontPool) {
        font_ = facade.fontPool->font.get();
    }
    return 0;
}

// Grows the three parallel vectors together; the reference taken over is given back in Destroy.
void DebugTextureMonitor::AddThumbnail(GPU::RenderTarget2D* target, std::string label)
{
    thumbnails.push_back(target);
    shown.push_back(false);
    labels.push_back(std::move(label));
}

void DebugTextureMonitor::StartFrame()
{
    shown.assign(shown.size(), false);
    frames.clear();
}

int32_t DebugTextureMonitor::Render(const GPU::RendererPtr& renderer)
{
    if (!visible || !enabled || !renderer) {
        return 0;
    }
    const std::shared_ptr<GPU::SwapChain> swapChain = renderer->GetFirstActiveSwapChain();
    const std::shared_ptr<GPU::RenderState>& state = renderer->GetCurrentRenderState();
    if (!swapChain || !state) {
        return 0;
    }
    // The frame's drawing goes on with the pipeline as it was.
    std::unique_ptr<GPU::RenderState> saved;
    renderer->CreateRenderState(~uint64_t{0}, 0, saved);
    const auto w = static_cast<float>(swapChain->width);
    const auto h = static_cast<float>(swapChain->height);
    renderer->SetRenderTarget(swapChain);
    renderer->SetViewport({0, 0, static_cast<int32_t>(swapChain->width), static_cast<int32_t>(swapChain->height)});
    state->projectionMatrix.Push();
    state->viewMatrix.Push();
    state->viewMatrix.LoadIdentity();
    // Makes one unit one pixel with y growing upwards, so thumbnails and labels can be placed by
    // pixel offsets from w and h.
    state->projectionMatrix.Orthographic(0, w, 0, h, -2, 2);

    renderer->SetBlendState(GPU::BlendState{GPU::BlendState::kOff});
    renderer->SetShaderProgram(displayProgram_);
    // The slot stays -1 when the program is absent, so it must be checked before binding.
    if (displaySlot_ >= 0) {
        renderer->SetSamplerState(displaySlot_, kLinearClamp);
    }
    state->worldMatrix.Push();
    // Scales first, then moves. 80 and 50 are half the thumbnail's 160 by 100, so the centre at w
    // - 80 puts the right edge on the screen's edge.
    state->worldMatrix.SetMatrix(GPU::Multiply(Scale(80, 50, 1), Translation(w - 80, h - 100, 0)));
    // One thumbnail height of 100 plus a gap of 10.
    const Zel::Matrix4x4 down = Translation(0, -110, 0);
    for (size_t i = 0; i < thumbnails.size(); ++i) {
        if (!shown[i]) {
            continue;
        }
        if (displaySlot_ >= 0) {
            renderer->SetResource(displaySlot_, thumbnails[i]);
        }
        renderer->ApplyShaderParameters();
        if (quad_.GetMesh()) {
            quad_.Render(renderer);
        }
        // Reached only for shown thumbnails, so hidden ones leave no hole in the column.
        state->worldMatrix.SetMatrix(GPU::Multiply(state->worldMatrix.Current(), down));
    }
    state->worldMatrix.Pop();

    if (font_ != nullptr && labelProgram_) {
        renderer->SetShaderProgram(labelProgram_);
        renderer->ApplyShaderParameters();
        // Counts shown thumbnails to repeat the spacing above: if only 0 and 2 are shown, the
        // label of 2 is written at h - 256.
        int n = 0;
        for (size_t i = 0; i < thumbnails.size(); ++i) {
            if (!shown[i]) {
                continue;
            }
            // The label goes through "%s" so that a percent sign in it is printed and not read as
            // a format.
            font_->WriteBox(w - 158, h - 146 - 110.0f * static_cast<float>(n), 0, 160, 0, FontBMFont::kLeft, "%s",
                            labels[i].c_str());
            ++n;
        }
    }
    // Balances the pushes above; a return between them would leave the matrix stacks one level too
    // deep.
    state->projectionMatrix.Pop();
    state->viewMatrix.Pop();
    if (saved) {
        renderer->SetRenderState(saved.get());
    }
    return 0;
}

// Releases the one reference held on each target, then clears the vectors, so the destructor's
// second call finds nothing left to release.
void DebugTextureMonitor::Destroy()
{
    copyProgram_.reset();
    displayProgram_.reset();
    labelProgram_.reset();
    for (auto it = thumbnails.rbegin(); it != thumbnails.rend(); ++it) {
        if (*it != nullptr) {
            (*it)->Release();
        }
    }
    thumbnails.clear();
    shown.clear();
    labels.clear();
    frames.clear();
    quad_.Destroy();
    renderer_.reset();
    font_ = nullptr;
}

} // namespace AweSome
