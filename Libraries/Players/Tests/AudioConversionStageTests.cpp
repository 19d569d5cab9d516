/*
 * Feeds small sample buffers to AudioConversionStage and checks the samples, frame counts and
 * timestamps that come back. Each test sets the wanted output first, then passes input with its
 * own format, rate and layout to Convert and, where samples matter, reads them through GetOutput.
 * The conversion itself is built by Convert, not by SetOutput, so the answers of GetStageCount and
 * RescaleTimestamp depend on which calls came before.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "Services/VisualSources/MoviePlayers/AudioConversionStage.h"

// Decoded sound becomes the mixer's 16-bit interleaved samples.
namespace {

AVChannelLayout Layout(int channels)
{
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    return layout;
}

TEST(AudioConversionStage, InterleavedFloatBecomes16BitAtTheSameRate)
{
    AudioConversionStage conversion;
    conversion.SetOutput(AV_SAMPLE_FMT_S16, 48000, 2, Layout(2));
    // Six floats are three stereo frames. Full scale is 32768, so 0.5 gives 16384 and 0.999 gives
    // 32735.2; the comparison allows 1 either way for rounding.
    const std::vector<float> input = {0.5f, -0.5f, 0.25f, -1.0f, 0.0f, 0.999f};
    ASSERT_EQ(conversion.Convert(reinterpret_cast<const uint8_t*>(input.data()), 3, AV_SAMPLE_FMT_FLT, 48000, 2,
                                 Layout(2)),
              3);
    const auto* out = reinterpret_cast<const int16_t*>(conversion.GetOutput());
    const std::vector<int16_t> expected = {16384, -16384, 8192, -32768, 0, 32735};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(out[i], expected[i], 1) << i;
    }
    EXPECT_EQ(conversion.GetOutputFrames(), 3);
    EXPECT_EQ(conversion.GetStageCount(), 1);
}

TEST(AudioConversionStage, ResamplesMonoToTheOutputRateAndChannels)
{
    AudioConversionStage conversion;
    conversion.SetOutput(AV_SAMPLE_FMT_S16, 48000, 2, Layout(2));
    // One second of a 1 kHz sine at 44.1 kHz, mono, in chunks as a player feeds it.
    std::vector<int16_t> sine(44100);
    for (std::size_t i = 0; i < sine.size(); ++i) {
        sine[i] = static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * 1000.0 * i / 44100.0)));
    }
    std::vector<int16_t> output;
    for (std::size_t at = 0; at < sine.size(); at += 4410) {
        const int frames = conversion.Convert(reinterpret_cast<const uint8_t*>(sine.data() + at), 4410,
                                              AV_SAMPLE_FMT_S16, 44100, 1, Layout(1));
        // 4410 frames at 44.1 kHz last as long as 4800 at 48 kHz, so even a chunk shortened by
        // what the resampler holds back must give more than went in.
        ASSERT_GT(frames, 4410);
        const auto* out = reinterpret_cast<const int16_t*>(conversion.GetOutput());
        output.insert(output.end(), out, out + 2 * frames);
    }
    // The same stage served every chunk; the resampler keeps a few frames back.
    EXPECT_EQ(conversion.GetStageCount(), 1);
    EXPECT_NEAR(static_cast<double>(output.size() / 2), 48000.0, 64.0);
    int crossings = 0;
    // The first 1000 frames are not counted. A 1 kHz sine crosses zero 2000 times a second and
    // 1000 of 48000 frames hold 41 of these in integer arithmetic, so about 1959 remain.
    for (std::size_t i = 2 * 1000; i + 2 < output.size(); i += 2) {
        EXPECT_EQ(output[i], output[i + 1]) << "both channels alike";
        crossings += (output[i] < 0) != (output[i + 2] < 0);
    }
    EXPECT_NEAR(crossings, 2000 - 2 * 1000 * 1000 / 48000, 6);
}

TEST(AudioConversionStage, TimestampsRescaleToTheOutputRateRoundingUp)
{
    AudioConversionStage conversion;
    conversion.SetOutput(AV_SAMPLE_FMT_S16, 48000, 2, Layout(2));
    int64_t time = 441;
    conversion.RescaleTimestamp(&time);
    EXPECT_EQ(time, 441) << "no stage yet";
    const std::vector<int16_t> input(2 * 100, 0);
    conversion.Convert(reinterpret_cast<const uint8_t*>(input.data()), 100, AV_SAMPLE_FMT_S16, 44100, 2, Layout(2));
    // 441 * 48000 / 44100 is exactly 480, while a time of 1 gives 1.09 and becomes 2.
    conversion.RescaleTimestamp(&time);
    EXPECT_EQ(time, 480);
    time = 1;
    conversion.RescaleTimestamp(&time);
    EXPECT_EQ(time, 2);
    // A new output rebuilds the stage for the next input.
    conversion.SetOutput(AV_SAMPLE_FMT_S16, 22050, 2, Layout(2));
    EXPECT_EQ(conversion.GetStageCount(), 0);
    conversion.Convert(reinterpret_cast<const uint8_t*>(input.data()), 100, AV_SAMPLE_FMT_S16, 44100, 2, Layout(2));
    time = 44100;
    conversion.RescaleTimestamp(&time);
    EXPECT_EQ(time, 22050);
}

} // namespace
