#pragma once

// A benchmark's goals beside its figures: each goal puts its figure, the goal
// and whether it holds (1) or not (0) into the counters, and the result line's
// label reads "<figure> <value> < <goal> held" (or "missed"), so one run lists
// every goal with its verdict (grep for " held" and " missed"). A goal on the
// CPU part alone is judged only with the drawing taken out (Mesa's no-op
// driver, GALLIUM_NOOP=true); with the drawing in, its figure and goal are
// shown "unjudged", so the run still lists it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

class BenchmarkGoals {
public:
    explicit BenchmarkGoals(benchmark::State& state)
        : state_(state)
    {
    }
    ~BenchmarkGoals()
    {
        if (!label_.empty()) {
            state_.SetLabel(label_);
        }
    }
    BenchmarkGoals(const BenchmarkGoals&) = delete;
    BenchmarkGoals& operator=(const BenchmarkGoals&) = delete;

    // The benchmark's own label (what a run of a family measures), kept
    // before the goals.
    void Name(const std::string& name) { label_ = name + label_; }

    // Whether Mesa's no-op driver takes the drawing out of this run.
    static bool DrawingTakenOut()
    {
        const char* noop = std::getenv("GALLIUM_NOOP");
        return noop != nullptr && (std::strcmp(noop, "true") == 0 || std::strcmp(noop, "1") == 0 ||
                                   std::strcmp(noop, "yes") == 0);
    }

    // The next goal is on the CPU part alone: judged only with the drawing
    // taken out.
    BenchmarkGoals& WithoutDrawing()
    {
        unjudged_ = !DrawingTakenOut();
        return *this;
    }

    // The figure must stay under the goal (times, costs).
    bool Below(const std::string& figure, double value, double goal)
    {
        return Add(figure, value, "<", goal, value < goal);
    }
    // The figure must not pass the goal (counts that must stay at nought).
    bool AtMost(const std::string& figure, double value, double goal)
    {
        return Add(figure, value, "<=", goal, value <= goal);
    }
    // The figure must reach the goal (rates, ratios).
    bool AtLeast(const std::string& figure, double value, double goal)
    {
        return Add(figure, value, ">=", goal, value >= goal);
    }

private:
    bool Add(const std::string& figure, double value, const char* relation, double goal, bool held)
    {
        const bool unjudged = unjudged_;
        unjudged_ = false;
        state_.counters[figure] = value;
        state_.counters[figure + "_goal"] = goal;
        if (!unjudged) {
            state_.counters[figure + "_held"] = held ? 1.0 : 0.0;
        }
        char text[200];
        std::snprintf(text, sizeof(text), "%s%s %.4g %s %.4g %s", label_.empty() ? "" : "; ", figure.c_str(), value,
                      relation, goal, unjudged ? "unjudged (drawing in: judged with GALLIUM_NOOP=true)"
                                               : (held ? "held" : "missed"));
        label_ += text;
        return held;
    }

    benchmark::State& state_;
    std::string label_;
    bool unjudged_ = false;
};

// The wall time of a timed loop, started just before it: the library gives
// its own mean only after the benchmark returned, too late for a goal. Only
// for loops that never pause the timing.
class LoopTimer {
public:
    LoopTimer() noexcept
        : start_(std::chrono::steady_clock::now())
    {
    }
    double MeanMilliseconds(const benchmark::State& state) const noexcept
    {
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start_;
        return elapsed.count() / static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
    }

private:
    std::chrono::steady_clock::time_point start_;
};
