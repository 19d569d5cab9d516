// A Flash movie's per-frame variable update as the plug-in thread runs it
// before each frame: every question and value goes to the plug-in thread and
// into the test plug-in's scripting. With nothing changed since the last
// frame (arg 0) and with every variable that can change changed (arg 1: the
// position, the movie speed, the eight parameters and the nine spectrum
// bands). Reported: p50_ms and p99_ms of one update beside the frame period
// of 16.7 ms at 60 Hz, and calls, the calls into the movie's scripting per
// update (the goal with nothing changed: none, and under a hundredth of the
// period). Needs the test tree's Flash plug-in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchmarkGoals.h"
#include "Percentile.h"
#include "Services/Audio/AudioSpectrumSource.h"
#include "Services/VisualSources/MoviePlayers/FlashPluginLibrary.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashMoviePlayer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/FlashTestMovies.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TextSearch.h"

namespace {

constexpr double kFramePeriodMilliseconds = 1000.0 / 60.0;

// A spectrum whose bytes all move by one with each step.
class SteppingSpectrum final : public AudioSpectrumSource {
public:
    bool GetSpectrum(std::vector<uint8_t>& points) const override
    {
        points.assign(90, static_cast<uint8_t>(step.load()));
        return true;
    }
    bool GetWaveform(std::vector<uint8_t>& bytes, int& bits) const override
    {
        bytes.clear();
        bits = 8;
        return false;
    }
    std::atomic<int> step{0};
};

void FlashVariableUpdate(benchmark::State& state)
{
    const bool changing = state.range(0) != 0;
    std::vector<double> updates;
    double calls = 0.0;
    {
        ZelTest::TempDir dir;
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        auto sources = std::make_shared<VisualSourceService>();
        VisualSourceService::Install(sources);
        auto spectrum = std::make_shared<SteppingSpectrum>();
        AudioSpectrumSource::Install(spectrum);
        FlashPluginLibrary::Get().Load(ZEL_FLASH_TEST_PLUGIN);
        std::vector<std::string> lines = {"option zelMethods=0"};
        for (const char* name : {"position", "moviespeed", "tempo", "beattime", "beatcount", "audiolow", "audiomid",
                                 "audiohigh", "audiolowpulse"}) {
            lines.push_back(std::string("set ") + name + "=-");
        }
        for (int i = 1; i <= 9; ++i) {
            lines.push_back("set parameter" + std::to_string(i) + "=-");
            lines.push_back("set audiofft" + std::to_string(i) + "=-");
        }
        const std::filesystem::path file = dir.path() / "variables.swf";
        ZelTest::WriteSwf(file, {.lines = lines});
        auto player = std::make_unique<MozillaHost::LinuxFlashMoviePlayer>(Path(file.wstring()),
                                                                           VisualSource::FileDigest{});
        const bool ready = FlashPluginLibrary::Get().IsReady() && player->Open() && player->Start(true);
        if (!ready) {
            state.SkipWithError("the test plug-in does not play");
        }
        FlashMovieVariables& variables = player->GetVariables();
        // The first frame after the open sends what the open's update did not.
        if (ready) {
            variables.Update(1.0);
        }
        int frame = 0;
        for (auto _ : state) {
            if (!ready) {
                break;
            }
            ++frame;
            double position = 1.0;
            if (changing) {
                position = frame / 60.0;
                player->SetPlaybackSpeed(frame % 2 == 0 ? 1.0f : 0.5f);
                for (int i = 0; i < FlashMovieVariables::kParameterCount; ++i) {
                    player->SetParameter(i, static_cast<double>(frame % 100) / 100.0);
                }
                spectrum->step = frame % 256;
            }
            ZelTest::ClearFlashPluginJournal(ZEL_FLASH_TEST_PLUGIN);
            const auto start = std::chrono::steady_clock::now();
            variables.Update(position);
            updates.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                                  .count());
            state.PauseTiming();
            calls += ZelTest::CountOccurrences(ZelTest::FlashPluginJournal(ZEL_FLASH_TEST_PLUGIN), " Invoke ");
            state.ResumeTiming();
        }
        if (player) {
            player->Stop();
            player.reset();
        }
        AudioSpectrumSource::Release();
        VisualSourceService::Release();
        SysFileSystem::Release();
    }
    SingletonRegistry::GetInstance()->RemoveAll(true);
    state.counters["p50_ms"] = Percentile(updates, 0.5);
    state.counters["period_ms"] = kFramePeriodMilliseconds;
    const double callsPerUpdate = updates.empty() ? 0.0 : calls / static_cast<double>(updates.size());
    if (changing) {
        state.counters["p99_ms"] = Percentile(updates, 0.99);
        state.counters["calls"] = callsPerUpdate;
    } else if (!updates.empty()) {
        BenchmarkGoals goals(state);
        goals.Below("p99_ms", Percentile(updates, 0.99), kFramePeriodMilliseconds / 100.0);
        goals.AtMost("calls", callsPerUpdate, 0.0);
    }
}
BENCHMARK(FlashVariableUpdate)
    ->Name("BM_FlashVariableUpdate")
    ->Arg(0)
    ->Arg(1)
    ->ArgName("changed")
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

} // namespace
