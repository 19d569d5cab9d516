/*
 * Writes small movies and sound files into a temporary directory, decodes them again and checks
 * that each picture and sample still tells its own position. Pictures come back through
 * DecodeMovie, while sound goes through the local DecodeSound, which uses the FFmpeg libraries
 * directly. A MovieSpec describes each file, and WriteMovie answers an empty string on success, so
 * the tests stop there before decoding a file that was not written. Lossy sound cannot keep exact
 * sample values and is judged by its loudness and pitch instead.
 */
#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ZelTest/TempDir.h"
#include "ZelTest/TestMovies.h"

// The generated test movies decode, with FFmpeg's own decoders, to pictures
// whose painted numbers are the frame numbers, and to the sound pattern.
namespace {

using namespace ZelTest::TestMovies;

// One row of the codec table. An empty pixelFormat names no format for the writer, but
// decodedFormat still says what the decoder must report, such as yuv420p for H264.
struct MovieCase {
    const char* name;
    const char* file;
    VideoCodec codec;
    const char* pixelFormat;
    const char* decodedFormat;
    int width;
    int height;
    int gop;
    int bFrames;
};

class TestMovieCodecs : public testing::TestWithParam<MovieCase> {};

TEST_P(TestMovieCodecs, EveryPictureReadsBackAsItsFrameNumber)
{
    const MovieCase& c = GetParam();
    ZelTest::TempDir dir;
    const std::string path = (dir.path() / c.file).string();
    MovieSpec spec;
    spec.video = c.codec;
    spec.pixelFormat = c.pixelFormat;
    spec.width = c.width;
    spec.height = c.height;
    spec.frameCount = 30;
    spec.gopSize = c.gop;
    spec.maxBFrames = c.bFrames;
    ASSERT_EQ(WriteMovie(path, spec), "");

    // The number has to survive the conversion to RGB as well as the one to packed YUV, so the
    // same file is decoded twice.
    for (const char* format : {"bgra", "uyvy422"}) {
        const DecodedMovie movie = DecodeMovie(path, format, SWS_FAST_BILINEAR);
        ASSERT_EQ(movie.error, "") << format;
        EXPECT_EQ(movie.width, c.width);
        EXPECT_EQ(movie.height, c.height);
        EXPECT_EQ(movie.sourceFormat, c.decodedFormat);
        // This has to stop the test on a wrong count, because the loop below indexes 30 pictures.
        ASSERT_EQ(movie.pictures.size(), 30u) << format;
        for (int n = 0; n < 30; ++n) {
            const DecodedPicture& picture = movie.pictures[static_cast<std::size_t>(n)];
            EXPECT_EQ(picture.number, n) << format << " picture " << n;
            // The movies run at 25 pictures a second, so picture 10 belongs at 0.4 s. With
            // B-frames the stored order differs from the shown one, and the numbers and times here
            // follow the shown one.
            EXPECT_NEAR(picture.seconds, n / 25.0, 1e-6) << format << " picture " << n;
            // Key pictures fall on multiples of the group size: 0, 12 and 24 for a group of 12,
            // and every picture for a group of 1.
            EXPECT_EQ(picture.key, n % c.gop == 0) << format << " picture " << n;
        }
    }
}

// The name of each case becomes part of the test's name, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Codecs, TestMovieCodecs,
    testing::Values(MovieCase{"H264", "h264.mp4", VideoCodec::H264, "", "yuv420p", 128, 96, 10, 0},
                    MovieCase{"H264BFrames", "h264b.mov", VideoCodec::H264, "", "yuv420p", 160, 90, 12, 2},
                    MovieCase{"H264Yuv422", "h264_422.mkv", VideoCodec::H264, "yuv422p", "yuv422p", 128, 96, 8, 0},
                    MovieCase{"MPEG4", "mpeg4.avi", VideoCodec::MPEG4, "", "yuv420p", 128, 96, 6, 0},
                    MovieCase{"MJPEG", "mjpeg.mov", VideoCodec::MJPEG, "", "yuvj420p", 96, 64, 1, 0},
                    MovieCase{"MJPEG422", "mjpeg422.avi", VideoCodec::MJPEG, "yuvj422p", "yuvj422p", 96, 64, 1, 0},
                    MovieCase{"ProRes", "prores.mov", VideoCodec::ProRes, "", "yuv422p10le", 128, 96, 1, 0}),
    [](const testing::TestParamInfo<MovieCase>& info) { return std::string(info.param.name); });

TEST(TestMovieNumbers, UniformAndTooSmallPicturesHaveNoNumber)
{
    std::vector<uint8_t> black(64 * 64 * 4, 0);
    std::vector<uint8_t> white(64 * 64 * 4, 255);
    // The answer for "no number" is -1, since 0 is a valid frame number.
    EXPECT_EQ(ReadNumberBgra(black.data(), 64 * 4, 64, 64), -1);
    EXPECT_EQ(ReadNumberBgra(white.data(), 64 * 4, 64, 64), -1);
    EXPECT_EQ(ReadNumberBgra(nullptr, 64 * 4, 64, 64), -1);
    EXPECT_EQ(ReadNumberLuma(black.data(), 8, 1, 8, 8), -1);
}

TEST(TestMovieSound, CodeAndPositionAreInverse)
{
    // 16383 and 16384 lie on either side of 2^14, and the last value is one minute at 48 kHz.
    for (int64_t k : {int64_t{0}, int64_t{1}, int64_t{16383}, int64_t{16384}, int64_t{48000 * 60}}) {
        const auto [left, right] = SoundCode(k);
        EXPECT_EQ(SoundPosition(left, right), k);
    }
    // Silence is not position 0: the code of sample 0 must therefore differ from the pair (0, 0).
    EXPECT_EQ(SoundPosition(0, 0), -1);
    EXPECT_EQ(SoundPosition(-5, 3), -1);
}

// Every sample of the file's audio stream: channel 0 as floats and, for
// 16-bit stereo, the pairs; and whether the file has a cover picture.
struct DecodedSound {
    int rate = 0;
    int channels = 0;
    std::vector<int16_t> pairs;  // 16-bit interleaved stereo, when the decoder gives S16
    std::vector<float> first;    // channel 0 as -1 .. 1
    bool cover = false;
};

// Decodes the best audio stream from start to end. If the file does not open or has no audio, the
// rate and the sample lists stay at zero and empty, which the callers' checks then report.
DecodedSound DecodeSound(const std::string& path)
{
    DecodedSound sound;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) {
        return sound;
    }
    // Closes the input on every return below. avformat_close_input wants the address of a pointer,
    // which the lambda's own parameter provides.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> closer(
        input, [](AVFormatContext* c) { avformat_close_input(&c); });
    avformat_find_stream_info(input, nullptr);
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Covers are looked for before the return for a missing audio stream, so the flag is also set
    // for a file without sound.
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        if (input->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) {
            sound.cover = true;
        }
    }
    if (index < 0) {
        return sound;
    }
    AVStream* stream = input->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    avcodec_open2(decoder, codec, nullptr);
    sound.rate = decoder->sample_rate;
    sound.channels = decoder->ch_layout.nb_channels;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    // One packet may give no frame or several, so this takes frames until the decoder answers with
    // an error code, which also stands for "needs more input" and "finished".
    auto take = [&] {
        while (avcodec_receive_frame(decoder, frame) >= 0) {
            const auto format = static_cast<AVSampleFormat>(frame->format);
            for (int i = 0; i < frame->nb_samples; ++i) {
                // S16 is interleaved, so sample i of channel 0 lies at i * channels. FLTP keeps
                // each channel in a plane of its own, and data[0] is channel 0 alone. Samples of
                // other formats are not collected.
                if (format == AV_SAMPLE_FMT_S16) {
                    const auto* s = reinterpret_cast<const int16_t*>(frame->data[0]) + i * sound.channels;
                    sound.first.push_back(s[0] / 32768.0f);
                    if (sound.channels == 2) {
                        sound.pairs.push_back(s[0]);
                        sound.pairs.push_back(s[1]);
                    }
                } else if (format == AV_SAMPLE_FMT_FLTP) {
                    sound.first.push_back(reinterpret_cast<const float*>(frame->data[0])[i]);
                }
            }
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            take();
        }
        // Each read hands over a new reference, so packets of the other streams must be released
        // here too.
        av_packet_unref(packet);
    }
    // A null packet tells the decoder that the input has ended. It then gives out the frames it
    // still holds back, which would otherwise be missing from the end.
    avcodec_send_packet(decoder, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    return sound;
}

TEST(TestMovieSound, PcmTrackCarriesThePositionOfEverySample)
{
    ZelTest::TempDir dir;
    const std::string path = (dir.path() / "sound.mov").string();
    MovieSpec spec;
    // 25 pictures last one second, hence the 44100 sample pairs expected below.
    spec.frameCount = 25;
    spec.audio = AudioCodec::PCM;
    spec.sampleRate = 44100;
    ASSERT_EQ(WriteMovie(path, spec), "");

    const DecodedSound sound = DecodeSound(path);
    EXPECT_EQ(sound.rate, 44100);
    ASSERT_EQ(sound.channels, 2);
    ASSERT_EQ(sound.pairs.size(), 2u * 44100u);
    for (std::size_t k = 0; k < sound.pairs.size() / 2; ++k) {
        // PCM is lossless, so a dropped, doubled or shifted sample shows up at the first k it
        // affects.
        ASSERT_EQ(SoundPosition(sound.pairs[2 * k], sound.pairs[2 * k + 1]), static_cast<int64_t>(k));
    }
    const DecodedMovie movie = DecodeMovie(path, "bgra", SWS_FAST_BILINEAR);
    ASSERT_EQ(movie.pictures.size(), 25u);
    EXPECT_EQ(movie.pictures[24].number, 24);
}

TEST(TestMovieSound, MovieWithSoundAndCoverPicture)
{
    ZelTest::TempDir dir;
    const std::string path = (dir.path() / "cover.mp4").string();
    MovieSpec spec;
    spec.frameCount = 25;
    spec.audio = AudioCodec::AAC;
    spec.cover = true;
    spec.coverNumber = 77;
    ASSERT_EQ(WriteMovie(path, spec), "");

    const DecodedSound sound = DecodeSound(path);
    EXPECT_TRUE(sound.cover);
    EXPECT_EQ(sound.rate, 48000);
    // AAC codes whole blocks of samples, so the decoded sound may run a little past the one second
    // of pictures.
    EXPECT_GE(sound.first.size(), 48000u);
    // The moving pictures are the ones found, not the cover.
    const DecodedMovie movie = DecodeMovie(path, "bgra", SWS_FAST_BILINEAR);
    ASSERT_EQ(movie.pictures.size(), 25u);
    EXPECT_EQ(movie.pictures[24].number, 24);

    // Only the file name differs from the spec that worked above: a cover in a .mov has to be
    // refused with an error text.
    spec.cover = true;
    EXPECT_NE(WriteMovie((dir.path() / "cover.mov").string(), spec), "");
}

TEST(TestMovieSound, LossyTracksCarryTheTone)
{
    for (AudioCodec codec : {AudioCodec::AAC, AudioCodec::MP3}) {
        ZelTest::TempDir dir;
        const std::string path = (dir.path() / (codec == AudioCodec::AAC ? "tone.m4a" : "tone.mp3")).string();
        MovieSpec spec;
        spec.video = VideoCodec::None;
        spec.audio = codec;
        spec.sampleRate = 44100;
        spec.audioSeconds = 1.0;
        spec.cover = codec == AudioCodec::MP3;
        spec.coverNumber = 5;
        ASSERT_EQ(WriteMovie(path, spec), "");

        const DecodedSound sound = DecodeSound(path);
        ASSERT_GE(sound.first.size(), 44100u);
        // Away from the encoder's start-up: a 1 kHz sine of amplitude 0.5.
        double energy = 0.0;
        int crossings = 0;
        // The window is half a second long and ends at sample 30241, well inside the 44100 or more
        // decoded.
        for (std::size_t i = 8192; i < 8192 + 22050; ++i) {
            energy += sound.first[i] * sound.first[i];
            crossings += (sound.first[i - 1] < 0.0f) != (sound.first[i] < 0.0f);
        }
        // A sine's effective value is its amplitude divided by the square root of 2, here about
        // 0.354.
        EXPECT_NEAR(std::sqrt(energy / 22050), 0.5 / std::sqrt(2.0), 0.03);
        // Half a second of 1 kHz is 500 periods, and each crosses zero twice.
        EXPECT_NEAR(crossings, 1000, 4);
        if (codec == AudioCodec::MP3) {
            EXPECT_TRUE(sound.cover);
            // With no moving pictures in the file, the cover itself is decoded, as a movie of one
            // picture.
            const DecodedMovie cover = DecodeMovie(path, "bgra", SWS_FAST_BILINEAR);
            ASSERT_EQ(cover.error, "");
            ASSERT_EQ(cover.pictures.size(), 1u);
            EXPECT_EQ(cover.pictures[0].number, 5);
        }
    }
}

} // namespace
