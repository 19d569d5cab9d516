// The real engine thread, headless at 1920 x 1080 on the software renderer,
// with 1, 12 and 36 layers each playing a moving test visual (a movie whose
// colour follows its position, uploaded anew every frame). Reported per
// steady frame: the engine's busy time (everything before the sleep, GL
// calls included), the pacing error of the frame starts against the period
// (mean, median, worst), and the C++ heap allocations made on the engine
// thread, of which there must be none: one fails the run. Run it once more
// with GALLIUM_NOOP=true to take the drawing itself out: what remains is the
// engine's own time plus the GL calls' CPU side. The fixture-effect run
// gives every layer the fixture preset of the program's contrast effect,
// driven by two of the layer's channels.
#include <benchmark/benchmark.h>

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <tinyxml.h>

#include "Application/EngineAdapter.h"
#include "BenchmarkGoals.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "HeadlessEngine.h"
#include "HeapAllocations.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/RenderLayerManagerService.h"
#include "Percentile.h"
#include "Pointers/ZelSingleton.h"
#include "PresenterFrames.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/LayerLook.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TestMoviePlayer.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr size_t kWarmUpFrames = 60;
constexpr size_t kMeasuredFrames = 240;

// A 64 x 64 movie of 60 s at 60 frames per second whose colour follows its
// frame, decoded on its worker thread.
std::unique_ptr<ZelTest::TestMoviePlayer> MakeMovie()
{
    return std::make_unique<ZelTest::TestMoviePlayer>(3600, 1.0 / 60.0, 1, 64, 64);
}

class Folder final : public MediaLibraryFolder {
public:
    Folder()
        : MediaLibraryFolder(L"Bench", 0, false)
    {
    }
    bool Load() override { return true; }
    bool ReleaseSources() override { return true; }
    void Put(int32_t slot, VisualSource* source) { SetSlot(slot, source); }
};

// Layer i plays a movie of its own from slot i + 1 of library 1, at full level.
Layer& PlayMovie(int i, std::vector<std::unique_ptr<ZelTest::TestMoviePlayer>>& owned, Folder& folder)
{
    owned.push_back(MakeMovie());
    folder.Put(i + 1, owned.back().get());
    Layer& layer = *Project::Instance()->GetLayer(i);
    ZelTest::SetNeutralLook(layer);
    layer.GetVariable(Layer::kVisualLibrary).SetValue(1.0F / 255.0F);
    layer.GetVariable(Layer::kVisualFile).SetValue(static_cast<float>(i + 1) / 255.0F);
    layer.GetVariable(Layer::kMovieSpeed).SetValue(0.25F);
    layer.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
    layer.SetTransparency(1.0F);
    return layer;
}

// Frame starts and the engine thread's allocation count, in fixed arrays.
class FrameProbe final : public Observer {
public:
    static constexpr size_t kCapacity = kWarmUpFrames + kMeasuredFrames + 16;
    std::array<int64_t, kCapacity> starts{};
    std::array<int64_t, kCapacity> allocations{};
    std::atomic<size_t> count{0};

protected:
    void Update(Observable*, ObservableData*) override
    {
        const size_t i = count.load(std::memory_order_relaxed);
        if (i < kCapacity) {
            starts[i] = std::chrono::duration_cast<std::chrono::nanoseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
            allocations[i] = BenchmarkHeap::OnThisThread();
            count.store(i + 1, std::memory_order_release);
        }
    }
};

// The projector wall of the soft-edge run: 3 x 2 projectors with the
// master width and curve, a curve grid on every projector and across the
// whole wall; every layer moved, turned, sized, tinted and masked.
void ConfigureSoftEdgeWall(Preferences::Record& record)
{
    record.softEdgeX = 3;
    record.softEdgeY = 2;
}
void ConfigureSoftEdgeWallSettings(int layers)
{
    MasterControl* master = MasterControl::Instance();
    master->GetVariable(MasterControl::kSoftEdgeWidth)->SetValue(0.3F);
    master->GetVariable(MasterControl::kSoftEdgeCurve)->SetValue(0.5F);
    GeometricCorrectionSettings& geometry = master->GetGeometricCorrectionSettings();
    const auto lock = geometry.Lock();
    geometry.SetOutputCount(6);
    const auto bend = [](GeometricCorrectionOutput& grid, float shift) {
        grid.SetType(GeometricCorrectionOutput::kCurve, true);
        grid.InsertColumns();
        grid.InsertRows();
        grid.GetControlPoint(1, 1)->pos_x += shift;
        grid.GetControlPoint(1, 1)->pos_y -= shift;
        grid.UpdateBaseData();
        grid.MarkChanged();
    };
    for (int32_t i = 0; i < 6; ++i) {
        bend(*geometry.GetOutput(i), 0.02F * static_cast<float>(i % 3));
    }
    bend(geometry.GetOverall(), 0.01F);
    geometry.MarkChanged();
    for (int i = 0; i < layers; ++i) {
        Layer& layer = *Project::Instance()->GetLayer(i);
        layer.GetVariable(Layer::kPositionX).SetValue(0.45F + 0.003F * static_cast<float>(i));
        layer.GetVariable(Layer::kPositionY).SetValue(0.55F);
        layer.GetVariable(Layer::kRotationZ).SetValue(0.6F);
        layer.GetVariable(Layer::kSizeX).SetValue(0.4F);
        layer.GetVariable(Layer::kSizeY).SetValue(0.4F);
        layer.GetVariable(Layer::kHue).SetValue(0.3F);
        layer.GetVariable(Layer::kMaskType).SetValue(0.2F);
        layer.GetVariable(Layer::kMaskWidth).SetValue(0.6F);
        layer.GetVariable(Layer::kMaskSmooth).SetValue(0.3F);
        layer.GetVariable(Layer::kCroppingSoftness).SetValue(0.2F);
    }
}

// Preset 1 of library 1: the contrast effect, its values from FXPARAM1 and 2.
bool LoadContrastPreset()
{
    TiXmlDocument document;
    document.Parse("<FIXTURE_EFFECT_LIBRARIES><FIXTURE_EFFECT_LIBRARY ID=\"1\" NAME=\"Bench\">"
                   "<PRESET ID=\"1\" NAME=\"Lifted\"><EFFECT NAME=\"Contrast\" />"
                   "<PARAMETER NAME=\"Brightness\" VALUE=\"LAYER:FXPARAM1\" />"
                   "<PARAMETER NAME=\"Contrast\" VALUE=\"LAYER:FXPARAM2\" />"
                   "</PRESET></FIXTURE_EFFECT_LIBRARY></FIXTURE_EFFECT_LIBRARIES>",
                   nullptr, TIXML_ENCODING_UTF8);
    const TiXmlElement* libraries = document.FirstChildElement();
    return libraries != nullptr && FixtureEffectLibraryService::GetInstance()->Load(*libraries);
}

void RunEngineFrames(benchmark::State& state, int layers, bool softEdgeWall, bool fixtureEffects = false)
{
    ZelTest::TempDir dir;
    HeadlessEngineServices services(dir.path(), layers, kWidth, kHeight);
    if (softEdgeWall) {
        Preferences::Record record = Preferences::Instance()->GetSettings();
        ConfigureSoftEdgeWall(record);
        Preferences::Instance()->SetSettings(record);
    }
    if (!services.IsReady()) {
        state.SkipWithError("no GPU service or project");
        return;
    }
    if (fixtureEffects && !LoadContrastPreset()) {
        state.SkipWithError("the fixture preset was not read");
        return;
    }

    std::vector<std::unique_ptr<ZelTest::TestMoviePlayer>> owned;
    auto library = std::make_shared<MediaLibrary>(nullptr);
    auto folder = std::make_unique<Folder>();
    for (int i = 0; i < layers; ++i) {
        Layer& layer = PlayMovie(i, owned, *folder);
        if (fixtureEffects) {
            layer.GetVariable(Layer::kEffectLibrary).SetValue(1.0F / 255.0F);
            layer.GetVariable(Layer::kEffect).SetValue(1.0F / 255.0F);
            layer.GetVariable(Layer::kFxParam1).SetValue(0.6F);
            layer.GetVariable(Layer::kFxParam2).SetValue(0.4F);
        }
    }
    library->InstallFolder(1, std::move(folder));
    Zel::Singleton<MediaLibrary>::instance_ = library;
    if (softEdgeWall) {
        ConfigureSoftEdgeWallSettings(layers);
    }

    EngineAdapter* engine = EngineAdapter::Instance();
    FrameProbe probe;
    engine->GetFrameNotifier().AddObserver(&probe);
    for (auto _ : state) {
        if (!engine->StartEngine()) {
            state.SkipWithError("engine did not start");
            break;
        }
        while (probe.count.load(std::memory_order_acquire) < kWarmUpFrames + kMeasuredFrames + 1 &&
               engine->GetState() <= EngineAdapter::kRunning) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        engine->StopEngine();
    }
    engine->GetFrameNotifier().RemoveObserver(&probe);
    const size_t frames = probe.count.load();
    if (frames >= kWarmUpFrames + kMeasuredFrames + 1) {
        const double period = engine->GetFramePeriod();
        double error = 0.0;
        double worst = 0.0;
        int64_t allocations = 0;
        std::array<double, kMeasuredFrames> errors{};
        for (size_t i = kWarmUpFrames; i < kWarmUpFrames + kMeasuredFrames; ++i) {
            const double interval = static_cast<double>(probe.starts[i + 1] - probe.starts[i]) / 1e6;
            errors[i - kWarmUpFrames] = std::fabs(interval - period);
            error += errors[i - kWarmUpFrames];
            worst = std::max(worst, errors[i - kWarmUpFrames]);
            allocations += probe.allocations[i + 1] - probe.allocations[i];
        }
        std::nth_element(errors.begin(), errors.begin() + kMeasuredFrames / 2, errors.end());
        const uint64_t word =
            Zel::Singleton<Zel::DebugVariables>::instance_->GetValueFromKey(Zel::DebugVariables::KeyOf("renderingTime.avg"));
        const double busy = static_cast<double>(static_cast<uint32_t>(word)) / 1000.0;
        state.counters["period_ms"] = period;
        state.counters["pacing_error_ms"] = error / kMeasuredFrames;
        state.counters["pacing_worst_ms"] = worst;
        BenchmarkGoals goals(state);
        // The busy goal is the engine's own time: it holds with the drawing taken out.
        if (layers == 36 && !softEdgeWall) {
            goals.WithoutDrawing().Below("busy_ms", busy, 0.8);
        } else {
            state.counters["busy_ms"] = busy;
        }
        // On the software renderer a drawn frame outlasts the period: the
        // pacing is judged with the drawing taken out.
        goals.WithoutDrawing().Below("pacing_median_ms", errors[kMeasuredFrames / 2], 1.0);
        goals.AtMost("allocations_per_frame", static_cast<double>(allocations) / kMeasuredFrames, 0.0);
        // A steady frame allocates nothing: one allocation fails the run.
        if (allocations != 0) {
            const std::string message = std::to_string(allocations) + " heap allocations on the engine thread in " +
                                        std::to_string(kMeasuredFrames) + " steady frames (none allowed)";
            state.SkipWithError(message.c_str());
        }
    } else if (!state.error_occurred()) {
        state.SkipWithError("the engine stopped before its frames were measured");
    }
    delete engine;
    Zel::Singleton<MediaLibrary>::instance_.reset();
    delete FixtureEffectLibraryService::GetInstance();
}
void BM_EngineFrames(benchmark::State& state)
{
    RunEngineFrames(state, static_cast<int>(state.range(0)), false);
}
BENCHMARK(BM_EngineFrames)->Arg(1)->Arg(12)->Arg(36)->Iterations(1)->Unit(benchmark::kMillisecond);

// 36 layers, non-neutral mapping and masking, into a 3 x 2 soft-edge wall
// with curve grids.
void BM_EngineFramesSoftEdgeWall(benchmark::State& state)
{
    RunEngineFrames(state, 36, true);
}
BENCHMARK(BM_EngineFramesSoftEdgeWall)->Iterations(1)->Unit(benchmark::kMillisecond);

// 36 layers, each through its fixture preset's contrast effect.
void BM_EngineFramesFixtureEffects(benchmark::State& state)
{
    RunEngineFrames(state, 36, false, true);
}
BENCHMARK(BM_EngineFramesFixtureEffects)->Iterations(1)->Unit(benchmark::kMillisecond);

// ---- The video-mapping output beside the plain output.

constexpr size_t kOutputWarmUpFrames = 60;
constexpr size_t kOutputMeasuredFrames = 100;
// Rounds of the plain and the mapped output, one after the other.
constexpr int kOutputRounds = 6;
constexpr int kMappingSurfaces = 50;
constexpr int kOutputLayers = 4;

// Frame starts, and the moment each frame's work ended (its sleep began; a
// frame with no time left to sleep ends where the next starts).
class FrameTimes final : public Observer, public EngineFrameSleeper {
public:
    static constexpr size_t kCapacity = kOutputWarmUpFrames + kOutputMeasuredFrames + 16;
    std::array<int64_t, kCapacity> starts{};
    std::array<int64_t, kCapacity> ends{};
    std::atomic<size_t> count{0};

    void Sleep(int milliseconds) override
    {
        const size_t i = count.load(std::memory_order_relaxed);
        if (i > 0 && i <= kCapacity) {
            ends[i - 1] = Now();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

protected:
    void Update(Observable*, ObservableData*) override
    {
        const size_t i = count.load(std::memory_order_relaxed);
        if (i < kCapacity) {
            starts[i] = Now();
            ends[i] = 0;
            count.store(i + 1, std::memory_order_release);
        }
    }

private:
    static int64_t Now()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
};

// The editor's mapping file for one 1920 x 1080 display with the surfaces
// in a 10 x 5 layout, each sampling the canvas where it shows; written from
// the shipped two-surface mapping as the editor's XML.
bool WriteSurfaceMapping(const std::filesystem::path& path)
{
    TiXmlDocument document;
    const std::filesystem::path shipped = std::filesystem::path(ZEL_BENCHMARK_DATA_DIR) / "Mirovane" / "Mapping.xml";
    if (!document.LoadFile(shipped.string().c_str())) {
        return false;
    }
    TiXmlHandle root(&document);
    TiXmlElement* group =
        root.FirstChild("MIROVANE").FirstChild("OUTPUTMANAGER").FirstChild("MAPPING").FirstChild("OUTPUT_GROUP").ToElement();
    TiXmlElement* span = TiXmlHandle(group).FirstChild("OUTPUT").FirstChild("SPAN_ELEMENTS").FirstChild("SPAN_ELEMENT").ToElement();
    TiXmlElement* resolution = group != nullptr ? group->FirstChildElement("GROUP_RESOLUTION") : nullptr;
    TiXmlElement* order = group != nullptr ? group->FirstChildElement("VIRTUAL_SCREEN_OUTPUT_ZORDER") : nullptr;
    if (span == nullptr || resolution == nullptr || order == nullptr) {
        return false;
    }
    span->SetAttribute("vs_x", kWidth);
    span->SetAttribute("vs_y", kHeight);
    resolution->SetAttribute("res_h", kWidth);
    resolution->SetAttribute("res_v", kHeight);
    order->Clear();
    while (TiXmlElement* set = group->FirstChildElement("VIRTUAL_SCREEN_SET")) {
        group->RemoveChild(set);
    }
    const auto screen = [](const char* type, int id, int surface, double x, double y) {
        TiXmlElement element("VIRTUAL_SCREEN");
        element.SetAttribute("TYPE", type);
        element.SetAttribute("ID", id);
        element.SetAttribute("GEOM_TYPE", "RotRectangle");
        element.SetAttribute("NAME", ("Surface " + std::to_string(surface + 1)).c_str());
        element.SetAttribute("LOCK", "false");
        element.SetAttribute("VISIBLE", "true");
        if (std::string(type) == "Output") {
            TiXmlElement mask("MASK");
            mask.SetAttribute("enabled", "false");
            mask.SetAttribute("mode", 0);
            mask.SetAttribute("invert", "false");
            mask.SetAttribute("path", "");
            element.InsertEndChild(mask);
        }
        TiXmlElement geometry("GEOMETRY");
        TiXmlElement size("SIZE");
        size.SetDoubleAttribute("X", x);
        size.SetDoubleAttribute("Y", y);
        size.SetDoubleAttribute("WIDTH", 0.2);
        size.SetDoubleAttribute("HEIGHT", 0.4);
        size.SetAttribute("ROTATION", 0);
        geometry.InsertEndChild(size);
        element.InsertEndChild(geometry);
        return element;
    };
    for (int i = 0; i < kMappingSurfaces; ++i) {
        const double x = -0.9 + 0.2 * (i % 10);
        const double y = -0.8 + 0.4 * (i / 10);
        const int output = 1000 + 2 * i;
        TiXmlElement entry("VIRTUAL_SCREEN_OUTPUT");
        entry.SetAttribute("ID", output);
        order->InsertEndChild(entry);
        TiXmlElement set("VIRTUAL_SCREEN_SET");
        set.SetAttribute("MAXIMUM_QUALITY_RENDERING", "false");
        set.InsertEndChild(screen("Output", output, i, x, y));
        set.InsertEndChild(screen("Sampling", output + 1, i, x, y));
        group->InsertEndChild(set);
    }
    std::filesystem::create_directories(path.parent_path());
    return document.SaveFile(path.string().c_str());
}

struct OutputRun {
    bool measured = false;
    double average = 0.0;
    double maximum = 0.0;
    double period = 0.0;
    int dropped = 0;
    size_t zones = 0;
};

// The integration library's service as the project made it, for its
// presenter's figures: the entry is a plain function, so it is kept here.
IQoxIntegrationService* madeService = nullptr;

int32_t CreateServiceAndKeepIt(std::shared_ptr<Zel::Log>* log, std::shared_ptr<Zel::StringService>* strings,
                               std::shared_ptr<System>* system, std::shared_ptr<Breakpad>* crashReporter,
                               const wchar_t* resourcePath, IQoxIntegrationService** service, bool* unusedDiscreteGpu,
                               bool* invalidDriver, bool* thirdDriverFlag)
{
    const int32_t result = CreateQoxIntegrationService(log, strings, system, crashReporter, resourcePath, service,
                                                       unusedDiscreteGpu, invalidDriver, thirdDriverFlag);
    madeService = result == 0 && service != nullptr ? *service : nullptr;
    return result;
}

// The engine at 1920 x 1080 with layers playing moving pictures, full screen
// through the output of the display mode: 0 the plain output, 1 the
// video-mapping output drawing the mapping above on the library's own
// windows. Each frame's time is its work, up to its sleep; a frame is
// dropped when the next one starts more than half a period late. With
// presented, the library's presenter is read while the measured frames run.
OutputRun RunOutputFrames(const std::filesystem::path& dir, int displayOutputMode, std::string& error,
                          PresenterFrames* presented = nullptr)
{
    OutputRun run;
    if (displayOutputMode == 1) {
        std::error_code failed;
        std::filesystem::create_directories(dir / "res", failed);
        std::filesystem::copy_file(std::filesystem::path(ZEL_SHADER_ARCHIVE_DIR) / "shaders.dat",
                                   dir / "res" / "shaders.dat", failed);
        if (failed || !WriteSurfaceMapping(dir / "Library" / "Mirovane" / "Mapping.xml")) {
            error = "the shader archive or the mapping could not be written";
            return run;
        }
    }
    HeadlessEngineServices services(dir, kOutputLayers, kWidth, kHeight, [&](Preferences::Record& record) {
        record.displayOutputMode = static_cast<uint8_t>(displayOutputMode);
        // An editor running beside the benchmark publishes its zones under
        // the default name: linked to it, the engine would map the editor's
        // surfaces instead of the mapping file's.
        const std::string segment = "ZelBenchmark_Output_" + std::to_string(::getpid());
        record.mirovaneSharedMemoryName = std::wstring(segment.begin(), segment.end());
    }, &CreateServiceAndKeepIt);
    if (!services.IsReady()) {
        error = "no GPU service or project";
        return run;
    }
    std::vector<std::unique_ptr<ZelTest::TestMoviePlayer>> owned;
    auto library = std::make_shared<MediaLibrary>(nullptr);
    auto folder = std::make_unique<Folder>();
    for (int i = 0; i < kOutputLayers; ++i) {
        PlayMovie(i, owned, *folder);
    }
    library->InstallFolder(1, std::move(folder));
    Zel::Singleton<MediaLibrary>::instance_ = library;
    if (RenderLayerManagerService* zones = RenderLayerManagerService::Instance()) {
        run.zones = zones->GetZones().size();
    }

    EngineAdapter* engine = EngineAdapter::Instance();
    engine->SetFullscreen(displayOutputMode == 1, nullptr);
    FrameTimes times;
    engine->SetFrameSleeper(&times);
    engine->GetFrameNotifier().AddObserver(&times);
    if (!engine->StartEngine()) {
        error = "the engine did not start";
    } else {
        constexpr size_t kWanted = kOutputWarmUpFrames + kOutputMeasuredFrames + 1;
        QOXINTEGRATION_PRESENTER_STATS stats{};
        bool begun = false;
        // The presenter's records from the first measured frame on, read
        // well within the frames it keeps.
        auto readPresenter = [&] {
            if (presented == nullptr || madeService == nullptr ||
                QoxIntegrationGetPresenterStats(madeService, &stats) != 0) {
                return;
            }
            if (begun) {
                presented->Take(stats);
            } else if (times.count.load(std::memory_order_acquire) >= kOutputWarmUpFrames) {
                presented->Begin(stats);
                begun = true;
            }
        };
        while (times.count.load(std::memory_order_acquire) < kWanted && engine->GetState() <= EngineAdapter::kRunning) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            readPresenter();
        }
        readPresenter();
        if (presented != nullptr) {
            presented->End();
        }
        engine->StopEngine();
        run.period = engine->GetFramePeriod();
        if (times.count.load() < kWanted) {
            error = "the engine of display output mode " + std::to_string(displayOutputMode) + " stopped after " +
                    std::to_string(times.count.load()) + " frames";
        }
    }
    engine->GetFrameNotifier().RemoveObserver(&times);
    engine->SetFrameSleeper(nullptr);
    if (error.empty()) {
        double sum = 0.0;
        for (size_t i = kOutputWarmUpFrames; i < kOutputWarmUpFrames + kOutputMeasuredFrames; ++i) {
            const int64_t end = times.ends[i] != 0 ? times.ends[i] : times.starts[i + 1];
            const double work = static_cast<double>(end - times.starts[i]) / 1e6;
            sum += work;
            run.maximum = std::max(run.maximum, work);
            const double interval = static_cast<double>(times.starts[i + 1] - times.starts[i]) / 1e6;
            if (interval > 1.5 * run.period) {
                ++run.dropped;
            }
        }
        run.average = sum / kOutputMeasuredFrames;
        run.measured = true;
    }
    delete engine;
    Zel::Singleton<MediaLibrary>::instance_.reset();
    madeService = nullptr;
    return run;
}

// The video-mapping output with a 50-surface mapping against the plain
// output, under an X server of the benchmark's own for the library's
// full-screen windows: six rounds of 100 frames of each, the side that goes
// first changing every round, so that a change of the host's pace over
// seconds meets both sides alike. Goal, with drawing taken out
// (GALLIUM_NOOP=true): the mapped frame at most 1.5 times the plain one, the
// median of the rounds' ratios. The mapped frames are drawn on the library's
// presenting thread: they are judged as it showed them (PresenterFrames.h).
void BM_EngineFramesVideoMappingOutput(benchmark::State& state)
{
    // The X server goes with the run: the benchmarks after it find the
    // display they were started on.
    const ZelTest::ScopedEnvironment ownDisplay("DISPLAY", std::getenv("DISPLAY"));
    const ZelTest::PrivateDisplay display("1920x1080x24");
    if (!display.IsRunning()) {
        state.SkipWithError("no X server");
        return;
    }
    // The engine's and the library's lines, shown when a run fails.
    ZelTest::CapturedLog log;
    // Per side (0 plain, 1 mapped), a run of every round.
    std::array<std::vector<OutputRun>, 2> runs;
    // The mapped side's frames as the library's presenter showed them.
    PresenterFrames presented;
    std::string error;
    for (auto _ : state) {
        for (int round = 0; round < kOutputRounds && error.empty(); ++round) {
            for (int turn = 0; turn < 2 && error.empty(); ++turn) {
                const int mode = (round + turn) % 2;
                const ZelTest::TempDir dir;
                runs[static_cast<size_t>(mode)].push_back(
                    RunOutputFrames(dir.path(), mode, error, mode == 1 ? &presented : nullptr));
            }
        }
    }
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", log.Text().c_str());
        state.SkipWithError(error.c_str());
        return;
    }
    for (const OutputRun& mapped : runs[1]) {
        if (mapped.zones != kMappingSurfaces) {
            const std::string message = "the mapping gave " + std::to_string(mapped.zones) + " zones, not " +
                                        std::to_string(kMappingSurfaces);
            state.SkipWithError(message.c_str());
            return;
        }
    }
    std::vector<double> ratios;
    for (size_t round = 0; round < runs[0].size() && round < runs[1].size(); ++round) {
        if (runs[0][round].average > 0.0) {
            ratios.push_back(runs[1][round].average / runs[0][round].average);
        }
    }
    const double ratio = BenchmarkMedian(ratios);
    const auto report = [&](const char* name, const std::vector<OutputRun>& side) {
        double average = 0.0;
        double maximum = 0.0;
        int dropped = 0;
        for (const OutputRun& run : side) {
            average += run.average / static_cast<double>(side.size());
            maximum = std::max(maximum, run.maximum);
            dropped += run.dropped;
        }
        const std::string prefix(name);
        state.counters[prefix + "_avg_ms"] = average;
        state.counters[prefix + "_max_ms"] = maximum;
        state.counters[prefix + "_dropped"] = dropped;
        state.counters[prefix + "_period_ms"] = side.front().period;
    };
    report("plain", runs[0]);
    report("mapped", runs[1]);
    BenchmarkGoals goals(state);
    goals.WithoutDrawing().AtMost("ratio", ratio, 1.5);
    presented.Report(state, goals);
}
BENCHMARK(BM_EngineFramesVideoMappingOutput)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
