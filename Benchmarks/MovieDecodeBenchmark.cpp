// Movies decoded by FFMPEGMoviePlayer into user frames, H.264 at 1920x1080
// and 3840x2160 (8 slices per picture, or one as x264 writes by default; a
// key frame every 12 pictures), played forward picture by picture as the
// engine asks for them, in the BGRA output (the default) and the UYVY output.
//
// Beside each, in the same run and on the same file, the ffmpeg program
// decodes to the null muxer, once with the threads the player chooses for
// pictures of 8 slices (slice threads, 8 of them, for H.264 at these sizes)
// and once with its own default threading, which the player's frame threads
// for pictures of one slice stand beside; its figure is the real time of its
// -benchmark line.
//
// Counters, medians of the rounds: fps (player), ffmpeg_same_fps,
// ffmpeg_default_fps, vs_same, the player's fps over ffmpeg's with the same
// threading in the same round, and vs_default, over ffmpeg's default
// threading in the same round; fps_best, ffmpeg_same_best and their ratio
// vs_same_best from the best rounds. Goal: vs_same >= 0.9 for 8 slices,
// vs_default >= 0.9 for one slice.
// The second movie player (LinuxAVMoviePlayer) decodes the 1920x1080 clips
// to delivered BGRA pictures beside ffmpeg with the threading that player's
// decoder uses: 8 slice threads for pictures of 8 slices (goal: vs_same >=
// 0.9), frame threads as ffmpeg's default threading for pictures of one
// slice (goal: vs_default >= 0.9).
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

#include "BenchmarkGoals.h"
#include "MovieBenchmarkSupport.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayer.h"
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
    int slices;
};

// Written once per run.
const std::string& ClipPath(const Clip& clip)
{
    static std::map<std::pair<int, int>, std::string> paths;
    static const BenchmarkRunFolder run("zel-movie-bench-");
    const fs::path& folder = run.path;
    std::string& path = paths[{clip.height, clip.slices}];
    if (path.empty()) {
        path = (folder / ("clip" + std::to_string(clip.height) + "-" + std::to_string(clip.slices) + ".mp4")).string();
        MovieSpec spec;
        spec.video = VideoCodec::H264;
        spec.width = clip.width;
        spec.height = clip.height;
        spec.frameCount = clip.frames;
        spec.gopSize = kGop;
        spec.slices = clip.slices;
        const std::string failure = WriteMovie(path, spec);
        if (!failure.empty()) {
            std::fprintf(stderr, "writing %s failed: %s\n", path.c_str(), failure.c_str());
            path.clear();
        }
    }
    return path;
}

Clip ClipOf(int height, int slices = 8)
{
    return height == 2160 ? Clip{3840, 2160, 96, slices} : Clip{1920, 1080, 240, slices};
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

void Request(MoviePlayer& player, VisualSourceFrame* frame, double seconds)
{
    player.SetRequestedPosition(seconds);
    player.RequestFrame(frame);
    player.WaitForWorker();
}

// Pictures per second of one forward play of the clip, picture by picture.
double PlayForward(MoviePlayer& player, VisualSourceFrame* frame, int frames)
{
    const double period = player.GetFrameDuration();
    Request(player, frame, 0.0);
    const auto start = std::chrono::steady_clock::now();
    for (int k = 1; k < frames; ++k) {
        Request(player, frame, k * period);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return (frames - 1) / seconds;
}

// One round of the player against ffmpeg with the threading given, in turns
// one first and then the other; ffmpeg's real time, 0 when it failed.
template <typename Play>
double PlayBesideFFmpeg(int round, Play play, std::vector<double>& fps, const std::string& path,
                        const std::string& threading)
{
    double same = 0.0;
    if (round % 2 == 0) {
        fps.push_back(play());
        same = DecodeWithFFmpeg(path, threading).real;
    } else {
        same = DecodeWithFFmpeg(path, threading).real;
        fps.push_back(play());
    }
    return same;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

double Best(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

// The rounds of a player decoding beside ffmpeg with the same threading:
// the player's rate, ffmpeg's and their ratio round by round.
struct RoundsBesideFFmpeg {
    std::vector<double> fps;
    std::vector<double> sameFps;
    std::vector<double> ratios;
    int round = 0;

    template <typename Play>
    void Run(Play play, const std::string& path, int frames,
             const std::string& threading = "-threads 8 -thread_type slice")
    {
        const double same = PlayBesideFFmpeg(round, play, fps, path, threading);
        ++round;
        if (same > 0.0) {
            sameFps.push_back(frames / same);
            ratios.push_back(fps.back() / sameFps.back());
        }
    }

    void Report(benchmark::State& state, bool sameGoal) const
    {
        state.counters["fps"] = Median(fps);
        state.counters["fps_best"] = Best(fps);
        if (!ratios.empty()) {
            state.counters["ffmpeg_same_fps"] = Median(sameFps);
            state.counters["ffmpeg_same_best"] = Best(sameFps);
            state.counters["vs_same"] = Median(ratios);
            state.counters["vs_same_best"] = Best(fps) / Best(sameFps);
            if (sameGoal) {
                BenchmarkGoals(state).AtLeast("vs_same", Median(ratios), 0.9);
            }
        }
    }
};

void BM_MovieDecodeToUserFrames(benchmark::State& state)
{
    const Clip clip = ClipOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(2)));
    const std::string& path = ClipPath(clip);
    auto player = OpenPlayer(state, path, state.range(1) != 0);
    if (!player) {
        return;
    }
    VisualSourceFrame* frame = player->AcquireFrame();
    // The machine is shared and its speed drifts over seconds: each round
    // decodes with ffmpeg's default threading, then with the player and
    // with ffmpeg's same threading, in turns one first and then the other,
    // and the ratio to ffmpeg is taken round by round (the median of the
    // rounds counts), beside the best round of each.
    RoundsBesideFFmpeg rounds;
    std::vector<double> defaultFps;
    std::vector<double> defaultRatios;
    auto play = [&] { return PlayForward(*player, frame, clip.frames); };
    for (auto _ : state) {
        const double standard = DecodeWithFFmpeg(path, "").real;
        rounds.Run(play, path, clip.frames);
        if (standard > 0.0) {
            defaultFps.push_back(clip.frames / standard);
            defaultRatios.push_back(rounds.fps.back() / defaultFps.back());
        }
    }
    player->ReleaseFrame(frame);
    player->Stop();
    player.reset();

    const bool oneSlice = clip.slices == 1;
    rounds.Report(state, !oneSlice);
    if (!defaultFps.empty()) {
        state.counters["ffmpeg_default_fps"] = Median(defaultFps);
        if (oneSlice) {
            BenchmarkGoals(state).AtLeast("vs_default", Median(defaultRatios), 0.9);
        } else {
            state.counters["vs_default"] = Median(defaultRatios);
        }
    }
}

void BM_AVMovieDecodeToDeliveredPictures(benchmark::State& state)
{
    const Clip clip = ClipOf(1080, static_cast<int>(state.range(0)));
    const bool oneSlice = clip.slices == 1;
    const std::string& path = ClipPath(clip);
    if (path.empty()) {
        state.SkipWithError("no clip");
        return;
    }
    UseOutput(true);
    std::unique_ptr<LinuxAVMoviePlayer> player = std::make_unique<LinuxAVMoviePlayer>(Utf8ToWide(path).c_str());
    if (!player->Open() || !player->Start(true)) {
        state.SkipWithError("the player did not open the clip");
        return;
    }
    VisualSourceFrame* frame = player->AcquireFrame();
    RoundsBesideFFmpeg rounds;
    auto play = [&] { return PlayForward(*player, frame, clip.frames); };
    for (auto _ : state) {
        rounds.Run(play, path, clip.frames, oneSlice ? "" : "-threads 8 -thread_type slice");
    }
    player->ReleaseFrame(frame);
    player->Stop();
    player.reset();
    if (!oneSlice) {
        rounds.Report(state, true);
    } else if (!rounds.ratios.empty()) {
        // The same threading is ffmpeg's default here.
        state.counters["fps"] = Median(rounds.fps);
        state.counters["fps_best"] = Best(rounds.fps);
        state.counters["ffmpeg_default_fps"] = Median(rounds.sameFps);
        BenchmarkGoals(state).AtLeast("vs_default", Median(rounds.ratios), 0.9);
    }
}

void BM_MovieSeekToKeyFrame(benchmark::State& state)
{
    const Clip clip = ClipOf(static_cast<int>(state.range(0)));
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
    ->ArgNames({"height", "bgra", "slices"})
    ->Args({1080, 1, 8})
    ->Args({1080, 0, 8})
    ->Args({2160, 1, 8})
    ->Args({2160, 0, 8})
    ->Args({1080, 1, 1})
    ->Args({1080, 0, 1})
    ->Args({2160, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(16);
BENCHMARK(BM_AVMovieDecodeToDeliveredPictures)
    ->ArgName("slices")
    ->Arg(8)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(8);
BENCHMARK(BM_MovieSeekToKeyFrame)
    ->ArgNames({"height", "half_frame_after"})
    ->Args({1080, 0})
    ->Args({1080, 1})
    ->Args({2160, 0})
    ->Args({2160, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);
