#include "SystemAdapters/Linux/LinuxAudioQueue.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <system_error>

#include "Log/ZelLog.h"

LinuxAudioQueue::LinuxAudioQueue(const char* name, LinuxAudioDirection direction,
                                 std::unique_ptr<LinuxAudioStream> stream, const LinuxAudioFormat& format,
                                 Client& client)
    : name_(name)
    , direction_(direction)
    , stream_(std::move(stream))
    , format_(format)
    , client_(client)
    , buffer_(static_cast<std::size_t>(format.framesPerBuffer) * static_cast<std::size_t>(format.channels))
{
}

LinuxAudioQueue::~LinuxAudioQueue()
{
    Stop();
}

int LinuxAudioQueue::Start()
{
    if (worker_.joinable()) {
        return -EALREADY;
    }
    if (const int error = stream_->Prepare(); error < 0) {
        return error;
    }
    try {
        worker_ = std::thread([this] { run(); });
    } catch (const std::system_error& e) {
        return -std::abs(e.code().value());
    }
    pthread_setname_np(worker_.native_handle(), name_);
    return 0;
}

int LinuxAudioQueue::Stop()
{
    if (!worker_.joinable()) {
        return 0;
    }
    stream_->Interrupt();
    worker_.join();
    return stream_->Drop();
}

void LinuxAudioQueue::run() noexcept
{
    try {
        moveBuffers();
    } catch (const std::exception& e) {
        ZEL_LOG_ERROR("LinuxAudioQueue %s stopped: %s", name_, e.what());
    } catch (...) {
        ZEL_LOG_ERROR("LinuxAudioQueue %s stopped by an unknown exception", name_);
    }
}

// Until an interruption, the client's refusal or a device error.
void LinuxAudioQueue::moveBuffers()
{
    const int frames = format_.framesPerBuffer;
    int16_t* samples = buffer_.data();
    const bool output = direction_ == LinuxAudioDirection::Output;
    int result = 0;
    if (output) {
        // The device starts on silence and then asks for one buffer at a time.
        std::fill(buffer_.begin(), buffer_.end(), int16_t{0});
        for (int i = 0; i < format_.bufferCount && result == 0; ++i) {
            result = stream_->Write(samples, frames);
        }
    }
    while (result == 0) {
        if (output) {
            if (!client_.OnAudioBuffer(direction_, samples, frames)) {
                return;
            }
            result = stream_->Write(samples, frames);
        } else {
            result = stream_->Read(samples, frames);
            if (result == 0 && !client_.OnAudioBuffer(direction_, samples, frames)) {
                return;
            }
        }
    }
    if (result < 0) {
        ZEL_LOG_INFO("LinuxAudioQueue %s transfer ERROR: %d", name_, result);
    }
}
