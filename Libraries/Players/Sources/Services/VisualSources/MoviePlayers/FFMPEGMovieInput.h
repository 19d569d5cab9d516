#pragma once

#include <functional>
#include <string>

struct AVCodec;
struct AVCodecContext;
struct AVCodecParameters;
struct AVFormatContext;
struct AVFrame;
struct AVPacket;
struct AVStream;

// Opening a movie file and its decoders, and reading pictures out of a
// decoder, as both movie players do it.
namespace FFMPEGMovieInput {

// Opens the file and reads its streams' information; false, with nothing
// left open, when either fails.
bool Open(const std::string& path, AVFormatContext** format);

// A decoder context for the stream with its parameters and packet time
// base, then configure's settings; null when it does not open.
AVCodecContext* OpenDecoder(const AVStream* stream, const AVCodec* decoder,
                            const std::function<void(AVCodecContext*)>& configure);

// The slices of the picture in a packet of an H.264 or HEVC stream, its
// units length-prefixed as the parameters' extra data says (MP4, Matroska)
// or after start codes (transport streams); 0 for other codecs or when no
// slice is found.
int CountSlices(const AVCodecParameters& parameters, const AVPacket& packet);

// Whether the stream decodes in frame threads: its decoder has them and the
// first picture is one slice, which slice threads cannot share out.
bool WantsFrameThreads(const AVCodec& decoder, const AVCodecParameters& parameters, const AVPacket& firstPicture);

// Reading one stream's frames: read fills the packet (a negative FFmpeg
// error at the end of the file), sending sees each packet of the stream
// before the decoder gets it.
struct StreamSource {
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    int streamIndex = -1;
    // The decoder was sent the end of the stream; a flush takes it back.
    bool* drained = nullptr;
    std::function<int(AVPacket*)> read;
    std::function<void(const AVPacket&)> sending;
};

// A source that reads the file's packets in order.
StreamSource ReadingFile(AVFormatContext* format, AVCodecContext* decoder, AVPacket* packet, int streamIndex,
                         bool* drained);

// The decoder's next frame into frame, reading and sending packets as
// it asks for them; false at the end of the stream. A broken picture or a
// refused packet is passed over.
bool ReceiveFrame(const StreamSource& source, AVFrame* frame);

} // namespace FFMPEGMovieInput
