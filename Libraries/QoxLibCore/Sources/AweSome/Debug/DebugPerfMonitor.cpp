/*
 * Measures frame times and writes them, with the renderer's memory counts and any events and
 * variables, as text over the first active swap chain. StartFrame and EndFrame stamp the clock,
 * GetTimes turns the stamps into durations, and Render prints them through the font. Render must
 * follow EndFrame, or the frame time would be computed from the previous frame's end. The font and
 * the time service are borrowed and must outlive their use here.
 */
#include "AweSome/Debug/DebugPerfMonitor.h"

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Fonts/FontBMFont.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "GPU/Renderer/Renderer.h"
#include "Services/TimeService.h"

namespace AweSome {

namespace {

constexpr uint64_t kAllState = ~uint64_t{0};

// The integer division drops any part of a kilobyte first: 1573364 bytes become 1536 KB and then
// 1.5 MB.
float Megabytes(uint32_t bytes) { return static_cast<float>(bytes / 1024) / 1024.0f; }

} // namespace

int32_t DebugPerfMonitor::Init(AweSomeRenderer& facade, const GPU::RendererPtr& renderer, TimeService& timeService)
{
    renderer_ = renderer;
    timeService_ = &timeService;
    if (facade.shaderProgramPool) {
        program_ = facade.shaderProgramPool->shader_color_pass;
    }
    if (facade.fontPool) {
        // A plain pointer into the font pool; it stays null without a pool or font, and Render
        // then writes no text.
        font_ = facade.fontPool->font.get();
    }
    return 0;
}

double DebugPerfMonitor::Now() const { return timeService_ != nullptr ? timeService_->GetElapsedTime() : 0.0; }

// Moves the last stamps to the previous pair before taking the new one, since GetTimes needs the
// previous end. Events survive with their bounds reset, while variables are dropped and have to be
// added again each frame.
void DebugPerfMonitor::StartFrame()
{
    previousFrameStart = frameStart;
    previousFrameEnd = frameEnd;
    frameStart = Now();
    for (CPerfMonitorEvent& event : events) {
        // An event that is not timed during the frame keeps these bounds and shows up as an
        // absurdly long span instead of a stale time.
        event.start = -999999.0f;
        event.end = 999999.0f;
        event.level = 0;
    }
    variables.clear();
}

void DebugPerfMonitor::EndFrame() { frameEnd = Now(); }

int32_t DebugPerfMonitor::Render(const GPU::RendererPtr& renderer)
{
    if (!enabled || !renderer) {
        return 0;
    }
    const std::shared_ptr<GPU::SwapChain> swapChain = renderer->GetFirstActiveSwapChain();
    if (!swapChain) {
        return 0;
    }
    std::unique_ptr<GPU::RenderState> saved;
    // Saves the pipeline state so that the target, viewport, blending and program set below can be
    // undone at the end.
    renderer->CreateRenderState(kAllState, 0, saved);
    const auto width = static_cast<int32_t>(swapChain->width);
    const auto height = static_cast<int32_t>(swapChain->height);
    renderer->SetRenderTarget(swapChain);
    renderer->SetViewport({0, 0, width, height});
    renderer->SetBlendState(GPU::BlendState{GPU::BlendState::kAlpha});
    renderer->SetRasterizerState(GPU::RasterizerState{0});
    renderer->SetShaderProgram(program_);
    renderer->ApplyShaderParameters();

    const auto [present, frame, total] = GetTimes();
    if (font_ != nullptr) {
        // y grows upwards, so the text starts 66 below the top edge and each later block subtracts
        // from y.
        float y = static_cast<float>(height) - 66.0f;
        const float x = 10.0f;
        // After formatting, a tab followed by a number in braces, such as {100}, places the pen
        // that far right of x. The literal percent sign is doubled for the formatter.
        font_->WriteML(x, y, 0, 0, FontBMFont::kLeft,
                       "Frame: %0.2f ms 100%% (%0.1f FPS)\n\t{%d}Frame:\t{%d}%0.2f ms\n\t{%d}Present:\t{%d}%0.2f ms",
                       static_cast<double>(total * 1000), static_cast<double>(1 / total), 10, 100,
                       static_cast<double>(frame * 1000), 10, 100, static_cast<double>(present * 1000));
        // Four steps of 16: three lines of text and a gap. The 112 further down is seven, for six
        // lines and a gap.
        y -= 64;
        const GPU::RendererMemory& memory = renderer->GetMemory();
        font_->WriteML(x, y, 0, 0, FontBMFont::kLeft,
                       "Memory (min) (measures only 1 Tovix frame):\n\tIndex Bufs.: %d (%0.2f MB)\n\tVertex Bufs.: %d "
                       "(%0.2f MB)\n\tTextures: %d (%0.2f MB)\n\tDepth Bufs.: %d (%0.2f MB)\n\tSwapchains: %d (%0.2f "
                       "MB) (absolute min!)",
                       memory.indexBuffers.count, static_cast<double>(Megabytes(memory.indexBuffers.bytes)),
                       memory.vertexBuffers.count, static_cast<double>(Megabytes(memory.vertexBuffers.bytes)),
                       memory.textures.count, static_cast<double>(Megabytes(memory.textures.bytes)),
                       memory.depthBuffers.count, static_cast<double>(Megabytes(memory.depthBuffers.bytes)),
                       memory.swapChains.count, static_cast<double>(Megabytes(memory.swapChains.bytes)));
        y -= 112;
        if (!events.empty()) {
            font_->Write(x, y, 0, 0, FontBMFont::kLeft, "Stopwatch:");
            for (const CPerfMonitorEvent& event : events) {
                y -= 16;
                const float milliseconds = (event.end - event.start) * 1000;
                // Each level shifts all three columns by 25: level 2 puts the name at 50, the time
                // at 200 and the share at 270.
                font_->Write(x, y, 0, 0, FontBMFont::kLeft, "\t{%d}%s\t{%d}%0.2f ms\t{%d}%0.2f%%", event.level * 25,
                             event.name.c_str(), event.level * 25 + 150, static_cast<double>(milliseconds),
                             event.level * 25 + 220, static_cast<double>((event.end - event.start) * 100 / total));
            }
            y -= 16;
        }
        if (!variables.empty()) {
            font_->Write(x, y, 0, 0, FontBMFont::kLeft, "Variables:");
            for (const CPerfMonitorVariable& variable : variables) {
                y -= 16;
                font_->Write(x, y, 0, 0, FontBMFont::kLeft, "\t{%d}%s:\t{%d}%0.5f", 10, variable.name.c_str(), 170,
                             static_cast<double>(variable.value));
            }
        }
    }
    if (saved) {
        renderer->SetRenderState(saved.get());
    }
    return 0;
}

// Present is the gap between the previous frame's end and this frame's start. With a previous end
// of 1.000, a start of 1.004 and an end of 1.016, present is 4 ms, frame 12 ms and total 16 ms, or
// 62.5 FPS. The replaced zero total keeps the divisions in Render finite.
DebugPerfMonitor::Times DebugPerfMonitor::GetTimes() const
{
    const auto present = static_cast<float>(frameStart - previousFrameEnd);
    const auto frame = static_cast<float>(frameEnd - frameStart);
    const float total = present + frame;
    return {present, frame, total == 0.0f ? 0.000001f : total};
}

void DebugPerfMonitor::Destroy()
{
    events.clear();
    variables.clear();
    renderer_.reset();
    program_.reset();
    timeService_ = nullptr;
    font_ = nullptr;
}

} // namespace AweSome
