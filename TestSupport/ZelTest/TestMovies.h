#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Small movie files written with the FFmpeg libraries, for the movie players'
// tests and benchmarks. Every picture carries its frame number as a grid of
// big light and dark cells, so the number survives lossy compression, scaling
// of the colours and any of the players' conversions; the sound carries a
// pattern the tests can find again in the mixed output.
namespace ZelTest::TestMovies {

enum class VideoCodec { None, H264, MPEG4, MJPEG, ProRes };
enum class AudioCodec { None, PCM, AAC, MP3 };

// The number of frame n is n modulo this.
inline constexpr int kNumberLimit = 1 << 14;
// AAC and MP3 carry a sine of this frequency at half of full scale.
inline constexpr int kToneHz = 1000;

struct MovieSpec {
    VideoCodec video = VideoCodec::H264;
    int width = 128;
    int height = 96;
    // Frames per second as a fraction.
    int rateNum = 25;
    int rateDen = 1;
    int frameCount = 25;
    // A variable frame rate: when not empty, picture n lasts frameTicks[n %
    // size] ticks of 1 / (rate x ticksPerFrame) seconds, and the rate is only
    // the nominal one; empty, every picture lasts one period.
    std::vector<int> frameTicks;
    int ticksPerFrame = 1;
    // An FFmpeg pixel format name ("yuv420p", "yuv422p", "yuvj422p",
    // "yuv422p10le", ...); empty: the codec's usual one (yuv420p, yuvj420p
    // for MJPEG, yuv422p10le for ProRes).
    std::string pixelFormat;
    // Frames from one key frame to the next; 1 makes every frame a key frame.
    int gopSize = 12;
    // B-frames between reference frames (H.264 and MPEG-4).
    int maxBFrames = 0;
    // Slices per picture (H.264 and MPEG-4); 0 is the encoder's choice.
    int slices = 0;

    AudioCodec audio = AudioCodec::None;
    int sampleRate = 48000;
    int channels = 2;
    // Length of the sound; 0 means as long as the pictures.
    double audioSeconds = 0.0;

    // A still picture stream marked as attached picture (cover art), a PNG
    // showing coverNumber; only in ".mp4", ".m4a", ".mp3" and ".flac" files.
    bool cover = false;
    int coverWidth = 64;
    int coverHeight = 64;
    int coverNumber = 0;
};

// Writes the file; the container follows the name's extension (".mov",
// ".mp4", ".avi", ".mkv", ".mp3", ...). Empty on success, else what failed.
std::string WriteMovie(const std::string& path, const MovieSpec& spec);

// The frame number painted into a picture, or -1 when the picture does not
// show a readable number (black, grey, noise, a wrong size). BGRA is 4 bytes
// per pixel; UYVY is 2 bytes per pixel, chroma first; luma reads any format
// whose luma samples are 8 bits, step bytes apart.
int ReadNumberBgra(const uint8_t* pixels, int pitch, int width, int height);
int ReadNumberUyvy(const uint8_t* pixels, int pitch, int width, int height);
int ReadNumberLuma(const uint8_t* luma, int pitch, int step, int width, int height);

// The two 16-bit samples that carry frame position k of the PCM pattern
// (stereo only); a pair is never 0, so silence is told apart.
std::pair<int16_t, int16_t> SoundCode(int64_t k);
// The position k of a pair of the pattern, or -1 for silence or a pair that
// is not part of it.
int64_t SoundPosition(int16_t left, int16_t right);

// One picture as FFmpeg decodes it, converted by swscale.
struct DecodedPicture {
    int64_t pts = 0;       // best-effort time stamp in the stream's time base
    double seconds = 0.0;  // pts in seconds from the stream's first picture
    bool key = false;
    int number = -1;       // the painted number, read back
    int pitch = 0;         // bytes per row, rows not padded
    std::vector<uint8_t> pixels;
};

struct DecodedMovie {
    std::string error;  // empty on success
    int width = 0;
    int height = 0;
    std::string sourceFormat;  // the decoder's pixel format name
    std::vector<DecodedPicture> pictures;
};

// Every picture of the best video stream in decode-output order (the decoder
// drained at the end), converted to the pixel format named (for example
// "bgra" or "uyvy422") with the swscale flags given, single-threaded.
DecodedMovie DecodeMovie(const std::string& path, const std::string& format, int swsFlags);

} // namespace ZelTest::TestMovies
