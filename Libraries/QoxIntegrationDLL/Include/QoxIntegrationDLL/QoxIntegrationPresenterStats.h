#pragma once

#include <cstdint>

class IQoxIntegrationService;

// What the library's presenting thread put on the screen, for measuring: the
// hand-overs counted and, for each frame presented, the hand-over it carried
// and when, so that a frame replaced before it was drawn shows as a number
// no presented frame carries. Beside the host's interface, which it leaves
// as it is; a host that never asks pays a few stores a frame.

// One presented frame. Times of the steady clock (CLOCK_MONOTONIC), in ns.
struct QOXINTEGRATION_SHOWN_FRAME {
    // The number of the hand-over (EndFrameAndPresent) it carried, from 1.
    uint64_t handOver;
    int64_t handedNanoseconds;
    // When its present returned.
    int64_t shownNanoseconds;
};
static_assert(sizeof(QOXINTEGRATION_SHOWN_FRAME) == 24);

// The presented frames kept: a reader reads at least once in so many frames.
inline constexpr uint32_t kQoxIntegrationShownFramesKept = 128;

// Since the presenting thread started (each start counts from nought again).
struct QOXINTEGRATION_PRESENTER_STATS {
    uint64_t handed;
    uint64_t shown;
    // The last frames presented: the n-th (from 1) at [(n - 1) % kept].
    QOXINTEGRATION_SHOWN_FRAME recent[kQoxIntegrationShownFramesKept];
};

// The figures of the service's presenting thread, all nought while none
// runs: 0, or -3 for a missing argument.
extern "C" __attribute__((visibility("default"))) int32_t
QoxIntegrationGetPresenterStats(IQoxIntegrationService* service, QOXINTEGRATION_PRESENTER_STATS* stats);
