/*
 * Adds a movie's sound to the video player: it decodes the audio stream, converts it to the
 * mixer's format and keeps it in a ring that Mix reads. Sound and picture share one demuxer, so
 * ReadPacket parks packets of the other stream in a queue. SeekTo drives the filling: after the
 * picture, DoTriggerAudio and FillRing decode one chunk into the ring. SyncAudioClock turns the
 * playback position into the video clock that Mix hands to the mixing code. The ring, the clocks
 * and the pending read position are shared under audioLock_, which is not held while sound is
 * decoded or converted.
 */
#include "Services/VisualSources/MoviePlayers/FFMPEGMoviePlayerWithAudio.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
#include <libswresample/swresample.h>
}

#include "Log/ZelLog.h"
#include "Services/Audio/AudioMixer.h"
#include "Services/VisualSources/MoviePlayers/MovieSoundMix.h"
#include "System/WideText.h"

namespace {

constexpr std::size_t kAlignment = 16;

// Planar decoder output and the interleaved format it becomes.
AVSampleFormat InterleavedOf(AVSampleFormat format)
{
    // Formats not listed come back unchanged. OpenAudio relies on that: a result that differs from
    // the decoder's format means the sound needs the interleaver.
    switch (format) {
    case AV_SAMPLE_FMT_U8P:
    case AV_SAMPLE_FMT_S16P:
    case AV_SAMPLE_FMT_S32P:
    case AV_SAMPLE_FMT_FLTP:
    case AV_SAMPLE_FMT_DBLP:
        return av_get_packed_sample_fmt(format);
    default:
        return format;
    }
}

} // namespace

// Packet queue.

int FFMPEGPacketQueue::Put(const AVPacket* packet)
{
    // The queue holds a packet of its own that references the data, so the caller may unreference
    // or refill its packet straight after the call.
    AVPacket* copy = av_packet_alloc();
    if (copy == nullptr) {
        return -1;
    }
    // A failure leaves the queue and its size as they were.
    if (av_packet_ref(copy, packet) < 0) {
        av_packet_free(&copy);
        return -1;
    }
    packets_.push_back(copy);
    size_ += copy->size;
    return 0;
}

// Returns 1 with the oldest packet moved into the caller's, or 0 when the queue is empty, in which
// case the caller's packet is left untouched.
int FFMPEGPacketQueue::Get(AVPacket* packet)
{
    if (packets_.empty()) {
        return 0;
    }
    AVPacket* first = packets_.front();
    packets_.pop_front();
    // The size is taken off before the move, because av_packet_move_ref resets the source packet
    // and its size with it.
    size_ -= first->size;
    // av_packet_move_ref overwrites its destination without releasing it, so data still referenced
    // there would leak without this call.
    av_packet_unref(packet);
    av_packet_move_ref(packet, first);
    av_packet_free(&first);
    return 1;
}

void FFMPEGPacketQueue::Flush() noexcept
{
    for (AVPacket* packet : packets_) {
        av_packet_free(&packet);
    }
    // av_packet_free cleared only the loop's copy of each pointer; the container still holds the
    // freed addresses until this line.
    packets_.clear();
    size_ = 0;
}

// Player.

FFMPEGMoviePlayerWithAudio::FFMPEGMoviePlayerWithAudio(const wchar_t* fileName, const FileDigest& digest,
                                                       bool threading, bool fullCodecs)
    : FFMPEGMoviePlayer(fileName, digest, threading, fullCodecs)
{
}

// The order matters: the mixer lets go of the track first, then the worker ends, and only then are
// the decoder, the ring and the conversion that both of them use released.
FFMPEGMoviePlayerWithAudio::~FFMPEGMoviePlayerWithAudio()
{
    if (AudioMixer* mixer = AudioMixer::Existing()) {
        mixer->RemoveTrack(this);
    }
    // A started source stops on its worker before the decoders go.
    EndWorker();
    CloseAudio();
    ring_.Release();
    conversion_.Reset();
}

// Takes the track out of the mixer or puts it back; the decoder and the ring stay as they are. A
// player without opened sound has no track and does nothing.
void FFMPEGMoviePlayerWithAudio::SetSuspended(bool suspended)
{
    if (audioDecoder_ == nullptr) {
        return;
    }
    if (suspended) {
        if (AudioMixer* mixer = AudioMixer::Existing()) {
            mixer->RemoveTrack(this);
        }
    } else {
        AudioMixer::Instance()->AddTrack(this);
    }
}

// Only keeps count for the statistics text; neither the ring nor a clock moves here.
void FFMPEGMoviePlayerWithAudio::AdjustAudio(double seconds)
{
    ++videoResyncs_;
    videoResyncSeconds_ += seconds;
}

// Converts stream time to samples at the decoder's rate. With a time base of 1/90000 and 48000 Hz,
// pts 180000 becomes 180000 * 48000 / 90000 = 96000. audioStream_ must be set and pts must not be
// AV_NOPTS_VALUE.
int64_t FFMPEGMoviePlayerWithAudio::PtsToInputSamples(int64_t pts) const
{
    const AVRational base = audioStream_->time_base;
    return av_rescale(pts, static_cast<int64_t>(base.num) * inputRate_, base.den);
}

// Positions in the ring count samples at the mixer's rate, those of the decoder at the input rate.
// From 44100 to 48000 Hz, 22050 samples become 24000; equal or unset rates leave the number as it
// is.
int64_t FFMPEGMoviePlayerWithAudio::InputToOutputSamples(int64_t samples) const
{
    if (inputRate_ == mixerRate_ || inputRate_ <= 0 || mixerRate_ <= 0) {
        return samples;
    }
    return av_rescale(samples, mixerRate_, inputRate_);
}

// The start offset is taken off first, so the first sound of the stream lies at ring position 0
// even when its timestamps begin later.
int64_t FFMPEGMoviePlayerWithAudio::PacketToOutputSamples(int64_t pts) const
{
    return InputToOutputSamples(PtsToInputSamples(pts) - audioStartOffset_);
}

// Sound that cannot be opened does not fail the call: the movie then plays as video only. Only the
// base class's failure makes this return false.
bool FFMPEGMoviePlayerWithAudio::Init()
{
    audioPlayer_ = true;
    if (!FFMPEGMoviePlayer::Init()) {
        return false;
    }
    const int index = FindAudioStream();
    if (index >= 0) {
        audioIndex_ = index;
        audioStream_ = formatContext_->streams[index];
        audioOnly_ = videoIndex_ < 0;
        // The decoder test keeps a repeated Init from opening a second context over the first.
        if (audioDecoder_ == nullptr && OpenAudio() < 0) {
            std::printf("Will skip audio track but play video\n");
            std::fflush(stdout);
            audioIndex_ = -1;
            audioStream_ = nullptr;
        }
    }
    if (audioDecoder_ != nullptr) {
        // Reads one sound packet from the beginning just to learn where the stream's timestamps
        // start, then seeks back so that playback does not miss it.
        av_seek_frame(formatContext_, -1, 0, AVSEEK_FLAG_BACKWARD);
        AVPacket* first = av_packet_alloc();
        if (first == nullptr || ReadPacket(audioIndex_, first) < 0) {
            ZEL_LOG_INFO("FFMPEG: onInit message, could not read first audio packet !!!");
        } else if (first->pts != AV_NOPTS_VALUE) {
            audioStartOffset_ = PtsToInputSamples(first->pts);
        }
        av_packet_free(&first);
        const int seek = av_seek_frame(formatContext_, -1, 0, AVSEEK_FLAG_BACKWARD);
        if (seek < 0) {
            ZEL_LOG_INFO("FFMPEG: onInit message, av_seek_frame 1 failed and returned %d", seek);
        }
        // The search for the first sound packet may have queued video packets. After the seek back
        // the demuxer delivers them again, so the queued ones must go.
        FlushDecoder();
        // The flag lets a later Init run without adding the sound's description to the text twice.
        // A rate of 44100 with two channels adds " - 44.1 Khz 2 Channels".
        if (!infoAppended_) {
            char format[64];
            std::snprintf(format, sizeof format, " - %2.1f Khz %ld Channels", inputRate_ / 1000.0,
                          static_cast<long>(inputChannels_));
            SetInfoText(std::wstring(GetInfoText()) + L" / " + Utf8ToWide(avcodec_get_name(audioDecoder_->id)) +
                        Utf8ToWide(format));
            infoAppended_ = true;
        }
    }
    forward_ = GetPlaybackSpeed() > 0;
    SeekToTimestamp(&startTime_);
    if (reopenCodec_ && codecContext_ != nullptr) {
        CloseVideoCodec();
    }
    return true;
}

// Returns 0, or -1 with audioDecoder_ left null, which is how the other methods recognise a movie
// without sound. From the moment the context exists, each failure goes through CloseAudio, so no
// half-opened state remains.
int FFMPEGMoviePlayerWithAudio::OpenAudio()
{
    const AVCodecParameters* parameters = audioStream_->codecpar;
    // This codec is turned away before anything is allocated, so such a movie plays without sound.
    if (parameters->codec_id == AV_CODEC_ID_WMAPRO) {
        return -1;
    }
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (decoder == nullptr) {
        return -1;
    }
    audioContext_ = avcodec_alloc_context3(decoder);
    if (audioContext_ == nullptr || avcodec_parameters_to_context(audioContext_, parameters) < 0 ||
        avcodec_open2(audioContext_, decoder, nullptr) < 0) {
        CloseAudio();
        return -1;
    }
    // Set only once the codec is open, because a non-null audioDecoder_ makes ReadPacket queue
    // sound and lets the other methods use the context.
    audioDecoder_ = decoder;
    readPacket_ = av_packet_alloc();
    audioPicture_ = av_frame_alloc();
    inputRate_ = audioContext_->sample_rate;
    inputChannels_ = audioContext_->ch_layout.nb_channels;
    const auto decoded = audioContext_->sample_fmt;
    interleavedFormat_ = InterleavedOf(decoded);
    planar_ = interleavedFormat_ != decoded;
    bytesPerSample_ = av_get_bytes_per_sample(interleavedFormat_);
    av_channel_layout_uninit(&inputLayout_);
    // A stream that states only its number of channels gets FFmpeg's default layout for that
    // number, stereo for two.
    if (audioContext_->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC) {
        av_channel_layout_copy(&inputLayout_, &audioContext_->ch_layout);
    } else {
        av_channel_layout_default(&inputLayout_, inputChannels_);
    }
    if (readPacket_ == nullptr || audioPicture_ == nullptr || inputRate_ <= 0 || inputChannels_ <= 0 ||
        bytesPerSample_ <= 0) {
        CloseAudio();
        return -1;
    }
    // Layout and rate are the same on both sides, so the interleaver only rearranges samples, one
    // out for one in. The change to the mixer's rate is left to conversion_.
    if (planar_) {
        if (swr_alloc_set_opts2(&interleaver_, &inputLayout_, interleavedFormat_, inputRate_, &inputLayout_, decoded,
                                inputRate_, 0, nullptr) < 0 ||
            swr_init(interleaver_) < 0) {
            CloseAudio();
            return -1;
        }
    }
    // One decoded picture may take up to 1.5 seconds of sound and a chunk one second. For 48000
    // Hz, two channels and 2 bytes a sample that is 288000 and 192000 bytes.
    decodedSize_ = bytesPerSample_ * inputRate_ * inputChannels_ * 3 / 2;
    chunkSize_ = inputChannels_ * inputRate_ * bytesPerSample_;
    decoded_.reset(static_cast<uint8_t*>(AlignedAlloc(static_cast<std::size_t>(decodedSize_), kAlignment)));
    chunk_.reset(static_cast<uint8_t*>(AlignedAlloc(static_cast<std::size_t>(chunkSize_), kAlignment)));
    if (!decoded_ || !chunk_) {
        CloseAudio();
        return -1;
    }
    std::memset(decoded_.get(), 0, static_cast<std::size_t>(decodedSize_));
    std::memset(chunk_.get(), 0, static_cast<std::size_t>(chunkSize_));
    AudioMixer* mixer = AudioMixer::Instance();
    SetMixerFormat(mixer->GetOutputSampleRate(), mixer->GetOutputChannelCount());
    return 0;
}

// Rate and channels follow the mixer, while the sample format is fixed at interleaved 16 bits,
// because FillRing appends the converted bytes to the ring as int16_t.
void FFMPEGMoviePlayerWithAudio::SetMixerFormat(int rate, int channels)
{
    mixerRate_ = rate;
    mixerChannels_ = channels;
    AVChannelLayout output{};
    av_channel_layout_default(&output, mixerChannels_);
    conversion_.SetOutput(AV_SAMPLE_FMT_S16, mixerRate_, mixerChannels_, output);
    av_channel_layout_uninit(&output);
}

// Works on a partly opened decoder and when called again: the FFmpeg free functions accept null
// and reset the pointers. The stream index and pointer are left to the caller.
void FFMPEGMoviePlayerWithAudio::CloseAudio()
{
    avcodec_free_context(&audioContext_);
    audioDecoder_ = nullptr;
    av_frame_free(&audioPicture_);
    av_packet_free(&readPacket_);
    swr_free(&interleaver_);
    decoded_.reset();
    chunk_.reset();
    decodedSize_ = 0;
    chunkSize_ = 0;
    unconsumed_ = 0;
    unconsumedOffset_ = 0;
    av_channel_layout_uninit(&inputLayout_);
}

// audioStream_ points into the format context, so it is dropped along with the queues and the
// decoder before the base class takes its turn.
void FFMPEGMoviePlayerWithAudio::Uninit()
{
    videoQueue_.Flush();
    audioQueue_.Flush();
    CloseAudio();
    audioIndex_ = -1;
    audioStream_ = nullptr;
    FFMPEGMoviePlayer::Uninit();
}

// Prepares the ring at the current position but does not add the track itself; addTrack_ leaves
// that to the next SyncAudioClock, when the video clock is known.
bool FFMPEGMoviePlayerWithAudio::DoStart()
{
    if (!FFMPEGMoviePlayer::DoStart()) {
        return false;
    }
    addTrack_.store(false);
    audioRunning_ = false;
    if (audioDecoder_ != nullptr) {
        AudioMixer* mixer = AudioMixer::Instance();
        const int rate = mixer->GetOutputSampleRate();
        const int channels = mixer->GetOutputChannelCount();
        std::lock_guard lock(audioLock_);
        if (rate != mixerRate_ || channels != mixerChannels_) {
            // The output changed since the sound was opened.
            SetMixerFormat(rate, channels);
        }
        const bool kept = ring_.HasStorage() && ring_.GetCapacity() == kRingSeconds * rate &&
                          ring_.GetChannels() == channels && ring_.GetSampleRate() == rate;
        if (kept) {
            ring_.Setup(rate, channels, kRingSeconds * rate);
        } else if (!ring_.Setup(rate, channels, kRingSeconds * rate)) {
            // When a new ring cannot be made, the sound is closed and the start still succeeds, so
            // the movie plays silently.
            ring_.Release();
            CloseAudio();
        }
    }
    if (audioDecoder_ != nullptr) {
        std::lock_guard lock(audioLock_);
        ring_.ResetCounts();
        volume_.store(0.0f);
        // Mix goes from the previous volume to the current one, so a zero here makes the first
        // block begin at silence.
        previousVolume_ = 0.0f;
        triggerPending_ = true;
        clockReset_ = true;
        // A value of zero or less makes SyncAudioClock accept any position after the reset,
        // whichever way the movie plays.
        lastVideoClock_ = -1;
        pendingReadPosition_ = -1;
        // The position in seconds becomes a sample number at the mixer's rate: 2.5 seconds at
        // 48000 Hz is 120000.
        const auto position = static_cast<uint32_t>(std::trunc(mixerRate_ * GetPosition()));
        ring_.Restart(position);
        addTrack_.store(true);
    }
    // Mix, SyncAudioClock and DoTriggerAudio return at once until this is set, so it comes last,
    // after the ring and the clocks are ready.
    audioLockReady_.store(true);
    return true;
}

// The track leaves the mixer before the base class stops and the decoded state is flushed.
// Clearing audioLockReady_ then turns late clock and mix calls into no-ops until the next start.
void FFMPEGMoviePlayerWithAudio::DoStop()
{
    if (AudioMixer* mixer = AudioMixer::Existing()) {
        mixer->RemoveTrack(this);
    }
    FFMPEGMoviePlayer::DoStop();
    FlushDecoder();
    audioLockReady_.store(false);
    if (reopenCodec_ && codecContext_ != nullptr) {
        CloseVideoCodec();
    }
}

void FFMPEGMoviePlayerWithAudio::SeekTo(double seconds)
{
    FFMPEGMoviePlayer::SeekTo(seconds);
    DoTriggerAudio(seconds);
}

// Queued packets were read from the file earlier, so they must be used up before the demuxer is
// asked again, or the stream would be decoded out of order. If video is wanted and the file holds
// sound, sound, video, the two sound packets are queued and the third is returned.
int FFMPEGMoviePlayerWithAudio::ReadPacket(int streamIndex, AVPacket* packet)
{
    const bool audio = audioIndex_ >= 0 && streamIndex == audioIndex_;
    const bool video = videoIndex_ >= 0 && streamIndex == videoIndex_;
    if (audio && audioQueue_.Get(packet) != 0) {
        return 0;
    }
    if (video && videoQueue_.Get(packet) != 0) {
        return 0;
    }
    for (;;) {
        av_packet_unref(packet);
        const int result = av_read_frame(formatContext_, packet);
        if (result < 0) {
            return result;
        }
        if (packet->stream_index == streamIndex) {
            return 0;
        }
        // Sound is queued only when there is a decoder to consume it; otherwise the queue would
        // grow through the whole movie. Packets queued nowhere are released by the av_packet_unref
        // of the next pass.
        if (audioDecoder_ != nullptr && packet->stream_index == audioIndex_) {
            audioQueue_.Put(packet);
        } else if (packet->stream_index == videoIndex_ && videoIndex_ >= 0) {
            videoQueue_.Put(packet);
        }
    }
}

void FFMPEGMoviePlayerWithAudio::FlushDecoder()
{
    FFMPEGMoviePlayer::FlushDecoder();
    videoQueue_.Flush();
    audioQueue_.Flush();
    lastPictureSamples_ = 0;
    // Zero marks the next picture of sound as the first: DecodeAudioFrame then places the ring's
    // write position by its timestamp, and FillRing decodes even if the ring looks full.
    audioDecodeCount_ = 0;
    // The codec itself is flushed later, by the next DecodeAudioFrame, so this method also works
    // when no sound is open.
    audioFlushPending_ = true;
    audioClockSamples_ = 0;
    packetTime_ = 0;
    unconsumed_ = 0;
    unconsumedOffset_ = 0;
    {
        std::lock_guard lock(audioLock_);
        videoClock_ = -1;
        // The two flags ask the next trigger to set the sound running and the next clock update to
        // place the read position anew.
        triggerPending_ = true;
        clockReset_ = true;
    }
}

int FFMPEGMoviePlayerWithAudio::SeekToTimestamp(const int64_t* microseconds)
{
    // A decoder that was sent the end of the stream accepts no packets until it is flushed, so the
    // drained mark is taken back together with the flush.
    if (audioContext_ != nullptr) {
        avcodec_flush_buffers(audioContext_);
        audioDrained_ = false;
    }
    return FFMPEGMoviePlayer::SeekToTimestamp(microseconds);
}

void FFMPEGMoviePlayerWithAudio::SyncAudioClock()
{
    if (audioDecoder_ == nullptr || !audioLockReady_.load()) {
        return;
    }
    {
        std::lock_guard lock(audioLock_);
        const float speed = GetPlaybackSpeed();
        const auto t = static_cast<int64_t>(GetPosition() * mixerRate_);
        // Played backwards or standing still, the clock runs kBackwardsLead samples ahead of the
        // position.
        const int64_t extra = speed > 0.0f ? 0 : kBackwardsLead;
        const bool forward = speed > 0.0f;
        if (clockReset_) {
            // After a reset the read position jumps to the clock, except when the movie plays
            // backwards and the position went on falling. With a last clock of 96000, a backward
            // step to 94000 keeps the read position, while 97000 moves it.
            if (speed >= 0.0f || lastVideoClock_ <= 0 || t >= lastVideoClock_) {
                pendingReadPosition_ = t + extra;
            }
            clockReset_ = false;
        }
        // A change of direction moves the read position even when the test above left it alone.
        if (forward != direction_) {
            pendingReadPosition_ = t + extra;
        }
        videoClock_ = t + extra;
        lastVideoClock_ = t;
        direction_ = forward;
    }
    // The exchange hands the request to one caller, so each start adds the track once. audioLock_
    // is already released here, since Mix takes the same lock.
    if (addTrack_.exchange(false)) {
        AudioMixer::Instance()->AddTrack(this);
    }
}

void FFMPEGMoviePlayerWithAudio::DoTriggerAudio(const double& /*time*/)
{
    if (audioDecoder_ == nullptr || !audioLockReady_.load()) {
        return;
    }
    // The first call after a start or a flush sets the sound running. The time passed in is not
    // used; filling goes by the ring's own positions.
    if (triggerPending_) {
        triggerPending_ = false;
        audioRunning_ = true;
    }
    if (!audioRunning_) {
        return;
    }
    FillRing();
}

// Decodes at most one chunk per call. Returns 0 when the ring holds enough or was extended, and -1
// when no sound could be decoded or converted.
int FFMPEGMoviePlayerWithAudio::FillRing()
{
    const AVPacket* next = audioQueue_.Peek();
    // Kept for the statistics, where the ring map shows it as F; -1 means no queued packet with a
    // timestamp.
    nextPacketPosition_ = next != nullptr && next->pts != AV_NOPTS_VALUE ? PacketToOutputSamples(next->pts) : -1;
    const float speed = GetPlaybackSpeed();
    int64_t need = 0;
    {
        std::lock_guard lock(audioLock_);
        const int64_t half = ring_.GetCapacity() / 2;
        const int64_t read = ring_.GetReadPosition();
        // Forwards, the write position is kept half a ring ahead of the read position. With half
        // at 48000, read at 10000 and write at 40000, 18000 samples are missing. The cap keeps a
        // write position behind the read position from asking for more than half.
        if (speed >= 0.0f) {
            need = ring_.HasStorage() ? std::min(half, half + read - static_cast<int64_t>(ring_.GetWritePosition())) : 0;
        } else {
            // Backwards, the supply lies before the first valid sample, so more is wanted once the
            // read position is less than half a ring from it.
            const int64_t first = ring_.GetFirstValid();
            need = first >= 0 && read < first + half ? half : 0;
        }
    }
    // A nearly full ring is left alone, but not before the first picture after a flush is decoded,
    // as that picture places the write position.
    if (need <= kMinimumFill && audioDecodeCount_ > 0) {
        return 0;
    }
    need = std::max<int64_t>(need, kMinimumFill);
    if (DecodeAudioInto(static_cast<int>(need)) <= 0) {
        return -1;
    }
    const int frames = chunkFilled_ / BytesPerInputFrame();
    const int converted =
        conversion_.Convert(chunk_.get(), frames, interleavedFormat_, inputRate_, inputChannels_, inputLayout_);
    if (converted <= 0) {
        return -1;
    }
    // A chunk that begins with leftover sound has the timestamp -1 and simply continues at the
    // write position.
    int64_t timestamp = chunkTimestamp_;
    if (timestamp >= 0) {
        conversion_.RescaleTimestamp(&timestamp);
    }
    // Taken only now, so that the mixer does not wait while a chunk is decoded and converted.
    std::lock_guard lock(audioLock_);
    const int64_t write = ring_.GetWritePosition();
    // Differences up to kMinimumFill are ignored, so that rounding between the two rates does not
    // shift the sound; a larger one is a real jump and moves the write position.
    if (timestamp >= 0 && std::llabs(timestamp - write) > kMinimumFill) {
        ring_.SetWritePosition(static_cast<uint32_t>(timestamp));
    }
    lastWrittenStart_ = ring_.GetWritePosition();
    lastWrittenEnd_ = lastWrittenStart_ + converted;
    ring_.Append(reinterpret_cast<const int16_t*>(conversion_.GetOutput()), converted);
    return 0;
}

// Takes a count of samples at the mixer's rate, gathers that much undecayed input in chunk_ and
// returns its bytes, or -1 when there is none. chunkTimestamp_ stays -1 unless the chunk begins
// with a newly decoded picture.
int FFMPEGMoviePlayerWithAudio::DecodeAudioInto(int frames)
{
    const bool backwards = GetPlaybackSpeed() < 0.0f;
    // Leftover sound continues forwards from the last chunk, so it is of no use when playing
    // backwards; there the sound is fetched in small pieces.
    if (backwards) {
        unconsumed_ = 0;
        unconsumedOffset_ = 0;
        frames = kMinimumFill;
    }
    int64_t wanted = frames;
    if (inputRate_ != mixerRate_ && mixerRate_ > 0) {
        wanted = static_cast<int64_t>(frames) * inputRate_ / mixerRate_;
    }
    // Rounded down to whole input frames and limited to half the chunk, which leaves room for the
    // rest of the last picture. With a chunk of 192000 bytes and 4 bytes a frame the limit is
    // 96000 bytes, or 24000 frames.
    const int bytesWanted =
        static_cast<int>(std::min<int64_t>(wanted * BytesPerInputFrame(), chunkSize_ / 2)) / BytesPerInputFrame() *
        BytesPerInputFrame();
    chunkFilled_ = 0;
    chunkTimestamp_ = -1;
    if (unconsumed_ > 0) {
        const int take = std::min(unconsumed_, bytesWanted);
        std::memcpy(chunk_.get(), decoded_.get() + unconsumedOffset_, static_cast<std::size_t>(take));
        chunkFilled_ = take;
        unconsumed_ -= take;
        unconsumedOffset_ += take;
    }
    while (chunkFilled_ < bytesWanted) {
        int bytes = DecodeAudioFrame();
        if (bytes <= 0) {
            // Sound gathered before the end or an error is still delivered; the failure shows on
            // the next call if nothing more comes.
            return chunkFilled_ > 0 ? chunkFilled_ : -1;
        }
        if (chunkFilled_ == 0) {
            // DecodeAudioFrame has already moved the clock past the picture, so its length is
            // taken off to get its start.
            chunkTimestamp_ = audioClockSamples_ - lastPictureSamples_;
            if (backwards) {
                // Only what lies before the sound already held.
                int64_t limit;
                {
                    std::lock_guard lock(audioLock_);
                    limit = ring_.GetReadPosition();
                    if (ring_.GetFirstValid() >= 0) {
                        limit = std::min<int64_t>(limit, ring_.GetFirstValid());
                    }
                }
                // If the held sound begins at 50000 and the picture at 49500, only its first 500
                // output samples are new; the remainder would repeat what the ring has.
                const int64_t allowed = limit - InputToOutputSamples(chunkTimestamp_);
                if (allowed <= 0) {
                    return -1;
                }
                int64_t allowedInput = allowed;
                if (inputRate_ != mixerRate_ && mixerRate_ > 0) {
                    allowedInput = allowed * inputRate_ / mixerRate_;
                }
                bytes = static_cast<int>(std::min<int64_t>(bytes, allowedInput * BytesPerInputFrame()));
                if (bytes <= 0) {
                    return -1;
                }
            }
        }
        const int take = std::min(bytes, bytesWanted - chunkFilled_);
        std::memcpy(chunk_.get() + chunkFilled_, decoded_.get(), static_cast<std::size_t>(take));
        chunkFilled_ += take;
        // The loop goes on only if the whole picture was taken, so the next decode never
        // overwrites leftover sound in decoded_.
        unconsumed_ = backwards ? 0 : bytes - take;
        unconsumedOffset_ = take;
    }
    // Taking the rest of the picture along, when it fits, lets the next chunk begin with a fresh
    // picture and so carry a timestamp.
    if (!backwards && unconsumed_ > 0 && chunkFilled_ + unconsumed_ <= chunkSize_) {
        std::memcpy(chunk_.get() + chunkFilled_, decoded_.get() + unconsumedOffset_,
                    static_cast<std::size_t>(unconsumed_));
        chunkFilled_ += unconsumed_;
        unconsumed_ = 0;
        unconsumedOffset_ = 0;
    }
    return chunkFilled_;
}

// Decodes one picture of sound into decoded_ as interleaved samples and returns its bytes. It
// gives -1 at the end, on an error, or when playing backwards has reached sound already held.
int FFMPEGMoviePlayerWithAudio::DecodeAudioFrame()
{
    if (audioFlushPending_) {
        avcodec_flush_buffers(audioContext_);
        audioFlushPending_ = false;
        audioDrained_ = false;
    }
    for (;;) {
        av_frame_unref(audioPicture_);
        const int received = avcodec_receive_frame(audioContext_, audioPicture_);
        if (received == 0) {
            break;
        }
        // Anything but a request for more input, the end of the stream included, finishes the
        // call.
        if (received != AVERROR(EAGAIN)) {
            return -1;
        }
        // The decoder wants more: the next packet of the sound.
        const float speed = GetPlaybackSpeed();
        if (speed <= 0.0f) {
            const AVPacket* next = audioQueue_.Peek();
            std::lock_guard lock(audioLock_);
            const int64_t first = ring_.GetFirstValid();
            if (next != nullptr && next->pts != AV_NOPTS_VALUE && first >= 0) {
                const int64_t at = PacketToOutputSamples(next->pts);
                // Playing backwards, the file is still read forwards. Once the next queued packet
                // falls inside the span the ring covers, decoding it would only repeat sound.
                if (at >= first && at < first + ring_.GetCapacity()) {
                    return -1;
                }
            }
        }
        if (ReadPacket(audioIndex_, readPacket_) < 0) {
            // The end of the sound: the decoder gives what it still holds.
            av_packet_unref(readPacket_);
            // An empty packet makes the decoder hand out its delayed pictures. It is sent once;
            // audioDrained_ stops a second attempt until a flush.
            if (audioDrained_ || avcodec_send_packet(audioContext_, nullptr) < 0) {
                return -1;
            }
            audioDrained_ = true;
            continue;
        }
        if (readPacket_->pts != AV_NOPTS_VALUE) {
            packetTime_ = PtsToInputSamples(readPacket_->pts);
        }
        // A damaged packet is dropped; decoding goes on with the next one.
        avcodec_send_packet(audioContext_, readPacket_);
        av_packet_unref(readPacket_);
    }

    const int samples = audioPicture_->nb_samples;
    int bytes = std::min(samples * BytesPerInputFrame(), decodedSize_);
    if (planar_) {
        uint8_t* out[] = {decoded_.get()};
        // The room is given in samples per channel, not bytes, hence the division by the frame
        // size.
        const int converted = swr_convert(interleaver_, out, decodedSize_ / BytesPerInputFrame(),
                                          const_cast<const uint8_t**>(audioPicture_->extended_data), samples);
        if (converted < 0) {
            return -1;
        }
        bytes = converted * BytesPerInputFrame();
    } else {
        std::memcpy(decoded_.get(), audioPicture_->data[0], static_cast<std::size_t>(bytes));
    }
    lastPictureSamples_ = samples;
    const bool first = audioDecodeCount_ == 0;
    ++audioDecodeCount_;
    const int64_t pts = audioPicture_->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) {
        // Without a timestamp the packet time is carried on by the length of the picture.
        packetTime_ += samples;
    } else if (first) {
        const int64_t time = PtsToInputSamples(pts);
        // Lowering the offset keeps the clock from going negative when a picture starts before the
        // packet read in Init. With offset 1024, a picture at 49024 gives clock 48000; one at 0
        // lowers the offset to 0.
        audioStartOffset_ = std::min(audioStartOffset_, time);
        audioClockSamples_ = time - audioStartOffset_;
        const int64_t write = InputToOutputSamples(audioClockSamples_);
        const float speed = GetPlaybackSpeed();
        std::lock_guard lock(audioLock_);
        ring_.SetWritePosition(static_cast<uint32_t>(write));
        // A first picture that lands before the end of the held sound going forwards, or after its
        // beginning otherwise, does not continue it, so the held sound is dropped.
        if ((speed > 0.0f && write < ring_.GetLastValid()) || (speed <= 0.0f && write > ring_.GetFirstValid())) {
            ring_.ClearHeld();
        }
    }
    // Later pictures advance the clock by their sample count; only the first after a flush sets it
    // from a timestamp.
    audioClockSamples_ += samples;
    return bytes;
}

// Called for a block of output; returns 0 without touching the buffer when there is no sound or
// the player is not started.
int FFMPEGMoviePlayerWithAudio::Mix(int16_t* buffer, int frames, float volume)
{
    if (audioDecoder_ == nullptr || !audioLockReady_.load()) {
        return 0;
    }
    std::lock_guard lock(audioLock_);
    // SyncAudioClock only leaves a request; the read position moves here, between two blocks, and
    // the request is cleared so that it acts once.
    if (pendingReadPosition_ >= 0) {
        ring_.SetReadPosition(static_cast<uint32_t>(pendingReadPosition_));
        pendingReadPosition_ = -1;
    }
    const float gain = volume_.load();
    const MovieSoundMix::Result mixed =
        MovieSoundMix::Mix(ring_, buffer, frames, GetPlaybackSpeed(), pan_.load(), previousVolume_ * volume,
                           gain * volume, videoClock_, audioClock_.load());
    // A negative drift leaves the last and the largest value as they were.
    if (mixed.drift >= 0) {
        lastDrift_ = mixed.drift;
        maxDrift_ = std::max(maxDrift_, lastDrift_);
    }
    if (mixed.resynced) {
        ++audioResyncs_;
        if (statisticsOn_.load() != 0) {
            ZEL_LOG_INFO("FFMPEG: must resynchronize audio read head %08u write head %08u drift %08d video "
                         "clock %08i",
                         static_cast<unsigned>(mixed.readBefore), static_cast<unsigned>(mixed.writePosition),
                         static_cast<int>(lastDrift_), static_cast<int>(videoClock_));
            ZEL_LOG_INFO("FFMPEG: new read head position after resynch %08u",
                         static_cast<unsigned>(mixed.readAfterFade));
        }
    }
    lastStep_ = mixed.step;
    // Stored without the caller's volume, which the next call multiplies in again. With gain 1
    // after 0 and volume 0.5, this block runs from 0 to 0.5 and the next starts at 0.5.
    previousVolume_ = gain;
    return mixed.mixed;
}

void FFMPEGMoviePlayerWithAudio::ResetStatistics()
{
    FFMPEGMoviePlayer::ResetStatistics();
    std::lock_guard lock(audioLock_);
    ring_.ResetCounts();
    audioResyncs_.store(0);
    videoResyncs_ = 0;
    videoResyncSeconds_ = 0.0;
    maxDrift_ = 0;
}

// Draws the ring as one line of text. The caller holds audioLock_, since the positions must not
// change between the marks.
void FFMPEGMoviePlayerWithAudio::DrawRingMap(char* line, int size)
{
    const int64_t bytes = ring_.GetStorageSize();
    if (bytes < 240 || size <= 1) {
        line[0] = '\0';
        return;
    }
    const int64_t cell = bytes / 240;
    // The storage is cut into 240 cells of bytes, while positions count samples, here taken as 4
    // bytes each. For 384000 bytes a cell is 1600 and the 96000 samples fill 60 columns, with six
    // more for the margin.
    const int columns = static_cast<int>((bytes / 4) / cell);
    const int length = std::min(columns + 6, size - 1);
    const int64_t origin = ring_.GetFirstValid() - kBackwardsLead;
    auto column = [&](int64_t position) {
        // Positions outside the map are drawn at its edge, so writing a mark cannot leave the
        // line.
        return static_cast<int>(std::clamp<int64_t>((position - origin) / cell, 0, length - 1));
    };
    const int64_t read = ring_.GetReadPosition();
    const int64_t readEnd = read + lastStep_;
    for (int i = 0; i < length; ++i) {
        const int64_t at = origin + i * cell;
        char mark = '-';
        // Later marks replace earlier ones: R covers S, S covers the star of held sound, and T, W
        // and F are set over them all afterwards.
        if (ring_.GetFirstValid() >= 0 && at >= ring_.GetFirstValid() && at < ring_.GetLastValid()) {
            mark = '*';
        }
        if (lastWrittenStart_ >= 0 && at >= lastWrittenStart_ && at < lastWrittenEnd_) {
            mark = 'S';
        }
        // The last step may be negative when playing backwards, so the two ends are put in order
        // first.
        if (at >= std::min(read, readEnd) && at < std::max(read, readEnd)) {
            mark = 'R';
        }
        line[i] = mark;
    }
    if (videoClock_ >= 0) {
        line[column(videoClock_)] = 'T';
    }
    line[column(ring_.GetWritePosition())] = 'W';
    if (nextPacketPosition_ >= 0) {
        line[column(nextPacketPosition_)] = 'F';
    }
    line[length] = '\0';
    // The written span and the next packet are shown once; they stay hidden until FillRing sets
    // them again.
    lastWrittenStart_ = -1;
    lastWrittenEnd_ = -1;
    nextPacketPosition_ = -1;
}

void FFMPEGMoviePlayerWithAudio::FormatStatistics(char* buffer, int size)
{
    if (buffer == nullptr || size <= 0) {
        return;
    }
    FFMPEGMoviePlayer::FormatStatistics(buffer, size);
    int used = static_cast<int>(std::strlen(buffer));
    auto append = [&](auto... arguments) {
        if (used < size - 1) {
            // snprintf returns the length the full text would have had, so the sum is capped. With
            // size 512 and used 500, a text of 47 sets used to 511 and later calls add nothing.
            const int written = std::snprintf(buffer + used, static_cast<std::size_t>(size - used), arguments...);
            if (written > 0) {
                used = std::min(size - 1, used + written);
            }
        }
    };
    // Mix changes the counters, the clock and the ring positions under this lock, so it is held
    // until the map is drawn.
    std::lock_guard lock(audioLock_);
    append("video resync evnt %06d %06d acc. ms\n", videoResyncs_, static_cast<int>(videoResyncSeconds_ * 1000.0));
    append("audio resyncs     %06d %06d %06d\n", audioResyncs_.load(),
           static_cast<int>(std::llabs(static_cast<int64_t>(ring_.GetReadPosition()) - videoClock_)),
           static_cast<int>(maxDrift_));
    append("ring buffer evnts %06d %06d\n", ring_.GetMissCount(), ring_.GetReadCount());
    char map[256];
    DrawRingMap(map, sizeof map);
    append("%s\n", map);
    buffer[size - 1] = '\0';
}
