// Movies decoded by FFMPEGMoviePlayer into user frames, H.264 at 1920x1080
// and 3840x2160 (8 slices per picture, or one as x264 writes by default; a
// key frame every 12 pictures), played forward picture by picture as the
// engine asks for them, in the BGRA output (the default) and the UYVY output.
//
// Beside each, in the same run and on the same file, the ffmpeg program
// decodes to the null muxer and delivers the pictures as the player does, in
// its pixel format (-pix_fmt): once with the threads the player chooses for
// pictures of 8 slices (slice threads, 8 of them, for H.264 at these sizes,
// and 8 conversion threads as the player's conversion takes) and once with
// its own default threading, which the player's frame threads for pictures
// of one slice stand beside; its figure is the real time of its -benchmark
// line. A third run decodes only, without the conversion, with the threading
// the player uses (8 slice threads for 8 slices, the default for one): the
// yardstick of the goal, for the player's conversion must cost little beside
// its decoding. ffmpeg's own conversion is slower than the player's (for
// UYVY several times), so the runs that convert stand beside only.
//
// The first player decodes H.264 as its reopened decoder does: with the fast
// flag, which with slice threads skips the deblocking across the slices'
// edges and so decodes the slices' filtering in parallel, and, with slice
// threads, low delay; its ffmpeg runs with the same threads decode with the
// same flags, so that they decode what the player decodes.
//
// A last run decodes bare beside the player's conversion: while ffmpeg
// decodes, a thread of this process converts pictures of the clip's size
// into the player's output, banded on the job pool as the player converts,
// once every picture period at the rate the player delivered last, so that
// the decoding shares the machine's memory with the traffic of the player's
// conversion (vs_beside, the player's fps over that run's), and ceiling is
// that run's rate over bare decoding's. The player reads every picture it
// converts once: so does this conversion, from a set of pictures larger than
// the caches, as one picture converted over and over stays in the converting
// cores' caches and its reading costs the memory nothing. Delivering BGRA
// reads 3 MB and writes 8 MB a 1080p picture: where the memory is what
// bounds the player, vs_beside stays near 1 while vs_decode drops towards
// the ceiling.
//
// Counters, medians of the rounds: fps (player), ffmpeg_same_fps,
// ffmpeg_default_fps, ffmpeg_decode_fps, vs_same, the player's fps over
// ffmpeg's with the same threading in the same round, vs_default, over
// ffmpeg's default threading in the same round, and vs_decode, over bare
// decoding; fps_best, ffmpeg_*_best and the ratios vs_*_best from the best
// rounds. Goal: vs_decode >= 0.9. The player's rate counts the pictures its
// decoder gave it (decoded_per_play, the clip's count when it decoded every
// picture), not the requests it answered, so that a player answering
// requests with pictures it did not decode cannot pass for a fast one.
// Beside them the CPU time per picture, of
// all the player's threads (cpu_ms) and of ffmpeg's (ffmpeg_*_cpu_ms): with
// the rates they tell how many cores each kept busy. Where the player's
// time went, from its threads' scheduler figures: the shares of the real
// time its decoder thread and its worker ran (decoder_busy, worker_busy) and
// were ready without a free core (decoder_queued, worker_queued), per
// picture the run time of the job pool's threads (pool_cpu_ms, told apart by
// their names) and of the other threads, the codec's own (codec_cpu_ms), all
// threads' wait for a core (queued_ms) and the times they went to sleep
// (sleeps, voluntary context switches): each sleep is a wake-up to pay.
// The second movie player (LinuxAVMoviePlayer) decodes the 1920x1080 clips,
// at 25 and (pictures of one slice) at 30 frames per second,
// to delivered BGRA pictures beside ffmpeg with the threading that player's
// decoder uses: 8 slice threads for pictures of 8 slices (vs_same), frame
// threads as ffmpeg's default threading for pictures of one slice
// (vs_default), beside bare decoding with that threading (goal:
// vs_decode >= 0.9) and beside bare decoding next to its conversion
// (vs_beside). It decodes without the fast flag, as ffmpeg does.
// The seek benchmark requests key-frame times far apart, so every request
// seeks, at the key frame's time and half a frame after it, and reports the
// median and 99th percentile in milliseconds.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "BenchmarkGoals.h"
#include "MovieBenchmarkSupport.h"
#include "Percentile.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGDecodeAhead.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGJobPool.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMovieInput.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGPictureConversion.h"
#include "Services/VisualSources/MoviePlayers/FrameMemory.h"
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
    int rate = 25;
};

// Written once per run.
const std::string& ClipPath(const Clip& clip)
{
    static std::map<std::tuple<int, int, int>, std::string> paths;
    static const BenchmarkRunFolder run("zel-movie-bench-");
    const fs::path& folder = run.path;
    std::string& path = paths[{clip.height, clip.slices, clip.rate}];
    if (path.empty()) {
        path = (folder / ("clip" + std::to_string(clip.height) + "-" + std::to_string(clip.slices) + "-" +
                          std::to_string(clip.rate) + ".mp4"))
                   .string();
        MovieSpec spec;
        spec.video = VideoCodec::H264;
        spec.width = clip.width;
        spec.height = clip.height;
        spec.frameCount = clip.frames;
        spec.gopSize = kGop;
        spec.slices = clip.slices;
        spec.rateNum = clip.rate;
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

// The user and system time of all the process's threads, in seconds.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The run time and the run-queue wait of every thread of the process, by
// thread id, with its name (/proc/self/task/*/schedstat and comm).
struct ThreadTime {
    std::string name;
    double running = 0.0;
    double waiting = 0.0;
    long sleeps = 0;
};

// The voluntary context switches of a thread, from its status file.
long ThreadSleeps(const fs::path& task)
{
    long sleeps = 0;
    if (std::FILE* file = std::fopen((task / "status").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof(line), file) != nullptr) {
            if (std::sscanf(line, "voluntary_ctxt_switches: %ld", &sleeps) == 1) {
                break;
            }
        }
        std::fclose(file);
    }
    return sleeps;
}
std::map<long, ThreadTime> ThreadTimes()
{
    std::map<long, ThreadTime> times;
    std::error_code error;
    for (const fs::directory_entry& task : fs::directory_iterator("/proc/self/task", error)) {
        const long id = std::strtol(task.path().filename().c_str(), nullptr, 10);
        ThreadTime time;
        if (std::FILE* file = std::fopen((task.path() / "schedstat").c_str(), "r")) {
            unsigned long long running = 0;
            unsigned long long waiting = 0;
            if (std::fscanf(file, "%llu %llu", &running, &waiting) == 2) {
                time.running = static_cast<double>(running) / 1e9;
                time.waiting = static_cast<double>(waiting) / 1e9;
            }
            std::fclose(file);
        }
        if (std::FILE* file = std::fopen((task.path() / "comm").c_str(), "r")) {
            char name[64] = {};
            if (std::fgets(name, sizeof(name), file) != nullptr) {
                time.name = name;
                if (!time.name.empty() && time.name.back() == '\n') {
                    time.name.pop_back();
                }
            }
            std::fclose(file);
        }
        time.sleeps = ThreadSleeps(task.path());
        times[id] = time;
    }
    return times;
}

struct Played {
    double fps = 0.0;
    // The process's CPU time per picture: while it plays only the player runs.
    double cpuMs = 0.0;
    // Pictures the player's decoder gave it during the play.
    int64_t decoded = 0;
    // Shares of the play's real time: the decoder thread's running and its
    // waiting for a core, the same of the source's worker (which converts
    // each picture and answers the request); what is left of each is the
    // time it slept, waiting for the other or for jobs on other threads. Per
    // picture, the run time of the job pool's threads and of the other
    // threads (the codec's), the time all the process's threads waited for
    // a core and the times they went to sleep.
    double decoderBusy = 0.0;
    double decoderQueued = 0.0;
    double workerBusy = 0.0;
    double workerQueued = 0.0;
    double poolMs = 0.0;
    double codecMs = 0.0;
    double queuedMs = 0.0;
    double sleeps = 0.0;
};

// Fills the thread shares of played from two snapshots around a play. The
// decoder thread and the job pool's threads carry their own names; the
// worker is the busiest of the others (the caller only waits, and the
// codec's threads share their jobs out).
void ShareThreads(const std::map<long, ThreadTime>& before, const std::map<long, ThreadTime>& after, double seconds,
                  Played& played)
{
    const long caller = static_cast<long>(getpid());
    struct Spent {
        long id = 0;
        double running = 0.0;
        double waiting = 0.0;
    };
    std::vector<Spent> others;
    double queued = 0.0;
    double pool = 0.0;
    long sleeps = 0;
    for (const auto& [id, time] : after) {
        const auto was = before.find(id);
        Spent spent{id, time.running, time.waiting};
        long slept = time.sleeps;
        if (was != before.end()) {
            spent.running -= was->second.running;
            spent.waiting -= was->second.waiting;
            slept -= was->second.sleeps;
        }
        queued += spent.waiting;
        if (id != caller) {
            sleeps += slept;
        }
        if (time.name.rfind("Movie jobs", 0) == 0) {
            pool += spent.running;
        } else if (time.name == "Movie decoder") {
            played.decoderBusy = std::max(played.decoderBusy, spent.running / seconds);
            played.decoderQueued = std::max(played.decoderQueued, spent.waiting / seconds);
        } else if (id != caller) {
            others.push_back(spent);
        }
    }
    double rest = 0.0;
    const auto worker = std::max_element(others.begin(), others.end(),
                                         [](const Spent& a, const Spent& b) { return a.running < b.running; });
    for (auto it = others.begin(); it != others.end(); ++it) {
        if (it == worker) {
            played.workerBusy = it->running / seconds;
            played.workerQueued = it->waiting / seconds;
        } else {
            rest += it->running;
        }
    }
    const double pictures = static_cast<double>(played.decoded);
    played.poolMs = pool * 1000.0 / pictures;
    played.codecMs = rest * 1000.0 / pictures;
    played.queuedMs = queued * 1000.0 / pictures;
    played.sleeps = static_cast<double>(sleeps) / pictures;
}

// Pictures per second of one forward play of the clip, picture by picture,
// taken as ffmpeg's: the pictures the player's decoder really gave it (read
// by decoded(), which counts on), not the requests it answered, over the
// time from the first request on, which starts the decoder afresh (its
// opening, or a seek back to the start and a flush), as ffmpeg's real time
// covers the opening of its decoder.
template <typename Decoded>
Played PlayForward(MoviePlayer& player, VisualSourceFrame* frame, int frames, Decoded decoded)
{
    const double period = player.GetFrameDuration();
    const double cpu = ProcessCpuSeconds();
    const std::map<long, ThreadTime> threadsBefore = ThreadTimes();
    const int64_t before = decoded();
    const auto start = std::chrono::steady_clock::now();
    for (int k = 0; k < frames; ++k) {
        Request(player, frame, k * period);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Played played;
    played.decoded = decoded() - before;
    if (played.decoded > 0) {
        played.fps = static_cast<double>(played.decoded) / seconds;
        played.cpuMs = (ProcessCpuSeconds() - cpu) * 1000.0 / static_cast<double>(played.decoded);
        ShareThreads(threadsBefore, ThreadTimes(), seconds, played);
    }
    return played;
}

double Best(const std::vector<double>& values)
{
    return *std::max_element(values.begin(), values.end());
}

constexpr const char* kSliceThreads = "-threads 8 -thread_type slice";

// The first player's decoder options for H.264 beside its threading.
std::string FirstPlayerDecoding(bool oneSlice)
{
    return oneSlice ? "-flags2 +fast" : std::string(kSliceThreads) + " -flags2 +fast -flags +low_delay";
}

// An ffmpeg run beside the player: its decoder's threading and its output
// options, under a name for its counters (ffmpeg_<name>_fps, vs_<name>);
// besideConversion runs it next to the player's conversion.
struct FFmpegRun {
    std::string name;
    std::string threading;
    std::string output;
    bool besideConversion = false;
};

// Pictures of a size converted into a player's output as the player converts
// them (YUV 4:2:0, banded on the job pool), one every period, on a thread of
// its own between Start and Stop, each from the next of a set of pictures
// that no cache holds all of.
class PacedConversion {
public:
    PacedConversion(int width, int height, bool bgra)
    {
        const int bytesPerPixel = bgra ? 4 : 2;
        destination_.pitch = (width * bytesPerPixel + 127) / 128 * 128;
        destination_.width = width;
        destination_.height = height;
        destination_.format = bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_UYVY422;
        if (!pixels_.Allocate(static_cast<size_t>(destination_.pitch) * height)) {
            return;
        }
        const size_t pictureBytes = static_cast<size_t>(width) * height * 3 / 2;
        const size_t count = std::max<size_t>(2, (kSetBytes + pictureBytes - 1) / pictureBytes);
        for (size_t i = 0; i < count; ++i) {
            FFMPEGFramePtr picture = MakeFFMPEGFrame();
            if (!picture) {
                return;
            }
            picture->width = width;
            picture->height = height;
            picture->format = AV_PIX_FMT_YUV420P;
            if (av_frame_get_buffer(picture.get(), 64) < 0) {
                return;
            }
            for (int plane = 0; plane < 3; ++plane) {
                const int rows = plane == 0 ? height : height / 2;
                std::memset(picture->data[plane], static_cast<int>(64 + 48 * plane + i),
                            static_cast<size_t>(picture->linesize[plane]) * rows);
            }
            pictures_.push_back(std::move(picture));
        }
        destination_.data = pixels_.Data();
        // Every page of the output touched before any run.
        Convert();
    }

    bool IsReady() const noexcept { return destination_.data != nullptr; }

    void Start(double periodSeconds)
    {
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(periodSeconds));
        thread_ = std::jthread([this, period](std::stop_token stop) {
            std::mutex mutex;
            std::unique_lock lock(mutex);
            std::condition_variable_any woken;
            auto next = std::chrono::steady_clock::now();
            while (!stop.stop_requested()) {
                Convert();
                // A conversion that overran its period starts the next at once, owing nothing.
                next = std::max(next + period, std::chrono::steady_clock::now());
                woken.wait_until(lock, stop, next, [] { return false; });
            }
        });
    }

    // Ends the thread between two conversions.
    void Stop() { thread_ = {}; }

private:
    // Twice the last-level cache of the machines this runs on.
    static constexpr size_t kSetBytes = size_t{64} << 20;

    void Convert()
    {
        conversion_.Convert(pictures_[next_].get(), destination_, {}, true);
        next_ = (next_ + 1) % pictures_.size();
    }

    std::vector<FFMPEGFramePtr> pictures_;
    size_t next_ = 0;
    FrameMemory pixels_;
    FFMPEGPictureConversion::Destination destination_;
    FFMPEGPictureConversion conversion_;
    // Last, so that it ends before what it converts goes.
    std::jthread thread_;
};

// The output options with which ffmpeg delivers the pictures as the player
// does: in its pixel format, converted on as many threads as the player's
// conversion takes when the threading is the player's own.
std::string Delivered(bool bgra, bool sameThreads)
{
    return std::string("-pix_fmt ") + (bgra ? "bgra" : "uyvy422") + (sameThreads ? " -filter_threads 8" : "");
}

// The rounds of a player beside ffmpeg runs. The machine is shared and its
// speed drifts over seconds: each round plays the clip once with the player
// and once with each run, the player's turn moving on by one every round,
// and the ratios to ffmpeg are taken round by round (the median of the
// rounds counts), beside the best round of each.
class RoundsBesideFFmpeg {
public:
    // The conversion serves the runs beside it.
    RoundsBesideFFmpeg(std::vector<FFmpegRun> runs, PacedConversion& conversion)
        : runs_(std::move(runs))
        , results_(runs_.size())
        , conversion_(conversion)
    {
    }

    template <typename Play>
    void Run(Play play, const std::string& path, int frames)
    {
        const size_t turns = runs_.size() + 1;
        const size_t playerTurn = static_cast<size_t>(round_) % turns;
        ++round_;
        std::vector<FFmpegDecodeTimes> times(runs_.size());
        Played played;
        for (size_t turn = 0, run = 0; turn < turns; ++turn) {
            if (turn == playerTurn) {
                played = play();
            } else {
                times[run] = Decode(runs_[run], path, played.fps > 0.0 ? played.fps : lastFps_);
                ++run;
            }
        }
        fps_.push_back(played.fps);
        cpuMs_.push_back(played.cpuMs);
        decoderBusy_.push_back(played.decoderBusy);
        decoderQueued_.push_back(played.decoderQueued);
        workerBusy_.push_back(played.workerBusy);
        workerQueued_.push_back(played.workerQueued);
        poolMs_.push_back(played.poolMs);
        codecMs_.push_back(played.codecMs);
        queuedMs_.push_back(played.queuedMs);
        sleeps_.push_back(played.sleeps);
        decoded_.push_back(static_cast<double>(played.decoded));
        lastFps_ = played.fps;
        for (size_t run = 0; run < runs_.size(); ++run) {
            if (times[run].real > 0.0) {
                results_[run].fps.push_back(frames / times[run].real);
                results_[run].ratios.push_back(played.fps / results_[run].fps.back());
            }
            if (times[run].cpu > 0.0) {
                results_[run].cpuMs.push_back(times[run].cpu * 1000.0 / frames);
            }
        }
    }

    // The counters; the goal on vs_<judged>.
    void Report(benchmark::State& state, const std::string& judged) const
    {
        if (fps_.empty()) {
            return;
        }
        state.counters["fps"] = BenchmarkMedian(fps_);
        state.counters["fps_best"] = Best(fps_);
        state.counters["cpu_ms"] = BenchmarkMedian(cpuMs_);
        // Where the play's time went: a decoder thread running nearly all
        // the time bounds the rate by its own work, a worker running nearly
        // all the time by the conversion; the *_queued shares and queued_ms
        // are time the player's threads were ready but found no free core.
        state.counters["decoder_busy"] = BenchmarkMedian(decoderBusy_);
        state.counters["decoder_queued"] = BenchmarkMedian(decoderQueued_);
        state.counters["worker_busy"] = BenchmarkMedian(workerBusy_);
        state.counters["worker_queued"] = BenchmarkMedian(workerQueued_);
        state.counters["pool_cpu_ms"] = BenchmarkMedian(poolMs_);
        state.counters["codec_cpu_ms"] = BenchmarkMedian(codecMs_);
        state.counters["queued_ms"] = BenchmarkMedian(queuedMs_);
        state.counters["sleeps"] = BenchmarkMedian(sleeps_);
        // Of the clip's pictures, which ffmpeg decodes all of: below it the
        // player answered requests with pictures it did not decode.
        state.counters["decoded_per_play"] = BenchmarkMedian(decoded_);
        BenchmarkGoals goals(state);
        for (size_t run = 0; run < runs_.size(); ++run) {
            const Result& result = results_[run];
            if (result.ratios.empty()) {
                continue;
            }
            const std::string& name = runs_[run].name;
            state.counters["ffmpeg_" + name + "_fps"] = BenchmarkMedian(result.fps);
            state.counters["ffmpeg_" + name + "_best"] = Best(result.fps);
            state.counters["vs_" + name + "_best"] = Best(fps_) / Best(result.fps);
            if (!result.cpuMs.empty()) {
                state.counters["ffmpeg_" + name + "_cpu_ms"] = BenchmarkMedian(result.cpuMs);
            }
            if (name == judged) {
                goals.AtLeast("vs_" + name, BenchmarkMedian(result.ratios), 0.9);
            } else {
                state.counters["vs_" + name] = BenchmarkMedian(result.ratios);
            }
        }
        const Result* decode = Find("decode");
        const Result* beside = Find("beside");
        if (decode != nullptr && beside != nullptr && !decode->fps.empty() && !beside->fps.empty()) {
            // What bare decoding keeps of its rate next to the conversion:
            // the most of vs_decode that any player converting its pictures
            // reaches on this machine.
            state.counters["ceiling"] = BenchmarkMedian(beside->fps) / BenchmarkMedian(decode->fps);
        }
    }

private:
    struct Result {
        std::vector<double> fps;
        std::vector<double> ratios;
        std::vector<double> cpuMs;
    };

    const Result* Find(const std::string& name) const
    {
        for (size_t run = 0; run < runs_.size(); ++run) {
            if (runs_[run].name == name) {
                return &results_[run];
            }
        }
        return nullptr;
    }

    // A run beside the conversion goes at the rate the player delivered
    // last; before the player has played it does not run.
    FFmpegDecodeTimes Decode(const FFmpegRun& run, const std::string& path, double playerFps)
    {
        if (!run.besideConversion) {
            return DecodeWithFFmpeg(path, run.threading, run.output);
        }
        if (playerFps <= 0.0 || !conversion_.IsReady()) {
            return {};
        }
        conversion_.Start(1.0 / playerFps);
        const FFmpegDecodeTimes times = DecodeWithFFmpeg(path, run.threading, run.output);
        conversion_.Stop();
        return times;
    }

    std::vector<FFmpegRun> runs_;
    std::vector<Result> results_;
    PacedConversion& conversion_;
    double lastFps_ = 0.0;
    std::vector<double> fps_;
    std::vector<double> cpuMs_;
    std::vector<double> decoderBusy_;
    std::vector<double> decoderQueued_;
    std::vector<double> workerBusy_;
    std::vector<double> workerQueued_;
    std::vector<double> poolMs_;
    std::vector<double> codecMs_;
    std::vector<double> queuedMs_;
    std::vector<double> sleeps_;
    std::vector<double> decoded_;
    int round_ = 0;
};

void BM_MovieDecodeToUserFrames(benchmark::State& state)
{
    const Clip clip = ClipOf(static_cast<int>(state.range(0)), static_cast<int>(state.range(2)));
    const std::string& path = ClipPath(clip);
    const bool bgra = state.range(1) != 0;
    auto player = OpenPlayer(state, path, bgra);
    if (!player) {
        return;
    }
    VisualSourceFrame* frame = player->AcquireFrame();
    const bool oneSlice = clip.slices == 1;
    // The player's frame threads for pictures of one slice stand beside
    // ffmpeg's default threading, its slice threads beside the same ones.
    const std::string decoding = FirstPlayerDecoding(oneSlice);
    PacedConversion conversion(clip.width, clip.height, bgra);
    RoundsBesideFFmpeg rounds({{"same", FirstPlayerDecoding(false), Delivered(bgra, true)},
                               {"default", "", Delivered(bgra, false)},
                               {"decode", decoding, ""},
                               {"beside", decoding, "", true}},
                              conversion);
    auto play = [&] {
        return PlayForward(*player, frame, clip.frames, [&] { return int64_t{player->GetFrameCounter()}; });
    };
    for (auto _ : state) {
        rounds.Run(play, path, clip.frames);
    }
    player->ReleaseFrame(frame);
    player->Stop();
    player.reset();
    rounds.Report(state, "decode");
}

void BM_AVMovieDecodeToDeliveredPictures(benchmark::State& state)
{
    Clip clip = ClipOf(1080, static_cast<int>(state.range(0)));
    clip.rate = static_cast<int>(state.range(1));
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
    // For pictures of one slice the player's threading is ffmpeg's default.
    const std::string threading = oneSlice ? "" : kSliceThreads;
    const std::string name = oneSlice ? "default" : "same";
    PacedConversion conversion(clip.width, clip.height, true);
    RoundsBesideFFmpeg rounds(
        {{name, threading, Delivered(true, !oneSlice)}, {"decode", threading, ""}, {"beside", threading, "", true}},
        conversion);
    auto play = [&] {
        return PlayForward(*player, frame, clip.frames, [&] {
            const ZEL_AV_Player* wrapper = player->GetWrapper();
            return wrapper != nullptr ? wrapper->GetDecodedPictures() : int64_t{0};
        });
    };
    for (auto _ : state) {
        rounds.Run(play, path, clip.frames);
    }
    player->ReleaseFrame(frame);
    player->Stop();
    player.reset();
    rounds.Report(state, "decode");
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


// What this machine leaves of bare 8-slice decoding once each picture is
// converted, with the player's own decoder and conversion in one process:
// the first player's decoder for these clips (FFmpeg's 8 slice threads, the
// fast flag, low delay) fed from packets read beforehand decodes the clip
// bare, and then while each picture it gives is converted into the player's
// output. placement 0: on the job pool beside the next picture's decoding,
// two pictures in hand, as the player's worker converts them. placement 1:
// in the decoder's own slice jobs, each band of rows as the decoder reports
// it finished (its horizontal-band callback), while it is still in the cache
// of the core that decoded it; the rows a slice job cannot vouch for (those
// it reports of the slice above, which another job may still be writing, and
// the edge rows it leaves to the slice below) are converted after the
// picture, on the job pool. vs_bare: the converting rate over the bare one,
// round by round (median); fps and bare_fps beside it.
class SliceDecodeBound {
public:
    static constexpr size_t kDestinations = 16;

    SliceDecodeBound(const std::string& path, bool bgra, bool inSliceJobs)
        : inSliceJobs_(inSliceJobs)
    {
        if (path.empty() || !FFMPEGMovieInput::Open(path, &format_)) {
            return;
        }
        stream_ = av_find_best_stream(format_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (stream_ < 0) {
            return;
        }
        AVPacket* packet = av_packet_alloc();
        while (packet != nullptr && av_read_frame(format_, packet) >= 0) {
            if (packet->stream_index == stream_) {
                packets_.push_back(av_packet_clone(packet));
            }
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
        const AVCodecParameters* parameters = format_->streams[stream_]->codecpar;
        width_ = parameters->width;
        height_ = parameters->height;
        const int pitch = (width_ * (bgra ? 4 : 2) + 127) / 128 * 128;
        for (Destination& destination : destinations_) {
            if (!destination.memory.Allocate(static_cast<size_t>(pitch) * height_)) {
                return;
            }
            destination.rows = std::vector<std::atomic<bool>>(static_cast<size_t>(height_));
            destination.target = {destination.memory.Data(), pitch, width_, height_,
                                  bgra ? AV_PIX_FMT_BGRA : AV_PIX_FMT_UYVY422};
        }
        ready_ = !packets_.empty();
    }

    ~SliceDecodeBound()
    {
        for (AVPacket*& packet : packets_) {
            av_packet_free(&packet);
        }
        avformat_close_input(&format_);
    }

    bool IsReady() const noexcept { return ready_; }

    // Pictures a second of one decode of the clip, converting or bare.
    double Decode(bool convert)
    {
        const AVStream* stream = format_->streams[stream_];
        AVCodecContext* codec = FFMPEGMovieInput::OpenDecoder(
            stream, avcodec_find_decoder(stream->codecpar->codec_id), [&](AVCodecContext* made) {
                made->thread_count = 8;
                made->thread_type = FF_THREAD_SLICE;
                made->flags2 |= AV_CODEC_FLAG2_FAST;
                made->flags |= AV_CODEC_FLAG_LOW_DELAY;
                if (convert && inSliceJobs_) {
                    made->opaque = this;
                    made->get_buffer2 = &SliceDecodeBound::GetBuffer;
                    made->draw_horiz_band = &SliceDecodeBound::BandDone;
                    made->slice_flags = SLICE_FLAG_CODED_ORDER;
                }
            });
        if (codec == nullptr) {
            return 0.0;
        }
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<FFMPEGFramePtr> held;
        bool ended = false;
        std::jthread worker;
        if (convert) {
            worker = std::jthread([&] {
                size_t next = 0;
                for (;;) {
                    FFMPEGFramePtr picture;
                    {
                        std::unique_lock lock(mutex);
                        changed.wait(lock, [&] { return !held.empty() || ended; });
                        if (held.empty()) {
                            return;
                        }
                        picture = std::move(held.front());
                        held.pop_front();
                    }
                    changed.notify_all();
                    if (inSliceJobs_) {
                        ConvertRest(*picture);
                    } else {
                        conversion_.Convert(picture.get(), destinations_[next].target, {}, true);
                        next = (next + 1) % destinations_.size();
                    }
                }
            });
        }
        FFMPEGFramePtr decoded = MakeFFMPEGFrame();
        int pictures = 0;
        auto take = [&] {
            while (avcodec_receive_frame(codec, decoded.get()) == 0) {
                ++pictures;
                if (!convert) {
                    av_frame_unref(decoded.get());
                    continue;
                }
                FFMPEGFramePtr kept = MakeFFMPEGFrame();
                av_frame_move_ref(kept.get(), decoded.get());
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return held.size() < 2; });
                held.push_back(std::move(kept));
                changed.notify_all();
            }
        };
        const auto start = std::chrono::steady_clock::now();
        for (AVPacket* packet : packets_) {
            avcodec_send_packet(codec, packet);
            take();
        }
        avcodec_send_packet(codec, nullptr);
        take();
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        changed.notify_all();
        worker = {};
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        avcodec_free_context(&codec);
        return pictures / seconds;
    }

private:
    struct Destination {
        FrameMemory memory;
        FFMPEGPictureConversion::Destination target;
        // Rows converted in the slice jobs.
        std::vector<std::atomic<bool>> rows;
        std::atomic<int> use{0};
    };
    // Where the slice job of this thread is: the picture and use it
    // converts for, the row after its last band and the first row it
    // vouches for.
    struct SliceJob {
        int destination = -1;
        int use = -1;
        int end = -1;
        int from = 0;
    };
    // Rows a band reported at a slice's top reaches up, into the slice above
    // (the deblocking's reach below a row of macroblocks).
    static constexpr int kBandLag = 20;

    static int GetBuffer(AVCodecContext* codec, AVFrame* picture, int flags)
    {
        auto* self = static_cast<SliceDecodeBound*>(codec->opaque);
        const int made = avcodec_default_get_buffer2(codec, picture, flags);
        const size_t index = self->nextDestination_++ % self->destinations_.size();
        Destination& destination = self->destinations_[index];
        for (std::atomic<bool>& row : destination.rows) {
            row.store(false, std::memory_order_relaxed);
        }
        destination.use.fetch_add(1, std::memory_order_release);
        picture->opaque = reinterpret_cast<void*>(static_cast<intptr_t>(index + 1));
        return made;
    }

    static void BandDone(AVCodecContext* codec, const AVFrame* picture, int[AV_NUM_DATA_POINTERS], int y, int type,
                         int height)
    {
        auto* self = static_cast<SliceDecodeBound*>(codec->opaque);
        const int index = static_cast<int>(reinterpret_cast<intptr_t>(picture->opaque)) - 1;
        if (type != 3 || index < 0) {
            return;
        }
        Destination& destination = self->destinations_[static_cast<size_t>(index)];
        thread_local SliceJob job;
        const int use = destination.use.load(std::memory_order_acquire);
        if (job.destination != index || job.use != use || y != job.end) {
            // A new slice: its first band is the slice above's, unless it
            // starts the picture.
            job = {index, use, y + height, y == 0 ? 0 : y + kBandLag};
            if (y != 0) {
                return;
            }
        }
        job.end = y + height;
        const int from = (std::max(y, job.from) + 1) & ~1;
        const int to = y + height >= self->height_ ? self->height_ : (y + height) & ~1;
        if (to <= from) {
            return;
        }
        FFMPEGPictureConversion::ConvertRows(picture, destination.target, {}, from, to - from);
        for (int row = from; row < to; ++row) {
            destination.rows[static_cast<size_t>(row)].store(true, std::memory_order_release);
        }
    }

    // The rows the slice jobs left, in runs, on the job pool.
    void ConvertRest(const AVFrame& picture)
    {
        const int index = static_cast<int>(reinterpret_cast<intptr_t>(picture.opaque)) - 1;
        if (index < 0) {
            return;
        }
        Destination& destination = destinations_[static_cast<size_t>(index)];
        std::vector<std::pair<int, int>> runs;
        for (int row = 0; row < height_;) {
            while (row < height_ && destination.rows[static_cast<size_t>(row)].load(std::memory_order_acquire)) {
                ++row;
            }
            const int first = row & ~1;
            while (row < height_ && !destination.rows[static_cast<size_t>(row)].load(std::memory_order_acquire)) {
                ++row;
            }
            if (row > first) {
                runs.emplace_back(first, row - first);
            }
        }
        FFMPEGJobPool::Instance()->RunJobs(static_cast<int>(runs.size()), 8, [&](int run, int) {
            FFMPEGPictureConversion::ConvertRows(&picture, destination.target, {},
                                                 runs[static_cast<size_t>(run)].first,
                                                 runs[static_cast<size_t>(run)].second);
        });
    }

    bool inSliceJobs_;
    bool ready_ = false;
    AVFormatContext* format_ = nullptr;
    int stream_ = -1;
    int width_ = 0;
    int height_ = 0;
    std::vector<AVPacket*> packets_;
    std::array<Destination, kDestinations> destinations_;
    std::atomic<size_t> nextDestination_{0};
    FFMPEGPictureConversion conversion_;
};

void BM_SliceDecodeBesideConversion(benchmark::State& state)
{
    const Clip clip = ClipOf(static_cast<int>(state.range(0)));
    SliceDecodeBound bound(ClipPath(clip), state.range(1) != 0, state.range(2) != 0);
    if (!bound.IsReady()) {
        state.SkipWithError("no clip");
        return;
    }
    std::vector<double> fps;
    std::vector<double> bare;
    std::vector<double> ratios;
    int round = 0;
    for (auto _ : state) {
        // The two decodes take turns at going first.
        const bool bareFirst = round++ % 2 == 0;
        const double first = bound.Decode(!bareFirst);
        const double second = bound.Decode(bareFirst);
        fps.push_back(bareFirst ? second : first);
        bare.push_back(bareFirst ? first : second);
        ratios.push_back(fps.back() / bare.back());
    }
    state.counters["fps"] = BenchmarkMedian(fps);
    state.counters["bare_fps"] = BenchmarkMedian(bare);
    state.counters["vs_bare"] = BenchmarkMedian(ratios);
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
    ->ArgNames({"slices", "rate"})
    ->Args({8, 25})
    ->Args({1, 25})
    ->Args({1, 30})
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
BENCHMARK(BM_SliceDecodeBesideConversion)
    ->ArgNames({"height", "bgra", "placement"})
    ->ArgsProduct({{1080, 2160}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(12);
