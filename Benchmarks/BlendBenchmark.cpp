// One layer laid over a 1920 x 1080 picture through "Linear Fade" in each
// blend mode, and one "Contrast" pass, as the engine draws them every frame
// on llvmpipe. After warm-up a frame should make no OpenGL object: the
// counter gives how far the next free name of textures, buffers, frame
// buffers and shaders moved per frame (a name freed again is reused, so an
// object made and deleted within a frame is not seen).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>

#include "BenchmarkGoals.h"
#include "Effects/Contrast/Contrast.h"
#include "Transitions/TransitionProcessor.h"
#include "Transitions/TransitionTransparency.h"
#include "Pointers/ZelSingleton.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/GPULevelService.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"

namespace {

constexpr GPU_OLD::Int2 kSize{1920, 1080};

// The next names of the object kinds a frame could make.
struct GLNames {
    GLuint texture = 0;
    GLuint buffer = 0;
    GLuint framebuffer = 0;
    GLuint shader = 0;

    static GLNames Probe()
    {
        GLNames names;
        glGenTextures(1, &names.texture);
        glDeleteTextures(1, &names.texture);
        glGenBuffers(1, &names.buffer);
        glDeleteBuffers(1, &names.buffer);
        glGenFramebuffers(1, &names.framebuffer);
        glDeleteFramebuffers(1, &names.framebuffer);
        names.shader = glCreateShader(GL_FRAGMENT_SHADER);
        glDeleteShader(names.shader);
        return names;
    }
    // How far the next free names moved between two probes.
    static double Made(const GLNames& before, const GLNames& after)
    {
        const auto moved = [](GLuint from, GLuint to) { return double(to) - double(from); };
        return moved(before.texture, after.texture) + moved(before.buffer, after.buffer) +
               moved(before.framebuffer, after.framebuffer) + moved(before.shader, after.shader);
    }
};

// The services the effects read their programs through, and a full-size
// renderer with two pictures and a target.
class BlendBench {
public:
    BlendBench()
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        Path::SetAlias(L"shaders", Utf8ToWide(ZEL_SYSTEM_SHADERS_DIR));
        GPULevelService::Instance()->ForceLevel(2);
        renderer = service.CreateRenderer(nullptr, kSize, GPU_OLD::RendererOptions{});
        if (renderer == nullptr || !renderer->IsValid()) {
            return;
        }
        renderer->BeginFrame();
        below = Picture(0x80);
        layer = Picture(0xC0);
        target = GPU_OLD::RenderTarget2D::Create(renderer.get(), kSize, GPU_OLD::TEXTURE_BGRA8, "bench");
    }
    ~BlendBench()
    {
        TransitionProcessor::ReleaseShared();
        target.reset();
        textures[0].reset();
        textures[1].reset();
        if (renderer != nullptr) {
            renderer->EndFrame();
        }
        renderer.reset();
        SingletonRegistry::GetInstance()->RemoveAll(true);
        ZelResourcesService::Release();
        SysFileSystem::Release();
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    bool Ready() const { return target != nullptr && target->IsValid(); }

    GPU_OLD::Texture2D* Picture(uint8_t level)
    {
        const int index = below == nullptr ? 0 : 1;
        bitmaps[index] = PixelBuffer::Create(kSize.x, kSize.y, 3, true);
        for (int i = 0; i < kSize.x * kSize.y; ++i) {
            uint8_t* p = bitmaps[index]->GetData() + 4 * i;
            p[0] = level;
            p[1] = static_cast<uint8_t>(i);
            p[2] = static_cast<uint8_t>(255 - level);
            p[3] = 0xC0;
        }
        textures[index] = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer.get(), bitmaps[index].get(), 0);
        return textures[index].get();
    }

    GPU_OLD::ServiceOGL service;
    std::unique_ptr<GPU_OLD::Renderer> renderer;
    std::unique_ptr<PixelBuffer> bitmaps[2];
    std::unique_ptr<GPU_OLD::BitmapTexture2D> textures[2];
    GPU_OLD::Texture2D* below = nullptr;
    GPU_OLD::Texture2D* layer = nullptr;
    std::unique_ptr<GPU_OLD::RenderTarget2D> target;
};

template <typename Frame>
void RunFrames(benchmark::State& state, Frame&& frame, const std::string& name = {})
{
    for (int i = 0; i < 3; ++i) {
        frame();
    }
    glFinish();
    // The first probe settles the name tables; the probe's own step (a
    // driver that does not hand a deleted name out again moves on by it) is
    // measured between two probes in a row and left out.
    GLNames::Probe();
    const GLNames first = GLNames::Probe();
    const GLNames before = GLNames::Probe();
    const double probe = GLNames::Made(first, before);
    for (auto _ : state) {
        frame();
        glFinish();
    }
    const GLNames after = GLNames::Probe();
    BenchmarkGoals goals(state);
    goals.Name(name);
    goals.AtMost("gl_objects_per_frame",
                 (GLNames::Made(before, after) - probe) / static_cast<double>(std::max<int64_t>(1, state.iterations())), 0.0);
}

void BM_LinearFadeBlendMode(benchmark::State& state)
{
    BlendBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("no renderer");
        return;
    }
    TransitionProcessor::InitializeShared(bench.renderer.get());
    TransitionTransparencyProcessor processor(bench.renderer.get(), 0);
    const int mode = static_cast<int>(state.range(0));
    processor.SetBlendMode(mode);
    RunFrames(
        state,
        [&] {
            processor.Blend(bench.renderer.get(), bench.target.get(), bench.below, bench.layer, 0.75F, 1.0F, {}, {},
                            {0, 0}, kSize);
        },
        WideToUtf8(BlendModeName(mode)));
}
BENCHMARK(BM_LinearFadeBlendMode)->DenseRange(0, kBlendModeCount - 1)->Unit(benchmark::kMillisecond);

void BM_ContrastPass(benchmark::State& state)
{
    BlendBench bench;
    if (!bench.Ready()) {
        state.SkipWithError("no renderer");
        return;
    }
    GPULevelService::Instance()->ForceLevel(static_cast<uint8_t>(state.range(0)));
    Contrast contrast;
    contrast.Initialize(bench.renderer.get(), nullptr);
    std::unique_ptr<Processor> processor = contrast.CreateProcessor();
    processor->CreateResources(bench.renderer.get(), 0.0);
    const float values[2] = {0.6F, 0.4F};
    RunFrames(state, [&] {
        processor->Process(bench.renderer.get(), bench.target.get(), bench.layer, {kSize.x, kSize.y}, values);
    });
    processor->ReleaseResources();
    processor.reset();
}
BENCHMARK(BM_ContrastPass)->Arg(0)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
