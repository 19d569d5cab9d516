#pragma once

#include <cstdint>
#include <limits>

// The video sender's four calls and its frame record. Frames go to receivers
// on this machine (this user only) through a shared-memory channel of the
// kind ChannelKind::kSender; nothing is announced or sent over a network.
// One thread uses a sender.

struct NDIlib_send_instance_type;
using NDIlib_send_instance_t = NDIlib_send_instance_type*;

struct NDIlib_send_create_t {
    // The channel's name; null or empty is refused.
    const char* name = nullptr;
    // Kept for the callers' sake: there are no groups on this machine.
    const char* groups = nullptr;
    // Kept as well: frames are never held back to pace the caller.
    bool clockVideo = true;
    bool clockAudio = true;
};

constexpr uint32_t MakeFourCC(char a, char b, char c, char d) noexcept
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) | (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}

enum NDIlib_FourCC_video_type_e : uint32_t {
    // Blue, green, red and a byte that is not looked at: receivers get it
    // opaque.
    NDIlib_FourCC_type_BGRX = MakeFourCC('B', 'G', 'R', 'X'),
    NDIlib_FourCC_type_BGRA = MakeFourCC('B', 'G', 'R', 'A'),
};

enum NDIlib_frame_format_type_e : int32_t {
    NDIlib_frame_format_type_progressive = 1,
};

// The time code that asks the sender to make one up.
constexpr int64_t NDIlib_send_timecode_synthesize = std::numeric_limits<int64_t>::max();

struct NDIlib_video_frame_v2_t {
    int32_t width = 0;
    int32_t height = 0;
    NDIlib_FourCC_video_type_e fourCC = NDIlib_FourCC_type_BGRX;
    int32_t frameRateN = 30000;
    int32_t frameRateD = 1001;
    // 0: square pixels.
    float pictureAspectRatio = 0.0F;
    NDIlib_frame_format_type_e frameFormat = NDIlib_frame_format_type_progressive;
    int64_t timecode = NDIlib_send_timecode_synthesize;
    const uint8_t* data = nullptr;
    // Bytes from one row to the next, at least width x 4.
    int32_t lineStride = 0;
    const char* metadata = nullptr;
    int64_t timestamp = 0;
};

// Null when the channel cannot be made. A second sender of a name this
// process already sends under is made without one: no receiver reaches it.
NDIlib_send_instance_t NDIlib_send_create(const NDIlib_send_create_t* settings);
// Waits for the frame being sent, then withdraws the channel; null does
// nothing.
void NDIlib_send_destroy(NDIlib_send_instance_t sender);
// The receivers attached now; with a time-out, waits up to that many
// milliseconds for one to attach. 0 for null.
int NDIlib_send_get_no_connections(NDIlib_send_instance_t sender, uint32_t timeoutMs);
// Waits until the previous frame has been taken into the channel, then has
// this one copied aside and returns at once: the frame's pixels must stay
// untouched until the next call on this sender. A null frame only waits.
void NDIlib_send_send_video_async_v2(NDIlib_send_instance_t sender, const NDIlib_video_frame_v2_t* frame);
