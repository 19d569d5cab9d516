#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "ColorSpaceConversion/YuvConversion.h"
#include "PlayersTestSupport.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGJobPool.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMovieLoader.h"
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayer.h"
#include "System/FileKinds.h"
#include "System/SetupData.h"
#include "System/WideText.h"
#include "ZelTest/TestMovies.h"

// Movie files written with libavcodec open through the visual-source service
// on the test's thread, decode on the player's worker thread, and deliver for
// each requested time the picture the time logic selects, byte for byte as
// FFmpeg decodes it after the same conversion.
namespace {

using namespace ZelTest::TestMovies;
namespace Yuv = Zel::ColorSpaceConversion;

constexpr double kFrame = 0.04; // 25 frames per second

// Which converter the player applies to BGRA pictures.
enum class Output { Uyvy, BgraFast };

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

// FFmpeg's picture in the player's layout: through swscale for UYVY, through
// the same fast converter for BGRA.
std::vector<uint8_t> Reference(const std::string& path, Output output, const char* sourceFormat, int index,
                               int width, int height, Yuv::YuvMatrix matrix)
{
    if (output == Output::Uyvy) {
        const DecodedMovie movie = DecodeMovie(path, "uyvy422", SWS_FAST_BILINEAR);
        EXPECT_EQ(movie.error, "");
        return movie.pictures.at(static_cast<size_t>(index)).pixels;
    }
    const DecodedMovie planar = DecodeMovie(path, sourceFormat, 0);
    EXPECT_EQ(planar.error, "");
    const DecodedPicture& picture = planar.pictures.at(static_cast<size_t>(index));
    const AVPixelFormat format = av_get_pix_fmt(planar.sourceFormat.c_str());
    uint8_t* planes[4] = {};
    int pitches[4] = {};
    std::vector<uint8_t> source(picture.pixels);
    av_image_fill_arrays(planes, pitches, source.data(), format, width, height, 1);
    const uint8_t* const in[4] = {planes[0], planes[1], planes[2], planes[3]};
    const int64_t strides[4] = {pitches[0], pitches[1], pitches[2], pitches[3]};
    std::vector<uint8_t> bgra(static_cast<size_t>(width) * height * 4);
    switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
        Yuv::ConvertYUV420ToBGRA(in, strides, 255, width, height, bgra.data(), width * 4, matrix);
        break;
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
        Yuv::ConvertYUV422ToBGRA(in, strides, 255, width, height, bgra.data(), width * 4, matrix);
        break;
    case AV_PIX_FMT_YUV422P10LE:
        Yuv::ConvertYUV422P10ToBGRA(in, strides, 255, width, height, bgra.data(), width * 4, matrix);
        break;
    default:
        ADD_FAILURE() << "no converter for " << planar.sourceFormat;
    }
    return bgra;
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
    spec.width = 128;
    spec.height = 96;
    spec.frameCount = 40;
    const std::string path = Write(c.file, spec);

    int code = 0;
    SourcePtr source = Open(path, &code);
    ASSERT_TRUE(source);
    EXPECT_EQ(static_cast<uint32_t>(code), 0x474D4646u);
    FFMPEGMoviePlayer* player = AsPlayer(source);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetWidth(), 128);
    EXPECT_EQ(player->GetHeight(), 96);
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
        EXPECT_EQ(Rows(frame.get(), bytes), Reference(path, c.output, c.pixelFormat, expected, 128, 96, c.matrix));
    }
    frame.reset();
    source->Stop();
}

INSTANTIATE_TEST_SUITE_P(
    Codecs, FFMPEGMovieCodecs,
    testing::Values(
        CodecCase{"H264Uyvy", "h264.mp4", VideoCodec::H264, "yuv420p", 0, false, Output::Uyvy,
                  Yuv::YuvMatrix::VideoRangeBT601, "h264 - UYVY"},
        CodecCase{"H264BFramesUyvy", "h264b.mp4", VideoCodec::H264, "yuv420p", 2, false, Output::Uyvy,
                  Yuv::YuvMatrix::VideoRangeBT601, "h264 - UYVY"},
        CodecCase{"H264ForcedBgra", "h264.mov", VideoCodec::H264, "yuv420p", 0, true, Output::BgraFast,
                  Yuv::YuvMatrix::VideoRangeBT601, "h264 - RGB"},
        CodecCase{"Mpeg4Uyvy", "mpeg4.avi", VideoCodec::MPEG4, "yuv420p", 0, false, Output::Uyvy,
                  Yuv::YuvMatrix::VideoRangeBT601, "mpeg4 - UYVY"},
        CodecCase{"MjpegUyvy", "mjpeg.mov", VideoCodec::MJPEG, "yuvj422p", 0, false, Output::Uyvy,
                  Yuv::YuvMatrix::FullRangeBT601, "mjpeg - UYVY"},
        CodecCase{"MjpegForcedBgra", "mjpeg.avi", VideoCodec::MJPEG, "yuvj420p", 0, true, Output::BgraFast,
                  Yuv::YuvMatrix::FullRangeBT601, "mjpeg - RGB"},
        CodecCase{"ProResBgra", "prores.mov", VideoCodec::ProRes, "yuv422p10le", 0, false, Output::BgraFast,
                  Yuv::YuvMatrix::VideoRangeBT601, "prores - RGB - Multi Threaded"}),
    [](const testing::TestParamInfo<CodecCase>& info) { return std::string(info.param.name); });

} // namespace
