/*
 * Drives a TextureToBitmapManager frame by frame on an off-screen renderer and checks which drawn
 * frame each picture shows. Colour paints a frame's number into the texture, Frame uploads it and
 * calls ReadBack between BeginFrame and EndFrame, and FrameOf turns the picture from GetBitmap
 * back into that number. The fixture's tests cover latency, the combining of requested sizes, the
 * picture that stays when nothing is read, and pictures held by a caller or a second thread. Two
 * further tests need no renderer: one checks the pool's lookup by name, the other the conversion
 * of a preference into a latency.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Engine/GPU/platform_specific/OGL/TextureToBitmapManager.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Service/GPUService.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"
#include "ZelTest/BgraPixels.h"
#include "ZelTest/OffscreenGPU.h"

namespace {

using GPU_OLD::Int2;
using ZelTest::PixelOf;

constexpr GPU_OLD::Float2 kUpper{1.0F, 1.0F};
constexpr GPU_OLD::Float2 kLower{0.0F, 0.0F};

// A manager on an off-screen renderer, fed a texture whose pixels all carry
// the number of the frame they were drawn for (in blue and green).
class TextureToBitmapManagerTest : public testing::Test {
protected:
    static constexpr int kSide = 32;

    void SetUp() override
    {
        renderer_ = ZelTest::MakeOffscreenRenderer({kSide, kSide});
        ASSERT_NE(renderer_, nullptr);
        bitmap_ = PixelBuffer::Create(kSide, kSide, 3, true);
        // texture_ is still null here, so this call only fills the bitmap; the texture is then
        // created from those pixels inside a frame.
        Colour(0);
        renderer_->BeginFrame();
        texture_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap_.get(), 0);
        renderer_->EndFrame();
        ASSERT_NE(texture_, nullptr);
        manager_ = std::make_shared<TextureToBitmapManager>(renderer_.get());
    }

    void TearDown() override
    {
        // TearDown also runs after an ASSERT in SetUp has failed, so the renderer or the manager
        // can still be null here.
        if (renderer_) {
            renderer_->BeginFrame();
            if (manager_) {
                // The manager is shut down and the texture released inside a frame, while the
                // renderer still exists. manager_ itself lives until the fixture is destroyed,
                // which is after the renderer has gone, so this cannot be left to its destructor.
                manager_->Shutdown();
            }
            texture_.reset();
            renderer_->EndFrame();
        }
        renderer_.reset();
        GPU_OLD::Service::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    void Colour(int frame)
    {
        for (int i = 0; i < kSide * kSide; ++i) {
            uint8_t* p = bitmap_->GetData() + i * 4;
            // Frame 3 gives blue 30 and green 225. The two always add up to 255, which lets
            // FrameOf notice a mixed pixel. The number must stay within 0 to 25, since 26 * 10 no
            // longer fits a byte.
            p[0] = static_cast<uint8_t>(frame * 10);
            p[1] = static_cast<uint8_t>(255 - frame * 10);
            p[2] = 40;
            p[3] = 255;
        }
        if (texture_) {
            texture_->Upload();
        }
    }

    // One engine frame: the texture shows the frame's number, then is read back.
    GPU_OLD::GPUResultCode Frame(int frame, int32_t latency)
    {
        // The pixels are uploaded before the frame begins, so a ReadBack in the same frame can
        // already find this frame's number, as the latency 0 case expects.
        Colour(frame);
        renderer_->BeginFrame();
        const GPU_OLD::GPUResultCode result = manager_->ReadBack(texture_.get(), latency, kUpper, kLower);
        renderer_->EndFrame();
        return result;
    }

    // The frame number the picture shows; -1 for none, -2 for a mixed one.
    static int FrameOf(const PixelBuffer* picture)
    {
        if (picture == nullptr) {
            return -1;
        }
        // The blue of the first pixel is the reference for the whole picture, so a single pixel
        // left over from another frame gives -2. A uniform blue of 30 gives 30 / 10 = 3.
        const uint8_t first = picture->GetData()[0];
        for (int y = 0; y < picture->GetHeight(); ++y) {
            for (int x = 0; x < picture->GetWidth(); ++x) {
                const ZelTest::Bgra p = PixelOf(*picture, x, y);
                if (p.b != first || p.g != 255 - first || p.r != 40 || p.a != 255) {
                    return -2;
                }
            }
        }
        return first / 10;
    }

    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> texture_;
    std::shared_ptr<TextureToBitmapManager> manager_;
};

TEST_F(TextureToBitmapManagerTest, EachLatencyGivesThePictureStartedThatManyFramesBefore)
{
    struct Case {
        int32_t latency;
        std::vector<int> shown; // after frames 1, 2, 3, ...
    };
    // With latency 1 the picture after frame 2 shows frame 1, and after frame 1 there is none yet,
    // hence -1. The values -1 and 7 must behave exactly like 2.
    const Case cases[] = {
        {0, {1, 2, 3, 4, 5}},
        {1, {-1, 1, 2, 3, 4}},
        {2, {-1, -1, 1, 2, 3}},
        {-1, {-1, -1, 1, 2, 3}},
        {7, {-1, -1, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("latency " + std::to_string(c.latency));
        // Each case gets a new manager, so that neither the read count nor a picture of the case
        // before carries over. The old one is shut down inside a frame, as in TearDown.
        renderer_->BeginFrame();
        manager_->Shutdown();
        renderer_->EndFrame();
        manager_ = std::make_shared<TextureToBitmapManager>(renderer_.get());
        ASSERT_TRUE(manager_->AddRequest({kSide, kSide}));
        std::vector<int> shown;
        for (int frame = 1; frame <= static_cast<int>(c.shown.size()); ++frame) {
            ASSERT_EQ(Frame(frame, c.latency), 0);
            shown.push_back(FrameOf(manager_->GetBitmap().get()));
        }
        EXPECT_EQ(shown, c.shown);
        // Every frame counts as a read from the start, including the first ones that have no
        // picture to show yet.
        EXPECT_EQ(manager_->GetReadCount(), c.shown.size());
    }
}

TEST_F(TextureToBitmapManagerTest, OnePictureOfTheLargestWidthAndTheLargestHeightServesEveryRequest)
{
    // Width and height are maximised separately: 640x120 and 320x480 give 640x480, a size nobody
    // asked for. It is also larger than the 32x32 texture, and FrameOf still works because a
    // picture of one colour keeps that colour at another size.
    ASSERT_TRUE(manager_->AddRequest({640, 120}));
    ASSERT_TRUE(manager_->AddRequest({320, 480}));
    ASSERT_TRUE(manager_->AddRequest({320, 480}));
    EXPECT_EQ(manager_->GetReadSize().x, 640);
    EXPECT_EQ(manager_->GetReadSize().y, 480);
    ASSERT_EQ(Frame(3, 0), 0);
    std::shared_ptr<const PixelBuffer> picture = manager_->GetBitmap();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetWidth(), 640);
    EXPECT_EQ(picture->GetHeight(), 480);
    EXPECT_EQ(FrameOf(picture.get()), 3);

    // Duplicates go one at a time; a size never asked for changes nothing.
    EXPECT_TRUE(manager_->RemoveRequest({320, 480}));
    // The swapped size must not match 320x480, so order matters when sizes are compared. One
    // 320x480 and the 640x120 remain, which makes two requests.
    EXPECT_FALSE(manager_->RemoveRequest({480, 320}));
    EXPECT_EQ(manager_->GetRequests().size(), 2U);
    // With the widest request gone the width falls back to 320, while the height stays 480 because
    // the remaining request needs it.
    EXPECT_TRUE(manager_->RemoveRequest({640, 120}));
    EXPECT_EQ(manager_->GetReadSize().x, 320);
    ASSERT_EQ(Frame(4, 0), 0);
    EXPECT_EQ(manager_->GetBitmap()->GetWidth(), 320);
    EXPECT_EQ(manager_->GetBitmap()->GetHeight(), 480);
}

TEST_F(TextureToBitmapManagerTest, WithoutRequestsNothingIsReadAndTheLastPictureStays)
{
    // Nothing asked for yet: no read, no picture.
    ASSERT_EQ(Frame(1, 0), 0);
    EXPECT_EQ(manager_->GetBitmap(), nullptr);
    EXPECT_EQ(manager_->GetReadCount(), 0U);

    ASSERT_TRUE(manager_->AddRequest({16, 8}));
    ASSERT_EQ(Frame(2, 0), 0);
    const std::shared_ptr<const PixelBuffer> last = manager_->GetBitmap();
    ASSERT_EQ(FrameOf(last.get()), 2);
    ASSERT_TRUE(manager_->RemoveRequest({16, 8}));
    for (int frame = 3; frame < 6; ++frame) {
        ASSERT_EQ(Frame(frame, 0), 0);
    }
    EXPECT_EQ(manager_->GetReadCount(), 1U);
    // This compares pointers: the manager must still hand out the very same picture, not an equal
    // copy.
    EXPECT_EQ(manager_->GetBitmap(), last);
    EXPECT_EQ(FrameOf(manager_->GetBitmap().get()), 2);

    // After a shutdown requests are kept but nothing is read any more.
    ASSERT_TRUE(manager_->AddRequest({16, 8}));
    renderer_->BeginFrame();
    manager_->Shutdown();
    renderer_->EndFrame();
    // ReadBack after Shutdown still returns 0; only the unchanged count and picture show that it
    // did nothing.
    ASSERT_EQ(Frame(6, 0), 0);
    EXPECT_EQ(manager_->GetReadCount(), 1U);
    EXPECT_EQ(manager_->GetBitmap(), last);
}

TEST_F(TextureToBitmapManagerTest, APictureHandedOutIsNeverWrittenWhileItIsHeld)
{
    ASSERT_TRUE(manager_->AddRequest({kSide, kSide}));
    ASSERT_EQ(Frame(1, 0), 0);
    // Holding this pointer across the next four frames forces the manager to put their pixels
    // somewhere else.
    const std::shared_ptr<const PixelBuffer> held = manager_->GetBitmap();
    for (int frame = 2; frame < 6; ++frame) {
        ASSERT_EQ(Frame(frame, 0), 0);
        EXPECT_EQ(FrameOf(manager_->GetBitmap().get()), frame);
    }
    EXPECT_EQ(FrameOf(held.get()), 1);

    // However many copies are held at once, each keeps its own picture.
    std::vector<std::pair<int, std::shared_ptr<const PixelBuffer>>> many;
    // Forty frames with two pointers each keep 80 references to 40 pictures alive. The remainder
    // by 20 keeps the number at 19 or below, so the blue value stays within 190.
    for (int frame = 6; frame < 46; ++frame) {
        ASSERT_EQ(Frame(frame % 20, 0), 0);
        many.emplace_back(frame % 20, manager_->GetBitmap());
        many.emplace_back(frame % 20, manager_->GetBitmap());
    }
    for (const auto& [frame, picture] : many) {
        EXPECT_EQ(FrameOf(picture.get()), frame);
    }
    many.clear();

    // A reader on another thread never sees a picture change or mix while
    // it holds it.
    std::atomic<bool> done{false};
    std::atomic<int> changed{0};
    std::atomic<int> seen{0};
    std::thread reader([&] {
        while (!done.load()) {
            const std::shared_ptr<const PixelBuffer> picture = manager_->GetBitmap();
            // The same picture is decoded twice with a yield between, giving the main thread a
            // chance to write into it. Frames were read before the thread started, so a negative
            // number means a mixed picture and not a missing one.
            const int before = FrameOf(picture.get());
            std::this_thread::yield();
            const int after = FrameOf(picture.get());
            // The conditional binds weaker than the comparisons, so the whole test before the
            // question mark chooses between adding 1 and 0.
            changed += before != after || before < 0 ? 1 : 0;
            ++seen;
        }
    });
    // Runs at least 200 frames and goes on until the reader has looked 50 times; the limit of
    // 20000 ends the loop even if the reader hardly gets to run.
    for (int frame = 0; frame < 200 || (seen.load() < 50 && frame < 20000); ++frame) {
        ASSERT_EQ(Frame(frame % 20, 0), 0);
    }
    done = true;
    reader.join();
    EXPECT_EQ(changed.load(), 0);
}

TEST(TextureToBitmapManagerPoolTest, TheFirstOfTwoManagersOfOneNameIsFoundAndUnregisteredFirst)
{
    TextureToBitmapManagerPool* pool = TextureToBitmapManagerPool::Instance();
    // A null renderer is enough here, since the test only registers, finds and records requests
    // and never reads back.
    auto first = std::make_shared<TextureToBitmapManager>(nullptr);
    auto second = std::make_shared<TextureToBitmapManager>(nullptr);
    auto other = std::make_shared<TextureToBitmapManager>(nullptr);
    pool->Register("output", first);
    pool->Register("LED", other);
    pool->Register("output", second);
    EXPECT_EQ(pool->Find("output"), first);
    EXPECT_EQ(pool->Find("LED"), other);
    // Names must match exactly: another case or a trailing space finds nothing.
    EXPECT_EQ(pool->Find("Output"), nullptr);
    EXPECT_EQ(pool->Find("output "), nullptr);

    // Each call removes one manager, the earliest registered under the name, which uncovers the
    // second. Unregistering a name without an entry changes nothing, and "LED" is untouched
    // throughout.
    pool->Unregister("output");
    EXPECT_EQ(pool->Find("output"), second);
    EXPECT_EQ(pool->Find("LED"), other);
    pool->Unregister("absent");
    pool->Unregister("output");
    EXPECT_EQ(pool->Find("output"), nullptr);
    pool->Unregister("output");
    EXPECT_EQ(pool->Find("LED"), other);

    // A manager found before it was unregistered stays usable.
    const std::shared_ptr<TextureToBitmapManager> found = pool->Find("LED");
    pool->Unregister("LED");
    // From here found is the only pointer the test itself still holds to this manager.
    other.reset();
    EXPECT_TRUE(found->AddRequest({4, 4}));
    EXPECT_EQ(found->GetRequests().size(), 1U);
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

TEST(TextureToBitmapManagerLatencyTest, ThePreviewLatencyPreferenceCountsHalfFramesTruncated)
{
    // The preference is doubled and cut off: 0.75 gives 1.5 and so 1, and 1.4 gives 2.8 and so 2.
    // Rounding would give 2 and 3.
    const std::pair<float, int32_t> cases[] = {{0.0F, 0}, {0.25F, 0}, {0.5F, 1}, {0.75F, 1}, {1.0F, 2}, {1.4F, 2}};
    for (const auto& [preference, latency] : cases) {
        EXPECT_EQ(TextureToBitmapManager::LatencyOfPreference(preference), latency) << preference;
    }
}

} // namespace
