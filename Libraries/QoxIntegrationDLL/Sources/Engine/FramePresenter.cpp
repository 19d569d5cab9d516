#include "Engine/FramePresenter.h"

#include <chrono>
#include <utility>

namespace {

int64_t SteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

FramePresenter::FramePresenter(Draw draw, Finish finish)
    : draw_(std::move(draw))
    , finish_(std::move(finish))
    , thread_([this] { Run(); })
{
}

FramePresenter::~FramePresenter()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void FramePresenter::Submit(HandedFrame& frame, void* fence)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        // Swapped rather than copied: the buffers go round without allocating.
        pending_.zones.swap(frame.zones);
        pending_.zonesVersion = frame.zonesVersion;
        pending_.blackout = frame.blackout;
        // The fences of a replaced frame stay: the thread lets go of them.
        if (fence != nullptr) {
            pending_.fences.push_back(fence);
        }
        hasPending_ = true;
        // Counted whether or not it replaces a frame not yet drawn.
        pending_.handOver = ++stats_.handed;
        pending_.handedNanoseconds = SteadyNanoseconds();
    }
    wake_.notify_one();
}

int32_t FramePresenter::TakeResult()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return std::exchange(result_, 0);
}

uint64_t FramePresenter::DrawnFrames()
{
    const std::lock_guard<std::mutex> lock(mutex_);
    return drawn_;
}

void FramePresenter::Stats(QOXINTEGRATION_PRESENTER_STATS& stats)
{
    const std::lock_guard<std::mutex> lock(mutex_);
    stats = stats_;
}

void FramePresenter::Run()
{
    HandedFrame drawing;
    std::unique_lock<std::mutex> lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || hasPending_; });
        if (stopping_) {
            break;
        }
        drawing.zones.swap(pending_.zones);
        drawing.zonesVersion = pending_.zonesVersion;
        drawing.blackout = pending_.blackout;
        drawing.fences.swap(pending_.fences);
        pending_.fences.clear();
        drawing.handOver = pending_.handOver;
        drawing.handedNanoseconds = pending_.handedNanoseconds;
        hasPending_ = false;
        lock.unlock();
        int32_t result = -1;
        try {
            result = draw_(drawing);
        } catch (...) {
            // Told to the host as a failed present rather than ending the process.
        }
        const int64_t shown = SteadyNanoseconds();
        drawing.fences.clear();
        lock.lock();
        ++drawn_;
        if (result < 0 && result_ == 0) {
            result_ = result;
        }
        if (result >= 0) {
            stats_.recent[stats_.shown % kQoxIntegrationShownFramesKept] = {drawing.handOver,
                                                                            drawing.handedNanoseconds, shown};
            ++stats_.shown;
        }
    }
    // A frame handed over but not drawn leaves its fences.
    drawing.fences.swap(pending_.fences);
    lock.unlock();
    try {
        finish_(drawing);
    } catch (...) {
        // The thread ends all the same: the join must not wait for it.
    }
}
