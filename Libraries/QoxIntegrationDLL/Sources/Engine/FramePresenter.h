#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "QoxIntegrationDLL/QoxIntegrationAPI.h"
#include "QoxIntegrationDLL/QoxIntegrationPresenterStats.h"

// One zone's picture as the host last handed it; a null name takes it away.
struct HandedZone {
    uint32_t zoneId = 0;
    QOXINTEGRATION_RENDERZONE_TEXTURE texture{};
};

// What a frame draws with: every zone's picture, counted by a version that
// changes whenever the host hands any, and the blackout.
struct HandedFrame {
    std::vector<HandedZone> zones;
    uint64_t zonesVersion = 0;
    bool blackout = false;
    // The host's fences (GLsync) of the frames since the last one drawn.
    std::vector<void*> fences;
    // Which hand-over the frame is and when it was made (steady clock, ns).
    uint64_t handOver = 0;
    int64_t handedNanoseconds = 0;
};

// Draws and presents the library's frames on a thread of its own, on which
// the renderer's contexts stay current: on this driver each switch of a
// context onto a window surface waits for a reply of the X server, longer
// than a host's frame can spare. The host never waits for a present: a frame
// not yet drawn is replaced by the next one, and a failed present is told at
// the host's next hand-over. The thread is joined when the presenter goes.
class FramePresenter {
public:
    // Runs on the thread: draws one frame (0, or < 0 when its present failed).
    using Draw = std::function<int32_t(const HandedFrame&)>;
    // Runs on the thread as it ends: lets go of the fences left and of the contexts.
    using Finish = std::function<void(HandedFrame&)>;

    FramePresenter(Draw draw, Finish finish);
    ~FramePresenter();
    FramePresenter(const FramePresenter&) = delete;
    FramePresenter& operator=(const FramePresenter&) = delete;

    // Hands the frame over, fence and all (null without one); the frame's
    // zones come back as buffers for the next hand-over.
    void Submit(HandedFrame& frame, void* fence);
    // The first failed present since the last call, else 0.
    int32_t TakeResult();
    // Frames drawn so far.
    uint64_t DrawnFrames();
    // The hand-overs so far and the frames presented, with the hand-over each carried.
    void Stats(QOXINTEGRATION_PRESENTER_STATS& stats);

private:
    void Run();

    Draw draw_;
    Finish finish_;
    std::mutex mutex_;
    std::condition_variable wake_;
    HandedFrame pending_;
    bool hasPending_ = false;
    bool stopping_ = false;
    int32_t result_ = 0;
    uint64_t drawn_ = 0;
    QOXINTEGRATION_PRESENTER_STATS stats_{};
    // Last: it starts once everything it uses is made.
    std::thread thread_;
};
