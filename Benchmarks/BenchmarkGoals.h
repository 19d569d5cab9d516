#pragma once

// A benchmark's goals beside its figures: each goal puts its figure, the goal
// and whether it holds (1) or not (0) into the counters, and the result line's
// label reads "<figure> <value> < <goal> held" (or "missed"), so one run lists
// every goal with its verdict (grep for " held" and " missed").

#include <benchmark/benchmark.h>

#include <cstdio>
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
        state_.counters[figure] = value;
        state_.counters[figure + "_goal"] = goal;
        state_.counters[figure + "_held"] = held ? 1.0 : 0.0;
        char text[160];
        std::snprintf(text, sizeof(text), "%s%s %.4g %s %.4g %s", label_.empty() ? "" : "; ", figure.c_str(), value,
                      relation, goal, held ? "held" : "missed");
        label_ += text;
        return held;
    }

    benchmark::State& state_;
    std::string label_;
};
