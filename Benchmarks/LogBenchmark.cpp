// Caller-side cost of one log call on every producer thread. Calls come in
// bursts that leave the queue well below full, and the writer catches up
// between bursts, outside the timing: the figures are what a caller pays
// while the writer keeps up.
// The clock here counts in steps of 10 ns and one reading costs about three
// steps, so a call timed alone is mostly clock, and its median a whole step.
// So iterations take turns: one times the calls in groups of kGroup, for the
// median and mean, the next times each call alone, for the 99th percentile;
// from every timed stretch the clock's own cost is taken away (clock_ns: two
// readings with nothing between, averaged, which a step does not bias as it
// biases a median). A group holds every cost its calls leave behind, stores
// still draining included, and its slow calls: its median is no flatter than
// a call's. Counters: median and 99th percentile of one call, averaged over
// the producers. Goal: the median call, averaged over the producers, under
// 80 ns with one producer and under 160 ns with eight.
// Beside it, in the same run and the same iterations, spdlog's asynchronous
// logger with a queue of 4096 entries and one worker writing a file (blocking
// when full): each iteration times one burst through the log, lets its writer
// catch up, then one burst through spdlog, both timed alike. Goal: spdlog's
// mean call, its tail included, at least five times the log's, on the first
// producer's own figures; medians and 99th percentiles stand beside.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/basic_file_sink.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "BenchmarkGoals.h"
#include "Log/ZelLog.h"

namespace {

using Clock = std::chrono::steady_clock;

// Lines per producer in one burst: a quarter of the queue over all producers.
int burstOf(const benchmark::State& state)
{
    return static_cast<int>(Zel::Log::kQueueSize / 4) / static_cast<int>(state.threads());
}

// The lines of a run (gigabytes with eight producers) go to memory when
// there is a memory file system: on disk their write-back would go on
// through the runs that follow.
std::filesystem::path logFolder()
{
    std::error_code ec;
    const std::filesystem::path memory = "/dev/shm";
    const bool inMemory = std::filesystem::is_directory(memory, ec) && ::access(memory.c_str(), W_OK) == 0;
    return (inMemory ? memory : std::filesystem::temp_directory_path()) / "zel-log-benchmark";
}

// While a log runs, what its writer copies to the standard error stream goes
// nowhere: the run's results would otherwise carry every line. Outside the
// timing either way.
class StandardErrorAside {
public:
    void Begin()
    {
        if (kept_ >= 0) {
            return;
        }
        std::fflush(stderr);
        kept_ = ::dup(STDERR_FILENO);
        const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (kept_ >= 0 && nowhere >= 0) {
            ::dup2(nowhere, STDERR_FILENO);
        }
        if (nowhere >= 0) {
            ::close(nowhere);
        }
    }
    void End()
    {
        std::fflush(stderr);
        if (kept_ >= 0) {
            ::dup2(kept_, STDERR_FILENO);
            ::close(kept_);
            kept_ = -1;
        }
    }
    static StandardErrorAside& Get()
    {
        static StandardErrorAside aside;
        return aside;
    }

private:
    int kept_ = -1;
};

// Each producer's median call, gathered for the goal of the run.
struct ProducerMedians {
    static constexpr int kMaxProducers = 64;
    std::array<double, kMaxProducers> medians{};
    std::atomic<int> reported{0};

    static ProducerMedians& Get()
    {
        static ProducerMedians gathered;
        return gathered;
    }
    // The mean of every producer's median, on the first producer once all
    // reported; nought on the others.
    double Report(const benchmark::State& state, double median)
    {
        const int thread = static_cast<int>(state.thread_index());
        const int threads = std::min(static_cast<int>(state.threads()), kMaxProducers);
        if (thread < threads) {
            medians[static_cast<size_t>(thread)] = median;
        }
        reported.fetch_add(1, std::memory_order_acq_rel);
        if (thread != 0) {
            return 0.0;
        }
        while (reported.load(std::memory_order_acquire) < static_cast<int>(state.threads())) {
            std::this_thread::yield();
        }
        double sum = 0.0;
        for (int i = 0; i < threads; ++i) {
            sum += medians[static_cast<size_t>(i)];
        }
        return sum / threads;
    }
};

void startLog(const benchmark::State&)
{
    ProducerMedians::Get().reported.store(0);
    StandardErrorAside::Get().Begin();
    std::filesystem::create_directories(logFolder());
    Zel::Singleton<Zel::Log>::Create((logFolder() / "log.txt").string());
}

void stopLog(const benchmark::State&)
{
    Zel::Singleton<Zel::Log>::instance_->Shutdown();
    Zel::Singleton<Zel::Log>::instance_.reset();
    std::error_code ec;
    std::filesystem::remove_all(logFolder(), ec);
    StandardErrorAside::Get().End();
}

// Calls timed together; bursts are multiples of it.
constexpr int kGroup = 8;

double nanosecondsBetween(Clock::time_point a, Clock::time_point b)
{
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(b - a).count());
}

double mean(const std::vector<double>& samples)
{
    if (samples.empty()) {
        return 0.0;
    }
    double sum = 0.0;
    for (const double sample : samples) {
        sum += sample;
    }
    return sum / static_cast<double>(samples.size());
}

double percentile(std::vector<double>& samples, double p)
{
    if (samples.empty()) {
        return 0.0;
    }
    const auto at = samples.begin() + static_cast<std::ptrdiff_t>(p * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), at, samples.end());
    return *at;
}

// What timing adds to a timed stretch: the mean of two readings with nothing
// between, the slowest hundredth (interrupted) left out.
double clockCost()
{
    std::vector<double> pairs;
    pairs.reserve(1 << 14);
    for (size_t i = 0; i < pairs.capacity(); ++i) {
        const Clock::time_point a = Clock::now();
        const Clock::time_point b = Clock::now();
        pairs.push_back(nanosecondsBetween(a, b));
    }
    std::sort(pairs.begin(), pairs.end());
    pairs.resize(pairs.size() * 99 / 100);
    return mean(pairs);
}

// One producer's samples: the calls of one group (each as its share of the
// group) and calls timed alone, at most the capacity of each kept.
struct Samples {
    std::vector<double> grouped;
    std::vector<double> alone;
    double clock = clockCost();
    int64_t bursts = 0;

    Samples()
    {
        grouped.reserve(1 << 17);
        alone.reserve(1 << 20);
    }
};

// One burst, timed in groups or call by call as the bursts take turns.
template <typename Call>
void timeBurst(int burst, Samples& samples, Call&& call)
{
    if (samples.bursts++ % 2 == 0) {
        for (int i = 0; i < burst; i += kGroup) {
            const Clock::time_point before = Clock::now();
            for (int k = 0; k < kGroup; ++k) {
                call();
            }
            const Clock::time_point after = Clock::now();
            if (samples.grouped.size() < samples.grouped.capacity()) {
                samples.grouped.push_back((nanosecondsBetween(before, after) - samples.clock) / kGroup);
            }
        }
        return;
    }
    for (int i = 0; i < burst; ++i) {
        const Clock::time_point before = Clock::now();
        call();
        const Clock::time_point after = Clock::now();
        if (samples.alone.size() < samples.alone.capacity()) {
            samples.alone.push_back(nanosecondsBetween(before, after) - samples.clock);
        }
    }
}

// spdlog's asynchronous logger of the comparison, made and ended with the run.
struct SpdlogRun {
    static constexpr size_t kQueueSize = 4096;
    std::shared_ptr<spdlog::details::thread_pool> pool;
    std::shared_ptr<spdlog::async_logger> logger;

    static SpdlogRun& Get()
    {
        static SpdlogRun run;
        return run;
    }
    // Until its worker took every queued line.
    void Drain() const
    {
        while (pool->queue_size() > 0) {
            std::this_thread::yield();
        }
    }
};

void startBoth(const benchmark::State& state)
{
    startLog(state);
    SpdlogRun& run = SpdlogRun::Get();
    run.pool = std::make_shared<spdlog::details::thread_pool>(SpdlogRun::kQueueSize, 1);
    auto sink = std::make_shared<spdlog::sinks::basic_file_sink_mt>((logFolder() / "spdlog.txt").string(), true);
    run.logger = std::make_shared<spdlog::async_logger>("benchmark", std::move(sink), run.pool,
                                                        spdlog::async_overflow_policy::block);
    run.logger->set_pattern("[%Y-%m-%d %H:%M:%S T:%t]%v");
}

void stopBoth(const benchmark::State& state)
{
    SpdlogRun& run = SpdlogRun::Get();
    run.Drain();
    run.logger.reset();
    // The pool's worker ends with its last holder.
    run.pool.reset();
    stopLog(state);
}

void BM_LogInfo(benchmark::State& state)
{
    Samples samples;
    const int thread = static_cast<int>(state.thread_index());
    const int burst = burstOf(state);
    int line = 0;
    for (auto _ : state) {
        timeBurst(burst, samples, [&] { ZEL_LOG_INFO("Benchmark line %d from producer thread %d", ++line, thread); });
        state.PauseTiming();
        Zel::Singleton<Zel::Log>::instance_->Flush();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * burst);
    const double median = percentile(samples.grouped, 0.5);
    state.counters["median_ns"] = benchmark::Counter(median, benchmark::Counter::kAvgThreads);
    state.counters["p99_ns"] = benchmark::Counter(percentile(samples.alone, 0.99), benchmark::Counter::kAvgThreads);
    // The median of calls timed alone, for comparison: a step of the clock.
    state.counters["alone_median_ns"] =
        benchmark::Counter(percentile(samples.alone, 0.5), benchmark::Counter::kAvgThreads);
    state.counters["clock_ns"] = benchmark::Counter(samples.clock, benchmark::Counter::kAvgThreads);
    const double producersMedian = ProducerMedians::Get().Report(state, median);
    if (thread == 0) {
        BenchmarkGoals(state).Below("call_median_ns", producersMedian, state.threads() == 1 ? 80.0 : 160.0);
    }
}

void BM_LogBesideSpdlog(benchmark::State& state)
{
    Samples ours;
    Samples theirs;
    const int thread = static_cast<int>(state.thread_index());
    const int burst = static_cast<int>(std::min(Zel::Log::kQueueSize, SpdlogRun::kQueueSize) / 4) /
                      static_cast<int>(state.threads());
    spdlog::async_logger& logger = *SpdlogRun::Get().logger;
    int line = 0;
    for (auto _ : state) {
        timeBurst(burst, ours, [&] { ZEL_LOG_INFO("Benchmark line %d from producer thread %d", ++line, thread); });
        state.PauseTiming();
        Zel::Singleton<Zel::Log>::instance_->Flush();
        state.ResumeTiming();
        timeBurst(burst, theirs, [&] { logger.info("Benchmark line {} from producer thread {}", ++line, thread); });
        state.PauseTiming();
        SpdlogRun::Get().Drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * burst * 2);
    const double oursMean = mean(ours.grouped);
    const double theirsMean = mean(theirs.grouped);
    state.counters["log_mean_ns"] = benchmark::Counter(oursMean, benchmark::Counter::kAvgThreads);
    state.counters["log_median_ns"] = benchmark::Counter(percentile(ours.grouped, 0.5), benchmark::Counter::kAvgThreads);
    state.counters["log_p99_ns"] = benchmark::Counter(percentile(ours.alone, 0.99), benchmark::Counter::kAvgThreads);
    state.counters["spdlog_mean_ns"] = benchmark::Counter(theirsMean, benchmark::Counter::kAvgThreads);
    state.counters["spdlog_median_ns"] =
        benchmark::Counter(percentile(theirs.grouped, 0.5), benchmark::Counter::kAvgThreads);
    state.counters["spdlog_p99_ns"] = benchmark::Counter(percentile(theirs.alone, 0.99), benchmark::Counter::kAvgThreads);
    // Counters of every producer add up: the goal is the first one's alone.
    if (thread == 0 && oursMean > 0.0) {
        BenchmarkGoals(state).AtLeast("spdlog_over_log", theirsMean / oursMean, 5.0);
    }
}

} // namespace

BENCHMARK(BM_LogInfo)->Setup(startLog)->Teardown(stopLog)->Threads(1)->Threads(8)->UseRealTime();
BENCHMARK(BM_LogBesideSpdlog)->Setup(startBoth)->Teardown(stopBoth)->Threads(1)->Threads(8)->UseRealTime();
