#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <regex>
#include <set>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ColorSpaceConversion/YuvConversion.h"
#include "MovieReferencePictures.h"
#include "PlayersTestSupport.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGJobPool.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMovieLoader.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "System/BitmapResourceService.h"
#include "System/FileKinds.h"
#include "System/SetupData.h"
#include "System/WideText.h"
#include "Tracing/ZelTracingManager.h"
#include "ZelTest/RecordedTrace.h"
#include "ZelTest/TestMovies.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WxGuiApp.h"

// Movie files written with libavcodec open through the visual-source service
// on the test's thread, decode on the player's worker thread, and deliver for
// each requested time the picture the time logic selects, byte for byte as
// FFmpeg decodes it after the same conversion.
namespace {

using namespace ZelTest::TestMovies;
namespace Yuv = Zel::ColorSpaceConversion;

constexpr double kFrame = 0.04; // 25 frames per second

using PlayersTest::Output;
using PlayersTest::ReferencePictures;

struct DeletePlayer {
    void operator()(VisualSource* source) const { delete source; }
};
using SourcePtr = std::unique_ptr<VisualSource, DeletePlayer>;

struct DeleteFrame {
    FFMPEGMoviePlayer* player;
    void operator()(VisualSourceFrame* frame) const { player->ReleaseFrame(frame); }
};
using FramePtr = std::unique_ptr<VisualSourceFrame, DeleteFrame>;

class FFMPEGMoviePlayerTest : public PlayersTest::SourceServicesTest {
protected:
    void SetUp() override
    {
        SourceServicesTest::SetUp();
        Path::SetAlias(L"prefs", prefs_.path().wstring());
        ASSERT_TRUE(SetupData::GetInstance()->SetApplicationTitle(L"Movie Tests"));
        SetForceRGBA(false);
    }

    static void SetForceRGBA(bool on)
    {
        ASSERT_TRUE(SetupData::GetInstance()->SetString(L"FORCERGBA", on ? L"true" : L"false"));
    }

    std::string Write(const std::string& name, const MovieSpec& spec)
    {
        const std::string path = File(name).string();
        const std::string failure = WriteMovie(path, spec);
        EXPECT_EQ(failure, "") << name;
        return path;
    }

    // Opened by the service on this thread; null when no handler opens it.
    SourcePtr Open(const std::string& path, int* code = nullptr)
    {
        int fourCC = 0;
        SourcePtr source(service_->CreateSource(Path(Utf8ToWide(path)), {}, &fourCC));
        if (code != nullptr) {
            *code = fourCC;
        }
        return source;
    }

    static FFMPEGMoviePlayer* AsPlayer(const SourcePtr& source) { return dynamic_cast<FFMPEGMoviePlayer*>(source.get()); }

    static FramePtr Acquire(FFMPEGMoviePlayer* player)
    {
        return FramePtr(player->AcquireFrame(), DeleteFrame{player});
    }

    // What the engine does for one picture: request, trigger, wait.
    static void Request(FFMPEGMoviePlayer* player, VisualSourceFrame* frame, double seconds)
    {
        player->SetRequestedPosition(seconds);
        player->RequestFrame(frame);
        player->WaitForWorker();
    }

    static int NumberIn(const FFMPEGMoviePlayer* player, const VisualSourceFrame* frame)
    {
        const PixelBuffer* bitmap = frame->bitmap;
        return const_cast<FFMPEGMoviePlayer*>(player)->GetPixelBufferFormat() == 4
                   ? ReadNumberUyvy(bitmap->GetData(), bitmap->GetPitch(), bitmap->GetWidth(), bitmap->GetHeight())
                   : ReadNumberBgra(bitmap->GetData(), bitmap->GetPitch(), bitmap->GetWidth(), bitmap->GetHeight());
    }

    ZelTest::TempDir prefs_;
};

// The picture the time logic selects: the first whose time reaches the
// request less half a frame, the last one beyond the end.
int SelectedFrame(double seconds, int frameCount)
{
    const int k = static_cast<int>(std::ceil((seconds - kFrame / 2) / kFrame - 1e-9));
    return std::clamp(k, 0, frameCount - 1);
}

// The frame's rows without their padding.
std::vector<uint8_t> Rows(const VisualSourceFrame* frame, int bytesPerPixel)
{
    const PixelBuffer* bitmap = frame->bitmap;
    const size_t row = static_cast<size_t>(bitmap->GetWidth()) * bytesPerPixel;
    std::vector<uint8_t> rows(row * bitmap->GetHeight());
    for (int y = 0; y < bitmap->GetHeight(); ++y) {
        std::memcpy(rows.data() + row * y, bitmap->GetData() + static_cast<size_t>(bitmap->GetPitch()) * y, row);
    }
    return rows;
}

struct CodecCase {
    const char* name;
    const char* file;
    VideoCodec codec;
    const char* pixelFormat;
    int width;
    int height;
    int bFrames;
    bool forceRGBA;
    Output output;
    Yuv::YuvMatrix matrix;
    const char* info;
};

class FFMPEGMovieCodecs : public FFMPEGMoviePlayerTest, public testing::WithParamInterface<CodecCase> {};

// Forward, small steps, a jump, back, beyond the end: each request shows
// FFmpeg's own decode of the selected picture.
TEST_P(FFMPEGMovieCodecs, EveryRequestedTimeShowsFFmpegsPictureOfTheSelectedFrame)
{
    const CodecCase& c = GetParam();
    SetForceRGBA(c.forceRGBA);
    MovieSpec spec;
    spec.video = c.codec;
    spec.pixelFormat = c.pixelFormat;
    spec.maxBFrames = c.bFrames;
    spec.width = c.width;
    spec.height = c.height;
    spec.frameCount = 40;
    const std::string path = Write(c.file, spec);
    const ReferencePictures reference(path, c.output, c.pixelFormat, c.matrix);

    int code = 0;
    SourcePtr source = Open(path, &code);
    ASSERT_TRUE(source);
    EXPECT_EQ(static_cast<uint32_t>(code), 0x474D4646u);
    FFMPEGMoviePlayer* player = AsPlayer(source);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetWidth(), c.width);
    EXPECT_EQ(player->GetHeight(), c.height);
    EXPECT_NEAR(player->GetDuration(), 1.6, 0.0401);
    EXPECT_DOUBLE_EQ(player->GetFrameDuration(), kFrame);
    EXPECT_EQ(std::wstring(player->GetInfoText()).rfind(Utf8ToWide(c.info), 0), 0u) << player->GetInfoText();
    EXPECT_EQ(player->GetPixelBufferFormat(), c.output == Output::Uyvy ? 4 : 3);
    EXPECT_EQ(player->HasAlpha(), c.output != Output::Uyvy);

    ASSERT_TRUE(player->Start(true));
    FramePtr frame = Acquire(player);
    ASSERT_TRUE(frame);
    const int bytes = c.output == Output::Uyvy ? 2 : 4;
    for (const double t : {0.0, 0.12, 0.125, 0.2, 0.6, 0.3, 1.3, 1.0, 20.0, 0.0}) {
        Request(player, frame.get(), t);
        const int expected = SelectedFrame(t, 40);
        SCOPED_TRACE(testing::Message() << "request " << t << " s");
        EXPECT_EQ(NumberIn(player, frame.get()), expected);
        EXPECT_NEAR(player->GetDecodedTime(), expected * kFrame, 1e-6);
        EXPECT_EQ(Rows(frame.get(), bytes), reference.At(expected));
    }
    frame.reset();
    source->Stop();
    const std::wstring info = player->GetInfoText();
    EXPECT_EQ(info.rfind(Utf8ToWide(c.info), 0), 0u) << info;
    EXPECT_NE(info.find(L" - 25.00 FPS"), std::wstring::npos) << info;
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, FFMPEGMovieCodecs,
    testing::Values(
        CodecCase{"H264Uyvy", "h264.mp4", VideoCodec::H264, "yuv420p", 128, 96, 0, false, Output::Uyvy,
                  Yuv::YuvMatrix::VideoRangeBT601, "h264 - UYVY"},
        CodecCase{"H264BFramesUyvy", "h264b.mp4", VideoCodec::H264, "yuv420p", 128, 96, 2, false, Output::Uyvy,
                  Yuv::YuvMatrix::VideoRangeBT601, "h264 - UYVY"},
        CodecCase{"H264BandsUyvy", "h264.mkv", VideoCodec::H264, "yuv420p", 1280, 720, 0, false, Output::Uyvy,
                  Yuv::YuvMatrix::VideoRangeBT601, "h264 - UYVY"},
        CodecCase{"H264BandsBgra", "h264.avi", VideoCodec::H264, "yuv420p", 1280, 720, 0, true, Output::BgraFast,
                  Yuv::YuvMatrix::VideoRangeBT601, "h264 - RGB"},
        CodecCase{"MjpegBandsUyvy", "mjpeg.mkv", VideoCodec::MJPEG, "yuvj422p", 1280, 720, 0, false, Output::Uyvy,
                  Yuv::YuvMatrix::FullRangeBT601, "mjpeg - UYVY"},
        CodecCase{"H264ForcedBgra", "h264.mov", VideoCodec::H264, "yuv420p", 128, 96, 0, true, Output::BgraFast,
                  Yuv::YuvMatrix::VideoRangeBT601, "h264 - RGB"},
        CodecCase{"Mpeg4Uyvy", "mpeg4.avi", VideoCodec::MPEG4, "yuv420p", 128, 96, 0, false, Output::Uyvy,
                  Yuv::YuvMatrix::VideoRangeBT601, "mpeg4 - UYVY"},
        CodecCase{"MjpegUyvy", "mjpeg.mov", VideoCodec::MJPEG, "yuvj422p", 128, 96, 0, false, Output::Uyvy,
                  Yuv::YuvMatrix::FullRangeBT601, "mjpeg - UYVY"},
        CodecCase{"MjpegForcedBgra", "mjpeg.avi", VideoCodec::MJPEG, "yuvj420p", 128, 96, 0, true, Output::BgraFast,
                  Yuv::YuvMatrix::FullRangeBT601, "mjpeg - RGB"},
        CodecCase{"ProResBgra", "prores.mov", VideoCodec::ProRes, "yuv422p10le", 128, 96, 0, false, Output::BgraFast,
                  Yuv::YuvMatrix::VideoRangeBT601, "prores - RGB - Multi Threaded"}),
    [](const testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });

TEST(FFMPEGMovieLoaderTest, TakesMovieAndSoundKindsAndNamesItself)
{
    FFMPEGMovieLoader loader(true, true);
    EXPECT_EQ(loader.GetHandlerCode(), 0x474D4646u);
    EXPECT_STREQ(loader.GetHandlerName(), L"FFMPEG Movie Loader");
    const std::vector<int> taken = {FileKind::kGif, FileKind::kAvi,  FileKind::kQuickTime, FileKind::kMpeg,
                                    FileKind::kWindowsMedia, FileKind::kMp3, FileKind::kFlac, FileKind::kWav,
                                    FileKind::kAiff, FileKind::kApe};
    for (int kind = 0; kind <= FileKind::kOgg; ++kind) {
        const bool expected = std::find(taken.begin(), taken.end(), kind) != taken.end();
        EXPECT_EQ(loader.CanHandle(kind), expected) << "kind " << kind;
    }
}

// One request after another: whether the second seeks, counts a jump, and
// how many pictures it decodes to reach its time.
struct StepCase {
    const char* name;
    double first;
    double second;
    int seeks;
    int jumps;
    int pictures;
    int dropEvents;
    int lastDrop;
};

class FFMPEGMovieSteps : public FFMPEGMoviePlayerTest, public testing::WithParamInterface<StepCase> {};

TEST_P(FFMPEGMovieSteps, SeekOnlyBackwardsOrMoreThanHalfASecondAheadAndCountDroppedPictures)
{
    const StepCase& c = GetParam();
    MovieSpec spec;
    spec.frameCount = 40;
    spec.gopSize = 12;
    SourcePtr source = Open(Write("steps.mp4", spec));
    FFMPEGMoviePlayer* player = AsPlayer(source);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    FramePtr frame = Acquire(player);
    Request(player, frame.get(), c.first);
    ASSERT_EQ(NumberIn(player, frame.get()), SelectedFrame(c.first, 40));
    const int seeks = player->GetSeekCount();
    const int jumps = player->GetPerformanceJumps();
    const int pictures = player->GetFrameCounter();
    const int drops = player->GetDropEvents();

    Request(player, frame.get(), c.second);
    EXPECT_EQ(NumberIn(player, frame.get()), SelectedFrame(c.second, 40));
    EXPECT_EQ(player->GetSeekCount() - seeks, c.seeks);
    EXPECT_EQ(player->GetPerformanceJumps() - jumps, c.jumps);
    EXPECT_EQ(player->GetFrameCounter() - pictures, c.pictures);
    EXPECT_EQ(player->GetDropEvents() - drops, c.dropEvents);
    if (c.dropEvents > 0) {
        EXPECT_EQ(player->GetLastDropCount(), c.lastDrop);
    }
    EXPECT_FALSE(player->HasKeyFrameFlag());
    frame.reset();
    source->Stop();
}

// Key frames every 12 pictures (0, 0.48, 0.96 s).
INSTANTIATE_TEST_SUITE_P(Requests, FFMPEGMovieSteps,
                         testing::Values(StepCase{"SameTime", 0.2, 0.2, 0, 0, 0, 0, 0},
                                         StepCase{"UnderTenMilliseconds", 0.2, 0.205, 0, 0, 0, 0, 0},
                                         StepCase{"ThreePicturesAhead", 0.0, 0.12, 0, 0, 3, 1, 3},
                                         StepCase{"OnePictureAhead", 0.0, 0.04, 0, 0, 1, 0, 0},
                                         StepCase{"FourTenthsAhead", 0.0, 0.4, 0, 0, 10, 1, 10},
                                         StepCase{"SixTenthsAhead", 0.0, 0.6, 1, 1, 4, 1, 4},
                                         StepCase{"Behind", 0.4, 0.2, 1, 0, 6, 1, 6}),
                         [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// The threaded player decodes the next picture while it converts the one a
// request selected, with frame threads for these one-slice pictures. Through forward steps, repeats, steps that need no new
// picture, seeks back and ahead, backwards playback, a restart and the end
// of the movie it must show what the unthreaded player, which decodes only
// on request, shows, with the same seeks and counts.
struct ReadAheadCase {
    const char* name;
    const char* file;
    int width;
    int height;
    int bFrames;
    bool forceRGBA;
    Output output;
};

class FFMPEGMovieReadAhead : public FFMPEGMoviePlayerTest, public testing::WithParamInterface<ReadAheadCase> {};

TEST_P(FFMPEGMovieReadAhead, EveryRequestShowsWhatAPlayerThatOnlyDecodesOnRequestShows)
{
    const ReadAheadCase& c = GetParam();
    SetForceRGBA(c.forceRGBA);
    MovieSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.maxBFrames = c.bFrames;
    spec.frameCount = 40;
    spec.gopSize = 12;
    const std::string path = Write(c.file, spec);
    const ReferencePictures reference(path, c.output, "yuv420p", Yuv::YuvMatrix::VideoRangeBT601);

    struct Played {
        SourcePtr source;
        FFMPEGMoviePlayer* player = nullptr;
        FramePtr frame{nullptr, DeleteFrame{nullptr}};
        int seeks = 0;
        int pictures = 0;
    };
    auto open = [&](bool threading) {
        Played played;
        played.source.reset(new FFMPEGMoviePlayer(Utf8ToWide(path).c_str(), {}, threading, true));
        played.player = AsPlayer(played.source);
        EXPECT_TRUE(played.source->Open());
        EXPECT_TRUE(played.source->Start(true));
        played.frame = Acquire(played.player);
        played.seeks = played.player->GetSeekCount();
        played.pictures = played.player->GetFrameCounter();
        return played;
    };
    Played ahead = open(true);
    Played onRequest = open(false);
    ASSERT_TRUE(ahead.frame && onRequest.frame);

    constexpr double kRestart = -1.0;
    constexpr double kBackwards = -2.0;
    constexpr double kForwards = -3.0;
    const int bytes = c.output == Output::Uyvy ? 2 : 4;
    const double steps[] = {0.0,  0.04, 0.08, 0.08, 0.085, 0.1,  0.12,       0.2,  0.16, 0.2,  0.9,  0.94,
                            kBackwards, 0.9,  0.86, kForwards, 0.9,  0.94, kRestart, 0.0,  0.04, 1.48, 1.52,
                            1.56, 1.6,  2.0,  0.0,  0.04};
    int index = 0;
    for (const double step : steps) {
        SCOPED_TRACE(testing::Message() << "step " << index++ << " (" << step << ")");
        for (Played* played : {&ahead, &onRequest}) {
            if (step == kRestart) {
                played->source->Stop();
                ASSERT_TRUE(played->source->Start(true));
            } else if (step == kBackwards || step == kForwards) {
                played->player->SetPlaybackSpeed(step == kBackwards ? -1.0f : 1.0f);
            } else {
                Request(played->player, played->frame.get(), step);
            }
        }
        if (step < 0.0) {
            continue;
        }
        const int number = NumberIn(ahead.player, ahead.frame.get());
        EXPECT_EQ(number, NumberIn(onRequest.player, onRequest.frame.get()));
        const std::vector<uint8_t> shown = Rows(ahead.frame.get(), bytes);
        EXPECT_EQ(shown, Rows(onRequest.frame.get(), bytes));
        if (number >= 0) {
            EXPECT_EQ(shown, reference.At(number));
        }
        EXPECT_EQ(ahead.player->GetSeekCount() - ahead.seeks, onRequest.player->GetSeekCount() - onRequest.seeks);
        EXPECT_EQ(ahead.player->GetFrameCounter() - ahead.pictures,
                  onRequest.player->GetFrameCounter() - onRequest.pictures);
        EXPECT_EQ(ahead.player->GetPerformanceJumps(), onRequest.player->GetPerformanceJumps());
        EXPECT_EQ(ahead.player->GetDropEvents(), onRequest.player->GetDropEvents());
        EXPECT_EQ(ahead.player->GetLastDropCount(), onRequest.player->GetLastDropCount());
        EXPECT_EQ(ahead.player->GetMaxDropCount(), onRequest.player->GetMaxDropCount());
        EXPECT_EQ(ahead.player->HasKeyFrameFlag(), onRequest.player->HasKeyFrameFlag());
        EXPECT_DOUBLE_EQ(ahead.player->GetDecodedTime(), onRequest.player->GetDecodedTime());
        EXPECT_DOUBLE_EQ(ahead.player->GetDuration(), onRequest.player->GetDuration());
        EXPECT_EQ(ahead.player->GetEndTime(), onRequest.player->GetEndTime());
    }
    // The end of the movie was reached and counted alike.
    EXPECT_NEAR(ahead.player->GetDuration(), 39 * kFrame, 1e-6);
    // Pictures of one slice: the threaded player decoded whole pictures side by side.
    ASSERT_NE(ahead.player->GetCodecContext(), nullptr);
    EXPECT_EQ(ahead.player->GetCodecContext()->active_thread_type, FF_THREAD_FRAME);
    for (Played* played : {&ahead, &onRequest}) {
        played->frame.reset();
        played->source->Stop();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Movies, FFMPEGMovieReadAhead,
    testing::Values(ReadAheadCase{"BandsUyvyBFrames", "ahead.mp4", 1280, 720, 2, false, Output::Uyvy},
                    ReadAheadCase{"BandsBgra", "ahead.mkv", 1280, 720, 0, true, Output::BgraFast},
                    ReadAheadCase{"SmallUyvyBFrames", "ahead.mov", 128, 96, 2, false, Output::Uyvy},
                    ReadAheadCase{"SmallTransportStream", "ahead.ts", 128, 96, 0, false, Output::Uyvy}),
    [](const testing::TestParamInfo<ReadAheadCase>& info) { return std::string(info.param.name); });

// The kernel names of this process's threads.
std::multiset<std::string> KernelThreadNames()
{
    std::multiset<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name = ZelTest::ReadFileText(task.path() / "comm");
        if (!name.empty() && name.back() == '\n') {
            name.pop_back();
        }
        names.insert(name);
    }
    return names;
}

size_t DecoderThreads()
{
    return KernelThreadNames().count("Movie decoder");
}

// Plays forwards through the end of the movie and loops back to its start,
// three times over, picture by picture as the engine asks: the decoder
// thread reaches the end of the stream before the requests do, and every
// request still shows its own picture, each decoded once, with one seek for
// each loop; requests beyond the end keep the last picture.
struct LoopCase {
    const char* name;
    const char* file;
    int width;
    int height;
    int bFrames;
    int slices;
};

class FFMPEGMovieLoops : public FFMPEGMoviePlayerTest, public testing::WithParamInterface<LoopCase> {};

TEST_P(FFMPEGMovieLoops, EveryPassThroughTheEndShowsEachPictureOnceAndTheLoopSeeksBackOnce)
{
    const LoopCase& c = GetParam();
    MovieSpec spec;
    spec.width = c.width;
    spec.height = c.height;
    spec.maxBFrames = c.bFrames;
    spec.slices = c.slices;
    spec.frameCount = 40;
    spec.gopSize = 12;
    const std::string path = Write(c.file, spec);
    const ReferencePictures reference(path, Output::Uyvy, "yuv420p", Yuv::YuvMatrix::VideoRangeBT601);
    SourcePtr source(new FFMPEGMoviePlayer(Utf8ToWide(path).c_str(), {}, true, true));
    FFMPEGMoviePlayer* player = AsPlayer(source);
    ASSERT_TRUE(source->Open());
    ASSERT_TRUE(source->Start(true));
    FramePtr frame = Acquire(player);
    ASSERT_TRUE(frame);
    for (int pass = 0; pass < 3; ++pass) {
        SCOPED_TRACE(testing::Message() << "pass " << pass);
        const int seeks = player->GetSeekCount();
        const int pictures = player->GetFrameCounter();
        for (int k = 0; k < 40; ++k) {
            Request(player, frame.get(), k * kFrame);
            ASSERT_EQ(NumberIn(player, frame.get()), k);
            ASSERT_EQ(Rows(frame.get(), 2), reference.At(k)) << k;
        }
        EXPECT_EQ(player->GetFrameCounter() - pictures, 40);
        EXPECT_EQ(player->GetSeekCount() - seeks, pass == 0 ? 0 : 1);
        for (const double t : {1.58, 1.62, 1.7}) {
            Request(player, frame.get(), t);
            EXPECT_EQ(NumberIn(player, frame.get()), 39) << t;
        }
        EXPECT_EQ(player->GetFrameCounter() - pictures, 40);
        EXPECT_NEAR(player->GetDuration(), 39 * kFrame, 1e-6);
        EXPECT_EQ(DecoderThreads(), 1u);
    }
    frame.reset();
    source->Stop();
}

INSTANTIATE_TEST_SUITE_P(Movies, FFMPEGMovieLoops,
                         testing::Values(LoopCase{"FrameThreadsBFrames", "loop.mp4", 128, 96, 2, 0},
                                         LoopCase{"EightSlices", "loop.mkv", 320, 240, 0, 8},
                                         LoopCase{"TransportStream", "loop.ts", 128, 96, 0, 0}),
                         [](const testing::TestParamInfo<LoopCase>& info) { return std::string(info.param.name); });

// Requests in a fixed pseudo-random order across the movie and beyond its
// end, mixed with runs of forward steps: each shows FFmpeg's own picture
// of the time, whether the decoder thread had decoded ahead of it, was
// decoding on, or the request sought away from it.
TEST_F(FFMPEGMoviePlayerTest, AScrubShowsEveryRequestedPicture)
{
    for (const char* file : {"scrub.mp4", "scrub.ts"}) {
        SCOPED_TRACE(file);
        MovieSpec spec;
        spec.frameCount = 60;
        spec.gopSize = 12;
        spec.maxBFrames = 2;
        const std::string path = Write(file, spec);
        const ReferencePictures reference(path, Output::Uyvy, "yuv420p", Yuv::YuvMatrix::VideoRangeBT601);
        SourcePtr source(new FFMPEGMoviePlayer(Utf8ToWide(path).c_str(), {}, true, true));
        FFMPEGMoviePlayer* player = AsPlayer(source);
        ASSERT_TRUE(source->Open());
        ASSERT_TRUE(source->Start(true));
        FramePtr frame = Acquire(player);
        ASSERT_TRUE(frame);
        uint32_t state = 12345;
        double t = 0.0;
        for (int request = 0; request < 150; ++request) {
            state = state * 1103515245u + 12345u;
            const uint32_t draw = (state >> 16) % 100;
            if (draw < 40) {
                // A jump anywhere, 2.6 s at most (the movie lasts 2.4 s).
                t = static_cast<double>((state >> 8) % 65) * kFrame;
            } else {
                // The next picture, or one a few ahead.
                t += draw < 80 ? kFrame : static_cast<double>(draw % 5 + 2) * kFrame;
            }
            Request(player, frame.get(), t);
            const int expected = SelectedFrame(t, 60);
            ASSERT_EQ(NumberIn(player, frame.get()), expected) << "request " << request << " at " << t;
            ASSERT_EQ(Rows(frame.get(), 2), reference.At(expected)) << "request " << request << " at " << t;
        }
        frame.reset();
        source->Stop();
    }
}

// Holds the decoder thread inside a read, from a given read on, until the
// worker takes a request or a stop while the read waits: that command comes
// while the thread is decoding ahead.
class HeldReadPlayer final : public FFMPEGMoviePlayer {
public:
    using FFMPEGMoviePlayer::FFMPEGMoviePlayer;
    // Its own stop releases a held read.
    ~HeldReadPlayer() override { EndWorker(); }

    // The count-th read from now on, and those after it, wait.
    void HoldFromRead(int count)
    {
        std::lock_guard lock(mutex_);
        holdFrom_ = reads_ + count;
    }

    bool Holding()
    {
        std::lock_guard lock(mutex_);
        return holding_;
    }

    int Reads()
    {
        std::lock_guard lock(mutex_);
        return reads_;
    }

    std::thread::id HeldThread()
    {
        std::lock_guard lock(mutex_);
        return held_;
    }

    int ReadPacket(int streamIndex, AVPacket* packet) override
    {
        {
            std::unique_lock lock(mutex_);
            ++reads_;
            if (holdFrom_ > 0 && reads_ >= holdFrom_) {
                holding_ = true;
                held_ = std::this_thread::get_id();
                released_.wait(lock, [this] { return holdFrom_ == 0; });
                holding_ = false;
            }
        }
        return FFMPEGMoviePlayer::ReadPacket(streamIndex, packet);
    }

    void SeekTo(double seconds) override
    {
        Release(false);
        FFMPEGMoviePlayer::SeekTo(seconds);
    }

    void DoStop() override
    {
        Release(true);
        FFMPEGMoviePlayer::DoStop();
    }

private:
    // Only a read that waits already, unless always.
    void Release(bool always)
    {
        {
            std::lock_guard lock(mutex_);
            if (!always && !holding_) {
                return;
            }
            holdFrom_ = 0;
        }
        released_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable released_;
    int reads_ = 0;
    int holdFrom_ = 0;
    bool holding_ = false;
    std::thread::id held_;
};

// What comes while the decoder thread is inside a read, decoding the
// picture after those it holds: a step onto that picture, a seek back, a
// seek far ahead, a stop, the player's deletion. Each request shows its
// own picture; a stop and the deletion end the thread (and ASan finds no
// picture left), and after the stop the player plays again.
struct HeldCase {
    const char* name;
    // Seconds, or with afterHeld pictures after the one the thread reads.
    double request;
    bool afterHeld;
    bool stop;
    bool remove;
    int seeks;
};

class FFMPEGMovieHeldDecoder : public FFMPEGMoviePlayerTest, public testing::WithParamInterface<HeldCase> {};

TEST_P(FFMPEGMovieHeldDecoder, ARequestOrAStopWhileTheDecoderThreadReadsEndsRight)
{
    const HeldCase& c = GetParam();
    // One packet for each picture, no delay in the decoder: the reads are
    // counted in pictures.
    MovieSpec spec;
    spec.video = VideoCodec::MJPEG;
    spec.frameCount = 40;
    const std::string path = Write("held.avi", spec);
    const ReferencePictures reference(path, Output::Uyvy, "yuvj420p", Yuv::YuvMatrix::FullRangeBT601);
    auto player = std::make_unique<HeldReadPlayer>(Utf8ToWide(path).c_str(), VisualSource::FileDigest{}, true, true);
    ASSERT_TRUE(player->Open());
    ASSERT_TRUE(player->Start(true));
    FramePtr frame(player->AcquireFrame(), DeleteFrame{player.get()});
    ASSERT_TRUE(frame);
    EXPECT_EQ(DecoderThreads(), 0u);
    // Picture 0 is taken and the thread decodes the pictures ahead; then 1
    // is taken, and the thread reads the next one.
    constexpr int kAhead = static_cast<int>(FFMPEGMoviePlayer::kPicturesAhead);
    constexpr int kHeld = kAhead + 1;
    Request(player.get(), frame.get(), 0.0);
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return player->Reads() == 1 + kAhead; }));
    player->HoldFromRead(1);
    Request(player.get(), frame.get(), kFrame);
    ASSERT_EQ(NumberIn(player.get(), frame.get()), 1);
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return player->Holding(); }));
    EXPECT_NE(player->HeldThread(), std::this_thread::get_id());
    EXPECT_EQ(DecoderThreads(), 1u);
    const int seeks = player->GetSeekCount();

    if (c.remove) {
        frame.reset();
        player.reset();
        EXPECT_TRUE(ZelTest::WaitUntil([] { return DecoderThreads() == 0; }));
        return;
    }
    if (c.stop) {
        player->Stop();
        EXPECT_TRUE(ZelTest::WaitUntil([] { return DecoderThreads() == 0; }));
        ASSERT_TRUE(player->Start(true));
    }
    const double request = c.afterHeld ? (kHeld + c.request) * kFrame : c.request;
    Request(player.get(), frame.get(), request);
    const int expected = SelectedFrame(request, 40);
    EXPECT_EQ(NumberIn(player.get(), frame.get()), expected);
    EXPECT_EQ(Rows(frame.get(), 2), reference.At(expected));
    EXPECT_EQ(player->GetSeekCount() - seeks, c.seeks);
    // The thread decodes on from there.
    Request(player.get(), frame.get(), request + kFrame);
    EXPECT_EQ(NumberIn(player.get(), frame.get()), expected + 1);
    EXPECT_EQ(Rows(frame.get(), 2), reference.At(expected + 1));
    EXPECT_EQ(DecoderThreads(), 1u);
    frame.reset();
    player->Stop();
    EXPECT_TRUE(ZelTest::WaitUntil([] { return DecoderThreads() == 0; }));
}

// A stop seeks back to the start once; a start after it seeks again for a
// request away from the start.
INSTANTIATE_TEST_SUITE_P(Requests, FFMPEGMovieHeldDecoder,
                         testing::Values(HeldCase{"StepOntoTheReadPicture", 0, true, false, false, 0},
                                         HeldCase{"StepPastIt", 2, true, false, false, 0},
                                         HeldCase{"Back", 0.0, false, false, false, 1},
                                         HeldCase{"FarAhead", 1.2, false, false, false, 1},
                                         HeldCase{"StopThenPlayOn", 0.6, false, true, false, 2},
                                         HeldCase{"Deletion", 0.0, false, false, true, 0}),
                         [](const testing::TestParamInfo<HeldCase>& info) { return std::string(info.param.name); });

TEST_F(FFMPEGMoviePlayerTest, PastTheEndShowsTheLastPictureAndTheMovieEndsThere)
{
    MovieSpec spec;
    spec.frameCount = 30;
    SourcePtr source = Open(Write("end.mkv", spec));
    FFMPEGMoviePlayer* player = AsPlayer(source);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    FramePtr frame = Acquire(player);
    Request(player, frame.get(), 0.9);
    Request(player, frame.get(), 1.5);
    EXPECT_EQ(NumberIn(player, frame.get()), 29);
    // The last picture starts the end: the duration shrinks to its time.
    EXPECT_NEAR(player->GetDecodedTime(), 29 * kFrame, 1e-6);
    EXPECT_NEAR(player->GetDuration(), 29 * kFrame, 1e-6);
    EXPECT_EQ(player->GetEndTime() - player->GetStartTime(), 1160000);
    // A later request close beyond the end keeps it without decoding; one
    // far beyond seeks and decodes up to it again.
    const int pictures = player->GetFrameCounter();
    Request(player, frame.get(), 1.8);
    EXPECT_EQ(NumberIn(player, frame.get()), 29);
    EXPECT_EQ(player->GetFrameCounter(), pictures);
    Request(player, frame.get(), 3.0);
    EXPECT_EQ(NumberIn(player, frame.get()), 29);
    EXPECT_NEAR(player->GetDecodedTime(), 29 * kFrame, 1e-6);
    frame.reset();
    source->Stop();
}

// MPEG-TS seeks land on any picture: the first such seek marks the file, and
// from then on seeks back off by a group of pictures to reach a key frame
// before the time.
TEST_F(FFMPEGMoviePlayerTest, SeeksThatLandBetweenKeyFramesBackOffByAGroupOfPictures)
{
    MovieSpec spec;
    spec.frameCount = 75;
    spec.gopSize = 12;
    SourcePtr source = Open(Write("keys.ts", spec));
    FFMPEGMoviePlayer* player = AsPlayer(source);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    FramePtr frame = Acquire(player);
    Request(player, frame.get(), 0.0);
    EXPECT_EQ(NumberIn(player, frame.get()), 0);
    EXPECT_FALSE(player->HasKeyFrameFlag());
    // Half a frame of back-off lands between key frames; the decoder shows
    // the next key frame's picture.
    Request(player, frame.get(), 1.5);
    EXPECT_TRUE(player->HasKeyFrameFlag());
    EXPECT_EQ(NumberIn(player, frame.get()), 48);
    for (const double t : {0.7, 2.5, 1.3, 0.1}) {
        Request(player, frame.get(), t);
        EXPECT_EQ(NumberIn(player, frame.get()), SelectedFrame(t, 75)) << t;
    }
    frame.reset();
    source->Stop();
}

// Threads by codec, size and slices: FFmpeg's own frame threads for H.264
// whose pictures are one slice, its slice threads for large H.264 of several
// slices (closed while idle either way), the pool's jobs for the other codecs.
struct ThreadingCase {
    const char* name;
    const char* file;
    VideoCodec codec;
    int width;
    int height;
    int slices;
    bool threading;
    bool closedWhileIdle;
    // kAnyThreads: as many as FFmpeg's default threading takes, more than one.
    int threads;
    int threadType;
    bool poolJobs;
    bool multiThreadedText;
};
constexpr int kAnyThreads = -1;

class FFMPEGMovieThreading : public FFMPEGMoviePlayerTest, public testing::WithParamInterface<ThreadingCase> {};

TEST_P(FFMPEGMovieThreading, CodecsGetTheirThreadsAndShowTheSelectedPicture)
{
    const ThreadingCase& c = GetParam();
    MovieSpec spec;
    spec.video = c.codec;
    spec.width = c.width;
    spec.height = c.height;
    spec.slices = c.slices;
    spec.frameCount = 6;
    const std::string path = Write(c.file, spec);
    SourcePtr source(new FFMPEGMoviePlayer(Utf8ToWide(path).c_str(), {}, c.threading, true));
    FFMPEGMoviePlayer* player = AsPlayer(source);
    ASSERT_TRUE(source->Open());
    EXPECT_EQ(!player->IsCodecOpen(), c.closedWhileIdle);
    EXPECT_EQ(std::wstring(player->GetInfoText()).find(L" - Multi Threaded") != std::wstring::npos,
              c.multiThreadedText)
        << player->GetInfoText();

    ASSERT_TRUE(source->Start(true));
    FramePtr frame = Acquire(player);
    Request(player, frame.get(), 0.12);
    EXPECT_EQ(NumberIn(player, frame.get()), 3);
    const AVCodecContext* context = player->GetCodecContext();
    ASSERT_NE(context, nullptr);
    if (c.threads == kAnyThreads) {
        EXPECT_GT(context->thread_count, 1);
    } else {
        EXPECT_EQ(context->thread_count, c.threads);
    }
    EXPECT_EQ(context->active_thread_type, c.threadType);
    EXPECT_EQ(context->execute2 == &FFMPEGJobPool::Execute2, c.poolJobs);
    frame.reset();
    source->Stop();
    EXPECT_EQ(!player->IsCodecOpen(), c.closedWhileIdle);
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, FFMPEGMovieThreading,
    testing::Values(
        ThreadingCase{"SmallH264", "small.mp4", VideoCodec::H264, 128, 96, 1, true, true, kAnyThreads, FF_THREAD_FRAME,
                      false, false},
        ThreadingCase{"SmallH264Slices", "small.mp4", VideoCodec::H264, 128, 96, 4, true, true, 1, 0, false, false},
        ThreadingCase{"LargeH264", "large.mp4", VideoCodec::H264, 1920, 960, 1, true, true, kAnyThreads,
                      FF_THREAD_FRAME, false, true},
        ThreadingCase{"LargeH264TransportStream", "large.ts", VideoCodec::H264, 1920, 960, 1, true, true, kAnyThreads,
                      FF_THREAD_FRAME, false, true},
        ThreadingCase{"LargeH264Slices", "large.mp4", VideoCodec::H264, 1920, 960, 8, true, true, 8, FF_THREAD_SLICE,
                      false, true},
        ThreadingCase{"LargeH264Unthreaded", "large.mp4", VideoCodec::H264, 1920, 960, 1, false, false, 1, 0, false,
                      false},
        ThreadingCase{"ProRes", "prores.mov", VideoCodec::ProRes, 128, 96, 0, true, false, 16, FF_THREAD_SLICE, true,
                      true},
        ThreadingCase{"ProResUnthreaded", "prores.mov", VideoCodec::ProRes, 128, 96, 0, false, false, 1, 0, false,
                      false},
        ThreadingCase{"Mpeg4", "mpeg4.avi", VideoCodec::MPEG4, 128, 96, 0, true, false, 1, 0, true, false}),
    [](const testing::TestParamInfo<ThreadingCase>& info) { return std::string(info.param.name); });

TEST(FFMPEGJobPoolTest, RunsEveryJobOnceWithThreadNumbersBelowTheLimitNeverSharedAtOnce)
{
    FFMPEGJobPool* pool = FFMPEGJobPool::Instance();
    for (const int limit : {1, 3, 16}) {
        constexpr int kJobs = 200;
        std::vector<std::atomic<int>> runs(kJobs);
        std::vector<std::atomic<int>> busy(16);
        std::atomic<bool> shared{false};
        std::atomic<int> highest{0};
        pool->RunJobs(kJobs, limit, [&](int job, int thread) {
            if (busy[static_cast<size_t>(thread)].fetch_add(1) != 0) {
                shared = true;
            }
            int seen = highest.load();
            while (thread > seen && !highest.compare_exchange_weak(seen, thread)) {
            }
            runs[static_cast<size_t>(job)].fetch_add(1);
            busy[static_cast<size_t>(thread)].fetch_sub(1);
        });
        for (int job = 0; job < kJobs; ++job) {
            EXPECT_EQ(runs[static_cast<size_t>(job)].load(), 1) << job;
        }
        EXPECT_FALSE(shared.load()) << limit;
        EXPECT_LT(highest.load(), limit);
    }
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

// Started jobs run while the caller does other work, which may be a batch
// of its own on the pool (a codec's slices); when every pool thread is busy
// the caller takes them all at Finish, so nothing waits for a free thread.
TEST(FFMPEGJobPoolTest, StartedJobsRunBesideTheCallersOwnBatchAndFinishWhenThePoolIsBusy)
{
    FFMPEGJobPool* pool = FFMPEGJobPool::Instance();
    {
        constexpr int kJobs = 64;
        std::vector<std::atomic<int>> started(kJobs);
        std::vector<std::atomic<int>> own(kJobs);
        auto count = [&](int job, int) { started[static_cast<size_t>(job)].fetch_add(1); };
        FFMPEGJobPool::StartedJobs jobs = pool->StartJobs(kJobs, 4, count);
        pool->RunJobs(kJobs, 8, [&](int job, int) { own[static_cast<size_t>(job)].fetch_add(1); });
        jobs.Finish();
        for (int job = 0; job < kJobs; ++job) {
            EXPECT_EQ(started[static_cast<size_t>(job)].load(), 1) << job;
            EXPECT_EQ(own[static_cast<size_t>(job)].load(), 1) << job;
        }
    }
    {
        // Every pool thread (and the thread that runs the batch) held in a job.
        const int threads = pool->GetThreadCount();
        std::atomic<int> holding{0};
        std::atomic<bool> release{false};
        std::thread busy([&] {
            pool->RunJobs(threads + 1, threads + 1, [&](int, int) {
                holding.fetch_add(1);
                while (!release.load()) {
                    std::this_thread::yield();
                }
            });
        });
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return holding.load() == threads + 1; }));
        constexpr int kJobs = 5;
        std::vector<int> thread(kJobs, -1);
        auto note = [&](int job, int number) { thread[static_cast<size_t>(job)] = number; };
        FFMPEGJobPool::StartedJobs jobs = pool->StartJobs(kJobs, 4, note);
        jobs.Finish();
        release = true;
        busy.join();
        EXPECT_EQ(thread, std::vector<int>(kJobs, 0));
    }
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

// Every job of a batch within the limit gets a thread of its own at once
// (a codec's jobs may wait for each other), and the pool's threads carry
// names that profiles tell apart: "Movie jobs 1" and on, one each.
TEST(FFMPEGJobPoolTest, AFullBatchRunsAllAtOnceOnThreadsNamedOneEach)
{
    FFMPEGJobPool* pool = FFMPEGJobPool::Instance();
    const int threads = pool->GetThreadCount();
    ASSERT_GE(threads, 1);
    const int jobs = threads + 1;
    std::mutex mutex;
    std::condition_variable allStarted;
    int started = 0;
    // How many had started when a job gave up waiting for the others.
    int together = -1;
    std::vector<std::string> names(static_cast<size_t>(jobs));
    pool->RunJobs(jobs, jobs, [&](int, int thread) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        std::unique_lock lock(mutex);
        names[static_cast<size_t>(thread)] = name;
        ++started;
        allStarted.notify_all();
        // A job left for a thread already busy never starts: the wait ends
        // the test instead of hanging it.
        if (!allStarted.wait_for(lock, std::chrono::seconds(10), [&] { return started == jobs; }) && together < 0) {
            together = started;
        }
    });
    EXPECT_EQ(together, -1) << together << " of " << jobs << " jobs ran at once";
    std::set<std::string> distinct;
    for (int thread = 1; thread < jobs; ++thread) {
        EXPECT_EQ(names[static_cast<size_t>(thread)].rfind("Movie jobs ", 0), 0u)
            << thread << ": " << names[static_cast<size_t>(thread)];
        distinct.insert(names[static_cast<size_t>(thread)]);
    }
    EXPECT_EQ(distinct.size(), static_cast<size_t>(threads));
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

// While the last job runs on a pool thread the caller has nothing left to
// take: it sleeps until the job ends rather than spin or yield on a core.
TEST(FFMPEGJobPoolTest, TheCallerSleepsWhileAPoolThreadRunsTheLastJob)
{
    FFMPEGJobPool* pool = FFMPEGJobPool::Instance();
    ASSERT_GE(pool->GetThreadCount(), 1);
    constexpr auto kLastJob = std::chrono::milliseconds(400);
    std::atomic<bool> helperStarted{false};
    bool helperRan = false;
    auto threadCpu = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    const auto cpuBefore = threadCpu();
    pool->RunJobs(2, 2, [&](int, int thread) {
        if (thread != 0) {
            helperRan = true;
            helperStarted = true;
            std::this_thread::sleep_for(kLastJob);
        } else {
            // The caller's job ends only once a pool thread holds the other.
            ZelTest::WaitUntil([&] { return helperStarted.load(); }, std::chrono::seconds(10),
                               std::chrono::milliseconds(1));
        }
    });
    const auto cpu = std::chrono::duration_cast<std::chrono::milliseconds>(threadCpu() - cpuBefore);
    ASSERT_TRUE(helperRan);
    // Awake through the last job the caller would have run for most of it.
    EXPECT_LT(cpu.count(), 100) << "the caller ran " << cpu.count() << " ms while it waited " << kLastJob.count()
                                << " ms";
    SingletonRegistry::GetInstance()->RemoveAll(true);
}

TEST_F(FFMPEGMoviePlayerTest, ASoundFileOpensWithoutPicturesAndACoverIsDecodedOnce)
{
    MovieSpec sound;
    sound.video = VideoCodec::None;
    sound.audio = AudioCodec::PCM;
    sound.audioSeconds = 1.5;
    SourcePtr wav = Open(Write("sound.wav", sound));
    FFMPEGMoviePlayer* audio = AsPlayer(wav);
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->IsAudioOnly());
    EXPECT_EQ(audio->AcquireFrame(), nullptr);
    EXPECT_EQ(audio->GetFrameRateNumerator(), 120);
    EXPECT_EQ(audio->GetFrameRateDenominator(), 1);
    EXPECT_NEAR(audio->GetDuration(), 1.5, 0.001);
    ASSERT_TRUE(wav->Start(true));
    Request(audio, nullptr, 0.5);
    wav->Stop();

    MovieSpec covered;
    covered.video = VideoCodec::None;
    covered.audio = AudioCodec::MP3;
    covered.audioSeconds = 2.0;
    covered.cover = true;
    covered.coverNumber = 7;
    SourcePtr mp3 = Open(Write("covered.mp3", covered));
    FFMPEGMoviePlayer* player = AsPlayer(mp3);
    ASSERT_NE(player, nullptr);
    EXPECT_FALSE(player->IsAudioOnly());
    EXPECT_TRUE(player->DecodesOnce());
    ASSERT_TRUE(mp3->Start(true));
    FramePtr frame = Acquire(player);
    ASSERT_TRUE(frame);
    for (const double t : {0.0, 1.0, 0.5}) {
        Request(player, frame.get(), t);
        EXPECT_EQ(NumberIn(player, frame.get()), 7) << t;
    }
    EXPECT_EQ(player->GetFrameCounter(), 1);
    frame.reset();
    mp3->Stop();
}

TEST_F(FFMPEGMoviePlayerTest, FilesThePlayerCannotPlayDoNotOpen)
{
    ZelTest::WriteFileBytes(File("junk.mov"), std::string(4096, 'x'));
    MovieSpec spec;
    spec.video = VideoCodec::MPEG4;
    const std::string mpeg4 = Write("mpeg4.avi", spec);
    struct Case {
        const char* name;
        std::string path;
        bool fullCodecs;
        bool opens;
    };
    const Case cases[] = {
        {"NotAMovie", File("junk.mov").string(), true, false},
        {"Missing", File("missing.mp4").string(), true, false},
        {"Mpeg4WithoutFullCodecs", mpeg4, false, false},
        {"Mpeg4", mpeg4, true, true},
    };
    for (const Case& c : cases) {
        FFMPEGMoviePlayer player(Utf8ToWide(c.path).c_str(), {}, true, c.fullCodecs);
        EXPECT_EQ(player.Open(), c.opens) << c.name;
    }
    EXPECT_EQ(Open(File("junk.mov").string()), nullptr);
    EXPECT_NE(log_.Text().find("No hander for file"), std::string::npos);
}

TEST_F(FFMPEGMoviePlayerTest, AGifThatFFmpegOpensBecomesAMovie)
{
    PlayersTest::SavePicture(File("still.gif"), FIF_GIF);
    int code = 0;
    SourcePtr source = Open(File("still.gif").string(), &code);
    ASSERT_TRUE(source);
    EXPECT_EQ(static_cast<uint32_t>(code), 0x474D4646u);
    EXPECT_EQ(source->GetKind(), VisualSource::kMovie);
    EXPECT_EQ(source->GetWidth(), 16);
}

TEST_F(FFMPEGMoviePlayerTest, ASnapshotShowsThePictureAtItsPosition)
{
    MovieSpec spec;
    spec.frameCount = 40;
    SourcePtr source = Open(Write("snap.mp4", spec));
    FFMPEGMoviePlayer* player = AsPlayer(source);
    ASSERT_NE(player, nullptr);
    const PixelBuffer* snapshot = player->GetSnapshot(0.5f);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->GetFormat(), 3);
    EXPECT_EQ(ReadNumberBgra(snapshot->GetData(), snapshot->GetPitch(), snapshot->GetWidth(), snapshot->GetHeight()),
              SelectedFrame(0.8, 40));
    EXPECT_EQ(player->GetUseCount(), 0);
}

TEST_F(FFMPEGMoviePlayerTest, StatisticsAreBurntIntoThePictureAndLoggedAtStop)
{
    MovieSpec spec;
    spec.frameCount = 20;
    spec.width = 320;
    spec.height = 240;
    const std::string path = Write("stats.mp4", spec);
    SourcePtr source = Open(path);
    FFMPEGMoviePlayer* player = AsPlayer(source);
    ASSERT_NE(player, nullptr);
    char text[600] = {};
    EXPECT_FALSE(player->GetStatisticsText(text, sizeof(text)));
    player->SetStatisticsEnabled(true);
    ASSERT_TRUE(source->Start(true));
    FramePtr frame = Acquire(player);
    for (const double t : {0.0, 0.12, 0.2}) {
        Request(player, frame.get(), t);
    }
    ASSERT_TRUE(player->GetStatisticsText(text, sizeof(text)));
    EXPECT_STREQ(std::string(text).substr(0, 24).c_str(), "frame counter     000006");
    EXPECT_NE(std::string(text).find("drop frames evnts 000002 0002 (0003)"), std::string::npos) << text;
    // The text is light on black: some pixels of the corner differ from the
    // picture FFmpeg decodes, the rest of the frame does not.
    const std::vector<uint8_t> reference =
        ReferencePictures(path, Output::Uyvy, "yuv420p", Yuv::YuvMatrix::VideoRangeBT601).At(5);
    const std::vector<uint8_t> shown = Rows(frame.get(), 2);
    ASSERT_EQ(shown.size(), reference.size());
    int changed = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        changed += shown[i] != reference[i] ? 1 : 0;
    }
    EXPECT_GT(changed, 100);
    frame.reset();
    source->Stop();
    EXPECT_NE(log_.Text().find("FFMPEG: statistics for file"), std::string::npos);
    EXPECT_NE(log_.Text().find("frame counter     000006"), std::string::npos);
}

TEST_F(FFMPEGMoviePlayerTest, ADropEventIsTracedWithTheSourcesName)
{
    ZelTest::RecordedTrace trace(true);

    MovieSpec spec;
    spec.frameCount = 10;
    SourcePtr source = Open(Write("dropping.mp4", spec));
    FFMPEGMoviePlayer* player = AsPlayer(source);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(source->Start(true));
    FramePtr frame = Acquire(player);
    Request(player, frame.get(), 0.0);
    Request(player, frame.get(), 0.04);
    Request(player, frame.get(), 0.2);
    frame.reset();
    source->Stop();
    const std::string written = trace.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(written, "\"name\":\"Drop\""), 1) << written;
    EXPECT_EQ(ZelTest::CountOccurrences(written, "\"cat\":\"player\""), 1) << written;
    EXPECT_EQ(ZelTest::CountOccurrences(written, "\"Source\":\"dropping.mp4\""), 1) << written;
}

TEST_F(FFMPEGMoviePlayerTest, OpeningPlayingAndClosingAreTracedOnAWorkerNamedAfterTheFile)
{
    ZelTest::RecordedTrace trace(true);

    struct Case {
        std::string file;
        std::string label;  // the trace's: 64 bytes at most
        std::string kernel; // the kernel's: 15 bytes at most
    };
    const std::string longName = std::string(70, 'n') + ".mp4";
    const std::vector<Case> cases = {{"traced.mp4", "traced.mp4", "traced.mp4"},
                                     {longName, longName.substr(0, 64), longName.substr(0, 15)}};
    MovieSpec spec;
    spec.frameCount = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = Write(c.file, spec);
        // As the library's sources are made: the path first, opened later.
        FFMPEGMoviePlayer player(Utf8ToWide(path).c_str(), {}, true, true);
        player.SetPath(Path(Utf8ToWide(path)));
        ASSERT_TRUE(player.Open());
        ASSERT_TRUE(player.Start(true));
        FramePtr frame = Acquire(&player);
        Request(&player, frame.get(), 0.04);
        frame.reset();
        const std::multiset<std::string> names = KernelThreadNames();
        // The decoder's frame threads, which the worker starts, take its name.
        const AVCodecContext* context = player.GetCodecContext();
        ASSERT_NE(context, nullptr);
        ASSERT_EQ(context->active_thread_type, FF_THREAD_FRAME);
        EXPECT_EQ(names.count(c.kernel), 1u + static_cast<size_t>(context->thread_count))
            << testing::PrintToString(names);
        player.Stop();
        player.Close();
    }
    const std::string written = trace.Text();

    // name, thread and label of every scope of the category.
    const std::regex scopeRecord(
        R"re(\{"name":"([^"]*)","cat":"Source","ph":"X","ts":[0-9.]+,"dur":[0-9.]+,"pid":1,"tid":(-?[0-9]+), "args": \{"file":"([^"]*)"\}\})re");
    const std::regex nameRecord(R"re(\{"name":"thread_name","ph":"M","pid":1,"tid":(-?[0-9]+),"args":\{"name":"([^"]*)"\}\})re");
    std::map<std::string, std::string> threadNames;
    for (auto it = std::sregex_iterator(written.begin(), written.end(), nameRecord); it != std::sregex_iterator(); ++it) {
        threadNames[(*it)[1]] = (*it)[2];
    }
    for (const Case& c : cases) {
        std::set<std::string> scopes;
        std::set<std::string> workerScopes;
        for (auto it = std::sregex_iterator(written.begin(), written.end(), scopeRecord); it != std::sregex_iterator();
             ++it) {
            if ((*it)[3] != c.label) {
                continue;
            }
            scopes.insert((*it)[1]);
            if (threadNames[(*it)[2]] == c.label) {
                workerScopes.insert((*it)[1]);
            }
        }
        EXPECT_EQ(scopes, (std::set<std::string>{"Init", "Close", "start", "trigger", "stop"})) << c.file;
        EXPECT_EQ(workerScopes, (std::set<std::string>{"start", "trigger", "stop"})) << c.file << "\n" << written;
    }
}

// A stream read through a pipe cannot seek to its end to measure itself.
TEST_F(FFMPEGMoviePlayerTest, AStreamThatCannotSeekLastsSixHundredSecondsAndSaysSo)
{
    MovieSpec spec;
    spec.frameCount = 25;
    const std::string bytes = ZelTest::ReadFileBytes(Write("source.ts", spec));
    const std::string fifo = File("stream.ts").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        // A reader that closes early makes the write fail instead of ending the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        int fd = -1;
        ZelTest::WaitUntil([&] { return (fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; });
        if (fd < 0) {
            return;
        }
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<size_t>(n);
        }
        close(fd);
    });
    {
        // The file system counts a pipe as no file kind, so the player opens it itself.
        FFMPEGMoviePlayer player(Utf8ToWide(fifo).c_str(), {}, true, true);
        EXPECT_TRUE(player.Open());
        EXPECT_DOUBLE_EQ(player.GetDuration(), 600.0);
        EXPECT_EQ(player.GetEndTime() - player.GetStartTime(), 600000000);
    }
    writer.join();
    EXPECT_NE(log_.Text().find("the duration is taken as 600 s"), std::string::npos) << log_.Text();
}

// Notes the threads that read the file, with their kernel names.
class ThreadNotingPlayer final : public FFMPEGMoviePlayer {
public:
    using FFMPEGMoviePlayer::FFMPEGMoviePlayer;

    struct Reader {
        std::thread::id id;
        std::string name;
    };

    int ReadPacket(int streamIndex, AVPacket* packet) override
    {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        {
            std::lock_guard lock(mutex_);
            readers_.push_back({std::this_thread::get_id(), name});
        }
        return FFMPEGMoviePlayer::ReadPacket(streamIndex, packet);
    }

    std::vector<Reader> TakeReaders()
    {
        std::lock_guard lock(mutex_);
        return std::exchange(readers_, {});
    }

private:
    std::mutex mutex_;
    std::vector<Reader> readers_;
};

// Played forwards with threads, the decoder thread reads the file; without
// threads, or backwards, the worker (named after the file) does. Never the
// thread that opened the player.
TEST_F(FFMPEGMoviePlayerTest, DecodesOnTheWorkerThread)
{
    MovieSpec spec;
    spec.frameCount = 10;
    const std::string path = Write("threads.mp4", spec);
    struct Case {
        bool threading;
        float speed;
        const char* reader;
    };
    for (const Case& c : {Case{true, 1.0f, "Movie decoder"}, Case{false, 1.0f, "threads.mp4"},
                          Case{true, -1.0f, "threads.mp4"}}) {
        SCOPED_TRACE(testing::Message() << "threads " << c.threading << ", speed " << c.speed);
        ThreadNotingPlayer player(Utf8ToWide(path).c_str(), {}, c.threading, true);
        // Names the source, and so its worker.
        player.SetPath(Path(Utf8ToWide(path)));
        ASSERT_TRUE(player.Open());
        EXPECT_GT(player.GetDuration(), 0.0);
        ASSERT_TRUE(player.Start(true));
        player.SetPlaybackSpeed(c.speed);
        FramePtr frame = Acquire(&player);
        Request(&player, frame.get(), 0.2);
        EXPECT_EQ(NumberIn(&player, frame.get()), 5);
        const std::vector<ThreadNotingPlayer::Reader> readers = player.TakeReaders();
        ASSERT_FALSE(readers.empty());
        for (const ThreadNotingPlayer::Reader& reader : readers) {
            EXPECT_NE(reader.id, std::this_thread::get_id());
            EXPECT_EQ(reader.id, readers.front().id);
            EXPECT_EQ(reader.name, c.reader);
        }
        frame.reset();
        player.Stop();
    }
}

TEST_F(FFMPEGMoviePlayerTest, ASoundFilesSnapshotIsTheAudioOnlyPicture)
{
    ZelTest::WxGuiApp app;
    if (!app.IsRunning()) {
        GTEST_SKIP() << "no X display for the toolkit's bitmaps";
    }
    wxInitAllImageHandlers();
    std::filesystem::create_directories(dir_.path() / "bitmaps" / "audio");
    PlayersTest::SavePicture(dir_.path() / "bitmaps" / "audio" / "Audio Only.jpg", FIF_JPEG);
    Path::SetAlias(L"bitmap", (dir_.path() / "bitmaps").wstring());
    ZelResourcesService::Create();
    MovieSpec sound;
    sound.video = VideoCodec::None;
    sound.audio = AudioCodec::PCM;
    sound.audioSeconds = 0.5;
    SourcePtr wav = Open(Write("sound.wav", sound));
    ASSERT_TRUE(wav);
    const PixelBuffer* snapshot = wav->GetSnapshot(0.5f);
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(snapshot->GetWidth(), 16);
    EXPECT_EQ(snapshot->GetFormat(), 3);
    // The picture's red top and blue bottom.
    EXPECT_GT(PlayersTest::PixelOf(*snapshot, 8, 2).r, 200);
    EXPECT_GT(PlayersTest::PixelOf(*snapshot, 8, 13).b, 200);
    // Kept for the next ask.
    EXPECT_EQ(wav->GetSnapshot(0.1f), snapshot);
    wav.reset();
    SingletonRegistry::GetInstance()->Remove(BitmapResourceService::Instance());
}

} // namespace
