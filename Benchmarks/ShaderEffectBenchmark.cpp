// Shader effects on layers against the 16.7 ms frame period, at 1920 x 1080
// on llvmpipe (run with GALLIUM_NOOP=1 for the CPU part; the goal is a
// twentieth of the period): one frame of a three-pass effect with a
// double-buffered target, and eight processors of one effect in one frame.
// After warm-up a frame should allocate nothing on the heap and make no
// OpenGL object; the audio textures are uploaded once each per frame time.
// Also the start-up scan of 100 description files.
#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkGoals.h"
#include "Effects/Processor.h"
#include "Effects/ShaderFXLoader/FXCore.h"
#include "Effects/ShaderFXLoader/FXList.h"
#include "Effects/ShaderFXLoader/ShaderFXLoader.h"
#include "GPU/RenderTargetPool.h"
#include "GLObjectNames.h"
#include "HeapAllocations.h"
#include "Pointers/ZelSingleton.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/TempDir.h"

namespace {

constexpr GPU_OLD::Int2 kSize{1920, 1080};
constexpr int kWarmUpFrames = 60;

std::string Shader(const std::string& name, const std::string& samplers, const std::string& colour)
{
    return "<pixel_shader name=\"" + name + "\"><CG_code profile=\"CG_PROFILE_ARBFP1\">uniform float amount;\n"
           "float4 main(float2 uv : TEXCOORD0, " + samplers + ") : COLOR\n{\n    return " + colour +
           ";\n}\n</CG_code></pixel_shader>";
}

// Feedback into a double-buffered target, a blur-like pass into a second
// target, then the output mixing both with the waveform.
std::string ThreePassEffect(const std::string& id)
{
    return "<shader_fx id=\"" + id + "\" name=\"Bench " + id + "\" category=\"Bench\" icon=\"b.png\">"
           "<variables><ui_variable display_name=\"Amount\" variable_name=\"amount\" default=\"0.5\"/></variables>"
           "<textures><render_target name=\"feedback\" double_buffered=\"true\"/><render_target name=\"soft\"/>"
           "</textures><shaders>" +
           Shader("feed", "SAMPLER_0_2D_POT, SAMPLER_1_2D_POT", "lerp(TEX_0_2D_POT(uv), TEX_1_2D_POT(uv), amount)") +
           Shader("soften", "SAMPLER_0_2D_POT",
                  "(TEX_0_2D_POT(uv) + TEX_0_2D_POT(uv + float2(0.002, 0.0)) + TEX_0_2D_POT(uv + float2(0.0, 0.002))) / 3.0") +
           Shader("mix", "SAMPLER_0_2D_POT, SAMPLER_1_2D_POT, SAMPLER_2_2D_POT",
                  "TEX_0_2D_POT(uv) * 0.5 + TEX_1_2D_POT(uv) * 0.5 + TEX_2_2D_POT(float2(uv.x, 0.25)) * 0.1") +
           "</shaders><passes>"
           "<pass pixel_shader=\"feed\" texture_sampler_0=\"input_visual\" texture_sampler_1=\"feedback\" "
           "render_target=\"feedback\" alpha_blend_enable=\"false\"/>"
           "<pass pixel_shader=\"soften\" texture_sampler_0=\"feedback\" render_target=\"soft\" alpha_blend_enable=\"false\"/>"
           "<pass pixel_shader=\"mix\" texture_sampler_0=\"feedback\" texture_sampler_1=\"soft\" "
           "texture_sampler_2=\"input_waveform\" alpha_blend_enable=\"false\"/>"
           "</passes></shader_fx>";
}

class ServicesScope {
public:
    ServicesScope()
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        Path::SetAlias(L"shaders", Utf8ToWide(ZEL_SYSTEM_SHADERS_DIR));
    }
    ~ServicesScope()
    {
        ZelResourcesService::Release();
        SysFileSystem::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }
};

// The effect compiled on a 1920 x 1080 renderer, with processors drawing
// layer pictures into targets of the pool, frame after frame.
void RunProcessors(benchmark::State& state, int processors)
{
    ServicesScope services;
    // One GPU service and renderer for the process: Mesa's no-op driver
    // crashes when its last context goes, so they go only at exit, after
    // the results are out.
    static GPU_OLD::ServiceOGL service;
    static const std::unique_ptr<GPU_OLD::Renderer> renderer =
        service.CreateRenderer(nullptr, kSize, GPU_OLD::RendererOptions{});
    if (renderer == nullptr || !renderer->IsValid()) {
        state.SkipWithError("no renderer");
        return;
    }
    renderer->BeginFrame();
    {
        TiXmlDocument document;
        document.Parse(ThreePassEffect("BNCH").c_str(), nullptr, TIXML_ENCODING_UTF8);
        auto core = std::make_shared<FXCore>();
        RenderTargetPool pool(renderer.get(), kSize);
        if (document.RootElement() == nullptr || !core->Parse(*document.RootElement())) {
            state.SkipWithError("the effect did not parse");
            renderer->EndFrame();
            return;
        }
        ShaderFXEffect effect(core);
        if (!effect.Initialize(renderer.get(), &pool)) {
            state.SkipWithError("the effect did not compile");
            renderer->EndFrame();
            return;
        }
        auto bitmap = PixelBuffer::Create(kSize.x, kSize.y, 3, true);
        auto picture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer.get(), bitmap.get(), 0);
        std::vector<std::unique_ptr<Processor>> users;
        std::vector<std::unique_ptr<GPU_OLD::RenderTarget2D>> targets;
        for (int i = 0; i < processors; ++i) {
            users.push_back(effect.CreateProcessor());
            users.back()->CreateResources(renderer.get(), 0.0);
            targets.push_back(GPU_OLD::RenderTarget2D::Create(renderer.get(), kSize, GPU_OLD::TEXTURE_BGRA8, "bench"));
        }
        const float values[4] = {0.5F, 0.0F, 0.0F, 0.0F};
        int frameNumber = 0;
        const auto frame = [&] {
            const double time = frameNumber++ / 60.0;
            for (size_t i = 0; i < users.size(); ++i) {
                users[i]->SetFrameTime(time);
                users[i]->Process(renderer.get(), targets[i].get(), picture.get(), {kSize.x, kSize.y}, values);
                users[i]->AfterFrame();
            }
            pool.Recycle();
        };
        for (int i = 0; i < kWarmUpFrames; ++i) {
            frame();
        }
        glFinish();
        const BenchmarkGL::MadeObjects objects;
        const int64_t heapBefore = BenchmarkHeap::OnThisThread();
        const LoopTimer timer;
        for (auto _ : state) {
            frame();
            glFinish();
        }
        const double frameMs = timer.MeanMilliseconds(state);
        const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
        BenchmarkGoals goals(state);
        goals.AtMost("heap_allocations_per_frame",
                     static_cast<double>(BenchmarkHeap::OnThisThread() - heapBefore) / frames, 0.0);
        goals.AtMost("gl_objects_per_frame", objects.Made() / frames, 0.0);
        // The time goal is the CPU part: it holds with the drawing taken out.
        goals.WithoutDrawing().Below("frame_ms", frameMs, 1000.0 / 60.0 / 20.0);
        users.clear();
        targets.clear();
        picture.reset();
        effect.Uninitialize();
    }
    renderer->EndFrame();
}

void BM_ShaderEffectThreePassFrame1080p(benchmark::State& state) { RunProcessors(state, 1); }
BENCHMARK(BM_ShaderEffectThreePassFrame1080p)->Unit(benchmark::kMillisecond);

void BM_ShaderEffectEightProcessors1080p(benchmark::State& state) { RunProcessors(state, 8); }
BENCHMARK(BM_ShaderEffectEightProcessors1080p)->Unit(benchmark::kMillisecond);

// The start-up scan over 100 description files of the built-in folder.
void BM_ShaderEffectScan100Files(benchmark::State& state)
{
    ServicesScope services;
    ZelTest::TempDir dir;
    std::filesystem::create_directories(dir.path() / "FXFiles");
    std::filesystem::create_directories(dir.path() / "user" / "FXFiles");
    for (int i = 0; i < 100; ++i) {
        char id[8];
        std::snprintf(id, sizeof id, "B%03d", i);
        std::ofstream(dir.path() / "FXFiles" / (std::string(id) + ".xml")) << ThreePassEffect(id);
    }
    Path::SetAlias(L"fx", (dir.path() / "FXFiles").wstring());
    Path::SetAlias(L"userres", (dir.path() / "user").wstring());
    FXList list;
    for (auto _ : state) {
        list.Scan(Path(L"fx:", true));
        if (list.GetCount() != 100) {
            state.SkipWithError("not every file loaded");
            break;
        }
        list.Clear();
    }
}
BENCHMARK(BM_ShaderEffectScan100Files)->Unit(benchmark::kMillisecond);

} // namespace
