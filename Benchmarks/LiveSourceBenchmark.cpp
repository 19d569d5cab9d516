// The editor takes each new frame of a media server's render zone from its
// shared segment and uploads it into the zone's texture: one new 1920 x 1080
// frame should take under a quarter of the 16.7 ms frame. Beside it, a plain
// copy of the same bytes.
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "BenchmarkGoals.h"
#include "FrameSharing/SharedFrameSegment.h"
#include "GPU/GPUService.h"
#include "GPU/Renderer/OGL/GLHeaders.h"
#include "GPU/Renderer/OGL/OGLRenderer.h"
#include "GPU/Service/OGL/OGLAPIManager.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/Syphon/QoxSyphonManager.h"
#include "Model/Syphon/QoxSyphonSource.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/ServerPublisher.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
// Four bytes a pixel: 1920 * 1080 * 4 = 8,294,400 bytes. The first factor is made a size_t so that
// the whole product is computed in that type.
constexpr size_t kBytes = size_t{kWidth} * kHeight * 4;

// The OpenGL renderer on a context of its own, without swap chains.
class ContextRenderer final : public GPU::OGLRenderer {
public:
    ContextRenderer() : OGLRenderer(GPU::kApiOpenGL, nullptr) {}
    std::shared_ptr<GPU::SwapChain> GetFirstActiveSwapChain() override { return nullptr; }
};

// A zone published in this process, found by the pool as the editor finds
// the media server's, and the controller that copies it.
struct ZoneCopy {
    // Each step needs the ones before it, so the first failure returns at once and leaves
    // controller null. That null is the only sign of a failed setup that the benchmark looks at.
    ZoneCopy()
    {
        ZelTest::PrivateSegmentFolder();
        bool a = true, b = true, c = true;
        if (!display.IsRunning() || service.Init(a, b, c) != 0)
            return;
        context = std::make_unique<GPU::EGLProbeContext>(service.GetEGLDisplay());
        renderer.reset(new ContextRenderer());
        // The qualified name calls the base class's Create without virtual dispatch. The Create in
        // the next condition is looked up from the renderer's own class and reports failure by a
        // nonzero result.
        renderer->Renderer::Create({}, nullptr, nullptr);
        if (!context->IsCurrent() || renderer->Create({}, nullptr, nullptr) != 0)
            return;
        drawing.shaderProgramPool = std::make_unique<AweSome::ShaderProgramPool>();
        if (drawing.shaderProgramPool->init(GPU::RendererPtr(renderer.get()),
                                            std::filesystem::path(MIROVANE_SHADER_ARCHIVE_DIR).wstring()) != 0)
            return;
        // Named as the media server names its zones.
        std::string name = std::to_string(::getpid());
        // With process id 4321 the finished name is "_4321_1".
        name.insert(0, 1, '_');
        name += "_1";
        publisher = FrameSharing::SegmentPublisher::Create(FrameSharing::ChannelKind::kServer, name, false, "Pravion");
        // A first frame goes out before the pool starts, because the pool's sources are read
        // straight after Init, with no wait or second try.
        if (!publisher || !Publish())
            return;
        pool.Init(&service, nullptr, nullptr, "Pravion");
        if (!pool.GetSyphonManager() || pool.GetSyphonManager()->GetSources().empty())
            return;
        SSourceControllerParams params{GPU::RendererPtr(renderer.get()), &drawing};
        controller = pool.GetSyphonManager()->GetSources().begin()->second->GetSourceController(params);
    }
    // Also runs after a setup that stopped halfway, hence the null checks. The order matters: the
    // controller is released before its pool goes, the renderer shuts down while its context still
    // exists, and the service, whose display the context was made on, goes last.
    ~ZoneCopy()
    {
        if (controller)
            controller->Release();
        pool.Destroy();
        drawing.Destroy();
        if (renderer)
            renderer->Shutdown();
        renderer.reset();
        context.reset();
        service.Destroy();
    }
    // Only the first frame has its pixels filled. Later calls just begin and end a write, which
    // publishes another frame without the cost of filling it. False means no rows could be had,
    // and then EndWrite is not called.
    bool Publish()
    {
        uint8_t* rows = publisher->BeginWrite(kWidth, kHeight);
        if (rows == nullptr)
            return false;
        if (publisher->GetPublishedCount() == 0)
            std::memset(rows, 0x80, kBytes);
        publisher->EndWrite();
        return true;
    }

    // Declared first, so it is running before the constructor's body needs it and is destroyed
    // after all the other members.
    ZelTest::PrivateDisplay display{"1280x720x24"};
    GPU::GPUService service;
    std::unique_ptr<GPU::EGLProbeContext> context;
    boost::intrusive_ptr<ContextRenderer> renderer;
    AweSome::AweSomeRenderer drawing;
    std::unique_ptr<FrameSharing::SegmentPublisher> publisher;
    QoxInputSourcePool pool;
    QoxSourceController* controller = nullptr;
};

void BM_LiveZoneNewFrame(benchmark::State& state)
{
    ZoneCopy zone;
    if (zone.controller == nullptr) {
        state.SkipWithError("no zone controller");
        return;
    }
    // Summed apart from the library's own timing, for the goal below: it covers just GetTexture
    // and glFinish, without the cost of pausing and resuming.
    std::chrono::steady_clock::duration taking{};
    for (auto _ : state) {
        state.PauseTiming();
        zone.Publish();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        GPU::Texture2D* copy = zone.controller->GetTexture();
        // Done when the GPU has the picture.
        glFinish();
        taking += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
    if (state.iterations() > 0) {
        const double ms = std::chrono::duration<double, std::milli>(taking).count() / static_cast<double>(state.iterations());
        // The limit is 1000 / 60 / 4, about 4.17 ms.
        BenchmarkGoals(state).Below("frame_ms", ms, 1000.0 / 60.0 / 4.0);
    }
}
// Wall time, since a thread waiting in glFinish may use little processor time.
BENCHMARK(BM_LiveZoneNewFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveZoneFrameMemcpy(benchmark::State& state)
{
    // Both buffers are written here, so their pages are already in place when the timed copies
    // start.
    std::vector<uint8_t> from(kBytes, 0x80);
    std::vector<uint8_t> to(kBytes);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kBytes);
        // Together with ClobberMemory this keeps the compiler from dropping a copy whose result is
        // never read.
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBytes));
}
BENCHMARK(BM_LiveZoneFrameMemcpy)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

