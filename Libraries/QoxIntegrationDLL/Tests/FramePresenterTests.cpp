// The presenter's own thread, with a drawing of the test's that holds each
// frame until the test lets it go: what the host hands meanwhile waits, and
// a frame handed while another waits replaces it. The presenter's records
// must tell which hand-overs reached the screen and which never did.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "Engine/FramePresenter.h"

namespace {

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Draws on the presenter's thread once let go, answering the present's result.
class HeldDrawing {
public:
    explicit HeldDrawing(int32_t result)
        : result_(result)
    {
    }

    int32_t Draw(const HandedFrame& frame)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        drawn_.push_back(frame.zonesVersion);
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_ >= drawn_.size(); });
        return result_;
    }

    // Until the presenter is in its count-th drawing.
    bool WaitForDrawing(size_t count)
    {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return drawn_.size() >= count; });
    }

    void Release()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ++released_;
        changed_.notify_all();
    }

    std::vector<uint64_t> Drawn()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return drawn_;
    }

private:
    const int32_t result_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<uint64_t> drawn_;
    size_t released_ = 0;
};

QOXINTEGRATION_PRESENTER_STATS StatsOf(FramePresenter& presenter)
{
    QOXINTEGRATION_PRESENTER_STATS stats{};
    presenter.Stats(stats);
    return stats;
}

// Until the presenter drew count frames (drawn counts failed presents too).
bool WaitForDrawn(FramePresenter& presenter, uint64_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (presenter.DrawnFrames() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::yield();
    }
    return presenter.DrawnFrames() >= count;
}

// Until count frames were shown, read as the benchmarks read: while the presenter runs.
bool WaitForShown(FramePresenter& presenter, uint64_t count)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (StatsOf(presenter).shown < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::yield();
    }
    return StatsOf(presenter).shown >= count;
}

void Hand(FramePresenter& presenter, uint64_t version)
{
    HandedFrame frame;
    frame.zonesVersion = version;
    presenter.Submit(frame, nullptr);
}

TEST(FramePresenterTest, AFrameReplacedBeforeItWasDrawnIsHandedButNeverShown)
{
    HeldDrawing drawing(0);
    FramePresenter presenter([&](const HandedFrame& frame) { return drawing.Draw(frame); }, [](HandedFrame&) {});
    Hand(presenter, 1);
    ASSERT_TRUE(drawing.WaitForDrawing(1));
    const QOXINTEGRATION_PRESENTER_STATS before = StatsOf(presenter);
    // Two frames while the first is being drawn: the third replaces the second.
    Hand(presenter, 2);
    const int64_t betweenHandOvers = SteadyNanoseconds();
    Hand(presenter, 3);
    const int64_t released = SteadyNanoseconds();
    drawing.Release();
    ASSERT_TRUE(drawing.WaitForDrawing(2));
    drawing.Release();
    ASSERT_TRUE(WaitForShown(presenter, 2));

    EXPECT_EQ(drawing.Drawn(), (std::vector<uint64_t>{1, 3}));
    const QOXINTEGRATION_PRESENTER_STATS stats = StatsOf(presenter);
    EXPECT_EQ(before.handed, 1u);
    EXPECT_EQ(stats.handed, 3u);
    ASSERT_EQ(stats.shown, 2u);
    EXPECT_EQ(stats.recent[0].handOver, 1u);
    EXPECT_EQ(stats.recent[1].handOver, 3u);
    // As the benchmarks count: of the two handed while the presenter was busy, one was drawn.
    uint64_t drawnSince = 0;
    for (uint64_t i = 0; i < stats.shown; ++i) {
        drawnSince += stats.recent[i].handOver > before.handed ? 1 : 0;
    }
    EXPECT_DOUBLE_EQ(static_cast<double>(drawnSince) / static_cast<double>(stats.handed - before.handed), 0.5);
    // The shown frame's hand-over is the one it carried, not the one it replaced.
    EXPECT_GE(stats.recent[1].handedNanoseconds, betweenHandOvers);
    EXPECT_GE(stats.recent[1].shownNanoseconds, released);
    EXPECT_LE(stats.recent[0].handedNanoseconds, stats.recent[0].shownNanoseconds);
}

// A present that failed put nothing on the screen: handed, drawn, not shown.
TEST(FramePresenterTest, AFrameWhosePresentFailedIsNotShown)
{
    HeldDrawing drawing(-8);
    FramePresenter presenter([&](const HandedFrame& frame) { return drawing.Draw(frame); }, [](HandedFrame&) {});
    drawing.Release();
    Hand(presenter, 1);
    ASSERT_TRUE(WaitForDrawn(presenter, 1));
    const QOXINTEGRATION_PRESENTER_STATS stats = StatsOf(presenter);
    EXPECT_EQ(stats.handed, 1u);
    EXPECT_EQ(stats.shown, 0u);
    EXPECT_EQ(presenter.TakeResult(), -8);
}

} // namespace
