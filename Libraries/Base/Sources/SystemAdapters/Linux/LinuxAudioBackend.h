#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// What the audio service needs from the sound system: the devices and open
// streams of interleaved signed 16-bit frames. ALSA in the product; the tests
// put an in-process backend in its place.

enum class LinuxAudioDirection { Input, Output };

// One device as the sound system lists it.
struct LinuxAudioDeviceInfo {
    // What OpenStream takes; absent when the system gave none.
    std::optional<std::string> uid;
    // UTF-8, for people; absent when the system gave none.
    std::optional<std::string> name;
    bool hasInput = false;
    bool hasOutput = false;
};

struct LinuxAudioFormat {
    int sampleRate = 44100;
    int channels = 2;
    int framesPerBuffer = 512;
    // Buffers the device holds ahead: its latency.
    int bufferCount = 4;
};

// One open stream. Read and Write belong to one worker thread at a time; only
// Interrupt may be called from another thread while they run.
class LinuxAudioStream {
public:
    // Returned by Read and Write after Interrupt.
    static constexpr int kInterrupted = 1;

    virtual ~LinuxAudioStream() = default;

    // Readies the stream for transfers, after opening or after Drop, and
    // clears an interruption. 0 or a negative error.
    virtual int Prepare() = 0;
    // Transfer exactly frames frames, waiting as long as it takes. 0 when
    // done, kInterrupted, or a negative error the stream could not recover from.
    virtual int Read(int16_t* samples, int frames) = 0;
    virtual int Write(const int16_t* samples, int frames) = 0;
    // Wakes a waiting transfer and makes transfers return kInterrupted until
    // the next Prepare.
    virtual void Interrupt() noexcept = 0;
    // Stops at once, discarding queued frames. No transfer may be running.
    virtual int Drop() = 0;
};

class LinuxAudioBackend {
public:
    virtual ~LinuxAudioBackend() = default;

    // Replaces devices with the system's list. 0 or a negative error.
    virtual int ListDevices(std::vector<LinuxAudioDeviceInfo>& devices) = 0;
    // Opens the device; null with error set to a negative code on failure.
    virtual std::unique_ptr<LinuxAudioStream> OpenStream(LinuxAudioDirection direction, const std::string& uid,
                                                         const LinuxAudioFormat& format, int& error) = 0;
};
