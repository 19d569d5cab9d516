#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "GPU/RenderTargetPool.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "SourceController/SourceController.h"
#include "System/SingletonRegistry.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TestMoviePlayer.h"

namespace {

using ZelTest::TestMoviePlayer;

// The clock of a controller without a renderer (frame period 1/60 s).
class SourceControllerClockTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(controller_.Init(nullptr, nullptr));
        controller_.SetPlayer(&player_);
    }
    void TearDown() override
    {
        controller_.End();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }
    // Runs the clock to the engine time and fetches the frame as the engine does.
    void At(double now)
    {
        controller_.UpdateTime(now);
        player_.WaitForWorker();
        controller_.Update({4, 4});
    }

    ZelTest::CapturedLog log_;
    TestMoviePlayer player_{60, 0.1};
    SourceController controller_;
};

TEST_F(SourceControllerClockTest, LoopRunsFromTheStartThenWrapsIntoInToOut)
{
    controller_.SetTimeRange(3.0, 2.0, 4.0);
    controller_.Restart(3.0);
    At(10.0);
    At(10.75);
    EXPECT_DOUBLE_EQ(controller_.GetPosition(), 3.75);
    At(11.25);
    EXPECT_NEAR(controller_.GetPosition(), 2.25, 1e-9);
    At(12.0);
    EXPECT_NEAR(controller_.GetPosition(), 3.0, 1e-9);
    // The range is now in..out: going on wraps to 2 again, not to the start.
    At(13.1);
    EXPECT_NEAR(controller_.GetPosition(), 2.1, 1e-9);
    EXPECT_FALSE(controller_.HasEnded());
}

TEST_F(SourceControllerClockTest, BounceTurnsAtTheOutPointAndHandsTheSignedSpeed)
{
    controller_.SetPlayMode(SourceController::kBounce);
    controller_.SetTimeRange(0.0, 0.0, 2.0);
    At(0.0);
    At(2.5);
    EXPECT_DOUBLE_EQ(controller_.GetPosition(), 2.0);
    EXPECT_EQ(controller_.GetDirection(), -1);
    controller_.SetSpeed(0.5f);
    EXPECT_FLOAT_EQ(player_.GetPlaybackSpeed(), -0.5f);
    At(4.5);
    EXPECT_DOUBLE_EQ(controller_.GetPosition(), 1.0);
    // Back at the in point it turns forwards again.
    At(7.0);
    EXPECT_DOUBLE_EQ(controller_.GetPosition(), 0.0);
    EXPECT_EQ(controller_.GetDirection(), 1);
}

TEST_F(SourceControllerClockTest, OnceEndsOrHoldsAtTheEndByTransportMode)
{
    controller_.SetPlayMode(SourceController::kOnce);
    controller_.SetTimeRange(0.0, 0.0, 1.0);
    At(0.0);
    At(0.5);
    EXPECT_GT(controller_.GetQueueSize(), 0u);
    At(1.5);
    EXPECT_TRUE(controller_.HasEnded());
    EXPECT_EQ(controller_.GetQueueSize(), 0u);
    EXPECT_EQ(controller_.GetBitmap(), nullptr);
    // Ended: the clock no longer moves.
    At(3.0);
    EXPECT_DOUBLE_EQ(controller_.GetPosition(), 1.0);

    controller_.SetTransportMode(1);
    controller_.Restart(0.0);
    At(5.0);
    At(7.0);
    EXPECT_FALSE(controller_.HasEnded());
    EXPECT_TRUE(controller_.IsPastRange());
    EXPECT_DOUBLE_EQ(controller_.GetPosition(), 1.0);
}

TEST_F(SourceControllerClockTest, FrameSnappedTimingAdvancesWholePeriods)
{
    controller_.SetTimingSource(1);
    controller_.SetTimeRange(0.0, 0.0, 6.0);
    At(1.0);
    At(1.0092);
    EXPECT_NEAR(controller_.GetPosition(), controller_.GetFramePeriod(), 1e-12);
    At(1.0182);
    EXPECT_NEAR(controller_.GetPosition(), controller_.GetFramePeriod(), 1e-12);
}

TEST_F(SourceControllerClockTest, AnEmptyRangeHoldsItsLowEnd)
{
    controller_.SetTimeRange(1.5, 1.5, 1.5);
    controller_.Restart(1.5);
    At(0.0);
    At(0.7);
    EXPECT_DOUBLE_EQ(controller_.GetPosition(), 1.5);
}

TEST_F(SourceControllerClockTest, AnOutBelowTheInIsFoldedWithinBoundedSteps)
{
    controller_.SetTimeRange(3.0, 4.0, 2.0);
    controller_.Restart(3.0);
    At(0.0);
    At(0.5);
    At(40.0);
    const double position = controller_.GetPosition();
    EXPECT_TRUE(std::isfinite(position));
    EXPECT_GE(position, 0.0);
    EXPECT_LE(position, player_.GetDuration());
}

// Loop, speeds and ranges: the picture shown at each 60 Hz engine time is the
// movie frame of the controller's position.
TEST_F(SourceControllerClockTest, EachEngineFrameShowsTheFrameOfItsPosition)
{
    struct Case {
        double in;
        double out;
        float speed;
        int depth;
    };
    // (A queue of one frame moves on by Seek only, below.)
    const Case cases[] = {{0.0, 6.0, 1.0f, 3}, {1.0, 2.0, 1.0f, 3}, {0.0, 6.0, 2.0f, 2}, {0.5, 3.0, 0.5f, 2}};
    for (const Case& c : cases) {
        controller_.SetAccuracy(c.depth);
        controller_.SetSpeed(c.speed);
        controller_.SetTimeRange(c.in, c.in, c.out);
        controller_.Restart(c.in);
        for (int frame = 0; frame < 240; ++frame) {
            At(100.0 + frame / 60.0);
            ASSERT_NE(controller_.GetBitmap(), nullptr) << frame;
            const double position = controller_.GetPosition();
            EXPECT_GE(position, c.in - 1e-9);
            EXPECT_LE(position, c.out + 1e-9);
            const int expected = static_cast<int>(std::floor((position + 0.0001) / 0.1));
            EXPECT_EQ(player_.FrameOf(*controller_.GetBitmap()), expected)
                << "speed " << c.speed << " engine frame " << frame << " position " << position;
            EXPECT_LE(controller_.GetQueueSize(), static_cast<size_t>(c.depth));
        }
    }
    // Frames are decoded ahead and reused: the pool stays small.
    EXPECT_LE(player_.framesMade.load(), 8);
}

// The frames a queue of each depth needs are all made when the source is set
// (or the depth raised), so playing on never adds one, on the decoder's
// pace or behind it.
TEST_F(SourceControllerClockTest, TheFramePoolIsFullSizeWhenTheSourceIsSet)
{
    EXPECT_EQ(controller_.GetFramePoolSize(), 2u);
    EXPECT_EQ(player_.framesMade.load(), 2);
    for (const int depth : {1, 3, 2}) {
        TestMoviePlayer player(60, 0.1);
        SourceController controller;
        ASSERT_TRUE(controller.Init(nullptr, nullptr));
        controller.SetPlayer(&player);
        controller.SetAccuracy(depth);
        const int made = player.framesMade.load();
        EXPECT_EQ(made, std::max(depth, 2)) << depth;
        controller.SetTimeRange(0.0, 0.0, 6.0);
        controller.SetSpeed(1.5f);
        for (int frame = 0; frame < 120; ++frame) {
            const double now = 10.0 + frame / 60.0;
            controller.UpdateTime(now);
            // Every other frame the decoder has not finished when the frame is fetched.
            if (frame % 2 == 0) {
                player.WaitForWorker();
            }
            controller.Update({4, 4});
            controller.Seek(false, now);
        }
        player.WaitForWorker();
        EXPECT_EQ(player.framesMade.load(), made) << depth;
        controller.End();
    }
}

// The frame shown belongs to the source's frames, which go with it.
TEST_F(SourceControllerClockTest, LettingTheSourceGoLeavesNoFrameShown)
{
    controller_.SetTimeRange(0.0, 0.0, 6.0);
    controller_.Restart(0.0);
    for (int frame = 0; frame < 4; ++frame) {
        At(10.0 + frame / 60.0);
    }
    ASSERT_NE(controller_.GetBitmap(), nullptr);
    controller_.SetPlayer(nullptr);
    EXPECT_EQ(controller_.GetBitmap(), nullptr);
    EXPECT_EQ(controller_.GetTexture(), nullptr);
    // Fetching frames without a source keeps showing none.
    controller_.Update({4, 4});
    EXPECT_EQ(controller_.GetBitmap(), nullptr);
}

TEST_F(SourceControllerClockTest, AOneFrameQueueMovesOnBySeeking)
{
    controller_.SetAccuracy(1);
    controller_.SetTimeRange(0.0, 0.0, 6.0);
    At(0.0);
    At(0.35);
    EXPECT_EQ(player_.FrameOf(*controller_.GetBitmap()), 0);
    // The engine's step asks for the frame one period ahead and drops the old one.
    controller_.Seek(false, 0.35);
    player_.WaitForWorker();
    controller_.Update({4, 4});
    ASSERT_EQ(controller_.GetQueueSize(), 1u);
    EXPECT_EQ(player_.FrameOf(*controller_.GetBitmap()), 3);
}

TEST_F(SourceControllerClockTest, ADuplicateDecodedFrameIsNotQueuedTwice)
{
    controller_.SetTimeRange(0.0, 0.0, 6.0);
    controller_.SetSpeed(0.0f);
    At(0.0);
    At(0.1);
    At(0.2);
    const std::vector<double> times = controller_.GetQueuedTimes();
    for (size_t i = 1; i < times.size(); ++i) {
        EXPECT_GT(std::fabs(times[i] - times[i - 1]), 0.0001);
    }
}

// On the GPU: two neighbouring frames blend by the position between them.
class SourceControllerBlendTest : public testing::Test {
protected:
    void SetUp() override
    {
        renderer_ = gpu_.CreateRenderer(nullptr, {16, 16}, GPU_OLD::RendererOptions{});
        ASSERT_NE(renderer_, nullptr);
        renderer_->BeginFrame();
        pool_ = std::make_unique<RenderTargetPool>(renderer_.get(), GPU_OLD::Int2{1920, 1080});
        ASSERT_TRUE(controller_.Init(renderer_.get(), pool_.get()));
        controller_.SetPlayer(&player_);
        controller_.SetAccuracy(3);
        controller_.SetAccuracyFlag(true);
        controller_.SetTimeRange(0.0, 0.0, player_.GetDuration());
    }
    void TearDown() override
    {
        controller_.End();
        pool_.reset();
        if (renderer_) {
            renderer_->EndFrame();
        }
        renderer_.reset();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }
    void At(double now)
    {
        controller_.UpdateTime(now);
        player_.WaitForWorker();
        controller_.Update({8, 8});
    }
    // Red of the shown texture's first pixel.
    int ShownRed()
    {
        auto* texture = dynamic_cast<GPU_OLD::Texture2D*>(controller_.GetTexture());
        EXPECT_NE(texture, nullptr);
        if (texture == nullptr) {
            return -1;
        }
        GPU_OLD::ScopedCurrentContext current(static_cast<GPU_OLD::RendererOGL&>(*renderer_).GetMainContext());
        std::vector<uint8_t> pixels(static_cast<size_t>(texture->GetWidth()) * texture->GetHeight() * 4);
        glBindTexture(GL_TEXTURE_2D, static_cast<GPU_OLD::TextureImplOGL*>(texture->GetImplementation())->GetName());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        // Every pixel of a blended frame is the same.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            EXPECT_EQ(pixels[i + 2], pixels[2]) << i / 4;
            EXPECT_EQ(pixels[i + 3], 255) << i / 4;
        }
        return pixels[2];
    }

    ZelTest::CapturedLog log_;
    GPU_OLD::ServiceOGL gpu_;
    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    std::unique_ptr<RenderTargetPool> pool_;
    TestMoviePlayer player_{20, 0.1, 40};
    SourceController controller_;
};

TEST_F(SourceControllerBlendTest, PositionsBetweenFramesBlendThem)
{
    At(0.0);
    EXPECT_EQ(ShownRed(), 0);
    At(0.025);
    ASSERT_EQ(controller_.GetQueueSize(), 2u);
    // A quarter of the way from frame 0 (red 0) to frame 1 (red 40).
    EXPECT_NEAR(ShownRed(), 10, 2);
    EXPECT_EQ(player_.FrameOf(*controller_.GetBitmap()), 0);
    At(0.075);
    EXPECT_NEAR(ShownRed(), 30, 2);
    At(0.1);
    EXPECT_EQ(ShownRed(), 40);
}

TEST_F(SourceControllerBlendTest, SpeedZeroKeepsShowingTheFirstQueuedFrame)
{
    At(0.0);
    At(0.05);
    controller_.SetSpeed(0.0f);
    At(0.5);
    EXPECT_EQ(player_.FrameOf(*controller_.GetBitmap()), 0);
    EXPECT_EQ(ShownRed(), 0);
}

TEST_F(SourceControllerBlendTest, ControllersAreSharedPerSourceAndPurgedWhenUnused)
{
    SourceControllerService service(renderer_.get(), pool_.get());
    TestMoviePlayer other(10, 0.1);
    bool existed = true;
    SourceController* first = service.GetController(&other, &existed);
    EXPECT_FALSE(existed);
    EXPECT_EQ(service.GetController(&other, &existed), first);
    EXPECT_TRUE(existed);
    EXPECT_EQ(service.FindController(&other), first);
    first->SetPlayer(&other);
    EXPECT_EQ(other.GetUseCount(), 1);
    service.ReleaseController(first);
    service.PurgeUnused();
    EXPECT_EQ(service.GetCount(), 1u);
    service.ReleaseController(first);
    service.PurgeUnused();
    EXPECT_EQ(service.GetCount(), 0u);
    EXPECT_EQ(other.GetUseCount(), 0);
}

// The purge runs every frame: a controller given up by its last layer goes
// at the purge after the frame it was given up in, however many purges found
// nothing before, and one taken up again before the purge stays.
TEST_F(SourceControllerBlendTest, APurgeAfterQuietFramesStillRemovesTheControllerGivenUpSince)
{
    SourceControllerService service(renderer_.get(), pool_.get());
    TestMoviePlayer kept(10, 0.1);
    TestMoviePlayer dropped(10, 0.1);
    SourceController* stays = service.GetController(&kept, nullptr);
    SourceController* goes = service.GetController(&dropped, nullptr);
    for (int frame = 0; frame < 3; ++frame) {
        service.PurgeUnused();
    }
    ASSERT_EQ(service.GetCount(), 2u);
    service.ReleaseController(stays);
    EXPECT_EQ(service.GetController(&kept, nullptr), stays);
    service.PurgeUnused();
    EXPECT_EQ(service.FindController(&kept), stays);
    EXPECT_EQ(service.GetCount(), 2u);
    service.PurgeUnused();
    service.ReleaseController(goes);
    service.PurgeUnused();
    EXPECT_EQ(service.FindController(&dropped), nullptr);
    EXPECT_EQ(service.FindController(&kept), stays);
    EXPECT_EQ(service.GetUseCount(stays), 1);
}

} // namespace

namespace {

// A paused Flash movie is seeked straight through its worker, outside the
// controller's frame requests; the controller's end must not free the frame
// that seek draws into.
TEST(SourceControllerTeardownTest, EndWaitsForASeekStillDrawingIntoAPoolFrame)
{
    ZelTest::CapturedLog log;
    TestMoviePlayer player{60, 0.1};
    player.kind = VisualSource::kFlashMovie;
    {
        SourceController controller;
        ASSERT_TRUE(controller.Init(nullptr, nullptr));
        controller.SetPlayer(&player);
        controller.SetTimeRange(0.0, 0.0, 6.0);
        controller.Restart(0.0);
        controller.UpdateTime(0.0);
        player.WaitForWorker();
        controller.Update({4, 4});
        controller.SetSpeed(0.0f);
        const int seeks = player.seeks.load();
        player.seekDelayMs = 150;
        controller.Seek(false, 0.5);
        controller.End();
        EXPECT_EQ(player.seeks.load(), seeks + 1);
    }
    player.WaitForWorker();
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

} // namespace
