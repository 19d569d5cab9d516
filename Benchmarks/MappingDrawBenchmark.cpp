// One frame of the video-mapping output: 100 surface meshes of 28-byte
// vertices drawn with a masked picture into a full-screen output's swap
// chain, on the software renderer under an X server of the benchmark's own.
// With GALLIUM_NOOP=1 the driver draws nothing and the time left is the
// renderer's own share. The state calls of a second identical frame are
// counted, with those that repeat a state's value (the uploads of the
// program's values before each draw apart).
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkGoals.h"
#include "GLStateCalls.h"
#include "GPU/FullscreenWindowManager.h"
#include "GPU/GPUService.h"
#include "GPU/Renderer/OGL/OGLMesh.h"
#include "GPU/Renderer/OGL_EGL/OGLEGLRenderer.h"
#include "GPU/Renderer/ShaderProgram.h"
#include "GPU/Vertices.h"
#include "ZelTest/PrivateDisplay.h"

namespace {

constexpr const char* kMaskedVertex = R"(
attribute vec3 POSITION;
attribute vec2 TEXCOORD;
attribute vec2 TEXCOORD1;
uniform mat4 g_mWorldViewProjection;
varying vec2 picture;
varying vec2 mask;
void main()
{
    picture = TEXCOORD;
    mask = TEXCOORD1;
    gl_Position = g_mWorldViewProjection * vec4(POSITION, 1.0);
}
)";
constexpr const char* kMaskedPixel = R"(
uniform sampler2D PictureS;
uniform sampler2D MaskS;
uniform vec4 g_vViewportDim;
varying vec2 picture;
varying vec2 mask;
void main() { gl_FragColor = texture2D(PictureS, picture) * texture2D(MaskS, mask).r; }
)";

constexpr int kSurfaces = 100;
constexpr int kGrid = 10; // quads per side of a surface
constexpr int kWidth = 1280;
constexpr int kHeight = 720;

// A surface's warp grid: (kGrid + 1)^2 vertices over one cell of a 10 x 10 layout.
std::shared_ptr<GPU::GPUMesh> SurfaceMesh(GPU::Renderer& renderer, int index)
{
    constexpr int side = kGrid + 1;
    std::shared_ptr<GPU::GPUMesh> mesh;
    renderer.CreateMesh(GPU::layoutDoubleTexCoord, {side * side, 0}, {kGrid * kGrid * 6, 0, 2}, mesh);
    if (!mesh) {
        return nullptr;
    }
    auto* vertices = reinterpret_cast<GPU::VERTEX_3P2T2T*>(mesh->GetVertexBuffer()->GetData());
    const float left = -1.0f + 0.2f * static_cast<float>(index % 10);
    const float bottom = -1.0f + 0.2f * static_cast<float>(index / 10);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float u = static_cast<float>(x) / kGrid;
            const float v = static_cast<float>(y) / kGrid;
            vertices[y * side + x] = {left + 0.19f * u, bottom + 0.19f * v, 0, u, 1 - v, u, 1 - v};
        }
    }
    auto* indices = reinterpret_cast<uint16_t*>(mesh->GetIndexBuffer()->GetData());
    for (int y = 0; y < kGrid; ++y) {
        for (int x = 0; x < kGrid; ++x) {
            const auto corner = static_cast<uint16_t>(y * side + x);
            const uint16_t quad[6] = {corner, static_cast<uint16_t>(corner + 1), static_cast<uint16_t>(corner + side),
                                      static_cast<uint16_t>(corner + 1), static_cast<uint16_t>(corner + side + 1),
                                      static_cast<uint16_t>(corner + side)};
            std::memcpy(indices, quad, sizeof(quad));
            indices += 6;
        }
    }
    mesh->GetVertexBuffer()->UpdateBuffer();
    mesh->GetIndexBuffer()->UpdateBuffer();
    return mesh;
}

GPU::Texture2D* Picture(GPU::Renderer& renderer, uint32_t size)
{
    std::vector<uint8_t> pixels(static_cast<size_t>(size) * size * 4, 200);
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    desc.width = size;
    desc.height = size;
    GPU::ZEL_GPU_DESC_TEXTURE_DATA data{static_cast<int32_t>(size * 4), pixels.data()};
    GPU::Texture2D* texture = nullptr;
    renderer.CreateTexture2D(desc, &data, &texture);
    return texture;
}

void BM_MappingFrameOf100Surfaces(benchmark::State& state)
{
    ZelTest::PrivateDisplay display("1280x720x24");
    GPU::GPUService service;
    bool a = false;
    bool b = false;
    bool c = false;
    GPU::GPULayoutPtr layout;
    if (!display.IsRunning() || service.Init(a, b, c) != 0 || service.CreateGPULayout(layout) != 0) {
        state.SkipWithError("no display");
        return;
    }
    GPU::DisplaySettingsPtr settings(new GPU::DisplaySettings());
    settings->ResyncWithGPULayout(*layout);
    auto& output = *settings->outputs_.at(0);
    output.enabled_ = true;
    output.usageType_ = GPU::DisplaySettingsOutputUsage::FullscreenDesktopMode;
    output.width_ = kWidth;
    output.height_ = kHeight;
    GPU::FullscreenWindowManager windows;
    windows.CreateFullScreenWindows(*layout, *settings, GPU::ZEL_OUTPUTWINDOW_PROPS{}, nullptr);
    GPU::ZEL_GPU_DESC_RENDERER desc;
    GPU::RendererPtr created;
    if (service.CreateRenderer(layout, settings, desc, created) != 0) {
        state.SkipWithError("no renderer");
        return;
    }
    boost::intrusive_ptr<GPU::OGLEGLRenderer> renderer(dynamic_cast<GPU::OGLEGLRenderer*>(created.get()));
    created.reset();
    std::shared_ptr<GPU::ShaderProgram> program;
    renderer->CreateShaderProgram(kMaskedVertex, kMaskedPixel, "Masked", {}, program);
    std::vector<std::shared_ptr<GPU::GPUMesh>> meshes;
    for (int i = 0; i < kSurfaces; ++i) {
        meshes.push_back(SurfaceMesh(*renderer, i));
    }
    GPU::Texture2D* picture = Picture(*renderer, 256);
    GPU::Texture2D* mask = Picture(*renderer, 64);
    if (!program || !meshes.back() || picture == nullptr || mask == nullptr) {
        state.SkipWithError("no program, mesh or texture");
        return;
    }
    const int pictureSlot = program->GetTextureSlot(GPU::shaderParameterHash("PictureS"), GPU::SHADER_PARAMETER_TEXTURE2D);
    const int maskSlot = program->GetTextureSlot(GPU::shaderParameterHash("MaskS"), GPU::SHADER_PARAMETER_TEXTURE2D);
    const auto swapChain = renderer->GetFirstActiveSwapChain();
    auto frame = [&] {
        renderer->BeginFrame();
        renderer->SetRenderTarget(swapChain);
        renderer->SetViewport({0, 0, kWidth, kHeight});
        renderer->Clear(0x1, {0, 0, 0, 1}, 1.0f);
        renderer->SetShaderProgram(program);
        renderer->SetSamplerState(pictureSlot, GPU::SamplerState{0x02020255});
        renderer->SetSamplerState(maskSlot, GPU::SamplerState{0x02020255});
        renderer->SetResource(pictureSlot, picture);
        renderer->SetResource(maskSlot, mask);
        renderer->SetBlendState(GPU::BlendState{GPU::BlendState::kAlpha});
        for (const auto& mesh : meshes) {
            renderer->ApplyShaderParameters();
            renderer->DrawMesh(mesh.get(), -1);
        }
        renderer->EndFrame();
        renderer->Present();
    };
    frame();
    // The state calls of a frame like the one before it: none should set a
    // state to the value it has.
    GLStateCalls::Begin();
    frame();
    GLStateCalls::Restart();
    frame();
    const size_t stateCalls = GLStateCalls::Calls();
    // The program's values are uploaded before every draw, changed or not,
    // with the program made current: those repeats are the upload's own.
    size_t redundantUploads = 0;
    for (const std::string& call : GLStateCalls::RedundantCalls()) {
        if (call.rfind("glUniform", 0) == 0 || call.rfind("glUseProgram", 0) == 0) {
            ++redundantUploads;
        }
    }
    const size_t redundantCalls = GLStateCalls::Redundant() - redundantUploads;
    GLStateCalls::End();
    const size_t framebuffers = renderer->GetFramebufferCount();
    size_t vertexArrays = 0;
    for (const auto& mesh : meshes) {
        vertexArrays += static_cast<GPU::OGLMesh&>(*mesh).GetVertexArrayCount();
    }
    for (auto _ : state) {
        frame();
    }
    size_t vertexArraysAfter = 0;
    for (const auto& mesh : meshes) {
        vertexArraysAfter += static_cast<GPU::OGLMesh&>(*mesh).GetVertexArrayCount();
    }
    // Beside the frame time (the benchmark's own, in milliseconds).
    state.counters["frame_period_ms"] = 1000.0 / 60.0;
    state.counters["vertex_arrays"] = static_cast<double>(vertexArraysAfter);
    state.counters["state_calls"] = static_cast<double>(stateCalls);
    state.counters["redundant_upload_calls"] = static_cast<double>(redundantUploads);
    // Steady frames make no frame buffer and no vertex array: each is made
    // once for its targets, respectively its mesh and program.
    BenchmarkGoals goals(state);
    goals.AtMost("framebuffers_grown", static_cast<double>(renderer->GetFramebufferCount() - framebuffers), 0.0);
    goals.AtMost("vertex_arrays_grown", static_cast<double>(vertexArraysAfter - vertexArrays), 0.0);
    goals.AtMost("redundant_state_calls", static_cast<double>(redundantCalls), 0.0);
    meshes.clear();
    program.reset();
    renderer->UnBindResources();
    picture->Release();
    mask->Release();
    renderer->Shutdown();
}
BENCHMARK(BM_MappingFrameOf100Surfaces)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
