// Saving and loading the editor's current mapping as the editor does it, in
// the editor started as the program starts it: 201 surfaces, a quarter of
// them 32 x 32 warp grids, the rest rectangles. Beside them, in the same
// run, tinyxml2's own parse and print of the same document and a write of
// the same bytes with fsync. Goal: the save and the load each within twice
// the XML library's time (print, respectively parse) plus the write.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <tinyxml2.h>

#include "BenchmarkGoals.h"
#include "Model/QoxInputSourcePool.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "WarpGridSides.h"
#include "UI/QoxApplication.h"
#include "UI/QoxMappingFiles.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"
// After the toolkit: X11 defines None.
#include "ZelTest/PrivateDisplay.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSurfaces = 201;
constexpr int kGridSide = 32;

void MakeGrid(QoxVirtualScreen* side) { MakeWarpGrid(side, kGridSide); }

// The editor on an X server of its own, in a fresh home whose media-server
// preferences name a library root of its own, holding the mapping.
class EditorBench {
public:
    EditorBench()
    {
        const fs::path root = dir_.path();
        for (const char* folder : {"home", "state", "config", "data", "cache", "library"})
            fs::create_directories(root / folder);
        const std::pair<const char*, fs::path> folders[] = {{"HOME", root / "home"},
                                                            {"XDG_STATE_HOME", root / "state"},
                                                            {"XDG_CONFIG_HOME", root / "config"},
                                                            {"XDG_DATA_HOME", root / "data"},
                                                            {"XDG_CACHE_HOME", root / "cache"}};
        for (const auto& [name, value] : folders)
            environment_.push_back(std::make_unique<ZelTest::ScopedEnvironment>(name, value.c_str()));
        environment_.push_back(std::make_unique<ZelTest::ScopedEnvironment>("QT_QPA_PLATFORM", "xcb"));
        const fs::path preferences = root / "config" / "Zelkor" / "Pravion5" / "Zelkor Pravion_preferences.xml";
        fs::create_directories(preferences.parent_path());
        ZelTest::WriteFileBytes(preferences, "<Xev_Preferences><DATA LIBRARYROOTFOLDER=\"" + (root / "library").string() +
                                                 "\"/></Xev_Preferences>");
        if (!display_.IsRunning())
            return;
        application_ = std::make_unique<QApplication>(argc_, argv_);
        core_ = std::make_unique<QoxApplicationCore>();
        if (!core_->Init())
            return;
        core_->GetTimer().stop();
        QoxOutputManager& manager = *core_->GetOutputManager();
        QoxOutputGroup* group = manager.GetOutputGroupIteratorBegin()->second;
        while (Count() < kSurfaces) {
            const bool grid = Count() % 4 == 0;
            const EVIRTSCREENTGEOMTYPE type = grid ? VSGEOM_GRID : VSGEOM_ROTRECTANGLE;
            QoxVirtualScreenOutput* output =
                group->GetVirtualScreenOutput(group->CreateAndInitVirtualScreen(type, type, false));
            if (grid) {
                MakeGrid(output);
                MakeGrid(output->GetSampling());
            }
        }
        text_ = QoxMappingFiles(manager, *core_->GetInputSourcePool()).MappingText();
        ready_ = true;
    }
    ~EditorBench()
    {
        core_.reset();
        application_.reset();
    }

    int Count() const
    {
        int count = 0;
        QoxOutputManager& manager = *core_->GetOutputManager();
        for (auto it = manager.GetOutputGroupIteratorBegin(); it != manager.GetOutputGroupIteratorEnd(); ++it)
            count += static_cast<int>(it->second->GetVirtualScreenOutputs().size());
        return count;
    }

    bool ready_ = false;
    std::string text_;
    std::unique_ptr<QoxApplicationCore> core_;
    fs::path Mapping() const { return fs::path(core_->GetLibraryRootFolder()) / "Mirovane" / "Mapping.xml"; }

private:
    ZelTest::TempDir dir_;
    std::vector<std::unique_ptr<ZelTest::ScopedEnvironment>> environment_;
    ZelTest::PrivateDisplay display_{"1280x800x24"};
    int argc_ = 1;
    char name_[19] = "MirovaneBenchmarks";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> application_;
};

EditorBench& Bench()
{
    static EditorBench bench;
    return bench;
}

using Milliseconds = std::chrono::duration<double, std::milli>;

// The mean time of a few runs of a yardstick, measured in the run of the
// save or the load it stands beside.
template <typename Run> double YardstickMilliseconds(Run&& run)
{
    constexpr int kRuns = 10;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRuns; ++i)
        run();
    return Milliseconds(std::chrono::steady_clock::now() - start).count() / kRuns;
}

double ParseMilliseconds(const EditorBench& bench)
{
    return YardstickMilliseconds([&] {
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(document.Parse(bench.text_.data(), bench.text_.size()));
    });
}

double PrintMilliseconds(const EditorBench& bench)
{
    tinyxml2::XMLDocument document;
    document.Parse(bench.text_.data(), bench.text_.size());
    return YardstickMilliseconds([&] {
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        benchmark::DoNotOptimize(printer.CStr());
    });
}

// The same bytes written with fsync.
void WriteWithFsync(const EditorBench& bench, const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    benchmark::DoNotOptimize(::write(fd, bench.text_.data(), bench.text_.size()));
    ::fsync(fd);
    ::close(fd);
}

double WriteMilliseconds(const EditorBench& bench)
{
    const fs::path file = bench.Mapping().parent_path() / "written.xml";
    return YardstickMilliseconds([&] { WriteWithFsync(bench, file); });
}

// The goal: within twice the XML library's time plus the write.
void ReportAgainst(benchmark::State& state, const char* figure, Milliseconds total, double library, double write)
{
    state.counters["library_ms"] = library;
    state.counters["write_ms"] = write;
    const double mean = total.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    BenchmarkGoals(state).AtMost(figure, mean, 2.0 * library + write);
}

void BM_EditorSaveMappingOf201Surfaces(benchmark::State& state)
{
    EditorBench& bench = Bench();
    if (!bench.ready_) {
        state.SkipWithError("the editor did not start");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.core_->SaveMapping(bench.Mapping()));
    const Milliseconds saves = std::chrono::steady_clock::now() - start;
    state.counters["bytes"] = static_cast<double>(bench.text_.size());
    ReportAgainst(state, "save_ms", saves, PrintMilliseconds(bench), WriteMilliseconds(bench));
}
BENCHMARK(BM_EditorSaveMappingOf201Surfaces)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Over the same mapping in hand (as an import does, which first keeps the
// mapping in hand to put it back should the load fail), or, with fresh set,
// into a new mapping as at start-up.
void RunLoad(benchmark::State& state, bool fresh)
{
    EditorBench& bench = Bench();
    if (!bench.ready_ || !bench.core_->SaveMapping(bench.Mapping())) {
        state.SkipWithError("the editor did not start");
        return;
    }
    Milliseconds loads{0.0};
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            bench.core_->NewMapping();
            state.ResumeTiming();
        }
        const auto start = std::chrono::steady_clock::now();
        if (!bench.core_->LoadMapping(bench.Mapping(), false))
            state.SkipWithError("the mapping did not load");
        loads += std::chrono::steady_clock::now() - start;
    }
    ReportAgainst(state, "load_ms", loads, ParseMilliseconds(bench), WriteMilliseconds(bench));
}

void BM_EditorLoadMappingOf201Surfaces(benchmark::State& state) { RunLoad(state, false); }
BENCHMARK(BM_EditorLoadMappingOf201Surfaces)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_EditorLoadMappingOf201SurfacesIntoNewMapping(benchmark::State& state) { RunLoad(state, true); }
BENCHMARK(BM_EditorLoadMappingOf201SurfacesIntoNewMapping)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TinyXmlParseOfTheSameDocument(benchmark::State& state)
{
    EditorBench& bench = Bench();
    if (!bench.ready_) {
        state.SkipWithError("the editor did not start");
        return;
    }
    for (auto _ : state) {
        tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
        benchmark::DoNotOptimize(document.Parse(bench.text_.data(), bench.text_.size()));
    }
}
BENCHMARK(BM_TinyXmlParseOfTheSameDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_TinyXmlPrintOfTheSameDocument(benchmark::State& state)
{
    EditorBench& bench = Bench();
    tinyxml2::XMLDocument document;
    if (!bench.ready_ || document.Parse(bench.text_.data(), bench.text_.size()) != tinyxml2::XML_SUCCESS) {
        state.SkipWithError("the editor did not start");
        return;
    }
    for (auto _ : state) {
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        benchmark::DoNotOptimize(printer.CStr());
    }
}
BENCHMARK(BM_TinyXmlPrintOfTheSameDocument)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_WriteWithFsyncOfTheSameBytes(benchmark::State& state)
{
    EditorBench& bench = Bench();
    if (!bench.ready_) {
        state.SkipWithError("the editor did not start");
        return;
    }
    const fs::path file = bench.Mapping().parent_path() / "written.xml";
    for (auto _ : state)
        WriteWithFsync(bench, file);
}
BENCHMARK(BM_WriteWithFsyncOfTheSameBytes)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
