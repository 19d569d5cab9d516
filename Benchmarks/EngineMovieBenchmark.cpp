// The program's engine at 1920 x 1080 with 36 layers playing the test movie
// (H.264, 1920 x 1080, 25 frames per second, each frame showing its number)
// for 600 frames after a warm-up of 60, on the software renderer. Frames
// slower than the period shorten both: the warm-up ends after 5 s (at least
// 5 frames), the measure after 20 s (at least 20 frames), so a run whose
// frames take a second or more (the drawing of 36 layers on the software
// renderer of a loaded machine) lasts about a minute instead of eleven or
// more; with the drawing taken out the frames keep their period and the run
// is what it was. The movie lies in
// the media library's folder "001_Clips" and reaches the layers as in the
// program: the library opens it through the memory-managed source service and
// the visual-source service's FFmpeg loader, the graph's layers play it
// through their source controllers. files:36 gives every layer a file (and a
// player) of its own, files:1 puts all layers on the one file, which the
// layers then share.
//
// Reported over the frames measured (measured_frames):
// - frame_ms_avg/max: frame start to frame start; busy_ms_avg/max: the work
//   of a frame before the engine sleeps out its period; period_ms.
// - dropped_frames: periods that passed without a frame of their own;
//   late_frames: frames that took longer than one and a half periods;
//   source_drops: requests for which a player had to decode past pictures
//   to reach the time asked (its dropped-picture events); pictures_decoded
//   against pictures_due at 25 per second of the run and file.
// - decode_ms_per_frame: CPU time of the decoding side (the sources' worker
//   threads, the codec job pool) per engine frame, and decode_share, that
//   time against the frame time (in cores: above 1 the decoding keeps more
//   than one core busy); engine_ms_per_frame and gl_ms_per_frame: the engine
//   thread's and the software renderer's threads' CPU time per frame.
// - decode_ms_per_picture: decoding CPU time per picture decoded, beside
//   ffmpeg -f null on the same file with the threads the player chose
//   (ffmpeg_same_*) and with ffmpeg's default (ffmpeg_default_*), as
//   pictures per second and CPU time per picture.
// - load_1min: the machine's load average when the run ended.
//
// On the software renderer the drawing of 36 full-size layers takes most of
// a frame; run it once more with GALLIUM_NOOP=true to take the drawing out:
// what remains is the engine's own time, the texture uploads' CPU side and
// the decoding.
#include <benchmark/benchmark.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "Application/EngineAdapter.h"
#include "Generators/GeneratorLibrary.h"
#include "Services/VisualSources/Camera/CameraHandler.h"
#include "HeadlessEngine.h"
#include "Model/Layer.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "MovieBenchmarkSupport.h"
#include "Pointers/ZelSingleton.h"
#include "Services/VisualSources/MemoryManagedSourceService.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "Services/VisualSources/VisualSourceService.h"
#include "ZelTest/LayerLook.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/TestMovies.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kLayers = 36;
// At most so many frames, or at least the fewest and as many as start
// within the time.
struct FrameSpan {
    size_t most;
    size_t fewest;
    std::chrono::nanoseconds time;
};
constexpr FrameSpan kWarmUp{60, 5, std::chrono::seconds(5)};
constexpr FrameSpan kMeasure{600, 20, std::chrono::seconds(20)};
constexpr int kMovieFrames = 300;
constexpr double kMovieRate = 25.0;
// An engine that starts no frame within this ends the run.
constexpr auto kFrameDeadline = std::chrono::seconds(60);

int64_t NowNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

pid_t ThisThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// Written once per run.
const std::string& MoviePath()
{
    static const BenchmarkRunFolder run("zel-engine-movie-bench-");
    static const std::string path = [] {
        std::string file = (run.path / "countdown.mp4").string();
        ZelTest::TestMovies::MovieSpec spec;
        spec.video = ZelTest::TestMovies::VideoCodec::H264;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.frameCount = kMovieFrames;
        const std::string failure = ZelTest::TestMovies::WriteMovie(file, spec);
        if (!failure.empty()) {
            std::fprintf(stderr, "writing %s failed: %s\n", file.c_str(), failure.c_str());
            file.clear();
        }
        return file;
    }();
    return path;
}

// Holds the engine thread at the start of two frames, the end of the
// warm-up and the end of the measure, so the figures are read while nothing
// asks for pictures, and notes when every frame started and when it began
// to sleep out its period.
class FrameGate final : public Observer, public EngineFrameSleeper {
public:
    FrameGate(FrameSpan warmUp, FrameSpan measure)
        : warmUp_(warmUp)
        , measure_(measure)
        , starts_(warmUp.most + measure.most + 1, 0)
        , sleeps_(warmUp.most + measure.most + 1, 0)
    {
    }

    // The frame at which the engine thread waits for the hold-th time
    // (1: the warm-up's end, 2: the measure's); none when the engine stopped
    // or started no frame for too long.
    std::optional<size_t> WaitHeld(int hold, const EngineAdapter& engine)
    {
        auto deadline = std::chrono::steady_clock::now() + kFrameDeadline;
        size_t seen = count_.load();
        std::unique_lock lock(mutex_);
        while (holds_ < hold || held_ == kNone) {
            const auto now = std::chrono::steady_clock::now();
            if (count_.load() != seen) {
                seen = count_.load();
                deadline = now + kFrameDeadline;
            }
            if (engine.GetState() > EngineAdapter::kRunning || now > deadline) {
                return std::nullopt;
            }
            changed_.wait_for(lock, std::chrono::milliseconds(100));
        }
        return held_;
    }

    void Release()
    {
        {
            std::lock_guard lock(mutex_);
            held_ = kNone;
        }
        changed_.notify_all();
    }

    // No frame is held from now on.
    void Open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
            held_ = kNone;
        }
        changed_.notify_all();
    }

    void Sleep(int milliseconds) override
    {
        const size_t frame = count_.load() - 1;
        if (frame < sleeps_.size()) {
            sleeps_[frame] = NowNanoseconds();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }

    // Read once the last frame was held.
    pid_t EngineThread() const noexcept { return engineThread_; }
    int64_t StartOf(size_t frame) const { return starts_[frame]; }
    // When the frame began to sleep; 0 when it did not.
    int64_t SleepOf(size_t frame) const { return sleeps_[frame]; }

protected:
    void Update(Observable*, ObservableData*) override
    {
        const size_t frame = count_.load();
        if (frame == 0) {
            engineThread_ = ThisThread();
        }
        const bool ends = frame < starts_.size() && Ends(frame);
        // The warm-up's last frame starts once the figures were read, the
        // measure's last one before: the reading is in neither.
        if (ends && spans_ == 0) {
            spans_ = 1;
            spanStart_ = frame;
            Hold(frame);
        }
        if (frame < starts_.size()) {
            starts_[frame] = NowNanoseconds();
            sleeps_[frame] = 0;
        }
        count_.store(frame + 1);
        if (ends && spans_ == 1 && frame != spanStart_) {
            spans_ = 2;
            Hold(frame);
        }
    }

private:
    static constexpr size_t kNone = static_cast<size_t>(-1);

    // Whether the span under way ends at this frame.
    bool Ends(size_t frame) const
    {
        if (spans_ >= 2) {
            return false;
        }
        const FrameSpan& span = spans_ == 0 ? warmUp_ : measure_;
        const size_t into = frame - spanStart_;
        return into == span.most ||
               (into >= span.fewest && NowNanoseconds() - starts_[spanStart_] >= span.time.count());
    }

    void Hold(size_t frame)
    {
        std::unique_lock lock(mutex_);
        if (open_) {
            return;
        }
        held_ = frame;
        ++holds_;
        changed_.notify_all();
        changed_.wait(lock, [this, frame] { return held_ != frame; });
    }

    FrameSpan warmUp_;
    FrameSpan measure_;
    // Frames started; written on the engine thread only.
    std::atomic<size_t> count_{0};
    // Engine thread only: the first frame of the span under way, and the
    // spans ended.
    size_t spanStart_ = 0;
    int spans_ = 0;
    // Engine thread only, read after the last hold.
    pid_t engineThread_ = 0;
    std::vector<int64_t> starts_;
    std::vector<int64_t> sleeps_;
    std::mutex mutex_;
    std::condition_variable changed_;
    size_t held_ = kNone;
    int holds_ = 0;
    bool open_ = false;
};

// CPU time of every thread of the program, in nanoseconds, with its name.
struct ThreadTime {
    std::string name;
    int64_t nanoseconds = 0;
};

std::map<pid_t, ThreadTime> ReadThreadTimes()
{
    std::map<pid_t, ThreadTime> times;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/task", error)) {
        const pid_t id = static_cast<pid_t>(std::atol(entry.path().filename().c_str()));
        ThreadTime time;
        std::ifstream(entry.path() / "comm") >> time.name;
        std::ifstream(entry.path() / "schedstat") >> time.nanoseconds;
        times[id] = time;
    }
    return times;
}

// What the players counted, read while their workers are idle.
struct SourceCounts {
    int64_t pictures = 0;
    int64_t drops = 0;
};

SourceCounts ReadSourceCounts(const std::vector<FFMPEGMoviePlayer*>& players)
{
    SourceCounts counts;
    for (FFMPEGMoviePlayer* player : players) {
        player->WaitForWorker();
        counts.pictures += player->GetFrameCounter();
        counts.drops += player->GetDropEvents();
    }
    return counts;
}

// The ffmpeg options for the threads the player's codec runs with; read
// while it plays (a stopped player may close its codec).
std::string ThreadingOf(const FFMPEGMoviePlayer& player)
{
    const AVCodecContext* codec = player.GetCodecContext();
    if (codec == nullptr || codec->active_thread_type == 0 || codec->thread_count <= 1) {
        return "-threads 1";
    }
    return "-threads " + std::to_string(codec->thread_count) +
           ((codec->active_thread_type & FF_THREAD_SLICE) != 0 ? " -thread_type slice" : " -thread_type frame");
}

// The clips folder of the library: the movie once per file, as hard links
// where the file system has them.
bool FillClipsFolder(const fs::path& root, int files)
{
    const fs::path folder = root / "001_Clips";
    std::error_code error;
    fs::create_directories(folder, error);
    for (int i = 1; i <= files; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "%03d_countdown.mp4", i);
        const fs::path file = folder / name;
        fs::create_hard_link(MoviePath(), file, error);
        if (error && !fs::copy_file(MoviePath(), file, error)) {
            return false;
        }
    }
    return true;
}

// The services the library opens sources with, as the program installs them.
class ScopedSourceServices {
public:
    ScopedSourceServices()
    {
        MemoryManagedSourceService::Install(std::make_shared<MemoryManagedSourceService>());
        auto visuals = std::make_shared<VisualSourceService>();
        visuals->Initialize(true, true);
        VisualSourceService::Install(visuals);
    }
    ~ScopedSourceServices()
    {
        Zel::Singleton<MediaLibrary>::instance_.reset();
        delete GeneratorLibrary::Existing();
        delete CameraHandler::Existing();
        VisualSourceService::Release();
        MemoryManagedSourceService::Release();
    }
    ScopedSourceServices(const ScopedSourceServices&) = delete;
    ScopedSourceServices& operator=(const ScopedSourceServices&) = delete;
};

struct Figures {
    std::map<pid_t, ThreadTime> threads;
    SourceCounts sources;
};

Figures ReadFigures(const std::vector<FFMPEGMoviePlayer*>& players)
{
    Figures figures;
    figures.sources = ReadSourceCounts(players);
    figures.threads = ReadThreadTimes();
    return figures;
}

void ReportFrames(benchmark::State& state, const FrameGate& gate, size_t first, size_t frames, double period)
{
    double sum = 0.0;
    double worst = 0.0;
    double busySum = 0.0;
    double busyWorst = 0.0;
    int late = 0;
    for (size_t i = first; i < first + frames; ++i) {
        const double frame = static_cast<double>(gate.StartOf(i + 1) - gate.StartOf(i)) / 1e6;
        const int64_t sleep = gate.SleepOf(i);
        const double busy = sleep != 0 ? static_cast<double>(sleep - gate.StartOf(i)) / 1e6 : frame;
        sum += frame;
        worst = std::max(worst, frame);
        busySum += busy;
        busyWorst = std::max(busyWorst, busy);
        late += frame > 1.5 * period ? 1 : 0;
    }
    const auto periods = static_cast<int64_t>(sum / period + 0.5);
    const auto count = static_cast<double>(frames);
    state.counters["measured_frames"] = count;
    state.counters["frame_ms_avg"] = sum / count;
    state.counters["frame_ms_max"] = worst;
    state.counters["busy_ms_avg"] = busySum / count;
    state.counters["busy_ms_max"] = busyWorst;
    state.counters["period_ms"] = period;
    state.counters["dropped_frames"] =
        static_cast<double>(std::max<int64_t>(0, periods - static_cast<int64_t>(frames)));
    state.counters["late_frames"] = late;
}

void ReportCpu(benchmark::State& state, const Figures& before, const Figures& after, pid_t engine, pid_t bench,
               size_t measured, double seconds, double frameMs)
{
    int64_t decode = 0;
    int64_t engineTime = 0;
    int64_t gl = 0;
    for (const auto& [id, time] : after.threads) {
        const auto found = before.threads.find(id);
        const int64_t spent = time.nanoseconds - (found != before.threads.end() ? found->second.nanoseconds : 0);
        if (id == engine) {
            engineTime += spent;
        } else if (time.name.rfind("llvmpipe", 0) == 0) {
            gl += spent;
        } else if (id != bench) {
            decode += spent;
        }
    }
    const auto frames = static_cast<double>(measured);
    const double decodeMs = static_cast<double>(decode) / 1e6 / frames;
    state.counters["decode_ms_per_frame"] = decodeMs;
    state.counters["decode_share"] = frameMs > 0.0 ? decodeMs / frameMs : 0.0;
    state.counters["engine_ms_per_frame"] = static_cast<double>(engineTime) / 1e6 / frames;
    state.counters["gl_ms_per_frame"] = static_cast<double>(gl) / 1e6 / frames;
    const int64_t pictures = after.sources.pictures - before.sources.pictures;
    state.counters["pictures_decoded"] = static_cast<double>(pictures);
    state.counters["decode_fps"] = seconds > 0.0 ? static_cast<double>(pictures) / seconds : 0.0;
    state.counters["source_drops"] = static_cast<double>(after.sources.drops - before.sources.drops);
    if (pictures > 0) {
        state.counters["decode_ms_per_picture"] = static_cast<double>(decode) / 1e6 / static_cast<double>(pictures);
    }
}

void ReportFFmpeg(benchmark::State& state, const std::string& prefix, const FFmpegDecodeTimes& times)
{
    if (times.real > 0.0) {
        state.counters[prefix + "_fps"] = kMovieFrames / times.real;
    }
    if (times.cpu >= 0.0) {
        state.counters[prefix + "_ms_per_picture"] = times.cpu * 1000.0 / kMovieFrames;
    }
}

void BM_EngineMovieLayers(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    if (MoviePath().empty()) {
        state.SkipWithError("no test movie");
        return;
    }
    ZelTest::TempDir dir;
    HeadlessEngineServices services(dir.path(), kLayers, kWidth, kHeight);
    if (!services.IsReady()) {
        state.SkipWithError("no GPU service or project");
        return;
    }
    if (!FillClipsFolder(services.LibraryRoot(), files)) {
        state.SkipWithError("the library folder could not be filled");
        return;
    }
    ScopedSourceServices sources;
    Zel::Singleton<MediaLibrary>::instance_ = std::make_shared<MediaLibrary>();
    MediaLibrary& library = *Zel::Singleton<MediaLibrary>::instance_;
    library.Load();
    std::vector<FFMPEGMoviePlayer*> players;
    MediaLibraryFolder* clips = library.GetFolder(1);
    for (int slot = 1; slot <= files; ++slot) {
        auto* player = dynamic_cast<FFMPEGMoviePlayer*>(clips != nullptr ? clips->GetFile(slot) : nullptr);
        if (player == nullptr) {
            state.SkipWithError("the library did not open the movie with the FFmpeg player");
            return;
        }
        players.push_back(player);
    }
    for (int i = 0; i < kLayers; ++i) {
        Layer& layer = *Project::Instance()->GetLayer(i);
        ZelTest::SetNeutralLook(layer);
        layer.GetVariable(Layer::kVisualLibrary).SetValue(1.0F / 255.0F);
        layer.GetVariable(Layer::kVisualFile).SetValue(static_cast<float>(i % files + 1) / 255.0F);
        // Normal speed, looping over the whole movie.
        layer.GetVariable(Layer::kMovieSpeed).SetValue(0.25F);
        layer.GetVariable(Layer::kMovieLoopEnd).SetValue(1.0F);
        layer.SetTransparency(1.0F);
    }

    EngineAdapter* engine = EngineAdapter::Instance();
    FrameGate gate(kWarmUp, kMeasure);
    engine->GetFrameNotifier().AddObserver(&gate);
    engine->SetFrameSleeper(&gate);
    Figures before;
    Figures after;
    std::string threading;
    bool measured = false;
    size_t first = 0;
    size_t last = 0;
    for (auto _ : state) {
        if (!engine->StartEngine()) {
            state.SkipWithError("engine did not start");
            break;
        }
        if (const std::optional<size_t> warm = gate.WaitHeld(1, *engine)) {
            first = *warm;
            before = ReadFigures(players);
            gate.Release();
            if (const std::optional<size_t> end = gate.WaitHeld(2, *engine)) {
                last = *end;
                after = ReadFigures(players);
                threading = ThreadingOf(*players.front());
                measured = true;
            }
        }
        gate.Open();
        engine->StopEngine();
    }
    engine->GetFrameNotifier().RemoveObserver(&gate);
    engine->SetFrameSleeper(nullptr);
    const double period = engine->GetFramePeriod();
    delete engine;
    if (!measured) {
        state.SkipWithError("the engine did not run its frames");
        return;
    }

    const size_t frames = last - first;
    const double seconds = static_cast<double>(gate.StartOf(last) - gate.StartOf(first)) / 1e9;
    ReportFrames(state, gate, first, frames, period);
    ReportCpu(state, before, after, gate.EngineThread(), ThisThread(), frames, seconds,
              seconds * 1000.0 / static_cast<double>(frames));
    state.counters["pictures_due"] = kMovieRate * seconds * files;
    ReportFFmpeg(state, "ffmpeg_same", DecodeWithFFmpeg(MoviePath(), threading));
    ReportFFmpeg(state, "ffmpeg_default", DecodeWithFFmpeg(MoviePath(), ""));
    state.SetLabel("ffmpeg_same: " + threading);
    double load = 0.0;
    if (getloadavg(&load, 1) == 1) {
        state.counters["load_1min"] = load;
    }
}

} // namespace

BENCHMARK(BM_EngineMovieLayers)
    ->ArgName("files")
    ->Arg(kLayers)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
