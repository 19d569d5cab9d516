/*
 * Checks the render target pool on a real OpenGL renderer, with a clock that moves only when a
 * test advances it. Tests take targets as references, let them go with Reset, move the clock and
 * call Recycle, then look at the entry count, entry order, log and pixels. The fixture keeps one
 * frame open around the pool. Teardown must drop the pool first, then end the frame, then release
 * the renderer; the last two tests break that pattern on purpose to see what a reference does that
 * outlives its pool.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "GPU/RenderTargetPool.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Renderer/platform_specific/OGL/TextureImplOGL.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "System/SingletonRegistry.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/TextSearch.h"

namespace {

using namespace GPU_OLD;

// A clock the test moves by hand.
class FakeClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds.load(); }
    // Atomic, so that a read from another thread while a test advances the clock is no data race.
    std::atomic<int64_t> milliseconds{1000};
};

class RenderTargetPoolTest : public testing::Test {
protected:
    void SetUp() override
    {
        clock_ = std::make_shared<FakeClock>();
        // Installed before TimeService is first asked for, so that what the service reads when it
        // is created comes from the fake clock.
        SysTime::Install(clock_);
        TimeService::Instance();
        renderer_ = service_.CreateRenderer(nullptr, {16, 16}, RendererOptions{});
        ASSERT_NE(renderer_, nullptr);
        // The engine uses the pool inside its frames.
        renderer_->BeginFrame();
        // This size is the limit above which a request is logged as too big.
        pool_ = std::make_unique<RenderTargetPool>(renderer_.get(), Int2{1920, 1080});
    }

    void TearDown() override
    {
        pool_.reset();
        // The renderer can be null here: SetUp may have failed to create it, or the test may have
        // released it itself after ending the frame.
        if (renderer_) {
            renderer_->EndFrame();
        }
        renderer_.reset();
        SingletonRegistry::GetInstance()->RemoveAll(true);
        SysTime::Release();
    }

    // Converts to whole milliseconds, dropping any fraction: 4.9 s adds 4900.
    void Advance(double seconds) { clock_->milliseconds += static_cast<int64_t>(seconds * 1000.0); }

    // Needs a reference that is not empty. The cast holds because the fixture's renderer comes
    // from the OpenGL service.
    static uint32_t NameOf(const TextureRef& ref)
    {
        return static_cast<TextureImplOGL*>(ref.Get()->GetImplementation())->GetName();
    }

    ZelTest::CapturedLog log_;
    std::shared_ptr<FakeClock> clock_;
    ServiceOGL service_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<RenderTargetPool> pool_;
};

TEST_F(RenderTargetPoolTest, TargetsOfOneSizeAreReusedOnceLetGo)
{
    TextureRef first = pool_->Allocate({64, 32});
    // The first target is still held, so an equal size must get a second one.
    TextureRef second = pool_->Allocate({64, 32});
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_EQ(pool_->GetCount(), 2u);
    EXPECT_TRUE(first.Get()->IsPooled());
    EXPECT_EQ(first.Get()->GetName(), "RTPOOL");
    // Plain pointers do not count as holders, so the targets become free on Reset, while the pool
    // keeps them alive for the comparison below.
    Texture* a = first.Get();
    Texture* b = second.Get();
    const uint32_t nameA = NameOf(first);
    first.Reset();
    second.Reset();
    log_.TakeNew();
    TextureRef again = pool_->Allocate({64, 32});
    TextureRef againToo = pool_->Allocate({64, 32});
    // Free targets are handed out in entry order, so the first request gets the first target back.
    // The unchanged GL name shows that its texture was not made anew.
    EXPECT_EQ(again.Get(), a);
    EXPECT_EQ(againToo.Get(), b);
    EXPECT_EQ(NameOf(again), nameA);
    EXPECT_EQ(pool_->GetCount(), 2u);
    // Another size is never served by a larger or smaller target.
    TextureRef other = pool_->Allocate({32, 64});
    EXPECT_EQ(pool_->GetCount(), 3u);
    const std::string text = log_.TakeNew();
    EXPECT_EQ(ZelTest::CountOccurrences(text, "Added new RT (64 x 32)"), 0) << text;
    EXPECT_EQ(ZelTest::CountOccurrences(text, "Added new RT (32 x 64) in pool (3)"), 1) << text;
}

TEST_F(RenderTargetPoolTest, EveryHandOutIsCleared)
{
    TextureRef target = pool_->Allocate({8, 8});
    auto* texture = static_cast<Texture2D*>(target.Get());
    // Fills the target with white, so that anything left over from this use would show in the next
    // hand-out.
    renderer_->BeginRenderToTexture(texture);
    renderer_->Clear({1.0F, 1.0F, 1.0F, 1.0F});
    renderer_->EndRender();
    target.Reset();
    TextureRef again = pool_->Allocate({8, 8});
    ASSERT_EQ(again.Get(), texture);
    // Prefilled with a value other than zero, so that a readback that wrote nothing cannot pass
    // for a cleared target.
    std::vector<uint8_t> pixels(8 * 8 * 4, 0xAB);
    glBindTexture(GL_TEXTURE_2D, NameOf(again));
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<long>(pixels.size()));
}

// A caller that draws every pixel takes a used target as it was; a new one,
// and every plain hand-out after, still comes cleared.
TEST_F(RenderTargetPoolTest, AHandOutToOverwriteKeepsTheOldPictureOfAUsedTargetOnly)
{
    const auto pixelsOf = [](const TextureRef& ref) {
        std::vector<uint8_t> pixels(8 * 8 * 4, 0xAB);
        glBindTexture(GL_TEXTURE_2D, NameOf(ref));
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return pixels;
    };
    const auto zeros = [](const std::vector<uint8_t>& pixels) {
        return std::count(pixels.begin(), pixels.end(), 0);
    };
    TextureRef target = pool_->AllocateToOverwrite({8, 8});
    ASSERT_TRUE(target);
    // Nothing has been drawn yet: a new target comes cleared even when asked for to be
    // overwritten.
    EXPECT_EQ(zeros(pixelsOf(target)), 8 * 8 * 4);
    auto* texture = static_cast<Texture2D*>(target.Get());
    renderer_->BeginRenderToTexture(texture);
    renderer_->Clear({1.0F, 1.0F, 1.0F, 1.0F});
    renderer_->EndRender();
    target.Reset();

    TextureRef kept = pool_->AllocateToOverwrite({8, 8});
    ASSERT_EQ(kept.Get(), texture);
    const std::vector<uint8_t> old = pixelsOf(kept);
    // All 256 bytes are still white, so the reused target was handed out without a clear.
    EXPECT_EQ(std::count(old.begin(), old.end(), 0xFF), static_cast<long>(old.size()));
    kept.Reset();

    TextureRef cleared = pool_->Allocate({8, 8});
    ASSERT_EQ(cleared.Get(), texture);
    EXPECT_EQ(zeros(pixelsOf(cleared)), 8 * 8 * 4);
    // One entry shows that the three hand-outs shared a single target.
    EXPECT_EQ(pool_->GetCount(), 1u);
}

TEST_F(RenderTargetPoolTest, OversizedRequestsAreServedWithAWarningAndEmptyOnesRefused)
{
    log_.TakeNew();
    // The limit itself is allowed without a warning. One pixel more in width is logged but still
    // served.
    EXPECT_TRUE(pool_->Allocate({1920, 1080}));
    EXPECT_EQ(log_.TakeNew().find("bigger than"), std::string::npos);
    EXPECT_TRUE(pool_->Allocate({1921, 1080}));
    EXPECT_NE(log_.TakeNew().find("RT Pool: Allocate: (1921 x 1080) is bigger than the maximum allowed size (1920 x 1080)"),
              std::string::npos);
    const size_t count = pool_->GetCount();
    // A zero width gives an empty reference and adds no entry.
    EXPECT_FALSE(pool_->Allocate({0, 10}));
    EXPECT_EQ(pool_->GetCount(), count);
}

TEST_F(RenderTargetPoolTest, IdleTargetsGoAfterFiveSecondsFromTheirLastHandOut)
{
    TextureRef held = pool_->Allocate({16, 16});
    // Far beyond the idle time, but a target that is held must stay.
    Advance(60.0);
    pool_->Recycle();
    EXPECT_EQ(pool_->GetCount(), 1u);
    held.Reset();
    // Idle since its hand-out 60 s ago: the first recycle after the release drops it.
    pool_->Recycle();
    EXPECT_EQ(pool_->GetCount(), 0u);

    TextureRef again = pool_->Allocate({16, 16});
    again.Reset();
    Advance(4.9);
    pool_->Recycle();
    EXPECT_EQ(pool_->GetCount(), 1u);
    // 4.9 s and 0.1 s make exactly 5.0 s, which is already enough for removal.
    Advance(0.1);
    pool_->Recycle();
    EXPECT_EQ(pool_->GetCount(), 0u);
}

TEST_F(RenderTargetPoolTest, ARemovalMovesTheLastEntryInToBeLookedAtNextTime)
{
    TextureRef a = pool_->Allocate({10, 10});
    TextureRef b = pool_->Allocate({11, 11});
    TextureRef c = pool_->Allocate({12, 12});
    Texture* third = c.Get();
    a.Reset();
    c.Reset();
    Advance(6.0);
    log_.TakeNew();
    // Entry 0 goes and the last entry takes its place, but the pass moves on to entry 1, which is
    // held. The 12 x 12 target now in slot 0 has been idle just as long, yet it waits for the next
    // call; that is why both removals are logged with index 0.
    pool_->Recycle();
    EXPECT_EQ(pool_->GetCount(), 2u);
    EXPECT_EQ(pool_->GetEntryTarget(0), third);
    EXPECT_EQ(pool_->GetEntryTarget(1), b.Get());
    pool_->Recycle();
    EXPECT_EQ(pool_->GetCount(), 1u);
    EXPECT_EQ(pool_->GetEntryTarget(0), b.Get());
    const std::string text = log_.TakeNew();
    const size_t first = text.find("Removed RT (10 x 10) in pool (0)");
    const size_t second = text.find("Removed RT (12 x 12) in pool (0)");
    ASSERT_NE(first, std::string::npos) << text;
    ASSERT_NE(second, std::string::npos) << text;
    EXPECT_LT(first, second);
    // The high watermark keeps the largest count reached and does not fall with removals.
    EXPECT_EQ(pool_->GetHighWatermark(), 3u);
}

TEST_F(RenderTargetPoolTest, TheSizeIsReportedAtMostEveryTenSeconds)
{
    // Held throughout, because a free target would be recycled during these waits and the reported
    // size would no longer be 1.
    TextureRef held = pool_->Allocate({4, 4});
    log_.TakeNew();
    pool_->Recycle();
    Advance(10.0);
    pool_->Recycle();
    EXPECT_EQ(log_.TakeNew().find("RenderTarget Pool size"), std::string::npos);
    // First more than 10 s after the clock's start, then 10 s after the last report.
    Advance(0.5);
    pool_->Recycle();
    // The report came at 10.5 s. Another 3.0 s and 6.9 s make 9.9 s since then, so both calls stay
    // silent; the 0.2 s further on brings it to 10.1 s and the second report.
    Advance(3.0);
    pool_->Recycle();
    Advance(6.9);
    pool_->Recycle();
    std::string text = log_.TakeNew();
    EXPECT_EQ(ZelTest::CountOccurrences(text, "RenderTarget Pool size is 1. High watermark is: 1."), 1) << text;
    Advance(0.2);
    pool_->Recycle();
    text = log_.TakeNew();
    EXPECT_EQ(ZelTest::CountOccurrences(text, "RenderTarget Pool size is 1. High watermark is: 1."), 1) << text;
}

TEST_F(RenderTargetPoolTest, AFullPoolRefusesWithoutChange)
{
    std::vector<TextureRef> held;
    for (size_t i = 0; i < RenderTargetPool::kCapacity; ++i) {
        // Every reference is kept, so no entry is free and each request must add one until the
        // pool is full.
        held.push_back(pool_->Allocate({1, 1}));
    }
    // A full pool throws, unlike an empty size, which gives back an empty reference.
    EXPECT_THROW(pool_->Allocate({1, 1}), std::bad_alloc);
    EXPECT_EQ(pool_->GetCount(), RenderTargetPool::kCapacity);
}

TEST_F(RenderTargetPoolTest, ATargetHeldPastThePoolLivesUntilItsHolderLetsGo)
{
    TextureRef held = pool_->Allocate({20, 20});
    const uint32_t name = NameOf(held);
    log_.TakeNew();
    // Destroying the pool logs the outstanding reference but leaves the texture to its holder.
    pool_.reset();
    EXPECT_EQ(ZelTest::CountOccurrences(log_.TakeNew(),
                                        "Deleting a pooled RenderTarget with outstanding references. Crash incoming."),
              1);
    EXPECT_TRUE(glIsTexture(name));
    // The last reference may go on another thread once the frame has let the
    // context go; it deletes the target.
    renderer_->EndFrame();
    // The join makes sure the release is over before BeginFrame takes the context back, which
    // glIsTexture needs on this thread.
    std::thread([&held] { held.Reset(); }).join();
    renderer_->BeginFrame();
    EXPECT_FALSE(glIsTexture(name));
}

TEST_F(RenderTargetPoolTest, ATargetLetGoAfterItsRendererWentTouchesNoGL)
{
    TextureRef held = pool_->Allocate({20, 20});
    pool_.reset();
    renderer_->EndFrame();
    // The frame has to end before the renderer goes. TearDown then finds no renderer and does not
    // end the frame a second time.
    renderer_.reset();
    // The renderer's context and its names are gone: the release only frees memory.
    held.Reset();
    EXPECT_FALSE(held);
}

} // namespace
