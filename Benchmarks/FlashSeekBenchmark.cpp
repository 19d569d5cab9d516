// A Flash movie's Seek round trip as a layer asks for a frame: the player's
// worker woken, the message sent to the plug-in thread, the frame chosen and the test plug-in's
// drawing of a 1920 x 1080 frame into the host's bitmap, and the way back.
// With one player and with four whose workers ask at once (they are served
// one after the other by the one plug-in thread). Reported: the round trip's
// p50_ms and p99_ms beside the frame period of 16.7 ms at 60 Hz, and
// memset_ms, a memset of one such frame in the same run, the least the
// drawing can cost. Needs the test tree's Flash plug-in.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "BenchmarkGoals.h"
#include "Percentile.h"
#include "Services/VisualSources/MoviePlayers/FlashPluginLibrary.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashMoviePlayer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysFileSystem.h"
#include "SystemAdapters/WXW/WXWSysFileSystem.h"
#include "ZelTest/FlashTestMovies.h"
#include "ZelTest/TempDir.h"

namespace {

constexpr double kFramePeriodMilliseconds = 1000.0 / 60.0;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

double Milliseconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// One player started and holding the frame it draws into.
struct SeekingPlayer {
    std::unique_ptr<MozillaHost::LinuxFlashMoviePlayer> player;
    std::unique_ptr<VisualSourceFrame> frame;
};

void FlashSeekRoundTrip(benchmark::State& state)
{
    const int players = static_cast<int>(state.range(0));
    std::vector<double> trips;
    std::vector<double> memsets;
    {
        ZelTest::TempDir dir;
        SysFileSystem::Install(std::make_shared<WXWSysFileSystem>());
        auto sources = std::make_shared<VisualSourceService>();
        VisualSourceService::Install(sources);
        FlashPluginLibrary::Get().Load(ZEL_FLASH_TEST_PLUGIN);
        std::vector<SeekingPlayer> seeking(static_cast<size_t>(players));
        bool ready = FlashPluginLibrary::Get().IsReady();
        for (int i = 0; i < players && ready; ++i) {
            const std::filesystem::path file = dir.path() / ("clip" + std::to_string(i) + ".swf");
            ZelTest::WriteSwf(file, {.frameRate = 60, .lines = {"option totalFrames=600"}});
            SeekingPlayer& one = seeking[static_cast<size_t>(i)];
            one.player = std::make_unique<MozillaHost::LinuxFlashMoviePlayer>(Path(file.wstring()), VisualSource::FileDigest{});
            ready = one.player->Open() && one.player->Start(true) && one.player->GetWidth() == kWidth &&
                    one.player->GetHeight() == kHeight;
            one.frame.reset(one.player->AcquireFrame());
            ready = ready && one.frame != nullptr;
        }
        if (!ready) {
            state.SkipWithError("the test plug-in does not play");
        }
        std::vector<uint8_t> plain(static_cast<size_t>(kWidth) * kHeight * 4);
        double time = 0.0;
        for (auto _ : state) {
            if (!ready) {
                break;
            }
            time += 1.0 / 60.0;
            std::vector<std::thread> workers;
            std::vector<double> took(static_cast<size_t>(players));
            for (int i = 0; i < players; ++i) {
                workers.emplace_back([&, i] {
                    SeekingPlayer& one = seeking[static_cast<size_t>(i)];
                    one.player->SetRequestedPosition(time);
                    const auto start = std::chrono::steady_clock::now();
                    one.player->RequestFrame(one.frame.get());
                    one.player->WaitForWorker();
                    took[static_cast<size_t>(i)] = Milliseconds(std::chrono::steady_clock::now() - start);
                });
            }
            for (std::thread& worker : workers) {
                worker.join();
            }
            trips.insert(trips.end(), took.begin(), took.end());
            const auto start = std::chrono::steady_clock::now();
            std::memset(plain.data(), static_cast<int>(trips.size() & 0xFF), plain.size());
            benchmark::DoNotOptimize(plain.data());
            benchmark::ClobberMemory();
            memsets.push_back(Milliseconds(std::chrono::steady_clock::now() - start));
        }
        for (SeekingPlayer& one : seeking) {
            if (one.player) {
                one.player->ReleaseFrame(one.frame.release());
                one.player->Stop();
                one.player.reset();
            }
        }
        VisualSourceService::Release();
        SysFileSystem::Release();
    }
    SingletonRegistry::GetInstance()->RemoveAll(true);
    state.counters["p50_ms"] = Percentile(trips, 0.5);
    if (!trips.empty()) {
        BenchmarkGoals(state).Below("p99_ms", Percentile(trips, 0.99), kFramePeriodMilliseconds);
    }
    state.counters["memset_ms"] = Percentile(memsets, 0.5);
    state.counters["period_ms"] = kFramePeriodMilliseconds;
}
BENCHMARK(FlashSeekRoundTrip)
    ->Name("BM_FlashSeekRoundTrip")
    ->Arg(1)
    ->Arg(4)
    ->ArgName("players")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
