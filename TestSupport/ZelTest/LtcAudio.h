#pragma once

#include <ltc.h>

#include <cstdint>
#include <cstring>
#include <vector>

// Linear timecode made with the library's own encoder, as 16-bit stereo at
// 44.1 kHz (both channels alike), one chunk of audio per encoded frame.
namespace ZelTest::LtcAudio {

inline constexpr int kSampleRate = 44100;

struct Label {
    int hours;
    int minutes;
    int seconds;
    int frame;
};

// Label of the n-th frame after start at a whole frame rate, without drops.
inline Label Advance(const Label& start, int rate, int frames)
{
    int total = ((start.hours * 60 + start.minutes) * 60 + start.seconds) * rate + start.frame + frames;
    Label label{};
    label.frame = total % rate;
    total /= rate;
    label.seconds = total % 60;
    total /= 60;
    label.minutes = total % 60;
    label.hours = total / 60;
    return label;
}

// The label in seconds, as a non-drop-frame reader counts it.
inline double Seconds(const Label& label, int rate)
{
    return (3600.0 * label.hours + 60.0 * label.minutes + label.seconds) + static_cast<double>(label.frame) / rate;
}

// 29.97 frames per second is drop-frame timecode.
inline LTC_TV_STANDARD StandardOf(double rate)
{
    return rate == 25.0 ? LTC_TV_625_50 : (rate == 24.0 ? LTC_TV_FILM_24 : LTC_TV_525_60);
}

inline SMPTETimecode TimeOf(const Label& label)
{
    SMPTETimecode time;
    std::memset(&time, 0, sizeof time);
    std::strcpy(time.timezone, "+0000");
    time.hours = static_cast<unsigned char>(label.hours);
    time.mins = static_cast<unsigned char>(label.minutes);
    time.secs = static_cast<unsigned char>(label.seconds);
    time.frame = static_cast<unsigned char>(label.frame);
    return time;
}

// The audio of the encoder's current frame.
inline std::vector<int16_t> EncodeFrame(LTCEncoder* encoder)
{
    ltc_encoder_encode_frame(encoder);
    ltcsnd_sample_t* samples = nullptr;
    const int count = ltc_encoder_get_bufferptr(encoder, &samples, 1);
    std::vector<int16_t> chunk;
    for (int i = 0; i < count; ++i) {
        const auto value = static_cast<int16_t>((samples[i] - 128) * 256);
        chunk.push_back(value);
        chunk.push_back(value);
    }
    return chunk;
}

// One chunk of interleaved samples per label.
inline std::vector<std::vector<int16_t>> Encode(int rate, const std::vector<Label>& labels)
{
    LTCEncoder* encoder = ltc_encoder_create(kSampleRate, rate, StandardOf(rate), 0);
    std::vector<std::vector<int16_t>> chunks;
    for (const Label& label : labels) {
        SMPTETimecode time = TimeOf(label);
        ltc_encoder_set_timecode(encoder, &time);
        chunks.push_back(EncodeFrame(encoder));
    }
    ltc_encoder_free(encoder);
    return chunks;
}

// count frames from start as the encoder counts them at rate (with the
// frame numbers drop-frame timecode skips at 29.97).
inline std::vector<std::vector<int16_t>> EncodeFrom(double rate, const Label& start, int count)
{
    LTCEncoder* encoder = ltc_encoder_create(kSampleRate, rate, StandardOf(rate), 0);
    SMPTETimecode time = TimeOf(start);
    ltc_encoder_set_timecode(encoder, &time);
    std::vector<std::vector<int16_t>> chunks;
    for (int i = 0; i < count; ++i) {
        chunks.push_back(EncodeFrame(encoder));
        ltc_encoder_inc_timecode(encoder);
    }
    ltc_encoder_free(encoder);
    return chunks;
}

// count consecutive frames from start.
inline std::vector<Label> Run(const Label& start, int rate, int count)
{
    std::vector<Label> labels;
    for (int i = 0; i < count; ++i) {
        labels.push_back(Advance(start, rate, i));
    }
    return labels;
}

inline std::vector<int16_t> Join(const std::vector<std::vector<int16_t>>& chunks)
{
    std::vector<int16_t> all;
    for (const auto& chunk : chunks) {
        all.insert(all.end(), chunk.begin(), chunk.end());
    }
    return all;
}

} // namespace ZelTest::LtcAudio
