#include "Services/VisualSources/MoviePlayers/FFMPEGMovieInput.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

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
