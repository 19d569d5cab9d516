/*
 * Plays generated movies with sound through the mixer and compares the samples that come out with
 * the picture that was drawn. A test starts a player with StartPlayer, then calls Play with a
 * picture time and an optional speed, which returns the stereo samples pulled for that picture.
 * Samples of the pattern movies tell their own frame position, which Positions decodes, with -1
 * for silence, so drift, resyncs and direction can be checked to the exact frame. Tests that
 * started a player end with Release and then Stop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "MovieSoundPositions.h"
#include "MovieSoundTest.h"
#include "Services/Audio/AudioMixer.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayerWithAudio.h"
#include "System/SetupData.h"
#include "System/WideText.h"
#include "ZelTest/TestMovies.h"

// Movies with sound through the audio mixer, pulled by an in-process output
// thread one picture's worth of sound at a time, so the test can hold the
// mixed samples against the picture clock.
namespace {

using namespace ZelTest::TestMovies;
using PlayersTest::Positions;

class FFMPEGMoviePlayerWithAudioTest : public PlayersTest::MovieSoundTest<FFMPEGMoviePlayerWithAudio> {
protected:
    void SetUp() override
    {
        SetUpSound(L"Movie Sound Tests");
        ASSERT_TRUE(SetupData::GetInstance()->SetString(L"FORCERGBA", L"false"));
    }

    // Reads the number painted into the picture held by frame_, so a picture must have been drawn
    // first. The player is asked for its format on each call: 4 is read as UYVY, any other value
    // as BGRA.
    int PictureNumber() const
    {
        const PixelBuffer* bitmap = frame_->bitmap;
        return player_->GetPixelBufferFormat() == 4
                   ? ReadNumberUyvy(bitmap->GetData(), bitmap->GetPitch(), bitmap->GetWidth(), bitmap->GetHeight())
                   : ReadNumberBgra(bitmap->GetData(), bitmap->GetPitch(), bitmap->GetWidth(), bitmap->GetHeight());
    }
};

TEST_F(FFMPEGMoviePlayerWithAudioTest, LoaderPicksThePlayerWithSoundOnlyWhileTheOutputRuns)
{
    const std::string path = PatternMovie(10);
    {
        // The block destroys this source before the output stops and the same file is opened a
        // second time.
        SourcePtr source = Open(path);
        auto* player = dynamic_cast<FFMPEGMoviePlayerWithAudio*>(source.get());
        ASSERT_NE(player, nullptr);
        EXPECT_TRUE(player->HasAudio());
        EXPECT_EQ(player->GetInputSampleRate(), kRate);
        EXPECT_NE(std::wstring(player->GetInfoText()).find(L" / pcm_s16le - 48.0 Khz 2 Channels"), std::wstring::npos)
            << WideToUtf8(player->GetInfoText());
    }
    output_->Stop();
    SourcePtr source = Open(path);
    // The cast to the base type must succeed where the next one fails; otherwise a file that did
    // not open at all would pass as well.
    ASSERT_NE(dynamic_cast<FFMPEGMoviePlayer*>(source.get()), nullptr);
    EXPECT_EQ(dynamic_cast<FFMPEGMoviePlayerWithAudio*>(source.get()), nullptr);
}

TEST_F(FFMPEGMoviePlayerWithAudioTest, SoundReachesTheMixerInStepWithThePictureClock)
{
    FFMPEGMoviePlayerWithAudio* player = StartPlayer(PatternMovie());
    ASSERT_NE(player, nullptr);
    for (int k = 0; k < 60; ++k) {
        const std::vector<int16_t> samples = Play(k * kFrame);
        ASSERT_EQ(PictureNumber(), k);
        ASSERT_EQ(samples.size(), 2u * kBufferFrames);
        if (k == 0) {
            continue; // the volume ramps up over the first buffer
        }
        const std::vector<int64_t> positions = Positions(samples);
        for (int i = 0; i < kBufferFrames; ++i) {
            // Picture k must carry exactly the frames from k * kBufferFrames to (k + 1) *
            // kBufferFrames - 1. One dropped or repeated frame would shift all later positions and
            // fail here.
            ASSERT_EQ(positions[static_cast<std::size_t>(i)], int64_t{k} * kBufferFrames + i)
                << "picture " << k << " frame " << i;
        }
    }
    EXPECT_EQ(player->GetAudioResyncCount(), 0);
    EXPECT_EQ(player->GetRingMissCount(), 0);
    EXPECT_EQ(player->GetRingCapacity(), 3 * kRate);

    // A suspended source leaves the mixer; resumed, it plays on.
    player->SetSuspended(true);
    const std::vector<int16_t> suspended = Play(60 * kFrame);
    EXPECT_EQ(suspended, std::vector<int16_t>(suspended.size(), 0));
    player->SetSuspended(false);
    const std::vector<int64_t> resumed = Positions(Play(61 * kFrame));
    // Just the span is compared, so the resumed buffer must be continuous, while the position it
    // starts from is left open.
    EXPECT_EQ(resumed.back() - resumed.front(), kBufferFrames - 1);
    Release();
    player->Stop();
    // Pulled straight from the output, since the frame that Play draws into has been released. A
    // stopped player must add nothing to the mix.
    EXPECT_EQ(Positions(output_->Pull()), std::vector<int64_t>(kBufferFrames, -1));
}

TEST_F(FFMPEGMoviePlayerWithAudioTest, SpeedZeroIsMutedAndStepsTwoFrames)
{
    FFMPEGMoviePlayerWithAudio* player = StartPlayer(PatternMovie(25));
    ASSERT_NE(player, nullptr);
    for (int k = 0; k < 3; ++k) {
        Play(k * kFrame);
    }
    const std::vector<int16_t> paused = Play(3 * kFrame, 0.0f);
    EXPECT_TRUE(player->IsMuted());
    EXPECT_EQ(paused, std::vector<int16_t>(paused.size(), 0));
    // The mixer skips a muted track; a mix called all the same steps 2
    // frames, once the read position took the pause's clock (3000 ahead).
    std::vector<int16_t> buffer(2 * 256, 0);
    player->Mix(buffer.data(), 256, 1.0f);
    // Three buffers have been played, so the pause at 3 * kFrame stands at frame 3 *
    // kBufferFrames. The pause's lead of 3000 and the single step of 2 come on top.
    EXPECT_EQ(player->GetReadPosition(), static_cast<uint32_t>(3 * kBufferFrames + 3000 + 2));
    const uint32_t before = player->GetReadPosition();
    player->Mix(buffer.data(), 256, 1.0f);
    // This mix also fills 256 frames, yet the read position moves by just 2, which keeps the sound
    // nearly in place while the picture stands.
    EXPECT_EQ(player->GetLastStep(), 2);
    EXPECT_EQ(player->GetReadPosition(), before + 2);
    Release();
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerWithAudioTest, DriftBeyond15000FramesResyncsWithACrossfadeUnlessTheAudioClockRules)
{
    FFMPEGMoviePlayerWithAudio* player = StartPlayer(PatternMovie());
    ASSERT_NE(player, nullptr);
    for (int k = 0; k < 10; ++k) {
        Play(k * kFrame);
    }
    // The picture clock alone moves ahead of the read position.
    auto clockAhead = [&](int64_t drift) {
        const int64_t read = player->GetReadPosition();
        // The quarter of a frame keeps rounding in the division by kRate from landing on the frame
        // below when the position is turned back into whole frames.
        player->SetPosition((static_cast<double>(read + drift) + 0.25) / kRate);
        service_->NotifyFrameDone();
        EXPECT_EQ(player->GetVideoClock(), read + drift);
        return read;
    };

    int64_t read = clockAhead(15000);
    // Pull is called directly because Play would set the picture time again and undo the drift. A
    // drift of exactly 15000 is still tolerated; 15001 is the first that resyncs.
    std::vector<int64_t> positions = Positions(output_->Pull());
    EXPECT_EQ(player->GetAudioResyncCount(), 0);
    EXPECT_EQ(positions.front(), read);
    EXPECT_EQ(positions.back(), read + kBufferFrames - 1);

    read = clockAhead(15001);
    positions = Positions(output_->Pull());
    EXPECT_EQ(player->GetAudioResyncCount(), 1);
    // Frames 0-49 keep what the output held (silence), 50-99 cross-fade,
    // the rest plays on from the picture clock.
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(positions[static_cast<std::size_t>(i)], -1) << i;
    }
    const int64_t target = read + 15001;
    // Frames 50-99 of the buffer already use up target to target + 49 in the cross-fade, so index
    // 100 holds target + 50. The blended frames themselves decode to no usable position and are
    // not compared.
    for (int i = 100; i < kBufferFrames; ++i) {
        ASSERT_EQ(positions[static_cast<std::size_t>(i)], target + 50 + (i - 100)) << i;
    }

    player->SetAudioClock(true);
    // With the audio clock ruling, even 40000 frames of drift leave the resync count at 1, and the
    // sound goes on from its own read position.
    read = clockAhead(40000);
    positions = Positions(output_->Pull());
    EXPECT_EQ(player->GetAudioResyncCount(), 1);
    EXPECT_EQ(positions.front(), read);
    Release();
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerWithAudioTest, BackwardsPlaybackReadsTheSoundDownwardsBehindTheClock)
{
    FFMPEGMoviePlayerWithAudio* player = StartPlayer(PatternMovie());
    ASSERT_NE(player, nullptr);
    for (int k = 0; k <= 60; ++k) {
        Play(k * kFrame);
    }
    int downwards = 0;
    for (int j = 1; j <= 20; ++j) {
        const double t = (60 - j) * kFrame;
        const std::vector<int64_t> positions = Positions(Play(t, -1.0f));
        EXPECT_EQ(PictureNumber(), 60 - j);
        // Backwards the clock runs 3000 frames ahead of the picture's time, the same lead as in a
        // pause.
        EXPECT_EQ(player->GetVideoClock(), static_cast<int64_t>(t * kRate) + 3000);
        if (j < 3) {
            continue;
        }
        ASSERT_TRUE(PlayersTest::StepsDownwards(positions, downwards)) << "picture " << j;
        // Near the picture clock.
        ASSERT_GE(positions.front(), 0) << "picture " << j;
        // The bound is the first drift that resyncs, 15001, plus the clock's lead of 3000.
        EXPECT_LT(std::llabs(positions.front() - static_cast<int64_t>(t * kRate)), 15001 + 3000) << j;
    }
    // The sum runs over the 18 buffers from j = 3 to 20, so more than ten buffers' worth of frames
    // must really have stepped down. Silent or standing sound could not reach that.
    EXPECT_GT(downwards, 10 * kBufferFrames);
    Release();
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerWithAudioTest, PlanarAacIsResampledToTheMixerRate)
{
    MovieSpec spec;
    spec.frameCount = 40;
    spec.audio = AudioCodec::AAC;
    spec.sampleRate = 44100;
    spec.cover = true;
    spec.coverNumber = 9;
    FFMPEGMoviePlayerWithAudio* player = StartPlayer(Write("tone.mp4", spec));
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetInputSampleRate(), 44100);
    for (int k = 0; k < 30; ++k) {
        const std::vector<int16_t> samples = Play(k * kFrame);
        // The moving pictures, not the cover.
        ASSERT_EQ(PictureNumber(), k);
        if (k < 5) {
            continue;
        }
        double energy = 0.0;
        int crossings = 0;
        // Looks at the left channel alone: the samples are interleaved, so i - 2 is the sample
        // before on the same channel, and the loop starts at 2 to have one.
        for (std::size_t i = 2; i < samples.size(); i += 2) {
            energy += static_cast<double>(samples[i]) * samples[i];
            crossings += (samples[i - 2] < 0) != (samples[i] < 0);
        }
        // A 1 kHz sine at half of full scale: 80 crossings in 40 ms.
        EXPECT_NEAR(std::sqrt(energy / kBufferFrames), 0.5 * 32768 / std::sqrt(2.0), 1200) << k;
        // Two crossings a cycle over 40 cycles give 80. Sound at 44100 Hz played unconverted at
        // 48000 Hz would run at about 1088 Hz and give 87, outside the tolerance of 3.
        EXPECT_NEAR(crossings, 80, 3) << k;
    }
    Release();
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerWithAudioTest, AnMp3WithACoverShowsTheCoverAndPlaysItsSound)
{
    MovieSpec spec;
    spec.video = VideoCodec::None;
    spec.audio = AudioCodec::MP3;
    spec.sampleRate = kRate;
    spec.audioSeconds = 2.0;
    spec.cover = true;
    spec.coverNumber = 321;
    FFMPEGMoviePlayerWithAudio* player = StartPlayer(Write("song.mp3", spec));
    ASSERT_NE(player, nullptr);
    EXPECT_TRUE(player->DecodesOnce());
    EXPECT_TRUE(player->HasAudio());
    int loud = 0;
    for (int k = 0; k < 25; ++k) {
        const std::vector<int16_t> samples = Play(k * kFrame);
        ASSERT_EQ(PictureNumber(), 321) << k;
        double energy = 0.0;
        for (std::size_t i = 0; i < samples.size(); i += 2) {
            energy += static_cast<double>(samples[i]) * samples[i];
        }
        // The threshold of 0.3 of full scale is about 9830, below the 11585 or so that a sine at
        // half scale measures. Of the 25 buffers at most three may fall under it.
        loud += std::sqrt(energy / kBufferFrames) > 0.3 * 32768 ? 1 : 0;
    }
    // All but the encoder's start-up is the tone.
    EXPECT_GE(loud, 22);
    Release();
    player->Stop();
}

TEST_F(FFMPEGMoviePlayerWithAudioTest, ANewMixerRateGivesTheNextPlayARingOfThreeSecondsAtThatRate)
{
    FFMPEGMoviePlayerWithAudio* player = StartPlayer(PatternMovie(25));
    ASSERT_NE(player, nullptr);
    Play(0.0);
    EXPECT_EQ(player->GetRingCapacity(), 3 * kRate);
    Release();
    player->Stop();
    // The rate changes while the player is stopped; the ring takes its new size, 3 * 44100 =
    // 132300 frames, at the next start.
    output_->SetFormat(44100, 2);
    ASSERT_NE(StartPlayer(), nullptr);
    EXPECT_EQ(player->GetRingCapacity(), 3 * 44100);
    Play(0.0);
    Play(kFrame);
    char text[512];
    player->SetStatisticsEnabled(true);
    player->FormatStatistics(text, sizeof text);
    const std::string statistics = text;
    EXPECT_NE(statistics.find("audio resyncs     000000"), std::string::npos) << statistics;
    EXPECT_NE(statistics.find("ring buffer evnts"), std::string::npos) << statistics;
    // The ring map: 60 columns of 1/60 of the ring, and six more, marking
    // what the ring holds and where the writer is.
    const std::size_t last = statistics.rfind('\n', statistics.size() - 2);
    ASSERT_NE(last, std::string::npos);
    // The text ends with a line break, which the search above skipped by starting one character
    // before it. Taking two off the length drops that last break: for "ab\ncd\n" the break is
    // found at 2, and 6 - 2 - 2 = 2 characters give "cd".
    const std::string map = statistics.substr(last + 1, statistics.size() - last - 2);
    EXPECT_EQ(map.size(), 66u) << map;
    EXPECT_NE(map.find('*'), std::string::npos) << map;
    EXPECT_NE(map.find('W'), std::string::npos) << map;
    Release();
    player->Stop();
}

} // namespace
