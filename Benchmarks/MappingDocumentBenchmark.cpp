// Opening and saving a mapping: 50 surfaces whose two sides are 16 x 16 warp
// grids, on two displays. The output manager's restore of the parsed document
// and its save into a new one should each take at most twice tinyxml2's own
// parse and print of the same document, timed beside each of their
// iterations. The save writes the document's text without building its
// tree. A restore over a mapping in hand first keeps that mapping in memory,
// to put it back should the load fail.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <tinyxml2.h>

#include "BenchmarkGoals.h"
#include "GPU/GPUService.h"
#include "GPU/Service/DisplayProvider.h"
#include "Model/QoxOutputGroup.h"
#include "Model/QoxOutputManager.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "WarpGridSides.h"
#include "ZelTest/PanelDisplays.h"
#include "ZelTest/PrivateDisplay.h"

namespace {

constexpr int kSurfaces = 50;
constexpr int kGridSide = 16;

void MakeGrid(QoxVirtualScreen* side) { MakeWarpGrid(side, kGridSide); }

// The service, the manager over its two scripted displays, and the saved
// mapping's text.
class MappingBench {
public:
    MappingBench() : display_("1280x720x24")
    {
        auto provider = std::make_unique<GPU::ScriptedDisplayProvider>();
        ZelTest::ShowPanels(*provider, {1, 2});
        service_ = std::make_unique<GPU::GPUService>(std::move(provider));
        bool a = true;
        bool b = true;
        bool c = true;
        if (!display_.IsRunning() || service_->Init(a, b, c) != 0 || !manager_.Init(service_.get())) {
            return;
        }
        manager_.DisplayHasReconfigured();
        QoxOutputGroup* group = manager_.GetOutputGroupIteratorBegin()->second;
        for (int s = 0; s < kSurfaces; ++s) {
            QoxVirtualScreenOutput* output =
                group->GetVirtualScreenOutput(group->CreateAndInitVirtualScreen(VSGEOM_GRID, VSGEOM_GRID, false));
            MakeGrid(output);
            MakeGrid(output->GetSampling());
        }
        tinyxml2::XMLDocument document;
        Save(document);
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        text_ = printer.CStr();
        ready_ = true;
    }
    ~MappingBench()
    {
        manager_.DestroyAllGroups();
        service_->Destroy();
    }

    void Save(tinyxml2::XMLDocument& document)
    {
        document.Clear();
        tinyxml2::XMLElement* root = document.NewElement("MIROVANE");
        document.InsertEndChild(root);
        manager_.Save(root);
    }

    bool ready_ = false;
    ZelTest::PrivateDisplay display_;
    std::unique_ptr<GPU::GPUService> service_;
    QoxOutputManager manager_;
    std::string text_;
};

// The shared mapping, or null with the run marked as skipped.
MappingBench* ReadyBench(benchmark::State& state)
{
    static MappingBench bench;
    if (!bench.ready_) {
        state.SkipWithError("no display or GPU service");
        return nullptr;
    }
    return &bench;
}

const tinyxml2::XMLElement* Parsed(const MappingBench& bench, tinyxml2::XMLDocument& document)
{
    document.Parse(bench.text_.c_str(), bench.text_.size());
    return document.RootElement()->FirstChildElement("OUTPUTMANAGER");
}

// tinyxml2's own parse and print of the same document, the yardsticks of
// the restore and the save: one of them is timed beside every measured
// iteration, outside its timing, so that both meet the machine alike (its
// speed drifts over a run).
using Milliseconds = std::chrono::duration<double, std::milli>;

Milliseconds ParseOnce(const MappingBench& bench)
{
    const auto start = std::chrono::steady_clock::now();
    tinyxml2::XMLDocument document;
    document.Parse(bench.text_.c_str(), bench.text_.size());
    benchmark::DoNotOptimize(document.RootElement());
    return std::chrono::steady_clock::now() - start;
}

Milliseconds PrintOnce(const tinyxml2::XMLDocument& document)
{
    const auto start = std::chrono::steady_clock::now();
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    benchmark::DoNotOptimize(printer.CStr());
    return std::chrono::steady_clock::now() - start;
}

// The goal of a restore or a save: at most twice its yardstick.
void ReportAgainst(benchmark::State& state, const char* figure, double milliseconds, double yardstick)
{
    state.counters["yardstick_ms"] = yardstick;
    BenchmarkGoals(state).AtMost(figure, milliseconds / yardstick, 2.0);
}

double MeanOf(Milliseconds total, const benchmark::State& state)
{
    return total.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
}

void BM_MappingDocumentParse(benchmark::State& state)
{
    MappingBench* ready = ReadyBench(state);
    if (ready == nullptr) {
        return;
    }
    MappingBench& bench = *ready;
    for (auto _ : state) {
        tinyxml2::XMLDocument document;
        document.Parse(bench.text_.c_str(), bench.text_.size());
        benchmark::DoNotOptimize(document.RootElement());
    }
    state.counters["bytes"] = static_cast<double>(bench.text_.size());
}
BENCHMARK(BM_MappingDocumentParse)->Unit(benchmark::kMillisecond);

// With fresh set, each load starts over in a new mapping, as the editor's
// start-up load does: only the groups of its displays are in hand.
void RunRestore(benchmark::State& state, bool fresh)
{
    MappingBench* ready = ReadyBench(state);
    if (ready == nullptr) {
        return;
    }
    MappingBench& bench = *ready;
    tinyxml2::XMLDocument document;
    const tinyxml2::XMLElement* saved = Parsed(bench, document);
    Milliseconds restores{0.0};
    Milliseconds parses{0.0};
    for (auto _ : state) {
        state.PauseTiming();
        parses += ParseOnce(bench);
        if (fresh) {
            bench.manager_.DestroyAllGroups();
            bench.manager_.RegenerateGPULayout(true);
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        if (!bench.manager_.Restore(saved)) {
            state.SkipWithError("the mapping did not load");
            return;
        }
        restores += std::chrono::steady_clock::now() - start;
    }
    ReportAgainst(state, "restore_over_parse", MeanOf(restores, state), MeanOf(parses, state));
}

void BM_MappingRestore(benchmark::State& state) { RunRestore(state, false); }
BENCHMARK(BM_MappingRestore)->Unit(benchmark::kMillisecond);

void BM_MappingRestoreIntoNewMapping(benchmark::State& state) { RunRestore(state, true); }
BENCHMARK(BM_MappingRestoreIntoNewMapping)->Unit(benchmark::kMillisecond);

void BM_MappingDocumentPrint(benchmark::State& state)
{
    MappingBench* ready = ReadyBench(state);
    if (ready == nullptr) {
        return;
    }
    MappingBench& bench = *ready;
    tinyxml2::XMLDocument document;
    Parsed(bench, document);
    for (auto _ : state) {
        tinyxml2::XMLPrinter printer;
        document.Print(&printer);
        benchmark::DoNotOptimize(printer.CStr());
    }
}
BENCHMARK(BM_MappingDocumentPrint)->Unit(benchmark::kMillisecond);

// The save of the file's text, written straight from the mapping; the same
// bytes as the document's print of the tree.
void BM_MappingSave(benchmark::State& state)
{
    MappingBench* ready = ReadyBench(state);
    if (ready == nullptr) {
        return;
    }
    MappingBench& bench = *ready;
    auto write = [&bench](tinyxml2::XMLPrinter& printer) {
        printer.OpenElement("MIROVANE");
        bench.manager_.Save(printer);
        printer.CloseElement();
    };
    tinyxml2::XMLPrinter first;
    write(first);
    tinyxml2::XMLDocument document;
    bench.Save(document);
    tinyxml2::XMLPrinter printed;
    document.Print(&printed);
    if (std::string_view(printed.CStr()) != first.CStr()) {
        state.SkipWithError("the written text differs from the printed document");
        return;
    }
    Milliseconds saves{0.0};
    Milliseconds prints{0.0};
    for (auto _ : state) {
        state.PauseTiming();
        prints += PrintOnce(document);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        tinyxml2::XMLPrinter printer;
        write(printer);
        benchmark::DoNotOptimize(printer.CStr());
        saves += std::chrono::steady_clock::now() - start;
    }
    ReportAgainst(state, "save_over_print", MeanOf(saves, state), MeanOf(prints, state));
}
BENCHMARK(BM_MappingSave)->Unit(benchmark::kMillisecond);

// The save into a document tree, as a restore keeps the mapping in hand.
void BM_MappingSaveIntoDocument(benchmark::State& state)
{
    MappingBench* ready = ReadyBench(state);
    if (ready == nullptr) {
        return;
    }
    MappingBench& bench = *ready;
    tinyxml2::XMLDocument parsed;
    Parsed(bench, parsed);
    Milliseconds saves{0.0};
    Milliseconds prints{0.0};
    for (auto _ : state) {
        state.PauseTiming();
        prints += PrintOnce(parsed);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto document = std::make_unique<tinyxml2::XMLDocument>();
        bench.Save(*document);
        benchmark::DoNotOptimize(document->RootElement());
        saves += std::chrono::steady_clock::now() - start;
        // Freeing the document is not part of writing it.
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
    ReportAgainst(state, "save_over_print", MeanOf(saves, state), MeanOf(prints, state));
}
BENCHMARK(BM_MappingSaveIntoDocument)->Unit(benchmark::kMillisecond);

} // namespace
