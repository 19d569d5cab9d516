/*
 * Opens movie files and decoders through FFmpeg and pulls decoded frames out of them, without
 * keeping state of its own. A caller goes from Open to OpenDecoder, fills a StreamSource
 * (ReadingFile makes the plain one), and calls ReceiveFrame until it returns false. CountSlices
 * looks into the first picture's bytes so that WantsFrameThreads can choose a threading mode
 * before decoding starts. The drained flag belongs to the caller and has to be cleared whenever
 * the decoder is flushed.
 */
#include "Services/VisualSources/MoviePlayers/FFMPEGMovieInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdint>

namespace {

// Whether a unit of this header byte carries picture data (a slice).
bool IsSlice(AVCodecID codec, uint8_t header)
{
    if (codec == AV_CODEC_ID_H264) {
        // The low five bits hold the H.264 unit type: 0x65 & 0x1F gives 5, a slice of a key
        // picture, and 0x41 gives 1, a slice of another picture.
        const int type = header & 0x1F;
        return type == 1 || type == 5;
    }
    // HEVC: the types below 32 are the coded slice segments.
    return ((header >> 1) & 0x3F) < 32;
}

// The bytes of each unit's length, or 0 when the units follow start codes.
int LengthSize(const AVCodecParameters& parameters)
{
    const uint8_t* extra = parameters.extradata;
    const int size = parameters.extradata_size;
    // Length-prefixed streams carry a configuration record whose first byte is version 1;
    // start-code extra data begins with a zero byte instead.
    if (extra == nullptr || extra[0] != 1) {
        return 0;
    }
    if (parameters.codec_id == AV_CODEC_ID_H264) {
        // The two low bits store the length size minus one, so 0xFF gives 3 + 1 = 4 bytes. A
        // record too short to be whole counts as start codes.
        return size >= 7 ? (extra[4] & 3) + 1 : 0;
    }
    return size >= 23 ? (extra[21] & 3) + 1 : 0;
}

} // namespace

namespace FFMPEGMovieInput {

bool Open(const std::string& path, AVFormatContext** format)
{
    *format = nullptr;
    if (path.empty() || avformat_open_input(format, path.c_str(), nullptr, nullptr) != 0) {
        *format = nullptr;
        return false;
    }
    if (avformat_find_stream_info(*format, nullptr) < 0) {
        avformat_close_input(format);
        return false;
    }
    return true;
}

AVCodecContext* OpenDecoder(const AVStream* stream, const AVCodec* decoder,
                            const std::function<void(AVCodecContext*)>& configure)
{
    if (stream == nullptr || decoder == nullptr) {
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    if (context == nullptr) {
        return nullptr;
    }
    if (avcodec_parameters_to_context(context, stream->codecpar) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    // Set before the decoder opens, so that it can interpret packet times in the stream's own
    // units.
    context->pkt_timebase = stream->time_base;
    if (configure) {
        configure(context);
    }
    if (avcodec_open2(context, decoder, nullptr) < 0) {
        avcodec_free_context(&context);
        return nullptr;
    }
    return context;
}

bool WantsFrameThreads(const AVCodec& decoder, const AVCodecParameters& parameters, const AVPacket& firstPicture)
{
    return (decoder.capabilities & AV_CODEC_CAP_FRAME_THREADS) != 0 && CountSlices(parameters, firstPicture) == 1;
}

int CountSlices(const AVCodecParameters& parameters, const AVPacket& packet)
{
    const AVCodecID codec = parameters.codec_id;
    if ((codec != AV_CODEC_ID_H264 && codec != AV_CODEC_ID_HEVC) || packet.data == nullptr || packet.size <= 0) {
        return 0;
    }
    const uint8_t* data = packet.data;
    const int64_t size = packet.size;
    int slices = 0;
    const int lengthSize = LengthSize(parameters);
    if (lengthSize > 0) {
        int64_t at = 0;
        while (at + lengthSize < size) {
            int64_t length = 0;
            for (int i = 0; i < lengthSize; ++i) {
                length = (length << 8) | data[at + i];
            }
            at += lengthSize;
            // A zero length or one that runs past the packet ends the walk, and the slices counted
            // so far stand.
            if (length <= 0 || length > size - at) {
                break;
            }
            slices += IsSlice(codec, data[at]) ? 1 : 0;
            at += length;
        }
        return slices;
    }
    for (int64_t at = 0; at + 3 < size; ++at) {
        if (data[at] == 0 && data[at + 1] == 0 && data[at + 2] == 1) {
            // Moves onto the header byte after 00 00 01; the loop's own increment then steps past
            // it. The loop condition guarantees that this byte lies inside the packet.
            at += 3;
            slices += IsSlice(codec, data[at]) ? 1 : 0;
        }
    }
    return slices;
}

StreamSource ReadingFile(AVFormatContext* format, AVCodecContext* decoder, AVPacket* packet, int streamIndex,
                         bool* drained)
{
    StreamSource source;
    source.decoder = decoder;
    source.packet = packet;
    source.streamIndex = streamIndex;
    source.drained = drained;
    source.read = [format](AVPacket* read) { return av_read_frame(format, read); };
    return source;
}

bool ReceiveFrame(const StreamSource& source, AVFrame* frame)
{
    AVPacket* packet = source.packet;
    bool produced = false;
    for (;;) {
        const int received = avcodec_receive_frame(source.decoder, frame);
        if (received == 0) {
            produced = true;
            break;
        }
        if (received == AVERROR_EOF) {
            break;
        }
        if (received != AVERROR(EAGAIN)) {
            // A broken frame: the decoder goes on with the next one.
            continue;
        }
        if (*source.drained) {
            break;
        }
        av_packet_unref(packet);
        if (source.read(packet) < 0) {
            // The end of the stream: take the frames the decoder still holds.
            *source.drained = true;
            // A null packet starts draining: the next receive calls return the held frames and
            // then AVERROR_EOF, which ends the loop.
            avcodec_send_packet(source.decoder, nullptr);
            continue;
        }
        if (packet->stream_index != source.streamIndex) {
            continue;
        }
        if (source.sending) {
            source.sending(*packet);
        }
        avcodec_send_packet(source.decoder, packet);
    }
    av_packet_unref(packet);
    return produced;
}

} // namespace FFMPEGMovieInput
