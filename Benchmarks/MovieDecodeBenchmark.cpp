// Movies decoded by FFMPEGMoviePlayer into user frames, H.264 at 1920x1080
// and 3840x2160 (8 slices per picture, a key frame every 12 pictures), played
// forward picture by picture as the engine asks for them, in the BGRA output
// (the default) and the UYVY output.
//
// Beside each, in the same run and on the same file, the ffmpeg program
// decodes to the null muxer, once with the threads the player chooses (slice
// threads, 8 of them, for H.264 at these sizes) and once with its own default
// threading; its figure is the real time of its -benchmark line.
//
// Counters, each the best of the rounds: fps (player), ffmpeg_same_fps,
// ffmpeg_default_fps, and vs_same = fps / ffmpeg_same_fps (goal >= 0.9).
// The seek benchmark requests key-frame times far apart, so every request
// seeks, at the key frame's time and half a frame after it, and reports the
// median and 99th percentile in milliseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "MovieBenchmarkSupport.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "System/Path.h"
#include "System/SetupData.h"
#include "System/SingletonRegistry.h"
#include "System/WideText.h"
#include "ZelTest/TestMovies.h"

namespace {

namespace fs = std::filesystem;
using namespace ZelTest::TestMovies;

constexpr int kGop = 12;

struct Clip {
    int width;
    int height;
    int frames;
};

// Written once per run.
const std::string& ClipPath(const Clip& clip)
{
    static std::map<int, std::string> paths;
    static const BenchmarkRunFolder run("zel-movie-bench-");
    const fs::path& folder = run.path;
    std::string& path = paths[clip.height];
    if (path.empty()) {
        path = (folder / ("clip" + std::to_string(clip.height) + ".mp4")).string();
        MovieSpec spec;
        spec.video = VideoCodec::H264;
        spec.width = clip.width;
        spec.height = clip.height;
        spec.frameCount = clip.frames;
        spec.gopSize = kGop;
        spec.slices = 8;
        const std::string failure = WriteMovie(path, spec);
        if (!failure.empty()) {
            std::fprintf(stderr, "writing %s failed: %s\n", path.c_str(), failure.c_str());
            path.clear();
        }
    }
    return path;
}

const Clip& ClipOf(int height)
{
    static const Clip hd{1920, 1080, 240};
    static const Clip uhd{3840, 2160, 96};
    return height == 2160 ? uhd : hd;
}

// The force-RGBA setting lives in the setup file of a folder of this run.
void UseOutput(bool bgra)
{
    static const BenchmarkRunFolder prefs("zel-movie-bench-prefs-");
    Path::SetAlias(L"prefs", prefs.path.wstring());
    SetupData::GetInstance()->SetApplicationTitle(L"Movie Benchmark");
    SetupData::GetInstance()->SetString(L"FORCERGBA", bgra ? L"true" : L"false");
}

struct PlayerDeleter {
    void operator()(FFMPEGMoviePlayer* player) const { delete player; }
};

// Started, in the output asked for; null (and the benchmark skipped) on failure.
std::unique_ptr<FFMPEGMoviePlayer, PlayerDeleter> OpenPlayer(benchmark::State& state, const std::string& path,
                                                             bool bgra)
{
    if (path.empty()) {
        state.SkipWithError("no clip");
        return nullptr;
    }
    UseOutput(bgra);
    std::unique_ptr<FFMPEGMoviePlayer, PlayerDeleter> player(
        new FFMPEGMoviePlayer(Utf8ToWide(path).c_str(), {}, true, true));
    if (!player->Open() || !player->Start(true)) {
        state.SkipWithError("the player did not open the clip");
        return nullptr;
    }
    return player;
}

void Request(FFMPEGMoviePlayer& player, VisualSourceFrame* frame, double seconds)
{
    player.SetRequestedPosition(seconds);
    player.RequestFrame(frame);
    player.WaitForWorker();
}

void BM_MovieDecodeToUserFrames(benchmark::State& state)
{
    const Clip& clip = ClipOf(static_cast<int>(state.range(0)));
    const std::string& path = ClipPath(clip);
    auto player = OpenPlayer(state, path, state.range(1) != 0);
    if (!player) {
        return;
    }
    VisualSourceFrame* frame = player->AcquireFrame();
    const double period = player->GetFrameDuration();
    // The machine is shared: each round decodes with the player and with
    // ffmpeg both ways, and the best round of each counts.
    double best = 0.0;
    double bestSame = 0.0;
    double bestDefault = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Request(*player, frame, 0.0);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        for (int k = 1; k < clip.frames; ++k) {
            Request(*player, frame, k * period);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, (clip.frames - 1) / seconds);
        state.PauseTiming();
        const double same = DecodeWithFFmpeg(path, "-threads 8 -thread_type slice").real;
        const double standard = DecodeWithFFmpeg(path, "").real;
        state.ResumeTiming();
        if (same > 0.0) {
            bestSame = std::max(bestSame, clip.frames / same);
        }
        if (standard > 0.0) {
            bestDefault = std::max(bestDefault, clip.frames / standard);
        }
    }
    player->ReleaseFrame(frame);
    player->Stop();
    player.reset();

    state.counters["fps"] = best;
    if (bestSame > 0.0) {
        state.counters["ffmpeg_same_fps"] = bestSame;
        state.counters["vs_same"] = best / bestSame;
    }
    if (bestDefault > 0.0) {
        state.counters["ffmpeg_default_fps"] = bestDefault;
    }
}

void BM_MovieSeekToKeyFrame(benchmark::State& state)
{
    const Clip& clip = ClipOf(static_cast<int>(state.range(0)));
    auto player = OpenPlayer(state, ClipPath(clip), true);
    if (!player) {
        return;
    }
    VisualSourceFrame* frame = player->AcquireFrame();
    const double period = player->GetFrameDuration();
    const int keys = clip.frames / kGop;
    // At the key frame's own time the half-frame back-off lands on the key
    // frame before it (a group of pictures to decode); half a frame later
    // the seek lands on the key frame itself.
    const double offset = state.range(1) != 0 ? period / 2 : 0.0;
    std::vector<double> milliseconds;
    int step = 0;
    for (auto _ : state) {
        // Key frames in an order whose neighbours lie far apart or behind.
        const int key = (step * 5 + 3) % keys;
        ++step;
        const auto start = std::chrono::steady_clock::now();
        Request(*player, frame, key * kGop * period + offset);
        const auto end = std::chrono::steady_clock::now();
        const double seconds = std::chrono::duration<double>(end - start).count();
        state.SetIterationTime(seconds);
        milliseconds.push_back(seconds * 1000.0);
    }
    player->ReleaseFrame(frame);
    player->Stop();
    if (!milliseconds.empty()) {
        std::sort(milliseconds.begin(), milliseconds.end());
        auto at = [&](double q) {
            return milliseconds[std::min(milliseconds.size() - 1, static_cast<size_t>(q * milliseconds.size()))];
        };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
    }
}

} // namespace

BENCHMARK(BM_MovieDecodeToUserFrames)
    ->ArgNames({"height", "bgra"})
    ->Args({1080, 1})
    ->Args({1080, 0})
    ->Args({2160, 1})
    ->Args({2160, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(11);
BENCHMARK(BM_MovieSeekToKeyFrame)
    ->ArgNames({"height", "half_frame_after"})
    ->Args({1080, 0})
    ->Args({1080, 1})
    ->Args({2160, 0})
    ->Args({2160, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
