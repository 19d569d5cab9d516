#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/FrameMemory.h"
#include "System/PixelBuffer.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace {

bool AllZero(const uint8_t* data, size_t bytes)
{
    return std::all_of(data, data + bytes, [](uint8_t b) { return b == 0; });
}

struct Case {
    size_t bytes;
    bool mapped;
    uintptr_t alignment;
};

class FrameMemorySizes : public testing::TestWithParam<Case> {};

// Frames from 2 MB up (1080p UYVY and BGRA, 2160p BGRA) start on a huge-page
// boundary; smaller ones keep the converters' 32-byte alignment. Every byte
// is zero and can be written, up to the last.
TEST_P(FrameMemorySizes, IsZeroedAlignedAndWritable)
{
    const Case c = GetParam();
    FrameMemory memory;
    ASSERT_TRUE(memory.Allocate(c.bytes));
    ASSERT_NE(memory.Data(), nullptr);
    EXPECT_EQ(memory.IsMapped(), c.mapped);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(memory.Data()) % c.alignment, 0u);
    EXPECT_TRUE(AllZero(memory.Data(), c.bytes));
    std::memset(memory.Data(), 0xA5, c.bytes);
    EXPECT_EQ(memory.Data()[c.bytes - 1], 0xA5);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameMemorySizes,
                         testing::Values(Case{64, false, 32}, Case{640 * 480 * 4 + 32, false, 32},
                                         Case{(size_t{2} << 20) - 1, false, 32}, Case{size_t{2} << 20, true, 2u << 20},
                                         Case{3840 * 1080 + 32, true, 2u << 20},
                                         Case{7680 * 1080 + 32, true, 2u << 20},
                                         Case{15360 * 2160 + 32, true, 2u << 20}));

// A second allocation replaces the first (the old memory is given back, the
// new one is zero even where the old one was written), and Release leaves
// nothing held, so the object can be used again.
TEST(FrameMemoryTest, ReallocationAndReleaseLeaveOneFreshBlock)
{
    FrameMemory memory;
    ASSERT_TRUE(memory.Allocate(size_t{4} << 20));
    std::memset(memory.Data(), 0xFF, size_t{4} << 20);
    ASSERT_TRUE(memory.Allocate(size_t{4} << 20));
    EXPECT_TRUE(AllZero(memory.Data(), size_t{4} << 20));
    ASSERT_TRUE(memory.Allocate(100));
    EXPECT_FALSE(memory.IsMapped());
    memory.Release();
    EXPECT_EQ(memory.Data(), nullptr);
    EXPECT_FALSE(memory.Allocate(0));
    EXPECT_EQ(memory.Data(), nullptr);
}

// A frame allocated again shows only the new memory, through its picture
// and its bitmap; the first view goes (the leak check at exit sees it).
TEST(FFMPEGFrameTest, ASecondAllocationReplacesTheViewOfTheFirst)
{
    FFMPEGFrame frame;
    ASSERT_TRUE(frame.MakePicture());
    ASSERT_TRUE(frame.Allocate(1920, 1080, AV_PIX_FMT_BGRA, 3, 7680));
    ASSERT_TRUE(frame.Allocate(1280, 720, AV_PIX_FMT_UYVY422, 4, 2560));
    ASSERT_NE(frame.bitmap, nullptr);
    EXPECT_EQ(frame.bitmap->GetData(), frame.GetData());
    EXPECT_EQ(frame.bitmap->GetWidth(), 1280);
    EXPECT_EQ(frame.GetPicture()->data[0], frame.GetData());
    EXPECT_EQ(frame.GetPitch(), 2560);
    std::memset(frame.GetData(), 0x80, static_cast<size_t>(2560) * 720);
}

} // namespace
