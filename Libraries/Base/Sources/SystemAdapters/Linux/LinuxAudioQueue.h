#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "SystemAdapters/Linux/LinuxAudioBackend.h"

// One direction of the audio service: an open stream, its buffer and the
// worker thread that moves one buffer at a time between the two and hands it
// to the client. Start, Stop and the destructor belong to one owner thread.
class LinuxAudioQueue {
public:
    // Called on the worker thread, one buffer at a time.
    class Client {
    public:
        // The buffer holds frames x channels samples: read them (input) or
        // write them all (output). False: take no further buffers.
        virtual bool OnAudioBuffer(LinuxAudioDirection direction, int16_t* samples, int frames) = 0;

    protected:
        ~Client() = default;
    };

    // The name labels the worker thread and the log lines (15 characters at most).
    LinuxAudioQueue(const char* name, LinuxAudioDirection direction, std::unique_ptr<LinuxAudioStream> stream,
                    const LinuxAudioFormat& format, Client& client);
    // Stops the worker first.
    ~LinuxAudioQueue();

    LinuxAudioQueue(const LinuxAudioQueue&) = delete;
    LinuxAudioQueue& operator=(const LinuxAudioQueue&) = delete;

    // Readies the stream and starts the worker; an output worker first writes
    // silence into every device buffer. 0, or a negative error when the
    // stream or the thread could not start. Refused while started.
    int Start();
    // Wakes and joins the worker, then drops what the device still holds.
    // Nothing when not started. 0 or the stream's negative error.
    int Stop();
    bool IsStarted() const noexcept { return worker_.joinable(); }

private:
    void run() noexcept;
    void moveBuffers();

    const char* name_;
    LinuxAudioDirection direction_;
    std::unique_ptr<LinuxAudioStream> stream_;
    LinuxAudioFormat format_;
    Client& client_;
    // Made once, so that the worker allocates nothing.
    std::vector<int16_t> buffer_;
    std::thread worker_;
};
