#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>

#include "Services/VisualSources/MoviePlayers/FFMPEGDecodeAhead.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/WaitUntil.h"

// The decoder thread both movie players share, with a decode that numbers
// its pictures: how far ahead it goes, what a pause keeps and a discard
// drops, the end of the stream, a decode that throws, and the thread's end.
namespace {

// Pictures numbered from 1; the stream ends at the picture numbered last.
struct Numbers {
    std::atomic<int> decoded{0};
    std::atomic<int> last{1000};
    std::atomic<int> throwAt{0};

    bool operator()(int& picture)
    {
        picture = decoded.load() + 1;
        decoded.store(picture);
        if (picture == throwAt.load()) {
            throw std::runtime_error("decoder broke");
        }
        return picture < last.load();
    }
};

class FFMPEGDecodeAheadTest : public testing::Test {
protected:
    ZelTest::CapturedLog log_;
    Numbers numbers_;
    FFMPEGDecodeAhead<int> ahead_{2, [this](int& picture) { return numbers_(picture); }};
};

TEST_F(FFMPEGDecodeAheadTest, DecodesTwoAheadOfWhatIsTakenAndInOrder)
{
    EXPECT_FALSE(ahead_.Holds());
    ahead_.Start();
    EXPECT_TRUE(ahead_.Holds());
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return numbers_.decoded.load() == 2; }));
    // A pause waits for a decode under way: a third one would show here.
    ahead_.Pause();
    EXPECT_EQ(numbers_.decoded.load(), 2);
    ahead_.Start();
    for (int expected = 1; expected <= 5; ++expected) {
        int picture = 0;
        ASSERT_TRUE(ahead_.Take(picture));
        EXPECT_EQ(picture, expected);
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return numbers_.decoded.load() == expected + 2; }));
    }
    ahead_.Pause();
    EXPECT_EQ(numbers_.decoded.load(), 7);
}

TEST_F(FFMPEGDecodeAheadTest, APauseKeepsWhatWasDecodedAndADiscardDropsIt)
{
    ahead_.Start();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return numbers_.decoded.load() == 2; }));
    ahead_.Pause();
    // Paused, the pictures decoded are taken, then nothing is left.
    EXPECT_TRUE(ahead_.Holds());
    int picture = 0;
    EXPECT_TRUE(ahead_.Take(picture));
    EXPECT_EQ(picture, 1);
    EXPECT_TRUE(ahead_.Take(picture));
    EXPECT_EQ(picture, 2);
    EXPECT_FALSE(ahead_.Holds());
    EXPECT_FALSE(ahead_.Take(picture));
    EXPECT_EQ(numbers_.decoded.load(), 2);

    ahead_.Start();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return numbers_.decoded.load() == 4; }));
    ahead_.Discard();
    EXPECT_FALSE(ahead_.Holds());
    // Started again, the next decode comes first.
    ahead_.Start();
    ASSERT_TRUE(ahead_.Take(picture));
    EXPECT_EQ(picture, 5);
}

TEST_F(FFMPEGDecodeAheadTest, TheEndComesOnceWithItsPictureAndStaysUntilADiscard)
{
    numbers_.last = 3;
    ahead_.Start();
    int picture = 0;
    ASSERT_TRUE(ahead_.Take(picture));
    ASSERT_TRUE(ahead_.Take(picture));
    EXPECT_FALSE(ahead_.Take(picture));
    EXPECT_EQ(picture, 3);
    picture = -1;
    EXPECT_FALSE(ahead_.Take(picture));
    EXPECT_EQ(picture, -1);
    // No decode after the end, also across a pause.
    ahead_.Pause();
    ahead_.Start();
    EXPECT_TRUE(ahead_.Holds());
    EXPECT_FALSE(ahead_.Take(picture));
    EXPECT_EQ(numbers_.decoded.load(), 3);
    // A seek's discard takes the end back.
    numbers_.last = 1000;
    ahead_.Discard();
    ahead_.Start();
    ASSERT_TRUE(ahead_.Take(picture));
    EXPECT_EQ(picture, 4);
}

TEST_F(FFMPEGDecodeAheadTest, ADecodeThatThrowsEndsTheStreamAndIsLogged)
{
    numbers_.throwAt = 2;
    ahead_.Start();
    int picture = 0;
    ASSERT_TRUE(ahead_.Take(picture));
    EXPECT_FALSE(ahead_.Take(picture));
    EXPECT_NE(log_.Text().find("Exception [decoder broke]"), std::string::npos) << log_.Text();
}

TEST_F(FFMPEGDecodeAheadTest, EndStopsTheThreadAndAStartAfterItStartsAnother)
{
    ahead_.Start();
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return numbers_.decoded.load() == 2; }));
    ahead_.End();
    EXPECT_FALSE(ahead_.Holds());
    ahead_.Start();
    int picture = 0;
    ASSERT_TRUE(ahead_.Take(picture));
    EXPECT_EQ(picture, 3);
    ahead_.End();
    ahead_.End();
}

} // namespace
