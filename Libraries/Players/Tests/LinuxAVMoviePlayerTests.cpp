#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "MovieReferencePictures.h"
#include "PlayersTestSupport.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/GPUService.h"
#include "Services/VisualSources/MoviePlayers/LinuxAVMovieLoader.h"
#include "Services/VisualSources/MoviePlayers/LinuxAVMoviePlayer.h"
#include "Services/VisualSources/QuartzComposerPlayer/QuartzComposerService.h"
#include "System/FileKinds.h"
#include "System/SetupData.h"
#include "System/WideText.h"
#include "ZelTest/OffscreenGPU.h"
#include "ZelTest/TestMovies.h"
#include "ZelTest/TextSearch.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

// Movies written with libavcodec open through the visual-source service and
// play through the second movie player on its worker thread; every delivered
// picture is FFmpeg's own decode of the picture covering the requested time,
// converted to BGRA by the same converter, in bitmap and in texture delivery.
namespace {

using namespace ZelTest::TestMovies;

constexpr uint32_t kAVCode = 0x20205641;
constexpr uint32_t kFFmpegCode = 0x474D4646;
constexpr int kFrames = 40; // 1.6 s at 25 frames per second

struct DeleteSource {
    void operator()(VisualSource* source) const { delete source; }
};
using SourcePtr = std::unique_ptr<VisualSource, DeleteSource>;

class LinuxAVMoviePlayerTest : public PlayersTest::SourceServicesTest {
protected:
    void SetUp() override
    {
        SourceServicesTest::SetUp();
        Path::SetAlias(L"prefs", prefs_.path().wstring());
        ASSERT_TRUE(SetupData::GetInstance()->SetApplicationTitle(L"AV Movie Tests"));
        SetAVFirst(true);
    }

    // The handler order is read when the service registers its handlers.
    void SetAVFirst(bool on)
    {
        ASSERT_TRUE(SetupData::GetInstance()->SetString(L"QTFIRST", on ? L"true" : L"false"));
        service_->Initialize(true, true);
    }

    std::string Write(const std::string& name, const MovieSpec& spec)
    {
        const std::string path = File(name).string();
        EXPECT_EQ(WriteMovie(path, spec), "") << name;
        return path;
    }

    std::string WriteClip()
    {
        MovieSpec spec;
        spec.frameCount = kFrames;
        return Write("clip.mov", spec);
    }

    SourcePtr Open(const std::string& path, uint32_t* code = nullptr)
    {
        int fourCC = 0;
        SourcePtr source(service_->CreateSource(Path(Utf8ToWide(path)), {}, &fourCC));
        if (code != nullptr) {
            *code = static_cast<uint32_t>(fourCC);
        }
        return source;
    }

    // What the engine does for one picture: request, trigger, wait.
    static void Request(LinuxAVMoviePlayer* player, VisualSourceFrame* frame, double seconds)
    {
        player->SetRequestedPosition(seconds);
        player->RequestFrame(frame);
        player->WaitForWorker();
    }

    static std::vector<uint8_t> Rows(const uint8_t* pixels, int pitch, int width, int height)
    {
        const size_t row = static_cast<size_t>(width) * 4;
        std::vector<uint8_t> rows(row * height);
        for (int y = 0; y < height; ++y) {
            std::memcpy(rows.data() + row * y, pixels + static_cast<size_t>(pitch) * y, row);
        }
        return rows;
    }

    ZelTest::TempDir prefs_;
};

TEST_F(LinuxAVMoviePlayerTest, TheLoaderTakesQuickTimeAndMpegFilesUnderItsOwnCode)
{
    LinuxAVMovieLoader loader;
    EXPECT_EQ(loader.GetHandlerCode(), kAVCode);
    EXPECT_STREQ(loader.GetHandlerName(), L"QT Movie Loader");
    for (int kind = 0; kind <= FileKind::kOgg; ++kind) {
        EXPECT_EQ(loader.CanHandle(kind), kind == FileKind::kQuickTime || kind == FileKind::kMpeg) << kind;
    }
}

// The setting decides which movie handler sees a file first; the other one
// takes what the first cannot open.
TEST_F(LinuxAVMoviePlayerTest, TheSettingSwapsTheMovieHandlersAndAFileOneRefusesReachesTheOther)
{
    const std::string clip = WriteClip();
    MovieSpec soundOnly;
    soundOnly.video = VideoCodec::None;
    soundOnly.audio = AudioCodec::AAC;
    soundOnly.audioSeconds = 1.0;
    const std::string sound = Write("sound.mov", soundOnly);
    struct Case {
        bool avFirst;
        std::string path;
        uint32_t code;
        const wchar_t* type;
    };
    const Case cases[] = {
        {true, clip, kAVCode, L"AV Fondation Player"},
        {false, clip, kFFmpegCode, L"FFMPEG Player"},
        {true, sound, kFFmpegCode, L"FFMPEG Player"},
    };
    for (const Case& c : cases) {
        SetAVFirst(c.avFirst);
        uint32_t code = 0;
        SourcePtr source = Open(c.path, &code);
        ASSERT_TRUE(source) << c.path;
        EXPECT_EQ(code, c.code) << c.path << " first " << c.avFirst;
        EXPECT_STREQ(source->GetTypeName(), c.type);
    }
}

TEST_F(LinuxAVMoviePlayerTest, InitReadsSizeDurationRateAndTheFormatText)
{
    uint32_t code = 0;
    SourcePtr source = Open(WriteClip(), &code);
    ASSERT_TRUE(source);
    auto* player = dynamic_cast<LinuxAVMoviePlayer*>(source.get());
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetWidth(), 128);
    EXPECT_EQ(player->GetHeight(), 96);
    EXPECT_NEAR(player->GetDuration(), 1.6, 0.0401);
    EXPECT_DOUBLE_EQ(player->GetFrameDuration(), 0.04);
    EXPECT_FALSE(player->HasAlpha());
    EXPECT_TRUE(player->UsesWorkerThread());
    EXPECT_FALSE(player->UsesClientStorage());
    EXPECT_TRUE(player->HasFrameTextures());
    const std::wstring info = player->GetInfoText();
    EXPECT_EQ(info.rfind(L"Video avc1 24 bits ", 0), 0u) << info;
    EXPECT_NE(info.find(L" - Audio  0.0"), std::wstring::npos) << info;
}

// One request after another: the picture shown, whether the wrapper seeked,
// and how many pictures it read past.
struct StepCase {
    const char* name;
    double first;
    double second;
    int shown;
    int seeks;
    int dropped;
    bool endOfLoop;
};

class LinuxAVMovieSteps : public LinuxAVMoviePlayerTest, public testing::WithParamInterface<StepCase> {};

TEST_P(LinuxAVMovieSteps, ReadsForwardsDroppingWhatIsPastAndSeeksOnlyForLongOrBackwardJumps)
{
    const StepCase& c = GetParam();
    const std::string path = WriteClip();
    const PlayersTest::ReferencePictures reference(path, PlayersTest::Output::BgraFast, "yuv420p",
                                                   PlayersTest::Yuv::YuvMatrix::VideoRangeBT601);
    ASSERT_EQ(reference.Count(), static_cast<size_t>(kFrames));
    SourcePtr source = Open(path);
    auto* player = dynamic_cast<LinuxAVMoviePlayer*>(source.get());
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    VisualSourceFrame* frame = player->AcquireFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->bitmap, nullptr);

    Request(player, frame, c.first);
    const ZEL_AV_Player* wrapper = player->GetWrapper();
    const int seeks = wrapper->GetSeekCount();
    const int dropped = wrapper->GetDroppedFrames();
    log_.TakeNew();
    Request(player, frame, c.second);
    EXPECT_EQ(wrapper->GetSeekCount() - seeks, c.seeks);
    EXPECT_EQ(wrapper->GetDroppedFrames() - dropped, c.dropped);
    const std::string text = log_.TakeNew();
    EXPECT_EQ(ZelTest::CountOccurrences(text, "MoveToTime : End of loop"), c.endOfLoop ? 1 : 0) << text;
    const PixelBuffer* bitmap = frame->bitmap;
    ASSERT_NE(bitmap->GetData(), nullptr);
    EXPECT_EQ(ReadNumberBgra(bitmap->GetData(), bitmap->GetPitch(), bitmap->GetWidth(), bitmap->GetHeight()), c.shown);
    EXPECT_NEAR(player->GetDecodedTime(), c.shown * 0.04, 1e-9);
    EXPECT_EQ(Rows(bitmap->GetData(), bitmap->GetPitch(), bitmap->GetWidth(), bitmap->GetHeight()),
              reference.At(c.shown));
    player->ReleaseFrame(frame);
    source->Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Requests, LinuxAVMovieSteps,
    testing::Values(StepCase{"InsideTheCurrentPicture", 0.0, 0.03, 0, 0, 0, false},
                    StepCase{"NextPicture", 0.0, 0.04, 1, 0, 0, false},
                    StepCase{"NineTenthsAhead", 0.0, 0.9, 22, 0, 21, false},
                    StepCase{"ElevenTenthsAhead", 0.0, 1.1, 27, 1, 0, false},
                    StepCase{"Backwards", 0.5, 0.3, 7, 1, 0, false},
                    StepCase{"BeyondTheEnd", 1.5, 2.0, 37, 0, 2, true}),
    [](const testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

// Threads by slices: pictures of one slice (H.264 as x264 writes it by
// default, in MP4 or a transport stream) decode side by side in FFmpeg's
// frame threads, pictures of several slices in eight slice threads, and a
// codec whose slices are not counted keeps the slice threads. Played forward
// picture by picture, then (where the file's seeks land on key frames) back
// and ahead, every request shows FFmpeg's own decode of the picture it
// covers.
struct ThreadingCase {
    const char* name;
    const char* file;
    VideoCodec codec;
    int slices;
    // A transport stream's seeks land between key frames, which this player
    // does not look behind: it is only played forward.
    bool seeks;
    int threadType;
    // kAnyThreads: as many as FFmpeg's default threading takes, more than one.
    int threads;
};
constexpr int kAnyThreads = -1;

class LinuxAVMovieThreading : public LinuxAVMoviePlayerTest, public testing::WithParamInterface<ThreadingCase> {};

TEST_P(LinuxAVMovieThreading, PicturesOfOneSliceDecodeInFrameThreadsAndEveryRequestShowsItsPicture)
{
    const ThreadingCase& c = GetParam();
    MovieSpec spec;
    spec.video = c.codec;
    spec.frameCount = kFrames;
    spec.slices = c.slices;
    const std::string path = Write(c.file, spec);
    const PlayersTest::ReferencePictures reference(path, PlayersTest::Output::BgraFast, "yuv420p",
                                                   PlayersTest::Yuv::YuvMatrix::VideoRangeBT601);
    ASSERT_EQ(reference.Count(), static_cast<size_t>(kFrames));
    std::unique_ptr<LinuxAVMoviePlayer> player = std::make_unique<LinuxAVMoviePlayer>(Utf8ToWide(path).c_str());
    ASSERT_TRUE(player->Open());
    ASSERT_TRUE(player->Start(true));
    VisualSourceFrame* frame = player->AcquireFrame();
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(frame->bitmap, nullptr);
    std::vector<int> requests;
    for (int k = 0; k < kFrames; ++k) {
        requests.push_back(k);
    }
    // A seek back and a jump ahead, each followed by forward steps.
    if (c.seeks) {
        requests.insert(requests.end(), {5, 6, 7, 33, 34, 35});
    }
    for (const int k : requests) {
        SCOPED_TRACE(testing::Message() << "picture " << k);
        Request(player.get(), frame, k * 0.04);
        const PixelBuffer* bitmap = frame->bitmap;
        ASSERT_NE(bitmap->GetData(), nullptr);
        EXPECT_NEAR(player->GetDecodedTime(), k * 0.04, 1e-9);
        EXPECT_EQ(Rows(bitmap->GetData(), bitmap->GetPitch(), bitmap->GetWidth(), bitmap->GetHeight()),
                  reference.At(k));
    }
    const ZEL_AV_Player* wrapper = player->GetWrapper();
    EXPECT_EQ(wrapper->GetDecoderThreadType(), c.threadType);
    if (c.threads == kAnyThreads) {
        EXPECT_GT(wrapper->GetDecoderThreadCount(), 1);
    } else {
        EXPECT_EQ(wrapper->GetDecoderThreadCount(), c.threads);
    }
    player->ReleaseFrame(frame);
    player->Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Slices, LinuxAVMovieThreading,
    testing::Values(ThreadingCase{"OneSlice", "one.mp4", VideoCodec::H264, 1, true, FF_THREAD_FRAME, kAnyThreads},
                    ThreadingCase{"OneSliceTransportStream", "one.ts", VideoCodec::H264, 1, false, FF_THREAD_FRAME,
                                  kAnyThreads},
                    ThreadingCase{"FourSlices", "four.mp4", VideoCodec::H264, 4, true, FF_THREAD_SLICE, 8},
                    ThreadingCase{"Mpeg4", "mpeg4.avi", VideoCodec::MPEG4, 0, true, 0, 1}),
    [](const testing::TestParamInfo<ThreadingCase>& info) { return std::string(info.param.name); });

// Pictures of 2 MB and more are converted into ring slots of their own
// mapping (on huge pages where the kernel has them): played forward through
// both slots, then again after a stop freed them, every request shows
// FFmpeg's own decode of its picture, in order, none lost, in rows of whole
// 128-byte blocks.
TEST_F(LinuxAVMoviePlayerTest, LargePicturesAreDeliveredInOrderWithFFmpegsPixelsAlsoAfterAStop)
{
    constexpr int kLargeFrames = 12;
    MovieSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.frameCount = kLargeFrames;
    const std::string path = Write("large.mp4", spec);
    const PlayersTest::ReferencePictures reference(path, PlayersTest::Output::BgraFast, "yuv420p",
                                                   PlayersTest::Yuv::YuvMatrix::VideoRangeBT601);
    ASSERT_EQ(reference.Count(), static_cast<size_t>(kLargeFrames));
    std::unique_ptr<LinuxAVMoviePlayer> player = std::make_unique<LinuxAVMoviePlayer>(Utf8ToWide(path).c_str());
    ASSERT_TRUE(player->Open());
    for (int play = 0; play < 2; ++play) {
        ASSERT_TRUE(player->Start(true));
        VisualSourceFrame* frame = player->AcquireFrame();
        ASSERT_NE(frame, nullptr);
        ASSERT_NE(frame->bitmap, nullptr);
        for (int k = 0; k < kLargeFrames; ++k) {
            SCOPED_TRACE(testing::Message() << "play " << play << ", picture " << k);
            Request(player.get(), frame, k * 0.04);
            const PixelBuffer* bitmap = frame->bitmap;
            ASSERT_NE(bitmap->GetData(), nullptr);
            ASSERT_EQ(bitmap->GetWidth(), 1280);
            ASSERT_EQ(bitmap->GetHeight(), 720);
            EXPECT_EQ(bitmap->GetPitch() % 128, 0);
            EXPECT_NEAR(player->GetDecodedTime(), k * 0.04, 1e-9);
            EXPECT_EQ(Rows(bitmap->GetData(), bitmap->GetPitch(), 1280, 720), reference.At(k));
        }
        EXPECT_EQ(player->GetWrapper()->GetDroppedFrames(), 0);
        player->ReleaseFrame(frame);
        player->Stop();
    }
}

// Stop frees the ring: the next play starts afresh from the first request.
TEST_F(LinuxAVMoviePlayerTest, AfterAStopTheNextPlayDeliversFromItsFirstRequest)
{
    SourcePtr source = Open(WriteClip());
    auto* player = dynamic_cast<LinuxAVMoviePlayer*>(source.get());
    ASSERT_NE(player, nullptr);
    for (const double t : {1.2, 0.2}) {
        ASSERT_TRUE(player->Start(true));
        VisualSourceFrame* frame = player->AcquireFrame();
        Request(player, frame, t);
        ASSERT_NE(frame->bitmap->GetData(), nullptr);
        EXPECT_EQ(ReadNumberBgra(frame->bitmap->GetData(), frame->bitmap->GetPitch(), 128, 96),
                  static_cast<int>(t / 0.04 + 1e-9));
        player->ReleaseFrame(frame);
        source->Stop();
    }
}

TEST_F(LinuxAVMoviePlayerTest, ASnapshotShowsThePictureAtItsPosition)
{
    SourcePtr source = Open(WriteClip());
    ASSERT_TRUE(source);
    const PixelBuffer* snapshot = source->GetSnapshot(0.5f);
    ASSERT_NE(snapshot, nullptr);
    ASSERT_NE(snapshot->GetData(), nullptr);
    EXPECT_EQ(ReadNumberBgra(snapshot->GetData(), snapshot->GetPitch(), snapshot->GetWidth(), snapshot->GetHeight()),
              20);
    EXPECT_EQ(source->GetSnapshot(0.5f), snapshot);
    EXPECT_EQ(source->GetUseCount(), 0);
}

// One picture and ten seconds of sound: half-way there is no picture.
TEST_F(LinuxAVMoviePlayerTest, ASnapshotThatNeverGetsAPictureIsNullAfterOneSecond)
{
    MovieSpec spec;
    spec.frameCount = 1;
    spec.audio = AudioCodec::AAC;
    spec.audioSeconds = 10.0;
    SourcePtr source = Open(Write("short.mov", spec));
    auto* player = dynamic_cast<LinuxAVMoviePlayer*>(source.get());
    ASSERT_NE(player, nullptr);
    EXPECT_GT(player->GetDuration(), 5.0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(source->GetSnapshot(0.5f), nullptr);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(990));
    EXPECT_EQ(source->GetUseCount(), 0);
}

// With the engine's renderer known to the composition service, pictures go
// into the player's own texture in the shared context; the renderer's
// context reads them back.
TEST_F(LinuxAVMoviePlayerTest, TextureDeliveryUploadsFFmpegsPictureIntoTheSharedTexture)
{
    struct ServiceRelease {
        ~ServiceRelease() { GPU_OLD::Service::Release(); }
    } release;
    std::unique_ptr<GPU_OLD::Renderer> renderer = ZelTest::MakeOffscreenRenderer({64, 48});
    ASSERT_NE(renderer, nullptr);
    QuartzComposerService* composition = QuartzComposerService::Instance();
    composition->Install();
    ASSERT_TRUE(composition->SetRenderer(renderer.get()));
    GPU_OLD::GLContext* shared = composition->GetSharedContext();
    ASSERT_NE(shared, nullptr);

    const std::string path = WriteClip();
    const PlayersTest::ReferencePictures reference(path, PlayersTest::Output::BgraFast, "yuv420p",
                                                   PlayersTest::Yuv::YuvMatrix::VideoRangeBT601);
    {
        SourcePtr source = Open(path);
        auto* player = dynamic_cast<LinuxAVMoviePlayer*>(source.get());
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->GetSharedContext(), shared);
        ASSERT_TRUE(player->Start(true));
        VisualSourceFrame* frame = player->AcquireFrame();
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->bitmap, nullptr);
        for (const double t : {0.0, 0.5, 0.51, 0.2}) {
            SCOPED_TRACE(testing::Message() << "request " << t << " s");
            Request(player, frame, t);
            const int expected = static_cast<int>(t / 0.04 + 1e-9);
            EXPECT_EQ(player->HasNewFrame(), t != 0.51);
            ASSERT_NE(frame->GetTexture(), nullptr);
            std::vector<uint8_t> pixels(128 * 96 * 4);
            {
                GPU_OLD::ScopedCurrentContext current(shared);
                ASSERT_TRUE(current.IsCurrent());
                glBindTexture(GL_TEXTURE_2D, player->GetDeliveryTextureName());
                glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
                glBindTexture(GL_TEXTURE_2D, 0);
            }
            EXPECT_EQ(ReadNumberBgra(pixels.data(), 128 * 4, 128, 96), expected);
            EXPECT_EQ(pixels, reference.At(expected));
        }
        player->ReleaseFrame(frame);
        source->Stop();
    }
    composition->ReleaseRenderer();
}

} // namespace

namespace {

// At a variable rate a picture may last longer than the frame period: a seek
// to its last part shows that picture, not the one after it nor the one
// shown before the seek.
TEST_F(LinuxAVMoviePlayerTest, ASeekIntoTheLastPartOfALongPictureShowsThatPicture)
{
    MovieSpec spec;
    spec.frameCount = 30;
    spec.maxBFrames = 3;
    // 30, 40 and 50 ms: picture n lasts 50 ms when n % 3 is 2.
    spec.ticksPerFrame = 4;
    spec.frameTicks = {3, 4, 5};
    const std::string path = Write("variable.mp4", spec);
    const DecodedMovie movie = DecodeMovie(path, "bgra", 0);
    ASSERT_EQ(movie.error, "");
    ASSERT_EQ(movie.pictures.size(), 30u);
    std::unique_ptr<LinuxAVMoviePlayer> player = std::make_unique<LinuxAVMoviePlayer>(Utf8ToWide(path).c_str());
    ASSERT_TRUE(player->Open());
    ASSERT_TRUE(player->Start(true));
    VisualSourceFrame* frame = player->AcquireFrame();
    ASSERT_NE(frame, nullptr);
    Request(player.get(), frame, movie.pictures[29].seconds);
    // Back, back, a jump ahead read forwards, back.
    for (const int k : {20, 8, 26, 2}) {
        SCOPED_TRACE(testing::Message() << "picture " << k);
        const double start = movie.pictures[k].seconds;
        const double t = start + 0.9 * (movie.pictures[k + 1].seconds - start);
        Request(player.get(), frame, t);
        const PixelBuffer* bitmap = frame->bitmap;
        ASSERT_NE(bitmap->GetData(), nullptr);
        EXPECT_EQ(ReadNumberBgra(bitmap->GetData(), bitmap->GetPitch(), bitmap->GetWidth(), bitmap->GetHeight()), k);
        EXPECT_NEAR(player->GetDecodedTime(), start, 1e-5);
    }
    player->ReleaseFrame(frame);
    player->Stop();
}

// A request before the first picture leaves that picture waiting in the ring
// while the frame still holds the picture shown before; a later request past
// the waiting one reads on instead of finding the ring full.
TEST_F(LinuxAVMoviePlayerTest, APictureThatWaitedAndWasPassedGivesItsSlotBack)
{
    SourcePtr source = Open(WriteClip());
    auto* player = dynamic_cast<LinuxAVMoviePlayer*>(source.get());
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(player->Start(true));
    VisualSourceFrame* frame = player->AcquireFrame();
    const PixelBuffer* bitmap = frame->bitmap;
    Request(player, frame, 0.2);
    ASSERT_EQ(ReadNumberBgra(bitmap->GetData(), bitmap->GetPitch(), 128, 96), 5);
    Request(player, frame, -0.02);
    EXPECT_EQ(ReadNumberBgra(bitmap->GetData(), bitmap->GetPitch(), 128, 96), 5);
    log_.TakeNew();
    for (int k = 2; k < 6; ++k) {
        Request(player, frame, k * 0.04);
        EXPECT_EQ(ReadNumberBgra(bitmap->GetData(), bitmap->GetPitch(), 128, 96), k);
    }
    const std::string text = log_.TakeNew();
    EXPECT_EQ(ZelTest::CountOccurrences(text, "Internal buffer full"), 0) << text;
    player->ReleaseFrame(frame);
    source->Stop();
}

} // namespace
