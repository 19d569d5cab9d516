#pragma once

// What the video-mapping library's presenting thread put on the screen over
// a run, from its records read while it ran: the hand-overs that reached the
// screen, those replaced before they were drawn, and each shown one's time
// from hand-over to present. The goals, judged with the drawing taken out:
// every frame handed at 60 frames/s drawn (1.0 drawn per handed), and shown
// within the host's frame (99th percentile under 16.7 ms).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "BenchmarkGoals.h"
#include "Percentile.h"
#include "QoxIntegrationDLL/QoxIntegrationPresenterStats.h"

class PresenterFrames {
public:
    // A window opens on the hand-overs after those the presenter counted so
    // far; one left open closes first. One window per presenter's life.
    void Begin(const QOXINTEGRATION_PRESENTER_STATS& stats)
    {
        End();
        after_ = stats.handed;
        last_ = after_;
        read_ = stats.shown;
        open_ = true;
    }

    // The frames presented since the last read; those the presenter no
    // longer keeps are counted as not read.
    void Take(const QOXINTEGRATION_PRESENTER_STATS& stats)
    {
        // Fewer than read: another presenter's, which the window does not cover.
        if (!open_ || stats.shown < read_) {
            return;
        }
        if (stats.shown - read_ > kQoxIntegrationShownFramesKept) {
            unread_ += stats.shown - read_ - kQoxIntegrationShownFramesKept;
            read_ = stats.shown - kQoxIntegrationShownFramesKept;
        }
        for (; read_ < stats.shown; ++read_) {
            const QOXINTEGRATION_SHOWN_FRAME& frame = stats.recent[read_ % kQoxIntegrationShownFramesKept];
            if (frame.handOver > after_) {
                last_ = frame.handOver;
                ++drawn_;
                shownMs_.push_back(static_cast<double>(frame.shownNanoseconds - frame.handedNanoseconds) / 1e6);
            }
        }
    }

    // The window ends at the last hand-over shown: every one before it that
    // no shown frame carried was replaced.
    void End()
    {
        if (open_) {
            handed_ += last_ - after_;
            open_ = false;
        }
    }

    // Counters and goals. The goals' label goes to the state with goals.
    void Report(benchmark::State& state, BenchmarkGoals& goals)
    {
        End();
        state.counters["handed_frames"] = static_cast<double>(handed_);
        state.counters["replaced_frames"] = static_cast<double>(handed_ - drawn_);
        // Frames shown but read too late are not known to be drawn: any fails the goal.
        state.counters["unread_frames"] = static_cast<double>(unread_);
        state.counters["shown_median_ms"] = Percentile(shownMs_, 0.5);
        const double perHanded = handed_ > 0 ? static_cast<double>(drawn_) / static_cast<double>(handed_) : 0.0;
        goals.WithoutDrawing().AtLeast("drawn_per_handed", perHanded, 1.0);
        goals.WithoutDrawing().Below("shown_p99_ms", Percentile(shownMs_, 0.99), 1000.0 / 60.0);
    }

private:
    bool open_ = false;
    uint64_t after_ = 0;
    uint64_t last_ = 0;
    uint64_t read_ = 0;
    uint64_t handed_ = 0;
    uint64_t drawn_ = 0;
    uint64_t unread_ = 0;
    std::vector<double> shownMs_;
};
