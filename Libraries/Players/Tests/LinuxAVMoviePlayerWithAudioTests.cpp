/*
 * Checks that movie sound stays locked to the picture clock when playing forwards, seeking back
 * and playing backwards, and which player is made for a mono or stopped output. Each Play call
 * requests one picture time and returns the samples mixed for it; Positions turns these back into
 * places in the movie's sound, which are compared with the requested time. The picture number read
 * from the held frame shows that the video followed the same request.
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
#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayerWithAudio.h"
#include "System/SetupData.h"
#include "System/WideText.h"
#include "ZelTest/TestMovies.h"

// The second movie player with sound, through the real audio mixer pulled
// by an in-process output thread one picture's worth at a time: the mixed
// samples carry their own positions, so the test holds them against the
// picture clock.
namespace {

using namespace ZelTest::TestMovies;
using PlayersTest::Positions;

class LinuxAVMoviePlayerWithAudioTest : public PlayersTest::MovieSoundTest<LinuxAVMoviePlayerWithAudio> {
protected:
    // The setting has to be stored before Initialize, which registers the movie handlers in the
    // order it gives; set later, it would not affect the clips opened here.
    void SetUp() override
    {
        SetUpSound(L"AV Movie Sound Tests");
        ASSERT_TRUE(SetupData::GetInstance()->SetString(L"QTFIRST", L"true"));
        service_->Initialize(true, true);
    }

    // 25 pictures per second with the position pattern at the mixer's rate.
    LinuxAVMoviePlayerWithAudio* StartPattern(int frames = 100) { return StartPlayer(PatternMovie(frames)); }

    // Reads the number drawn into the picture itself, so it needs a frame that is still held and
    // already filled by a request.
    int PictureNumber() const
    {
        const PixelBuffer* bitmap = frame_->bitmap;
        return ReadNumberBgra(bitmap->GetData(), bitmap->GetPitch(), bitmap->GetWidth(), bitmap->GetHeight());
    }
};

TEST_F(LinuxAVMoviePlayerWithAudioTest, TheRingOfOneSecondHoldsTheSoundWhereThePictureClockSays)
{
    LinuxAVMoviePlayerWithAudio* player = StartPattern();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetAudioSetUp().sampleRate, kRate);
    EXPECT_EQ(player->GetAudioSetUp().channelCount, 2);
    EXPECT_EQ(player->GetRingCapacity(), kRate);
    // Sixty pictures are 2.4 seconds, so the heads pass the end of the one-second ring twice and
    // the wrap is covered too.
    for (int k = 0; k < 60; ++k) {
        const std::vector<int16_t> samples = Play(k * kFrame);
        ASSERT_EQ(PictureNumber(), k);
        ASSERT_EQ(samples.size(), 2u * kBufferFrames);
        // Never more than half a ring ahead of the read head, and ahead of it.
        EXPECT_LE(player->GetWritePosition(), player->GetReadPosition() + kRate / 2 + 8192);
        EXPECT_GT(player->GetWritePosition(), player->GetReadPosition());
        if (k == 0) {
            continue; // the volume ramps up over the first buffer
        }
        const std::vector<int64_t> positions = Positions(samples);
        // Picture 3 must start at exactly 3 * kBufferFrames and go on frame by frame, so one lost
        // or repeated sample fails at the place where it happens.
        for (int i = 0; i < kBufferFrames; ++i) {
            ASSERT_EQ(positions[static_cast<std::size_t>(i)], int64_t{k} * kBufferFrames + i)
                << "picture " << k << " frame " << i;
        }
    }
    player->ReleaseFrame(frame_);
    frame_ = nullptr;
    player->Stop();
    // The output still delivers after the player has stopped, but no frame carries a movie
    // position any more, which Positions reports as -1.
    EXPECT_EQ(Positions(output_->Pull()), std::vector<int64_t>(kBufferFrames, -1));
}

// Back to 0.4 s while playing forwards: the next delivery writes there and
// the next notification reads there.
TEST_F(LinuxAVMoviePlayerWithAudioTest, ASeekBackwardsWhilePlayingForwardsMovesBothHeadsToTheNewTime)
{
    LinuxAVMoviePlayerWithAudio* player = StartPattern();
    ASSERT_NE(player, nullptr);
    // Playing up to picture 30, at 1.2 seconds, makes the request for 0.4 a jump back of 0.8
    // seconds.
    for (int k = 0; k <= 30; ++k) {
        Play(k * kFrame);
    }
    const int64_t at = static_cast<int64_t>(0.4 * kRate);
    const std::vector<int64_t> positions = Positions(Play(0.4));
    EXPECT_EQ(PictureNumber(), 10);
    EXPECT_GT(static_cast<int64_t>(player->GetWritePosition()), at);
    EXPECT_LT(static_cast<int64_t>(player->GetWritePosition()), at + kRate / 2 + 8192);
    // The very first buffer after the jump must already come from the new time, with no leftover
    // from around 1.2 seconds and no gap.
    for (int i = 0; i < kBufferFrames; ++i) {
        ASSERT_EQ(positions[static_cast<std::size_t>(i)], at + i) << i;
    }
}

TEST_F(LinuxAVMoviePlayerWithAudioTest, PlayingBackwardsPlacesEachSoundBufferAtItsOwnTime)
{
    LinuxAVMoviePlayerWithAudio* player = StartPattern();
    ASSERT_NE(player, nullptr);
    for (int k = 0; k <= 60; ++k) {
        Play(k * kFrame);
    }
    int downwards = 0;
    // Runs from picture 59 down to picture 40. The first two steps after the turn are held only to
    // the picture and the clock; the sound is checked from the third on.
    for (int j = 1; j <= 20; ++j) {
        const double t = (60 - j) * kFrame;
        const std::vector<int64_t> positions = Positions(Play(t, -1.0f));
        EXPECT_EQ(PictureNumber(), 60 - j);
        EXPECT_EQ(player->GetVideoClock(), static_cast<int64_t>(t * kRate) + 3000);
        if (j < 3) {
            continue;
        }
        ASSERT_TRUE(PlayersTest::StepsDownwards(positions, downwards)) << "picture " << j;
        ASSERT_GE(positions.front(), 0) << "picture " << j;
        // The sound need not start exactly at the picture: its first position may lie up to 18000
        // frames to either side of the requested time.
        EXPECT_LT(std::llabs(positions.front() - static_cast<int64_t>(t * kRate)), 15001 + 3000) << j;
    }
    // The 18 checked buffers share this counter. More than ten buffers' worth of frames must have
    // counted as downward, so passing the check of each buffer is not enough.
    EXPECT_GT(downwards, 10 * kBufferFrames);
}

TEST_F(LinuxAVMoviePlayerWithAudioTest, AMonoMixerGetsMonoSound)
{
    // The format has to change before the player is started, since the player sets up its channels
    // and ring from it.
    output_->SetFormat(kRate, 1);
    LinuxAVMoviePlayerWithAudio* player = StartPattern(25);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetAudioSetUp().channelCount, 1);
    EXPECT_EQ(player->GetRingChannels(), 1);
    // One flag serves all five buffers, because the first may be quiet while the volume ramps up.
    bool sound = false;
    for (int k = 0; k < 5; ++k) {
        const std::vector<int16_t> samples = Play(k * kFrame);
        ASSERT_EQ(samples.size(), static_cast<size_t>(kBufferFrames));
        for (const int16_t s : samples) {
            sound = sound || s != 0;
        }
    }
    EXPECT_TRUE(sound);
}

TEST_F(LinuxAVMoviePlayerWithAudioTest, WithoutARunningOutputTheSilentPlayerIsMade)
{
    // Stopping makes IsOutputActive false before the source is created, which is when the kind of
    // player is chosen.
    output_->Stop();
    MovieSpec spec;
    spec.frameCount = 5;
    const std::string path = File("silent.mov").string();
    ASSERT_EQ(WriteMovie(path, spec), "");
    SourcePtr source(service_->CreateSource(Path(Utf8ToWide(path)), {}, nullptr));
    // Both casts are needed: this one shows that an AV player was made at all, the next that it is
    // not the one with sound.
    ASSERT_NE(dynamic_cast<LinuxAVMoviePlayer*>(source.get()), nullptr);
    EXPECT_EQ(dynamic_cast<LinuxAVMoviePlayerWithAudio*>(source.get()), nullptr);
}

} // namespace
