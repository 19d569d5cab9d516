/*
 * Writes test movies with FFmpeg whose pictures and sound carry their own position, and decodes
 * movies back to tell which picture is which. WriteMovie hands a spec to a MovieWriter, which
 * opens the container and encoders, paints each picture's number as a grid of light and dark
 * cells, interleaves pictures and sound by time, then drains the encoders and writes the trailer.
 * DecodeMovie runs the other way: it demuxes, decodes and converts each picture, then reads the
 * grid back. Painter and readers share the grid constants and CellIsLight's bit order, so a change
 * to one side must be matched on the other. Failures come back as text, with an empty string for
 * success, and the number readers give -1 when the grid does not hold a number.
 */
#include "ZelTest/TestMovies.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <cmath>
#include <memory>
#include <numeric>

namespace ZelTest::TestMovies {
namespace {

// The number's grid: cell 0 is always light and the last cell always dark,
// so an empty or uniform picture never reads as a number; the cells between
// hold the bits, lowest first, row by row.
constexpr int kColumns = 4;
constexpr int kRows = 4;
// Sixteen cells less the two fixed ones leave 14 bits, so numbers run from 0 to 16383; the
// assertion ties this to the limit the callers see.
constexpr int kBits = kColumns * kRows - 2;
static_assert((1 << kBits) == kNumberLimit);

// Light and dark cells in limited-range YUV, tinted so that swapped or lost
// chroma changes the converted colours.
constexpr uint8_t kLightY = 200, kLightU = 96, kLightV = 160;
constexpr uint8_t kDarkY = 40, kDarkU = 160, kDarkV = 96;
// A cell's mean luma reads light above, dark below; between is no number.
constexpr int kLightAbove = 150;
// The gap from 90 to 150 leaves room for coding loss and for a change of range: limited-range luma
// 200 becomes about 214 in full range and 40 about 28, so the same limits serve both.
constexpr int kDarkBelow = 90;

// The FFmpeg free functions take the address of a pointer and null it. Here that is the deleter's
// own parameter, so the unique_ptr's copy is not touched.
struct CodecContextFree {
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
struct FrameFree {
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct PacketFree {
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct ScalerFree {
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
};
// Closes the output file as well as the context. The file must go first, because its handle is
// kept in the context.
struct OutputFree {
    void operator()(AVFormatContext* context) const
    {
        // Formats flagged AVFMT_NOFILE do their own output, so their pb is not ours to close. When
        // writing stops before avio_open, pb is still null and avio_closep does nothing.
        if (!(context->oformat->flags & AVFMT_NOFILE)) {
            avio_closep(&context->pb);
        }
        avformat_free_context(context);
    }
};
struct InputFree {
    void operator()(AVFormatContext* context) const { avformat_close_input(&context); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using ScalerPtr = std::unique_ptr<SwsContext, ScalerFree>;

// Joins the name of the failed step with FFmpeg's text for its error code.
std::string ErrorText(const char* what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return std::string(what) + ": " + text;
}

// Gives the colour of one cell for a number. For 5, binary 101, cells 1 and 3 are light and cells
// 2 and 4 to 14 dark, while cell 0 stays light and cell 15 dark whatever the number.
bool CellIsLight(int number, int cell)
{
    if (cell == 0) {
        return true;
    }
    if (cell == kColumns * kRows - 1) {
        return false;
    }
    return ((number >> (cell - 1)) & 1) != 0;
}

// Paints number into an 8-bit 4:4:4 picture (limited range).
void PaintYuv444(AVFrame* picture, int number)
{
    const int width = picture->width;
    const int height = picture->height;
    for (int y = 0; y < height; ++y) {
        const int row = std::min(y * kRows / height, kRows - 1);
        uint8_t* py = picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0];
        uint8_t* pu = picture->data[1] + static_cast<std::ptrdiff_t>(y) * picture->linesize[1];
        uint8_t* pv = picture->data[2] + static_cast<std::ptrdiff_t>(y) * picture->linesize[2];
        // A row of cells, one run each: pixel x lies in column x * kColumns / width.
        for (int column = 0; column < kColumns; ++column) {
            // Both bounds round up, so a column ends exactly where the next begins, with no gap or
            // overlap. At width 10, column 1 covers pixels 3 and 4, and column 2 starts at 5. In a
            // picture narrower than four pixels some columns are empty and get length 0.
            const int begin = (column * width + kColumns - 1) / kColumns;
            const int end = ((column + 1) * width + kColumns - 1) / kColumns;
            const bool light = CellIsLight(number, row * kColumns + column);
            const auto length = static_cast<size_t>(std::max(end - begin, 0));
            std::memset(py + begin, light ? kLightY : kDarkY, length);
            std::memset(pu + begin, light ? kLightU : kDarkU, length);
            std::memset(pv + begin, light ? kLightV : kDarkV, length);
        }
    }
}

// Reads the grid through a function giving the luma of a pixel.
template <typename Luma>
int ReadNumber(int width, int height, Luma luma)
{
    // Needs at least 32 by 32 pixels. Each cell is then at least 8 by 8 and its central half at
    // least 4 by 4, so the mean below never divides by zero. The painter has no such limit: a
    // smaller movie can be written but reads as -1.
    if (width < 2 * kColumns * 4 || height < 2 * kRows * 4) {
        return -1;
    }
    int number = 0;
    for (int cell = 0; cell < kColumns * kRows; ++cell) {
        const int column = cell % kColumns;
        const int row = cell / kColumns;
        // The central half of the cell, away from blurred edges.
        const int x0 = column * width / kColumns;
        const int x1 = (column + 1) * width / kColumns;
        const int y0 = row * height / kRows;
        const int y1 = (row + 1) * height / kRows;
        // A quarter is cut from each side: at width 32, column 1 spans pixels 8 to 15 and is
        // sampled from 10 to 13. The margin also absorbs the pixel by which the painter's
        // rounded-up bounds can differ from these rounded-down ones.
        const int left = x0 + (x1 - x0) / 4;
        const int right = x1 - (x1 - x0) / 4;
        const int top = y0 + (y1 - y0) / 4;
        const int bottom = y1 - (y1 - y0) / 4;
        int64_t sum = 0;
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                sum += luma(x, y);
            }
        }
        const int64_t mean = sum / (static_cast<int64_t>(right - left) * (bottom - top));
        bool light;
        if (mean > kLightAbove) {
            light = true;
        } else if (mean < kDarkBelow) {
            light = false;
        } else {
            return -1;
        }
        // The two fixed cells carry no bits but must have their set colours, which turns away
        // black, white and inverted pictures. The other cells set bit cell - 1, the reverse of
        // CellIsLight.
        if (cell == 0 || cell == kColumns * kRows - 1) {
            if (light != (cell == 0)) {
                return -1;
            }
        } else if (light) {
            number |= 1 << (cell - 1);
        }
    }
    return number;
}

// Names the FFmpeg encoder for a codec. None gives null, which callers must not pass on to a
// string; AddStreams asks for a video or audio stream only when its codec is not None.
const char* EncoderName(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::H264:
        return "libx264";
    case VideoCodec::MPEG4:
        return "mpeg4";
    case VideoCodec::MJPEG:
        return "mjpeg";
    case VideoCodec::ProRes:
        return "prores_ks";
    case VideoCodec::None:
        break;
    }
    return nullptr;
}

// Same contract as the video overload. libmp3lame, like libx264 above, is an external library, so
// an FFmpeg build without it ends in the "no encoder" error.
const char* EncoderName(AudioCodec codec)
{
    switch (codec) {
    case AudioCodec::PCM:
        return "pcm_s16le";
    case AudioCodec::AAC:
        return "aac";
    case AudioCodec::MP3:
        return "libmp3lame";
    case AudioCodec::None:
        break;
    }
    return nullptr;
}

// The format used when the spec names none: full-range 4:2:0 for MJPEG, 10-bit 4:2:2 for ProRes
// and plain 4:2:0 otherwise. ReadNumberOfFrame reads only 8-bit luma, so the 10-bit pictures need
// a conversion to BGRA or UYVY to be read.
AVPixelFormat DefaultPixelFormat(VideoCodec codec)
{
    switch (codec) {
    case VideoCodec::MJPEG:
        return AV_PIX_FMT_YUVJ420P;
    case VideoCodec::ProRes:
        return AV_PIX_FMT_YUV422P10LE;
    default:
        return AV_PIX_FMT_YUV420P;
    }
}

// One stream being written: its encoder and the picture or sound it takes.
struct OutputStream {
    // Owned by the output context, not by this struct; null means the movie has no such stream,
    // which is how Write and WriteMedia decide what to do.
    AVStream* stream = nullptr;
    CodecContextPtr encoder;
    FramePtr frame;
    int64_t next = 0;  // pts of the next frame, in the encoder's time base
    // Writing of this stream stops once next reaches end. The cover leaves both at 0, since
    // WriteCover sends its one picture outside the timed loop.
    int64_t end = 0;   // pts after the last frame
};

// Writes one movie from one spec. The streams, positions and picture count are built up as it
// runs, so an object serves for a single call of Write.
class MovieWriter {
public:
    MovieWriter(const std::string& path, const MovieSpec& spec)
        : path_(path)
        , spec_(spec)
    {
    }

    // Runs the steps in the order the muxer needs: streams and their parameters, file, header,
    // packets, trailer. It stops at the first error and returns its text; whatever was written by
    // then stays on disk.
    std::string Write()
    {
        AVFormatContext* output = nullptr;
        int result = avformat_alloc_output_context2(&output, nullptr, nullptr, path_.c_str());
        if (result < 0 || output == nullptr) {
            return ErrorText("no container for the file name", result);
        }
        // Owned from here on, so each early return below frees the context and closes the file if
        // it was opened.
        output_.reset(output);
        if (std::string error = AddStreams(); !error.empty()) {
            return error;
        }
        // The file is opened only after the streams are set up, so a bad spec or a lacking encoder
        // does not create or truncate a file.
        if (!(output_->oformat->flags & AVFMT_NOFILE)) {
            if ((result = avio_open(&output_->pb, path_.c_str(), AVIO_FLAG_WRITE)) < 0) {
                return ErrorText("avio_open", result);
            }
        }
        // The muxer may replace the streams' time bases here, which is why Encode rescales to the
        // stream's time base for each packet rather than assuming the encoder's.
        if ((result = avformat_write_header(output_.get(), nullptr)) < 0) {
            return ErrorText("avformat_write_header", result);
        }
        if (cover_.stream != nullptr) {
            if (std::string error = WriteCover(); !error.empty()) {
                return error;
            }
        }
        if (std::string error = WriteMedia(); !error.empty()) {
            return error;
        }
        if ((result = av_write_trailer(output_.get())) < 0) {
            return ErrorText("av_write_trailer", result);
        }
        return {};
    }

private:
    // Adds the wanted streams as video, audio, cover; this order sets their indexes in the file.
    std::string AddStreams()
    {
        if (spec_.video != VideoCodec::None) {
            if (std::string error = AddVideo(); !error.empty()) {
                return error;
            }
        }
        if (spec_.audio != AudioCodec::None) {
            if (std::string error = AddAudio(); !error.empty()) {
                return error;
            }
        }
        if (spec_.cover) {
            if (std::string error = AddCover(); !error.empty()) {
                return error;
            }
        }
        return {};
    }

    // Adds a stream to the container and allocates its encoder, which out owns; the returned
    // pointer is only borrowed. Null means one of the two could not be made.
    AVCodecContext* NewEncoder(OutputStream& out, const AVCodec* codec)
    {
        out.stream = avformat_new_stream(output_.get(), nullptr);
        out.encoder.reset(avcodec_alloc_context3(codec));
        if (out.stream == nullptr || !out.encoder) {
            return nullptr;
        }
        // Containers such as MP4 keep codec headers once in the file header instead of in the
        // packets. The encoder must know this before it is opened.
        if (output_->oformat->flags & AVFMT_GLOBALHEADER) {
            out.encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        }
        return out.encoder.get();
    }

    // Opens the configured encoder and copies its parameters to the stream. The copy has to come
    // after opening, when the encoder has filled in its extradata. Options that were not used stay
    // in the dictionary, and the caller frees it.
    std::string OpenEncoder(OutputStream& out, AVDictionary** options)
    {
        int result = avcodec_open2(out.encoder.get(), out.encoder->codec, options);
        if (result < 0) {
            return ErrorText("avcodec_open2", result);
        }
        if ((result = avcodec_parameters_from_context(out.stream->codecpar, out.encoder.get())) < 0) {
            return ErrorText("avcodec_parameters_from_context", result);
        }
        out.stream->time_base = out.encoder->time_base;
        return {};
    }

    // Sets up the video encoder, the two work pictures and the scaler between them. The spec is
    // checked before the encoder is opened, so bad values come back as plain messages.
    std::string AddVideo()
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(EncoderName(spec_.video));
        if (codec == nullptr) {
            return std::string("no encoder ") + EncoderName(spec_.video);
        }
        AVCodecContext* encoder = NewEncoder(video_, codec);
        if (encoder == nullptr) {
            return "cannot make the video stream";
        }
        AVPixelFormat format = DefaultPixelFormat(spec_.video);
        if (!spec_.pixelFormat.empty()) {
            format = av_get_pix_fmt(spec_.pixelFormat.c_str());
            if (format == AV_PIX_FMT_NONE) {
                return "unknown pixel format " + spec_.pixelFormat;
            }
        }
        if (spec_.width <= 0 || spec_.height <= 0 || spec_.rateNum <= 0 || spec_.rateDen <= 0 ||
            spec_.frameCount <= 0) {
            return "bad picture size, rate or frame count";
        }
        encoder->width = spec_.width;
        encoder->height = spec_.height;
        encoder->pix_fmt = format;
        const bool variable = !spec_.frameTicks.empty();
        if (spec_.ticksPerFrame <= 0 ||
            (variable && *std::min_element(spec_.frameTicks.begin(), spec_.frameTicks.end()) <= 0)) {
            return "bad frame ticks";
        }
        // At a constant rate one tick is one picture: 30000/1001 gives a time base of 1001/30000
        // and picture n has pts n. With frameTicks and ticksPerFrame 10 it is 1001/300000, a tenth
        // of a nominal picture per tick, so an entry of 20 holds a picture for two nominal ones.
        encoder->time_base = AVRational{spec_.rateDen, spec_.rateNum * (variable ? spec_.ticksPerFrame : 1)};
        encoder->framerate = AVRational{spec_.rateNum, spec_.rateDen};
        encoder->gop_size = std::max(spec_.gopSize, 1);
        // With a group of one picture, each one is a key frame and there is nothing for B-frames
        // to refer to.
        encoder->max_b_frames = spec_.gopSize <= 1 ? 0 : spec_.maxBFrames;
        AVDictionary* options = nullptr;
        switch (spec_.video) {
        case VideoCodec::H264: {
            av_dict_set(&options, "preset", "veryfast", 0);
            // Key frames exactly every gop pictures, none on content changes.
            const std::string params = "scenecut=0:keyint-min=" + std::to_string(encoder->gop_size);
            av_dict_set(&options, "x264-params", params.c_str(), 0);
            encoder->slices = spec_.slices;
            break;
        }
        case VideoCodec::MPEG4:
        case VideoCodec::MJPEG:
            // Fixed quality instead of a bit rate: a quantiser of 3, given in FFmpeg's lambda
            // units, so the grid's contrast does not depend on rate control.
            encoder->flags |= AV_CODEC_FLAG_QSCALE;
            encoder->global_quality = FF_QP2LAMBDA * 3;
            // Limited-range 4:2:x in JPEG is allowed only unofficially.
            encoder->strict_std_compliance = FF_COMPLIANCE_UNOFFICIAL;
            if (spec_.video == VideoCodec::MJPEG) {
                encoder->color_range = AVCOL_RANGE_JPEG;
            }
            break;
        default:
            break;
        }
        // The options are freed before the error is looked at, so neither way out leaks them.
        std::string error = OpenEncoder(video_, &options);
        av_dict_free(&options);
        if (!error.empty()) {
            return error;
        }
        video_.end = PictureTime(spec_.frameCount);
        video_.frame.reset(av_frame_alloc());
        painted_.reset(av_frame_alloc());
        if (!video_.frame || !painted_) {
            return "av_frame_alloc";
        }
        // Format and size have to be set first, because av_frame_get_buffer works out the planes
        // from them.
        video_.frame->format = format;
        video_.frame->width = spec_.width;
        video_.frame->height = spec_.height;
        painted_->format = AV_PIX_FMT_YUV444P;
        painted_->width = spec_.width;
        painted_->height = spec_.height;
        if (av_frame_get_buffer(video_.frame.get(), 0) < 0 || av_frame_get_buffer(painted_.get(), 0) < 0) {
            return "av_frame_get_buffer";
        }
        // Both sides have the same size, so this converts only the pixel format: chroma sampling,
        // bit depth and range.
        scaler_.reset(sws_getContext(spec_.width, spec_.height, AV_PIX_FMT_YUV444P, spec_.width, spec_.height, format,
                                     SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler_) {
            return "sws_getContext";
        }
        return {};
    }

    // Sets up the audio encoder, its reusable frame and the length of the sound in samples.
    std::string AddAudio()
    {
        const AVCodec* codec = avcodec_find_encoder_by_name(EncoderName(spec_.audio));
        if (codec == nullptr) {
            return std::string("no encoder ") + EncoderName(spec_.audio);
        }
        AVCodecContext* encoder = NewEncoder(audio_, codec);
        if (encoder == nullptr) {
            return "cannot make the audio stream";
        }
        if (spec_.sampleRate <= 0 || spec_.channels <= 0) {
            return "bad sample rate or channel count";
        }
        // Takes the first sample format the encoder lists, or S16 if it lists none. WriteSound
        // must be able to fill it and reports an error for a format it does not know.
        encoder->sample_fmt = codec->sample_fmts != nullptr ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        encoder->sample_rate = spec_.sampleRate;
        av_channel_layout_default(&encoder->ch_layout, spec_.channels);
        encoder->time_base = AVRational{1, spec_.sampleRate};
        if (spec_.audio != AudioCodec::PCM) {
            encoder->bit_rate = 128000;
        }
        if (std::string error = OpenEncoder(audio_, nullptr); !error.empty()) {
            return error;
        }
        double seconds = spec_.audioSeconds;
        // Without a length of its own the sound lasts as long as the pictures at the nominal rate:
        // 30 pictures at 30000/1001 make 1.001 seconds, or 48048 samples at 48000 Hz. A movie of
        // sound alone must give its length.
        if (seconds <= 0.0 && spec_.video != VideoCodec::None) {
            seconds = static_cast<double>(spec_.frameCount) * spec_.rateDen / spec_.rateNum;
        }
        if (seconds <= 0.0) {
            return "no length for the sound";
        }
        audio_.end = std::llround(seconds * spec_.sampleRate);
        audio_.frame.reset(av_frame_alloc());
        if (!audio_.frame) {
            return "av_frame_alloc";
        }
        audio_.frame->format = encoder->sample_fmt;
        audio_.frame->sample_rate = encoder->sample_rate;
        av_channel_layout_copy(&audio_.frame->ch_layout, &encoder->ch_layout);
        // Encoders such as AAC demand frames of their own size. PCM reports 0 and takes any, so
        // 1024 is used.
        audio_.frame->nb_samples = encoder->frame_size > 0 ? encoder->frame_size : 1024;
        if (av_frame_get_buffer(audio_.frame.get(), 0) < 0) {
            return "av_frame_get_buffer";
        }
        return {};
    }

    // Adds the cover as a PNG video stream marked as an attached picture. Containers not named
    // here are refused with an error, so a test cannot mistake a dropped cover for a written one.
    std::string AddCover()
    {
        // Other muxers drop the mark or the picture without a word.
        const std::string container = output_->oformat->name;
        if (container != "mp4" && container != "ipod" && container != "mp3" && container != "flac") {
            return "the " + container + " container keeps no cover picture";
        }
        const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_PNG);
        if (codec == nullptr) {
            return "no PNG encoder";
        }
        AVCodecContext* encoder = NewEncoder(cover_, codec);
        if (encoder == nullptr) {
            return "cannot make the cover stream";
        }
        encoder->width = spec_.coverWidth;
        encoder->height = spec_.coverHeight;
        encoder->pix_fmt = AV_PIX_FMT_RGB24;
        encoder->time_base = AVRational{1, 90000};
        if (std::string error = OpenEncoder(cover_, nullptr); !error.empty()) {
            return error;
        }
        // Must be set before the header is written, which Write does only after AddStreams.
        cover_.stream->disposition |= AV_DISPOSITION_ATTACHED_PIC;
        return {};
    }

    // Paints coverNumber with the same grid as the movie's pictures, so the number readers can
    // tell a cover from a frame. It uses frames and a scaler of its own, because the cover's size
    // is independent of the video's.
    std::string WriteCover()
    {
        FramePtr painted(av_frame_alloc());
        FramePtr picture(av_frame_alloc());
        if (!painted || !picture) {
            return "av_frame_alloc";
        }
        painted->format = AV_PIX_FMT_YUV444P;
        picture->format = AV_PIX_FMT_RGB24;
        painted->width = picture->width = spec_.coverWidth;
        painted->height = picture->height = spec_.coverHeight;
        if (av_frame_get_buffer(painted.get(), 0) < 0 || av_frame_get_buffer(picture.get(), 0) < 0) {
            return "av_frame_get_buffer";
        }
        PaintYuv444(painted.get(), spec_.coverNumber);
        ScalerPtr scaler(sws_getContext(spec_.coverWidth, spec_.coverHeight, AV_PIX_FMT_YUV444P, spec_.coverWidth,
                                        spec_.coverHeight, AV_PIX_FMT_RGB24, SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!scaler) {
            return "sws_getContext";
        }
        sws_scale(scaler.get(), painted->data, painted->linesize, 0, spec_.coverHeight, picture->data,
                  picture->linesize);
        picture->pts = 0;
        // Sends the picture and the end of the stream together, as no second cover follows.
        // WriteMedia therefore drains only video and audio.
        return Encode(cover_, picture.get(), true);
    }

    // Sends one frame (null: drains) and writes every packet that comes out.
    std::string Encode(OutputStream& out, AVFrame* frame, bool drain = false)
    {
        int result = avcodec_send_frame(out.encoder.get(), frame);
        if (result < 0) {
            return ErrorText("avcodec_send_frame", result);
        }
        if (drain && frame != nullptr && (result = avcodec_send_frame(out.encoder.get(), nullptr)) < 0) {
            return ErrorText("avcodec_send_frame", result);
        }
        PacketPtr packet(av_packet_alloc());
        if (!packet) {
            return "av_packet_alloc";
        }
        // One packet object serves the whole loop: av_interleaved_write_frame takes over its
        // reference and leaves it blank. It also holds packets back until they can be written in
        // time order across streams.
        while ((result = avcodec_receive_packet(out.encoder.get(), packet.get())) >= 0) {
            // Without a duration the QuickTime muxer cuts the last picture.
            if (packet->duration <= 0 && out.encoder->codec_type == AVMEDIA_TYPE_VIDEO) {
                // Still in encoder ticks, so it has to precede the rescaling: one picture at a
                // constant rate, one tick with frameTicks.
                packet->duration = 1;
            }
            // If the muxer chose 1/12800 for a 25 per second movie, the packet at pts 3 becomes
            // 1536.
            av_packet_rescale_ts(packet.get(), out.encoder->time_base, out.stream->time_base);
            packet->stream_index = out.stream->index;
            if ((result = av_interleaved_write_frame(output_.get(), packet.get())) < 0) {
                return ErrorText("av_interleaved_write_frame", result);
            }
        }
        // EAGAIN means the encoder wants another frame and EOF that it is drained; both are normal
        // ends of the loop.
        if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            return ErrorText("avcodec_receive_packet", result);
        }
        return {};
    }

    // Writes whichever stream is due next, then drains both encoders. Pictures win ties: at 25 per
    // second with 1024-sample frames at 48000 Hz the order is picture 0, sound 0, sound 1024 (21.3
    // ms), picture 1 (40 ms), sound 2048 (42.7 ms).
    std::string WriteMedia()
    {
        const bool video = video_.stream != nullptr;
        const bool audio = audio_.stream != nullptr;
        while ((video && video_.next < video_.end) || (audio && audio_.next < audio_.end)) {
            const bool pictureFirst =
                video && video_.next < video_.end &&
                (!audio || audio_.next >= audio_.end ||
                 av_compare_ts(video_.next, video_.encoder->time_base, audio_.next, audio_.encoder->time_base) <= 0);
            // When no picture is due, the loop condition guarantees that sound is left, so
            // WriteSound has at least one sample to write.
            std::string error = pictureFirst ? WritePicture() : WriteSound();
            if (!error.empty()) {
                return error;
            }
        }
        // Encoders may hold frames back for B-frames or lookahead; without this step the last ones
        // would be missing from the file.
        for (OutputStream* out : {&video_, &audio_}) {
            if (out->stream != nullptr) {
                if (std::string error = Encode(*out, nullptr); !error.empty()) {
                    return error;
                }
            }
        }
        return {};
    }

    // The time of picture n in the video encoder's time base.
    int64_t PictureTime(int n) const
    {
        const std::vector<int>& ticks = spec_.frameTicks;
        if (ticks.empty()) {
            return n;
        }
        const auto size = static_cast<int64_t>(ticks.size());
        // The tick list repeats as often as needed: whole rounds first, then the rest. With ticks
        // 10, 20, 30, picture 4 starts at one round of 60 plus 10, so 70. AddVideo admits only
        // positive ticks, so times strictly increase.
        int64_t time = n / size * std::accumulate(ticks.begin(), ticks.end(), int64_t{0});
        for (int64_t i = 0; i < n % size; ++i) {
            time += ticks[static_cast<size_t>(i)];
        }
        return time;
    }

    // Paints, converts and encodes the next picture, then moves the stream's position on to the
    // following one.
    std::string WritePicture()
    {
        // Numbers wrap when the bits run out: picture 16384 shows 0 again.
        const int number = pictures_ % kNumberLimit;
        PaintYuv444(painted_.get(), number);
        // The encoder may still hold a reference to the last picture's buffer. This gives the
        // frame a new buffer in that case, so that painting does not alter a picture still being
        // encoded.
        if (av_frame_make_writable(video_.frame.get()) < 0) {
            return "av_frame_make_writable";
        }
        sws_scale(scaler_.get(), painted_->data, painted_->linesize, 0, spec_.height, video_.frame->data,
                  video_.frame->linesize);
        video_.frame->pts = video_.next;
        ++pictures_;
        video_.next = PictureTime(pictures_);
        return Encode(video_, video_.frame.get());
    }

    // Fills and encodes the next sound frame. PCM gets the exact position codes of SoundCode in
    // its first two channels and silence in others; the lossy codecs get a sine tone, since they
    // do not keep exact sample values.
    std::string WriteSound()
    {
        AVFrame* frame = audio_.frame.get();
        if (av_frame_make_writable(frame) < 0) {
            return "av_frame_make_writable";
        }
        // Only the last frame can be short: 48048 samples in frames of 1024 make 46 full frames
        // and one of 944.
        const int count = static_cast<int>(std::min<int64_t>(frame->nb_samples, audio_.end - audio_.next));
        frame->nb_samples = count;
        const auto format = static_cast<AVSampleFormat>(frame->format);
        const bool planar = av_sample_fmt_is_planar(format) != 0;
        const int channels = spec_.channels;
        for (int i = 0; i < count; ++i) {
            const int64_t k = audio_.next + i;
            for (int c = 0; c < channels; ++c) {
                double value = 0.0;  // -1 .. 1
                if (spec_.audio == AudioCodec::PCM) {
                    const auto [left, right] = SoundCode(k);
                    // Dividing by 32768 and multiplying by it again is exact in a double, so the
                    // S16 samples equal the codes. Values stay within 0.5 either way, codes
                    // reaching 16384 at most, so no integer conversion below overflows.
                    value = (c == 0 ? left : (c == 1 ? right : 0)) / 32768.0;
                } else {
                    value = 0.5 * std::sin(2.0 * M_PI * kToneHz * static_cast<double>(k) / spec_.sampleRate);
                }
                // Planar formats keep each channel in its own plane; packed ones interleave them
                // in plane 0. In packed stereo, sample 3 of channel 1 is at index 7.
                const int plane = planar ? c : 0;
                const int index = planar ? i : i * channels + c;
                // Folding planar formats onto their packed twins lets three cases cover six
                // formats.
                switch (av_get_packed_sample_fmt(format)) {
                case AV_SAMPLE_FMT_S16:
                    reinterpret_cast<int16_t*>(frame->data[plane])[index] =
                        static_cast<int16_t>(std::lround(value * 32768.0));
                    break;
                case AV_SAMPLE_FMT_S32:
                    reinterpret_cast<int32_t*>(frame->data[plane])[index] =
                        static_cast<int32_t>(std::llround(value * 2147483648.0));
                    break;
                case AV_SAMPLE_FMT_FLT:
                    reinterpret_cast<float*>(frame->data[plane])[index] = static_cast<float>(value);
                    break;
                default:
                    return "unhandled sample format";
                }
            }
        }
        frame->pts = audio_.next;
        audio_.next += count;
        return Encode(audio_, frame);
    }

    std::string path_;
    MovieSpec spec_;
    // Declared before the streams and so destroyed after them; their stream pointers refer into
    // this context.
    std::unique_ptr<AVFormatContext, OutputFree> output_;
    OutputStream video_;
    OutputStream audio_;
    OutputStream cover_;
    // The 4:4:4 picture each number is painted into. It is only read by the scaler and not sent to
    // an encoder, so unlike video_.frame it needs no writability check.
    FramePtr painted_;
    ScalerPtr scaler_;
    // Pictures written so far.
    int pictures_ = 0;
};

// Reads the number straight from a decoded frame's luma plane, with no conversion. RGB, unknown
// and deeper than 8-bit formats give -1.
int ReadNumberOfFrame(const AVFrame* frame)
{
    const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(frame->format));
    if (descriptor == nullptr || (descriptor->flags & AV_PIX_FMT_FLAG_RGB) || descriptor->comp[0].depth != 8) {
        return -1;
    }
    return ReadNumberLuma(frame->data[0], frame->linesize[0], descriptor->comp[0].step, frame->width, frame->height);
}

// The encoders' reports and swscale's range notes would bury the test output.
void QuietLibraries()
{
    if (av_log_get_level() > AV_LOG_ERROR) {
        av_log_set_level(AV_LOG_ERROR);
    }
}

} // namespace

// Returns an empty string on success and the error text otherwise. A cover alone does not count as
// a movie.
std::string WriteMovie(const std::string& path, const MovieSpec& spec)
{
    if (spec.video == VideoCodec::None && spec.audio == AudioCodec::None) {
        return "a movie needs pictures or sound";
    }
    QuietLibraries();
    return MovieWriter(path, spec).Write();
}

int ReadNumberBgra(const uint8_t* pixels, int pitch, int width, int height)
{
    if (pixels == nullptr) {
        return -1;
    }
    return ReadNumber(width, height, [&](int x, int y) {
        const uint8_t* p = pixels + static_cast<std::ptrdiff_t>(y) * pitch + x * 4;
        // Luma weights for red, green and blue that add up to 256, so the shift by 8 divides them
        // out and white stays 255.
        return (p[2] * 77 + p[1] * 150 + p[0] * 29) >> 8;
    });
}

int ReadNumberUyvy(const uint8_t* pixels, int pitch, int width, int height)
{
    if (pixels == nullptr) {
        return -1;
    }
    // UYVY stores U, Y, V, Y, so luma starts at byte 1 and comes at every second byte.
    return ReadNumberLuma(pixels + 1, pitch, 2, width, height);
}

// Reads the number from 8-bit luma samples that lie step bytes apart in a row, with rows pitch
// bytes apart: step 1 for a planar picture, 2 for UYVY.
int ReadNumberLuma(const uint8_t* luma, int pitch, int step, int width, int height)
{
    if (luma == nullptr) {
        return -1;
    }
    return ReadNumber(width, height,
                      [&](int x, int y) { return int{luma[static_cast<std::ptrdiff_t>(y) * pitch + x * step]}; });
}

// Splits sample position k into 14 low bits on the left and 14 higher ones on the right, each plus
// 1 so that silence is not a code. Position 20000 gives 3617 and 2. The codes repeat after 2^28
// samples, about 93 minutes at 48000 Hz.
std::pair<int16_t, int16_t> SoundCode(int64_t k)
{
    return {static_cast<int16_t>(1 + (k & 0x3FFF)), static_cast<int16_t>(1 + ((k >> 14) & 0x3FFF))};
}

// Undoes SoundCode: 3617 and 2 give 3616 + 16384 = 20000. Silence and other values outside 1 to
// 16384 give -1. Past the repeat the result is the position modulo 2^28.
int64_t SoundPosition(int16_t left, int16_t right)
{
    if (left < 1 || left > 0x4000 || right < 1 || right > 0x4000) {
        return -1;
    }
    return static_cast<int64_t>(left - 1) | (static_cast<int64_t>(right - 1) << 14);
}

// Decodes all pictures of the movie's video stream into the given pixel format. On failure error
// is set, and pictures decoded before it stay in the result.
DecodedMovie DecodeMovie(const std::string& path, const std::string& format, int swsFlags)
{
    QuietLibraries();
    DecodedMovie movie;
    AVFormatContext* opened = nullptr;
    int result = avformat_open_input(&opened, path.c_str(), nullptr, nullptr);
    if (result < 0) {
        movie.error = ErrorText("avformat_open_input", result);
        return movie;
    }
    // Wrapped only after the check, because avformat_open_input frees the context itself when it
    // fails.
    std::unique_ptr<AVFormatContext, InputFree> input(opened);
    if ((result = avformat_find_stream_info(input.get(), nullptr)) < 0) {
        movie.error = ErrorText("avformat_find_stream_info", result);
        return movie;
    }
    // The moving pictures rather than a cover, when both are there.
    AVStream* stream = nullptr;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        AVStream* candidate = input->streams[i];
        if (candidate->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) {
            continue;
        }
        // The first video stream is taken, and replaced only if it is a cover and a later one is
        // not. A file with just a cover therefore yields the cover.
        if (stream == nullptr || ((stream->disposition & AV_DISPOSITION_ATTACHED_PIC) &&
                                  !(candidate->disposition & AV_DISPOSITION_ATTACHED_PIC))) {
            stream = candidate;
        }
    }
    if (stream == nullptr) {
        movie.error = "no video stream";
        return movie;
    }
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    CodecContextPtr decoder(avcodec_alloc_context3(codec));
    if (codec == nullptr || !decoder) {
        movie.error = "no decoder";
        return movie;
    }
    avcodec_parameters_to_context(decoder.get(), stream->codecpar);
    // A single thread avoids the extra output delay of frame threading.
    decoder->thread_count = 1;
    if ((result = avcodec_open2(decoder.get(), codec, nullptr)) < 0) {
        movie.error = ErrorText("avcodec_open2", result);
        return movie;
    }
    const AVPixelFormat destination = av_get_pix_fmt(format.c_str());
    if (destination == AV_PIX_FMT_NONE) {
        movie.error = "unknown pixel format " + format;
        return movie;
    }
    movie.width = decoder->width;
    movie.height = decoder->height;

    PacketPtr packet(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    SwsContext* scaler = nullptr;
    // Times count from the stream's own start: with start 1024 and a time base of 1/12800, pts
    // 1536 is 512 ticks in, or 0.04 seconds.
    const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    // Takes out every frame the decoder has ready. True means it wants more input or is drained,
    // false a real failure; result is shared with the outer function, which turns it into text.
    auto receive = [&]() -> bool {
        while ((result = avcodec_receive_frame(decoder.get(), frame.get())) >= 0) {
            DecodedPicture picture;
            picture.pts = frame->best_effort_timestamp;
            picture.seconds = picture.pts == AV_NOPTS_VALUE ? 0.0 : (picture.pts - start) * av_q2d(stream->time_base);
            picture.key = frame->key_frame != 0;
            movie.sourceFormat = av_get_pix_fmt_name(static_cast<AVPixelFormat>(frame->format));
            // Reuses the scaler while size and format stay the same and replaces it when a frame
            // differs. It is a raw pointer for that reason, freed once at the end.
            scaler = sws_getCachedContext(scaler, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                          frame->width, frame->height, destination, swsFlags, nullptr, nullptr,
                                          nullptr);
            if (scaler == nullptr) {
                movie.error = "sws_getCachedContext";
                return false;
            }
            // Alignment 1 packs the rows without padding, so a BGRA picture 64 wide has a pitch of
            // 256. All planes share the one buffer, but only the first plane's pitch is kept.
            const int size = av_image_get_buffer_size(destination, frame->width, frame->height, 1);
            picture.pixels.resize(static_cast<std::size_t>(size));
            uint8_t* planes[4] = {};
            int pitches[4] = {};
            av_image_fill_arrays(planes, pitches, picture.pixels.data(), destination, frame->width, frame->height, 1);
            sws_scale(scaler, frame->data, frame->linesize, 0, frame->height, planes, pitches);
            picture.pitch = pitches[0];
            // For BGRA and UYVY the number comes from the converted pixels, so it covers the
            // conversion too. For other formats it comes from the decoded frame.
            if (destination == AV_PIX_FMT_BGRA) {
                picture.number = ReadNumberBgra(planes[0], pitches[0], frame->width, frame->height);
            } else if (destination == AV_PIX_FMT_UYVY422) {
                picture.number = ReadNumberUyvy(planes[0], pitches[0], frame->width, frame->height);
            } else {
                picture.number = ReadNumberOfFrame(frame.get());
            }
            movie.pictures.push_back(std::move(picture));
            av_frame_unref(frame.get());
        }
        return result == AVERROR(EAGAIN) || result == AVERROR_EOF;
    };
    bool ok = true;
    while (ok && av_read_frame(input.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream->index) {
            // A damaged packet is skipped, as a player would.
            avcodec_send_packet(decoder.get(), packet.get());
            // Emptying the decoder after each packet means the next packet is not refused for lack
            // of room.
            ok = receive();
        }
        av_packet_unref(packet.get());
    }
    if (ok) {
        // A null packet marks the end, and the decoder then hands over pictures it held back for
        // reordering.
        avcodec_send_packet(decoder.get(), nullptr);
        ok = receive();
    }
    sws_freeContext(scaler);
    // A scaler failure has already set its own message, which must not be overwritten with the
    // decoder's last code.
    if (!ok && movie.error.empty()) {
        movie.error = ErrorText("avcodec_receive_frame", result);
    }
    return movie;
}

} // namespace ZelTest::TestMovies
