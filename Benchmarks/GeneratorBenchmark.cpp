// Generators against the 16.7 ms frame period, at 1920 x 1080 on llvmpipe
// (run with GALLIUM_NOOP=1 for the CPU part; the goal is a twentieth of the
// period for every family at its defaults): one trigger of a generator per
// module family, and the particle simulation alone at 10, 100 and 1,000
// particles. After warm-up a trigger should allocate nothing on the heap and
// make no OpenGL object.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkGoals.h"
#include "Effects/EffectLibrary.h"
#include "Effects/Invert/Invert.h"
#include "GLObjectNames.h"
#include "GPU/GPUResourceService.h"
#include "GPU/RenderTargetPool.h"
#include "Generators/Generator.h"
#include "Generators/GeneratorLibrary.h"
#include "Generators/Modules/InputSyphon.h"
#include "Generators/Modules/Particles.h"
#include "FrameSharing/SharedFrameSegment.h"
#include "HeapAllocations.h"
#include "Pointers/ZelSingleton.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/GPULevelService.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "StringService/ZelStringService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/ServerPublisher.h"
#include "ZelTest/TempDir.h"

namespace {

constexpr GPU_OLD::Int2 kSize{1920, 1080};
constexpr int kWarmUpFrames = 60;

const char* const kPictures =
    R"(<Textures><picture name="plate" file="plate.png"/><picture name="spot" file="spot.png"/>)"
    R"(<picture name="checker" file="checker.png"/>)";
const char* const kCameras =
    R"(<Cameras><camera module="RotatingCamera" name="turning"/><camera module="ZoomingCamera" name="zoom"/>)"
    R"(<camera module="BeatAnimatedCamera" name="sway"/></Cameras>)";

std::string Pass(const std::string& module, const std::string& parameters, const std::string& attributes = "")
{
    return "<pass module=\"" + module + "\" " + attributes + ">" + parameters + "</pass>";
}
std::string P(const std::string& expression) { return "<parameter exp=\"" + expression + "\"/>"; }

std::string File(const std::string& textures, const std::string& passes)
{
    return "<Generator name=\"Bench\">" + std::string(kPictures) + textures + "</Textures>" + kCameras + "<Passes>" +
           passes + "</Passes></Generator>";
}

std::string Family(int family)
{
    switch (family) {
    case 0:
        return File("", Pass("AnimatedPlane", P("texture = plate"), R"(clean="true")") +
                            Pass("ShapeAudio", P("texture = spot")) + Pass("Deformation", P("texture = checker")) +
                            Pass("DistortedShape", P("texture = checker") + P("camera = turning")));
    case 1:
        return File("", Pass("Fade", P("texture = checker"), R"(clean="true")") +
                            Pass("Volume", P("texture = checker") + P("camera = zoom")) +
                            Pass("AnimatedParticles", P("texture = spot") + P("camera = sway")));
    case 2:
        return File("", Pass("BeatStrob", P("texture = plate")) + Pass("Spectrum3D", P("texture = checker") + P("camera = turning")));
    case 3:
        return File("", Pass("Effect", P("texture = checker") + P("name = Invert") + P("param1 = 1")));
    default:
        return File(R"(<render_target name="shared"/><render_target name="half" size="50%,50%"/>)",
                    Pass("Fade", P("texture = plate"), R"(target="shared" clean="true")") +
                        Pass("Fade", P("texture = shared"), R"(target="half")") + Pass("Fade", P("texture = half")));
    }
}

std::string Particles(int count)
{
    return File("", Pass("AnimatedParticles", P("texture = spot") + P("camera = sway") + P("shape = plane") +
                                                  P("particles = " + std::to_string(count))));
}

// The services, the renderer at 1920 x 1080, its pool and the pictures of
// the shipped generators, for one benchmark.
class GeneratorBench {
public:
    explicit GeneratorBench(benchmark::State& state)
    {
        Zel::Singleton<Zel::StringService>::Create();
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        Path::SetAlias(L"shaders", Utf8ToWide(ZEL_SYSTEM_SHADERS_DIR));
        for (const char* picture : {"plate.png", "spot.png", "checker.png"}) {
            std::filesystem::copy_file(std::filesystem::path(ZEL_BENCHMARK_RESOURCES_DIR) / "GENFiles" / "Pictures" / picture,
                                       dir_.path() / picture);
        }
        Path::SetAlias(L"gen", dir_.path().wstring());
        GPULevelService::Instance()->ForceLevel(3);
        // One GPU service and renderer for the process: Mesa's no-op driver
        // crashes when its last context goes.
        static GPU_OLD::ServiceOGL service;
        static const std::unique_ptr<GPU_OLD::Renderer> renderer =
            service.CreateRenderer(nullptr, kSize, GPU_OLD::RendererOptions{});
        renderer_ = renderer.get();
        if (renderer_ == nullptr || !renderer_->IsValid()) {
            state.SkipWithError("no renderer");
            renderer_ = nullptr;
            return;
        }
        renderer_->BeginFrame();
        GPUResourceService::Install(std::make_shared<GPUResourceService>());
        GPUResourceService::Get()->CreateResources(renderer_);
        pool_ = std::make_unique<RenderTargetPool>(renderer_, kSize);
        EffectLibrary::GetInstance()->AddEffect(std::make_unique<Invert>(), L"Colour");
        EffectLibrary::GetInstance()->InitializeAll(Context());
    }
    ~GeneratorBench()
    {
        // Mesa's no-op driver crashes deleting the frame buffers of a
        // generator's private targets: under it they go with the process.
        if (std::getenv("GALLIUM_NOOP") != nullptr) {
            kept_.push_back(std::move(generator_));
        }
        if (generator_ != nullptr) {
            generator_->DoStop();
            generator_->ReleaseResources();
            generator_.reset();
        }
        if (renderer_ != nullptr) {
            EffectLibrary::GetInstance()->UninitializeAll();
            pool_.reset();
            GPUResourceService::Get()->ReleaseResources();
            GPUResourceService::Release();
            renderer_->EndFrame();
        }
        ZelResourcesService::Release();
        SysFileSystem::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }
    GeneratorBench(const GeneratorBench&) = delete;
    GeneratorBench& operator=(const GeneratorBench&) = delete;

    EngineContext Context() const { return {renderer_, pool_.get(), nullptr, 0}; }

    // The generator of the file, started; null (benchmark skipped) otherwise.
    Generator* Start(benchmark::State& state, const std::string& xml)
    {
        if (renderer_ == nullptr) {
            return nullptr;
        }
        ZelTest::WriteFileBytes(dir_.path() / "bench.xml", xml);
        GeneratorLibrary::GetInstance();
        generator_ = std::make_unique<Generator>(Path(L"gen:bench.xml"));
        if (!generator_->Load() || !generator_->CreateResources(Context()) || !generator_->DoStart()) {
            state.SkipWithError("the generator did not start");
            generator_.reset();
            return nullptr;
        }
        return generator_.get();
    }

private:
    ZelTest::TempDir dir_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    std::unique_ptr<RenderTargetPool> pool_;
    std::unique_ptr<Generator> generator_;
    static inline std::vector<std::unique_ptr<Generator>> kept_;
};

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// timed: the frame's CPU time has its goal (a family at its defaults).
template <typename Frame>
void Measure(benchmark::State& state, bool timed, Frame frame)
{
    for (int i = 0; i < kWarmUpFrames; ++i) {
        frame(i);
    }
    glFinish();
    const BenchmarkGL::MadeObjects objects;
    const int64_t heapBefore = BenchmarkHeap::OnThisThread();
    const double cpuBefore = ThreadCpuSeconds();
    int n = kWarmUpFrames;
    for (auto _ : state) {
        frame(n++);
        glFinish();
    }
    const double frames = static_cast<double>(std::max<int64_t>(1, state.iterations()));
    const double cpuMs = (ThreadCpuSeconds() - cpuBefore) / frames * 1000.0;
    // Said at once as well: under the no-op driver the teardown may crash
    // before the benchmark library reports.
    if (std::getenv("GALLIUM_NOOP") != nullptr) {
        std::fprintf(stderr, "range %ld: %.4f ms of CPU a frame\n", static_cast<long>(state.range(0)), cpuMs);
    }
    BenchmarkGoals goals(state);
    goals.AtMost("heap_allocations_per_frame", static_cast<double>(BenchmarkHeap::OnThisThread() - heapBefore) / frames,
                 0.0);
    goals.AtMost("gl_objects_per_frame", objects.Made() / frames, 0.0);
    if (timed) {
        goals.WithoutDrawing().Below("cpu_ms", cpuMs, 1000.0 / 60.0 / 20.0);
    } else {
        state.counters["cpu_ms"] = cpuMs;
    }
}

void BM_GeneratorTrigger1080p(benchmark::State& state)
{
    GeneratorBench bench(state);
    Generator* generator = bench.Start(state, Family(static_cast<int>(state.range(0))));
    if (generator == nullptr) {
        return;
    }
    Measure(state, true, [&](int n) { generator->DoTrigger(n / 60.0, false); });
}
// 0 planes and shapes, 1 particles with copier and volume, 2 strobe and
// spectrum, 3 the effect module, 4 a three-pass generator.
BENCHMARK(BM_GeneratorTrigger1080p)->DenseRange(0, 4)->Unit(benchmark::kMillisecond);

void BM_GeneratorParticleSimulation(benchmark::State& state)
{
    GeneratorBench bench(state);
    Generator* generator = bench.Start(state, Particles(static_cast<int>(state.range(0))));
    if (generator == nullptr) {
        return;
    }
    auto* particles = dynamic_cast<AnimatedParticlesProcessor*>(generator->GetPasses().at(0)->GetProcessor());
    Measure(state, false, [&](int n) { particles->Simulate(n / 60.0); });
}
BENCHMARK(BM_GeneratorParticleSimulation)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMicrosecond);

double ThreadCpuMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// A 1920 x 1080 frame that a server of this process publishes, taken from
// shared memory by an input and uploaded, then drawn over the target (the
// goal: under a third of the period). The publisher's writing is not counted.
void BM_GeneratorSyphonInputFrame1080p(benchmark::State& state)
{
    // Only this benchmark's server is listed where the process may have a
    // segment folder of its own.
    ZelTest::PrivateSegmentFolder();
    auto publisher = FrameSharing::SegmentPublisher::Create(FrameSharing::ChannelKind::kServer, "Bench frames");
    GeneratorBench bench(state);
    Generator* generator =
        publisher ? bench.Start(state, File(R"(<render_target name="rt1"/>)", Pass("InputSyphon1", P("texture = plate"))))
                  : nullptr;
    if (generator == nullptr) {
        return;
    }
    auto publish = [&](int n) {
        uint8_t* rows = publisher->BeginWrite(kSize.x, kSize.y);
        std::fill_n(rows, static_cast<size_t>(kSize.x) * kSize.y * 4, static_cast<uint8_t>(n));
        publisher->EndWrite();
    };
    for (int i = 0; i < kWarmUpFrames; ++i) {
        publish(i);
        generator->DoTrigger(i / 60.0, false);
    }
    glFinish();
    const int64_t heapBefore = BenchmarkHeap::OnThisThread();
    int n = kWarmUpFrames;
    // The goal is on this thread's processor time, as the CPU column
    // counts it; the publisher's writing stays outside.
    double cpuMs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        publish(n);
        state.ResumeTiming();
        const double before = ThreadCpuMilliseconds();
        generator->DoTrigger(n++ / 60.0, false);
        glFinish();
        cpuMs += ThreadCpuMilliseconds() - before;
    }
    state.counters["heap_allocations_per_frame"] =
        static_cast<double>(BenchmarkHeap::OnThisThread() - heapBefore) /
        static_cast<double>(std::max<int64_t>(1, state.iterations()));
    if (state.iterations() > 0) {
        BenchmarkGoals(state).Below("cpu_ms", cpuMs / static_cast<double>(state.iterations()), 1000.0 / 60.0 / 3.0);
    }
}
BENCHMARK(BM_GeneratorSyphonInputFrame1080p)->Unit(benchmark::kMillisecond);

} // namespace
