#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "PlayersTestSupport.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayer.h"
#include "System/SetupData.h"
#include "System/WideText.h"
#include "ZelTest/TestMovies.h"

// Both movie players play H.264 files of the common frame rates, at a
// constant and at a variable rate, with B-frames, each picture showing its
// index: played on a clock at the file's rate, stepped picture by picture
// and sought to, every picture shows once, in order, at its own time.
namespace {

using namespace ZelTest::TestMovies;

enum class Player { FFmpeg, AV };

struct Rate {
    const char* name;
    int num;
    int den;
    bool variable;
};

constexpr int kPictures = 30;

class MovieRateTable : public PlayersTest::SourceServicesTest,
                       public testing::WithParamInterface<std::tuple<Player, Rate>> {
protected:
    void SetUp() override
    {
        SourceServicesTest::SetUp();
        Path::SetAlias(L"prefs", prefs_.path().wstring());
        ASSERT_TRUE(SetupData::GetInstance()->SetApplicationTitle(L"Movie Rate Tests"));
        ASSERT_TRUE(SetupData::GetInstance()->SetString(L"FORCERGBA", L"true"));
    }

    static std::unique_ptr<MoviePlayer> Make(Player player, const std::string& path)
    {
        if (player == Player::FFmpeg) {
            return std::unique_ptr<MoviePlayer>(new FFMPEGMoviePlayer(Utf8ToWide(path).c_str(), {}, true, true));
        }
        return std::make_unique<LinuxAVMoviePlayer>(Utf8ToWide(path).c_str());
    }

    // What the player shows after the engine asked for the time: the index
    // read from the picture (-1 without one) and the picture's own time.
    struct Shown {
        int number = -1;
        double time = -1.0;
    };

    static Shown Request(MoviePlayer& player, VisualSourceFrame* frame, double seconds)
    {
        player.SetRequestedPosition(seconds);
        player.RequestFrame(frame);
        player.WaitForWorker();
        const PixelBuffer* bitmap = frame->bitmap;
        if (bitmap == nullptr || bitmap->GetData() == nullptr) {
            return {};
        }
        Shown shown;
        shown.number = bitmap->GetFormat() == 4 ? ReadNumberUyvy(bitmap->GetData(), bitmap->GetPitch(),
                                                                 bitmap->GetWidth(), bitmap->GetHeight())
                                                  : ReadNumberBgra(bitmap->GetData(), bitmap->GetPitch(),
                                                                   bitmap->GetWidth(), bitmap->GetHeight());
        shown.time = player.GetDecodedTime();
        return shown;
    }

    ZelTest::TempDir prefs_;
};

TEST_P(MovieRateTable, EveryPictureShowsOnceInOrderAtItsTimeWhenPlayedSteppedAndSought)
{
    const auto& [which, rate] = GetParam();
    MovieSpec spec;
    spec.rateNum = rate.num;
    spec.rateDen = rate.den;
    spec.frameCount = kPictures;
    spec.gopSize = 12;
    spec.maxBFrames = 3;
    if (rate.variable) {
        // Pictures of three quarters, one and five quarters of a period.
        spec.ticksPerFrame = 4;
        spec.frameTicks = {3, 4, 5};
    }
    const std::string path = File("rate.mp4").string();
    ASSERT_EQ(WriteMovie(path, spec), "");
    const DecodedMovie movie = DecodeMovie(path, "bgra", 0);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.pictures.size(), static_cast<size_t>(kPictures));
    std::vector<double> times;
    for (int k = 0; k < kPictures; ++k) {
        ASSERT_EQ(movie.pictures[k].number, k);
        times.push_back(movie.pictures[k].seconds);
    }
    const double period = static_cast<double>(rate.den) / rate.num;

    std::unique_ptr<MoviePlayer> player = Make(which, path);
    ASSERT_TRUE(player->Open());
    ASSERT_TRUE(player->Start(true));
    VisualSourceFrame* frame = player->AcquireFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->bitmap, nullptr);
    if (!rate.variable) {
        EXPECT_NEAR(player->GetFrameDuration(), period, period * 1e-3);
    }

    // Played: the clock moves on a quarter period per engine frame, so that
    // no picture, however short, falls between two requests.
    std::vector<int> order;
    const double end = times.back() + period;
    for (int tick = 0; tick * period / 4 < end; ++tick) {
        const double t = tick * period / 4;
        const Shown shown = Request(*player, frame, t);
        if (shown.number < 0 || (!order.empty() && order.back() == shown.number)) {
            continue;
        }
        SCOPED_TRACE(testing::Message() << "played, " << t << " s");
        order.push_back(shown.number);
        ASSERT_LT(shown.number, kPictures);
        EXPECT_NEAR(shown.time, times[shown.number], 1e-4);
        EXPECT_LT(std::fabs(t - times[shown.number]), period);
    }
    std::vector<int> every(kPictures);
    for (int k = 0; k < kPictures; ++k) {
        every[k] = k;
    }
    EXPECT_EQ(order, every);

    // Stepped, from the start again, then sought back and ahead.
    std::vector<int> requests = every;
    requests.insert(requests.end(), {3, 4, 20, 7, 0, 27, 12, 13});
    for (const int k : requests) {
        SCOPED_TRACE(testing::Message() << "asked for picture " << k);
        const Shown shown = Request(*player, frame, times[k]);
        EXPECT_EQ(shown.number, k);
        EXPECT_NEAR(shown.time, times[k], 1e-4);
    }
    player->ReleaseFrame(frame);
    player->Stop();
}

const Rate kRates[] = {
    {"R23_976", 24000, 1001, false}, {"R24", 24, 1, false},       {"R25", 25, 1, false},
    {"R29_97", 30000, 1001, false},  {"R30", 30, 1, false},       {"R50", 50, 1, false},
    {"R59_94", 60000, 1001, false},  {"R60", 60, 1, false},       {"R23_976Variable", 24000, 1001, true},
    {"R24Variable", 24, 1, true},    {"R25Variable", 25, 1, true}, {"R29_97Variable", 30000, 1001, true},
    {"R30Variable", 30, 1, true},    {"R50Variable", 50, 1, true}, {"R59_94Variable", 60000, 1001, true},
    {"R60Variable", 60, 1, true},
};

INSTANTIATE_TEST_SUITE_P(Rates, MovieRateTable, testing::Combine(testing::Values(Player::FFmpeg, Player::AV),
                                                                 testing::ValuesIn(kRates)),
                         [](const testing::TestParamInfo<std::tuple<Player, Rate>>& info) {
                             return std::string(std::get<0>(info.param) == Player::FFmpeg ? "FFmpeg" : "AV") +
                                    std::get<1>(info.param).name;
                         });

} // namespace
