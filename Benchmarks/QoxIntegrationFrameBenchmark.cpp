// One frame of the integration library as the media server runs it: a
// mapping of one 3840 x 1080 group over two displays with a soft-edged
// overlap, 50 surfaces (10 of them 8 x 8 warp grids), 25 masks and 50 host
// textures, drawn on the library's two full-screen windows by the software
// renderer under an X server of the benchmark's own. Median and p99 frame
// times stand beside the host's 16.7 ms frame; with GALLIUM_NOOP=1 the driver
// draws nothing and the time left is the library's own work on the host's
// thread: the drawing and the present run on the library's presenter thread.
// The heap allocations per frame on the host's thread: the driver's fence.
// Then the frames handed at the host's 60 frames/s as the presenter showed
// them: drawn per handed and hand-over to present (PresenterFrames.h).
#include <benchmark/benchmark.h>

#include <EGL/egl.h>
#include <FreeImage.h>
#include <GL/gl.h>
#include <tinyxml2.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/EngineAdapter.h"
#include "GPU/GPUService.h"
#include "GPU/Service/OGL/OGLAPIManager.h"
#include "GPU/Service/DisplayProvider.h"
#include "BenchmarkGoals.h"
#include "HeapAllocations.h"
#include "Implementation/QoxIntegrationServiceImpl.h"
#include "Implementation/QoxMappingObject.h"
#include "Model/QoxOutput.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/QoxSpanElement.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/QoxVirtualScreen.h"
#include "Model/VisualSources/Image/QoxImageSource.h"
#include "Model/VisualSources/QoxSourcePool.h"
#include "Percentile.h"
#include "PresenterFrames.h"
#include "ZelTest/PanelDisplays.h"
#include "ZelTest/PrivateDisplay.h"
#include "WallMappingSupport.h"
#include "ZelTest/TempDir.h"

namespace {

constexpr int kSurfaces = 50;
constexpr int kGrids = 10;
constexpr int kMasks = 25;
constexpr uint32_t kPictureSide = 256;
// Five seconds of the host's frames.
constexpr int kPacedFrames = 300;

// The mapping as the editor saves it: both displays in one group, a soft
// edge on each side of the seam, the surfaces in a 10 x 5 layout.
bool SaveMapping(GPU::GPUService& gpu, const std::filesystem::path& folder, const std::filesystem::path& path)
{
    QoxOutputManager model;
    if (!model.Init(&gpu)) {
        return false;
    }
    QoxOutputGroup* wall = QoxIntegrationTest::MakeBlendedWall(model, 240);
    if (wall == nullptr) {
        return false;
    }
    QoxOutputGroup& group = *wall;

    const std::filesystem::path mask = folder / "mask.png";
    FIBITMAP* picture = FreeImage_Allocate(64, 64, 24);
    FreeImage_Save(FIF_PNG, picture, mask.c_str(), 0);
    FreeImage_Unload(picture);
    QoxMaskSourcePool masks;
    for (int i = 0; i < kSurfaces; ++i) {
        const bool grid = i < kGrids;
        const EVIRTSCREENTGEOMTYPE type = grid ? VSGEOM_GRID : VSGEOM_ROTRECTANGLE;
        const Qoxuid id = group.CreateAndInitVirtualScreen(type, VSGEOM_ROTRECTANGLE, true);
        QoxVirtualScreenOutput* output = group.GetVirtualScreenOutput(id);
        if (output == nullptr) {
            return false;
        }
        const float x = -0.9f + 0.2f * static_cast<float>(i % 10);
        const float y = -0.8f + 0.4f * static_cast<float>(i / 10);
        if (grid) {
            SWGridObject& object = static_cast<QoxGeometryGrid*>(output->GetGeometry())->GetGrid();
            while (object.GetMeshSize().x < 8 && !object.ExceededHorizontalControlPointMaximum()) {
                object.EvolveHorizontalControlPoints();
            }
            while (object.GetMeshSize().y < 8 && !object.ExceededVerticalControlPointMaximum()) {
                object.EvolveVerticalControlPoints();
            }
            output->Resize({{x, y}, {0.1f, 0.2f}}, false);
        } else {
            static_cast<QoxGeometryRectangle*>(output->GetGeometry())->SetRectangle({{x, y}, {0.1f, 0.2f}});
        }
        output->Reconstruct(false);
        if (i < kMasks) {
            output->SetMaskSource(masks.LoadSourceImage(mask.wstring()));
            output->SetMaskEnabled(true);
        }
    }
    tinyxml2::XMLDocument document;
    tinyxml2::XMLElement* root = document.NewElement("MIROVANE");
    document.InsertEndChild(root);
    model.Save(root);
    const bool saved = document.SaveFile(path.c_str()) == tinyxml2::XML_SUCCESS;
    masks.Destroy();
    return saved;
}

void BM_IntegrationFrameOfAWallWithAnOverlap(benchmark::State& state)
{
    ZelTest::PrivateDisplay display("3840x1080x24");
    auto provider = std::make_unique<GPU::ScriptedDisplayProvider>();
    ZelTest::ShowPanels(*provider, {1, 2});
    GPU::GPUService gpu(std::move(provider));
    bool a = false;
    bool b = false;
    bool c = false;
    if (!display.IsRunning() || gpu.Init(a, b, c) != 0) {
        state.SkipWithError("no display");
        return;
    }
    ZelTest::TempDir dir;
    const std::filesystem::path path = dir.path() / "Mapping.xml";
    if (!SaveMapping(gpu, dir.path(), path)) {
        state.SkipWithError("the mapping could not be saved");
        return;
    }
    {
        // The host: a context of its own, its pictures made before the launch.
        GPU::EGLProbeContext host(gpu.GetEGLDisplay());
        std::vector<GLuint> pictures(kSurfaces);
        glGenTextures(kSurfaces, pictures.data());
        const std::vector<uint8_t> pixels(size_t{kPictureSide} * kPictureSide * 4, 180);
        for (const GLuint name : pictures) {
            glBindTexture(GL_TEXTURE_2D, name);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kPictureSide, kPictureSide, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         pixels.data());
        }
        glFinish();

        auto* service = new QoxIntegrationServiceImpl();
        auto* mapping = new QoxMappingObject(*service, gpu);
        QOXINTEGRATION_MAPPING_DESC desc{};
        path.string().copy(desc.mappingPath, sizeof(desc.mappingPath) - 1);
        std::vector<QOX_IPC_DATA::RenderZoneInfo> zones;
        EngineAdapter adapter(gpu);
        const QOXINTEGRATION_INTEGRATION_OPTIONS options{0, 0, {0, 0}, 1};
        QOXINTEGRATION_RENDERER_INFO renderer{0, 0, reinterpret_cast<uint64_t>(eglGetCurrentContext())};
        bool ready = mapping->Create(desc, -100000, -100000) == 0;
        if (ready) {
            zones.resize(static_cast<size_t>(mapping->GetRenderZoneCount()));
            ready = mapping->GetRenderZones(zones) == 0 && zones.size() == kSurfaces &&
                    adapter.InitEngine(options, mapping) == 0 && adapter.LaunchEngine(renderer) == 0 &&
                    adapter.InitQoxGraph(std::filesystem::path(ZEL_SHADER_ARCHIVE_DIR).wstring()) == 0;
        }
        std::vector<double> times;
        std::vector<int64_t> allocations;
        auto frame = [&](bool withPictures = true) {
            adapter.BeginFrame();
            adapter.ResetRenderZoneTextures();
            for (size_t i = 0; withPictures && i < zones.size(); ++i) {
                QOXINTEGRATION_RENDERZONE_TEXTURE texture{pictures[i], kPictureSide, kPictureSide};
                adapter.SetRenderZoneTexture(zones[i].zoneId, &texture);
            }
            return adapter.EndFrameAndPresent();
        };
        // Until the presenter drew a frame handed after the count was taken:
        // the presenter was idle then, so the next frame it draws is that one.
        auto settle = [&](uint64_t drawn) {
            const auto start = std::chrono::steady_clock::now();
            while (adapter.DrawnFrames() <= drawn &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
                std::this_thread::yield();
            }
        };
        if (!ready || frame() != 0) {
            state.SkipWithError("the engine did not start");
        } else {
            settle(0);
            for (auto _ : state) {
                const uint64_t drawn = adapter.DrawnFrames();
                const int64_t before = BenchmarkHeap::OnThisThread();
                const auto start = std::chrono::steady_clock::now();
                frame();
                const auto end = std::chrono::steady_clock::now();
                allocations.push_back(BenchmarkHeap::OnThisThread() - before);
                times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
                settle(drawn);
            }
            BenchmarkGoals goals(state);
            state.counters["median_ms"] = Percentile(times, 0.5);
            // Goal, with drawing taken out: a tenth of the host's frame.
            goals.WithoutDrawing().Below("p99_ms", Percentile(times, 0.99), 1.67);
            state.counters["host_frame_ms"] = 1000.0 / 60.0;
            // The host's pace, the presenter never waited for: a frame handed
            // before the last one was drawn replaces it.
            QOXINTEGRATION_PRESENTER_STATS stats{};
            PresenterFrames presented;
            adapter.PresenterStats(stats);
            presented.Begin(stats);
            const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                std::chrono::duration<double>(1.0 / 60.0));
            auto next = std::chrono::steady_clock::now();
            for (int i = 0; i < kPacedFrames; ++i) {
                frame();
                adapter.PresenterStats(stats);
                presented.Take(stats);
                next += period;
                std::this_thread::sleep_until(next);
            }
            // The last hand-over's present, if it comes within a second.
            const uint64_t last = stats.handed;
            const auto start = std::chrono::steady_clock::now();
            while ((stats.shown == 0 ||
                    stats.recent[(stats.shown - 1) % kQoxIntegrationShownFramesKept].handOver < last) &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                adapter.PresenterStats(stats);
            }
            presented.Take(stats);
            presented.Report(state, goals);
            state.counters["allocations_per_frame"] = Percentile(std::vector<double>(allocations.begin(), allocations.end()), 0.5);
            // The same frame with no host picture: the shells are let go, nothing is made.
            frame(false);
            const int64_t before = BenchmarkHeap::OnThisThread();
            frame(false);
            state.counters["allocations_without_pictures"] =
                static_cast<double>(BenchmarkHeap::OnThisThread() - before);
        }
        adapter.DestroyQoxGraph();
        adapter.StopEngine();
        adapter.UninitEngine();
        mapping->Release();
        service->Release();
        glDeleteTextures(kSurfaces, pictures.data());
    }
    gpu.Destroy();
}
BENCHMARK(BM_IntegrationFrameOfAWallWithAnOverlap)->Unit(benchmark::kMillisecond)->Iterations(200);

} // namespace
