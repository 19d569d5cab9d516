/*
 * Checks a ring buffer of interleaved 16-bit frames that are addressed by absolute position, not
 * by storage index. Append writes at the write position and updates a held range, first included
 * and last excluded; MixRead adds held frames to the output at a given speed, pan and gain and
 * moves the read position. The test signal Source depends on position and channel alone, so the
 * expected result of a read can be computed; for reads across the storage end a larger ring serves
 * as the reference. Reads outside the held range or without storage are checked for where they
 * leave the position.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "Services/Audio/AlignedAlloc.h"
#include "Services/Audio/AudioSampleRing.h"

namespace {

using Samples = std::vector<int16_t>;

// The sample a test ring holds for channel c at an absolute position.
int16_t Source(int64_t position, int channel)
{
    // Channel 0 rises to 29990 and channel 1 falls to -27993, both within 16 bits. Opposite signs
    // and different slopes show up swapped channels or a read that is off by one frame.
    return static_cast<int16_t>(channel == 0 ? 10 * (position % 3000) : -7 * (position % 4000));
}

// Frames [first, first + count) of Source, interleaved.
Samples SourceFrames(int64_t first, int count, int channels)
{
    Samples samples;
    for (int64_t p = first; p < first + count; ++p) {
        for (int c = 0; c < channels; ++c) {
            samples.push_back(Source(p, c));
        }
    }
    return samples;
}

// A ring of the given capacity holding Source at [first, first + count).
void Fill(AudioSampleRing& ring, int capacity, int channels, uint32_t first, int count)
{
    ASSERT_TRUE(ring.Setup(44100, channels, capacity));
    // Restart sets both the read and the write position, so the Append lands at first and a read
    // without SetReadPosition starts there too.
    ring.Restart(first);
    const Samples samples = SourceFrames(first, count, channels);
    ring.Append(samples.data(), count);
}

TEST(AudioSampleRing, SetsUpAlignedStorageAndRefusesBadSizes)
{
    AudioSampleRing ring;
    ASSERT_TRUE(ring.Setup(44100, 2, 44100 * 3));
    EXPECT_EQ(ring.GetCapacity(), 132300);
    EXPECT_EQ(ring.GetStorageSize(), 132300 * 2 * 2);
    EXPECT_EQ(ring.GetSampleRate(), 44100);
    EXPECT_EQ(ring.GetChannels(), 2);
    EXPECT_EQ(ring.GetBytesPerSample(), 2);
    // -1 marks an empty held range; position 0 is a valid first frame.
    EXPECT_EQ(ring.GetFirstValid(), -1);
    EXPECT_EQ(ring.GetLastValid(), -1);

    // A rate, channel count or capacity of zero is refused, as is a negative capacity. The last
    // case would need 2^30 × 2 × 2 = 2^32 bytes, more than a 32-bit size can count.
    for (const auto& [rate, channels, capacity] :
         {std::tuple{0, 2, 100}, std::tuple{44100, 0, 100}, std::tuple{44100, 2, 0}, std::tuple{44100, 2, -5},
          std::tuple{44100, 2, 1 << 30}}) {
        AudioSampleRing bad;
        EXPECT_FALSE(bad.Setup(rate, channels, capacity)) << rate << " " << channels << " " << capacity;
        EXPECT_FALSE(bad.HasStorage());
    }

    for (std::size_t size : {1u, 16u, 1000u, 4096u}) {
        void* block = AlignedAlloc(size, 16);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        AlignedFree(block);
    }
    // Zero bytes give no block, and neither does an alignment of 12, which is not a power of two.
    // Freeing null is allowed.
    EXPECT_EQ(AlignedAlloc(0, 16), nullptr);
    EXPECT_EQ(AlignedAlloc(64, 12), nullptr);
    AlignedFree(nullptr);
}

TEST(AudioSampleRing, AppendsKeepTheHeldRange)
{
    struct Append {
        int64_t at; // -1: at the write position
        int frames;
    };
    // first and last bound the held range, last excluded, and write is where the next append goes.
    // An append that starts inside the range or right at its end makes its own end the new last;
    // one that starts below and reaches the range keeps the old top; one that leaves a gap drops
    // what was held. The result is cut to 100 frames.
    struct Case {
        const char* name;
        uint32_t start;
        std::vector<Append> appends;
        int first;
        int last;
        uint32_t write;
    };
    // Capacity 100 frames throughout.
    const std::vector<Case> cases = {
        {"first append starts the range", 1000, {{-1, 30}}, 1000, 1030, 1030},
        {"appends extend it", 1000, {{-1, 30}, {-1, 50}}, 1000, 1080, 1080},
        {"the range never exceeds the capacity", 1000, {{-1, 80}, {-1, 50}}, 1030, 1130, 1130},
        {"more than the capacity keeps the last frames", 1000, {{-1, 250}}, 1150, 1250, 1250},
        {"backward playback grows the range downwards", 1000, {{-1, 40}, {960, 40}}, 960, 1040, 1000},
        {"and cuts its top to the capacity", 1000, {{-1, 80}, {960, 40}}, 960, 1060, 1000},
        {"an overlapping append at the bottom", 1000, {{-1, 40}, {990, 20}}, 990, 1040, 1010},
        {"a gap forwards starts afresh", 1000, {{-1, 40}, {1100, 10}}, 1100, 1110, 1110},
        {"a gap backwards starts afresh", 1000, {{-1, 40}, {900, 10}}, 900, 910, 910},
        {"rewriting inside the range ends it there", 1000, {{-1, 60}, {1020, 10}}, 1000, 1030, 1030},
    };
    // 80 and then 50 frames from 1000 end at 1130, so the oldest 30 are given up and first becomes
    // 1030. With 1000 to 1080 held, 40 frames at 960 would make the range 120 long, so its top is
    // cut to 1060, while write is 1000, where that append ended.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSampleRing ring;
        ASSERT_TRUE(ring.Setup(44100, 2, 100));
        ring.Restart(c.start);
        for (const Append& append : c.appends) {
            if (append.at >= 0) {
                ring.SetWritePosition(static_cast<uint32_t>(append.at));
            }
            const int64_t at = ring.GetWritePosition();
            const Samples samples = SourceFrames(at, append.frames, 2);
            ring.Append(samples.data(), append.frames);
        }
        EXPECT_EQ(ring.GetFirstValid(), c.first);
        EXPECT_EQ(ring.GetLastValid(), c.last);
        EXPECT_EQ(ring.GetWritePosition(), c.write);

        // Every held frame reads back as written, forwards one by one.
        Samples out(2, 0);
        for (int p = c.first; p < c.last; ++p) {
            ring.SetReadPosition(static_cast<uint32_t>(p));
            // MixRead adds to the buffer, so it has to be zero again before the next frame.
            out.assign(2, 0);
            ASSERT_EQ(ring.MixRead(out.data(), 1, 1, 0.5f, 1.0f, 1.0f), AudioSampleRing::kMixed) << p;
            ASSERT_EQ(out, (Samples{Source(p, 0), Source(p, 1)})) << p;
        }
    }
}

TEST(AudioSampleRing, CopyMixAppliesGainAndPan)
{
    // The expected gains are twice the channel's share of the pan times the gain, capped at 1 and
    // scaled to 256. The cap comes after the product: at pan 0.25 and gain 0.5, channel 0 gets 2 ×
    // 0.25 × 0.5 = 0.25, or 64, and channel 1 gets 2 × 0.75 × 0.5 = 0.75, or 192.
    struct Case {
        const char* name;
        float pan;
        float gain;
        // Fixed-point gains per channel.
        int g0;
        int g1;
    };
    const std::vector<Case> cases = {
        {"centre at full gain: both channels unchanged", 0.5f, 1.0f, 256, 256},
        {"centre at half gain", 0.5f, 0.5f, 128, 128},
        {"pan 0 silences channel 0", 0.0f, 1.0f, 0, 256},
        {"pan 1 silences channel 1", 1.0f, 1.0f, 256, 0},
        {"pan gains are capped at 1", 0.25f, 1.0f, 128, 256},
        {"pan and gain together", 0.25f, 0.5f, 64, 192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSampleRing ring;
        Fill(ring, 1000, 2, 500, 200);
        ring.SetReadPosition(520);
        // A start value of 3 shows that the read adds to the output instead of replacing it.
        Samples out(2 * 64, 3);

        EXPECT_EQ(ring.MixRead(out.data(), 64, 64, c.pan, c.gain, c.gain), AudioSampleRing::kMixed);

        for (int i = 0; i < 64; ++i) {
            EXPECT_EQ(out[2 * i], 3 + ((Source(520 + i, 0) * c.g0) >> 8)) << i;
            // The shift rounds down, also below zero: for frame 521 at gain 192, -3647 × 192 / 256
            // = -2735.25 becomes -2736.
            EXPECT_EQ(out[2 * i + 1], 3 + ((Source(520 + i, 1) * c.g1) >> 8)) << i;
        }
        EXPECT_EQ(ring.GetReadPosition(), 584u);
        EXPECT_EQ(ring.GetDirection(), 1);
        EXPECT_EQ(ring.GetStride(), 4);
        EXPECT_EQ(ring.GetOutputBegin(), out.data());
        EXPECT_EQ(ring.GetOutputEnd(), out.data() + out.size());
        EXPECT_EQ(ring.GetReadCount(), 1);
        EXPECT_EQ(ring.GetMissCount(), 0);
    }
}

TEST(AudioSampleRing, SumsSaturateAtFullScale)
{
    AudioSampleRing ring;
    ASSERT_TRUE(ring.Setup(44100, 2, 100));
    const Samples loud = {32767, -32768, 32767, -32768};
    ring.Append(loud.data(), 2);
    // Both channels overflow in the first frame, and in the second 1000 + 32767 = 33767 is held at
    // 32767. Without the limit the sums would wrap to the other sign.
    Samples out = {32767, -32768, 1000, -1000};

    ring.MixRead(out.data(), 2, 2, 0.5f, 1.0f, 1.0f);

    EXPECT_EQ(out, (Samples{32767, -32768, 32767, -32768}));
}

TEST(AudioSampleRing, LargeGainsAndSpeedsDoNotOverflow)
{
    // One channel: the gain is not capped. 30000 × 300 × 256 exceeds 32 bits.
    AudioSampleRing mono;
    ASSERT_TRUE(mono.Setup(44100, 1, 100));
    const Samples samples = {30000, -30000, 100, 0};
    mono.Append(samples.data(), 4);
    Samples out(4, 0);
    mono.MixRead(out.data(), 4, 4, 0.5f, 300.0f, 300.0f);
    EXPECT_EQ(out, (Samples{32767, -32768, 30000, 0}));

    // 40,000 source frames × 65536 exceeds 32 bits: output frame i reads
    // source frame i × 78.125, interpolated.
    AudioSampleRing ring;
    Fill(ring, 44100 * 3, 2, 0, 44100);
    Samples fast(2 * 512, 0);
    ASSERT_EQ(ring.MixRead(fast.data(), 512, 40000, 0.5f, 1.0f, 1.0f), AudioSampleRing::kMixed);
    for (int i = 0; i < 512; ++i) {
        // Positions are 16.16 fixed point, with the fraction cut to 12 bits. The step is
        // 5,120,000, so output frame 1 sits at 78.125: k is 78, fraction is 512, and channel 0
        // gives 780 + 10 × 512 / 4096 = 781.
        const int64_t position = static_cast<int64_t>(i) * ((int64_t{40000} << 16) / 512);
        const int64_t k = position >> 16;
        const int fraction = static_cast<int>((position & 0xFFFF) >> 4);
        for (int c = 0; c < 2; ++c) {
            const int s0 = Source(k, c);
            const int s1 = Source(k + 1, c);
            EXPECT_EQ(fast[2 * i + c], s0 + (s1 - s0) * fraction / 4096) << i << " " << c;
        }
    }
    EXPECT_EQ(ring.GetReadPosition(), 40000u);
}

TEST(AudioSampleRing, FadesRampTheGainAcrossTheOutput)
{
    AudioSampleRing ring;
    ASSERT_TRUE(ring.Setup(44100, 2, 1000));
    const Samples constant(2 * 100, 10000);
    ring.Append(constant.data(), 100);

    Samples in(2 * 50, 0);
    ASSERT_EQ(ring.MixReadAt(in.data(), 0, 50, 50, AudioSampleRing::kFadeIn, 0.0f, 1.0f), AudioSampleRing::kMixed);
    Samples out(2 * 60, 0);
    // The fade constant takes the place of the pan and sets the direction: kFadeOut with gains 0
    // and 0.8 starts at 0.8 and falls. The offset counts output frames, so 10 leaves the first 20
    // samples alone.
    ASSERT_EQ(ring.MixReadAt(out.data(), 10, 50, 50, AudioSampleRing::kFadeOut, 0.0f, 0.8f),
              AudioSampleRing::kMixed);

    for (int i = 0; i < 50; ++i) {
        // Linear from 0 towards the gain, within two steps of the 8-bit
        // gain; pan is not applied to a ramp.
        const double rising = 10000.0 * i / 50.0;
        // One step of the 8-bit gain is 10000 / 256, about 39, so two stay below 80.
        EXPECT_NEAR(in[2 * i], rising, 80.0) << i;
        EXPECT_EQ(in[2 * i], in[2 * i + 1]) << i;
        const double falling = 8000.0 * (50 - i) / 50.0;
        EXPECT_NEAR(out[2 * (10 + i)], falling, 80.0) << i;
        // The gain moves by about 5 of 256 steps per frame when rising and 4 when falling, so
        // neighbouring frames must differ.
        if (i > 0) {
            EXPECT_GT(in[2 * i], in[2 * (i - 1)]);
            EXPECT_LT(out[2 * (10 + i)], out[2 * (9 + i)]);
        }
    }
    EXPECT_EQ(in[0], 0);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(out[i], 0) << "before the offset " << i;
    }
}

TEST(AudioSampleRing, ResamplesByInterpolation)
{
    AudioSampleRing ring;
    Fill(ring, 1000, 2, 0, 400);

    // Half speed: every other output frame lies halfway between two frames.
    ring.SetReadPosition(100);
    Samples slow(2 * 64, 0);
    ASSERT_EQ(ring.MixRead(slow.data(), 64, 32, 0.5f, 1.0f, 1.0f), AudioSampleRing::kMixed);
    for (int i = 0; i < 32; ++i) {
        for (int c = 0; c < 2; ++c) {
            const int s0 = Source(100 + i, c);
            const int s1 = Source(101 + i, c);
            EXPECT_EQ(slow[4 * i + c], s0) << i;
            // Midway between frames 100 and 101, channel 1 gives -700 + (-7 × 2048 / 4096) = -703,
            // because the division drops the half toward zero.
            EXPECT_EQ(slow[4 * i + 2 + c], s0 + (s1 - s0) * 2048 / 4096) << i;
        }
    }
    EXPECT_EQ(ring.GetReadPosition(), 132u);

    // Double speed: every other frame, exactly.
    Samples fast(2 * 32, 0);
    ASSERT_EQ(ring.MixRead(fast.data(), 32, 64, 0.5f, 1.0f, 1.0f), AudioSampleRing::kMixed);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(fast[2 * i], Source(132 + 2 * i, 0)) << i;
        EXPECT_EQ(fast[2 * i + 1], Source(132 + 2 * i, 1)) << i;
    }
    EXPECT_EQ(ring.GetReadPosition(), 196u);
}

TEST(AudioSampleRing, ReadsBackwardsFromTheFramesBelowThePosition)
{
    AudioSampleRing ring;
    Fill(ring, 1000, 2, 0, 400);
    ring.SetReadPosition(300);

    Samples out(2 * 50, 0);
    // A position is the boundary between frames: a backward read of 50 from 300 begins with frame
    // 299 and ends with 250, which is then the new position.
    ASSERT_EQ(ring.MixRead(out.data(), 50, -50, 0.5f, 1.0f, 1.0f), AudioSampleRing::kMixed);

    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(out[2 * i], Source(299 - i, 0)) << i;
        EXPECT_EQ(out[2 * i + 1], Source(299 - i, 1)) << i;
    }
    EXPECT_EQ(ring.GetReadPosition(), 250u);
    EXPECT_EQ(ring.GetDirection(), -1);
    EXPECT_EQ(ring.GetStride(), -4);

    // Backwards at double speed.
    Samples fast(2 * 25, 0);
    ASSERT_EQ(ring.MixRead(fast.data(), 25, -50, 0.5f, 1.0f, 1.0f), AudioSampleRing::kMixed);
    for (int i = 0; i < 25; ++i) {
        // A step of two frames visits 249, 247 and so on down to 201, yet the position moves the
        // full 50 frames to 200.
        EXPECT_EQ(fast[2 * i], Source(249 - 2 * i, 0)) << i;
    }
    EXPECT_EQ(ring.GetReadPosition(), 200u);
}

// A read across the end of the storage gives what the same read gives in a
// ring large enough not to wrap.
TEST(AudioSampleRing, ReadsAcrossTheStorageEndAsWithoutIt)
{
    struct Case {
        const char* name;
        uint32_t start;
        int outputFrames;
        int sourceFrames;
        float startGain;
        float endGain;
        // Allowed difference: the two parts of a resampled read step on
        // their own, so positions shift by under one source frame (10 units
        // of the test signal), and a split ramp may differ by one gain step.
        int tolerance;
    };
    // Storage of 100 frames holding positions 170..270: 200 sits at index 0.
    const std::vector<Case> cases = {
        {"same speed", 180, 64, 64, 1.0f, 1.0f, 0},
        {"same speed with a ramp", 180, 64, 64, 0.2f, 0.9f, 12},
        {"faster", 172, 64, 96, 1.0f, 1.0f, 16},
        {"slower", 180, 64, 40, 1.0f, 1.0f, 11},
        {"slower with a ramp", 180, 64, 40, 1.0f, 0.5f, 23},
        {"backwards", 260, 64, -64, 1.0f, 1.0f, 0},
        {"backwards with a ramp", 260, 64, -64, 0.0f, 1.0f, 12},
        {"backwards slower", 230, 64, -48, 1.0f, 1.0f, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSampleRing small;
        Fill(small, 100, 2, 170, 100);
        AudioSampleRing large;
        Fill(large, 1000, 2, 170, 100);
        // The small ring has to split these reads at position 200; in the large one positions 170
        // to 269 lie within the storage without a break. The read from 180 at the same speed takes
        // 20 frames before the split and 44 after it.
        small.SetReadPosition(c.start);
        large.SetReadPosition(c.start);
        Samples wrapped(2 * c.outputFrames, 0);
        Samples straight(2 * c.outputFrames, 0);

        ASSERT_EQ(small.MixRead(wrapped.data(), c.outputFrames, c.sourceFrames, 0.5f, c.startGain, c.endGain),
                  AudioSampleRing::kMixed);
        ASSERT_EQ(large.MixRead(straight.data(), c.outputFrames, c.sourceFrames, 0.5f, c.startGain, c.endGain),
                  AudioSampleRing::kMixed);

        for (std::size_t i = 0; i < wrapped.size(); ++i) {
            ASSERT_LE(std::abs(wrapped[i] - straight[i]), c.tolerance) << "sample " << i;
        }
        EXPECT_EQ(small.GetReadPosition(), large.GetReadPosition());
    }
}

TEST(AudioSampleRing, ReadsOutsideTheHeldRangeMissButMove)
{
    struct Case {
        const char* name;
        uint32_t from;
        int sourceFrames;
        uint32_t after;
    };
    // Held: [1000, 1100).
    const std::vector<Case> cases = {
        {"ending past the written frames", 1090, 20, 1110},
        {"starting before the range", 990, 20, 1010},
        {"backwards below the range", 1010, -20, 990},
        {"far ahead", 5000, 64, 5064},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioSampleRing ring;
        Fill(ring, 200, 2, 1000, 100);
        ring.SetReadPosition(c.from);
        Samples out(2 * 20, 5);

        // A read that is partly outside is refused whole: from 1090, ten of the 20 frames are
        // held, yet nothing is mixed. The position still moves by the source count, so playback
        // keeps its place in time.
        EXPECT_EQ(ring.MixRead(out.data(), 20, c.sourceFrames, 0.5f, 1.0f, 1.0f), AudioSampleRing::kNotMixed);

        EXPECT_EQ(out, Samples(2 * 20, 5));
        EXPECT_EQ(ring.GetReadPosition(), c.after);
        EXPECT_EQ(ring.GetMissCount(), 1);
        EXPECT_EQ(ring.GetStatus(), AudioSampleRing::kNotMixed);
    }

    AudioSampleRing empty;
    ASSERT_TRUE(empty.Setup(44100, 2, 100));
    Samples out(4, 0);
    EXPECT_EQ(empty.MixRead(out.data(), 2, 2, 0.5f, 1.0f, 1.0f), AudioSampleRing::kNotMixed);
    EXPECT_EQ(empty.GetMissCount(), 1);
    EXPECT_EQ(empty.GetReadPosition(), 2u);
}

TEST(AudioSampleRing, ReadsWithoutStorageOrBeforeZeroRestartAtZero)
{
    AudioSampleRing none;
    none.SetReadPosition(500);
    Samples out(4, 0);
    EXPECT_EQ(none.MixRead(out.data(), 2, 2, 0.5f, 1.0f, 1.0f), AudioSampleRing::kNotMixed);
    // Without storage the position does not move on but is set to 0, and the read is not counted.
    EXPECT_EQ(none.GetReadPosition(), 0u);
    EXPECT_EQ(none.GetReadCount(), 0);

    AudioSampleRing ring;
    Fill(ring, 100, 2, 0, 50);
    ring.SetReadPosition(10);
    // 10 - 20 lies before zero, which the unsigned position cannot hold, so it restarts at 0.
    EXPECT_EQ(ring.MixRead(out.data(), 2, -20, 0.5f, 1.0f, 1.0f), AudioSampleRing::kNotMixed);
    EXPECT_EQ(ring.GetReadPosition(), 0u);
    EXPECT_EQ(out, Samples(4, 0));
}

TEST(AudioSampleRing, NoOutputFramesOnlyMovesTheReadPosition)
{
    AudioSampleRing ring;
    Fill(ring, 1000, 2, 0, 500);
    ring.SetReadPosition(100);
    Samples out(4, 9);

    // Reads with no output or no source frames count as mixed and raise the read count, but leave
    // the buffer alone.
    EXPECT_EQ(ring.MixRead(out.data(), 0, 37, 0.5f, 1.0f, 1.0f), AudioSampleRing::kMixed);
    EXPECT_EQ(ring.GetReadPosition(), 137u);
    EXPECT_EQ(ring.MixRead(out.data(), 0, -12, 0.5f, 1.0f, 0.0f), AudioSampleRing::kMixed);
    EXPECT_EQ(ring.GetReadPosition(), 125u);
    // No source frames: nothing to play, whatever the output size.
    EXPECT_EQ(ring.MixRead(out.data(), 2, 0, 0.5f, 1.0f, 1.0f), AudioSampleRing::kMixed);
    EXPECT_EQ(ring.GetReadPosition(), 125u);

    EXPECT_EQ(out, Samples(4, 9));
    EXPECT_EQ(ring.GetReadCount(), 3);
}

} // namespace

namespace {

TEST(AudioSampleRing, ClearingTheHeldRangeKeepsThePositionsAndMissesAfterwards)
{
    AudioSampleRing ring;
    Fill(ring, 1000, 2, 500, 300);
    Samples out(2 * 100, 0);
    ASSERT_EQ(ring.MixRead(out.data(), 100, 100, 0.5f, 1.0f, 1.0f), AudioSampleRing::kMixed);
    EXPECT_EQ(ring.GetReadCount(), 1);

    ring.ClearHeld();
    EXPECT_EQ(ring.GetFirstValid(), -1);
    EXPECT_EQ(ring.GetLastValid(), -1);
    EXPECT_EQ(ring.GetReadPosition(), 600u);
    EXPECT_EQ(ring.GetWritePosition(), 800u);
    // The frames from 600 to 700 were held until ClearHeld. The miss raises both counters.
    EXPECT_EQ(ring.MixRead(out.data(), 100, 100, 0.5f, 1.0f, 1.0f), AudioSampleRing::kNotMixed);
    EXPECT_EQ(ring.GetMissCount(), 1);
    EXPECT_EQ(ring.GetReadCount(), 2);

    ring.ResetCounts();
    EXPECT_EQ(ring.GetMissCount(), 0);
    EXPECT_EQ(ring.GetReadCount(), 0);
    // The next append starts a held range afresh where the writer is.
    const Samples more = SourceFrames(800, 50, 2);
    ring.Append(more.data(), 50);
    EXPECT_EQ(ring.GetFirstValid(), 800);
    EXPECT_EQ(ring.GetLastValid(), 850);
}

} // namespace
