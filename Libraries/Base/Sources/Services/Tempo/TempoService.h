#pragma once

#include "Pointers/T_Installable.h"

// Beat detection and the network tempo shared with other programs. Created
// and installed once by the start-up; the beat and tempo sources join it
// with the tempo input.
class TempoService : public T_Installable<TempoService> {
public:
    // networkTempo: share the tempo over the network.
    explicit TempoService(bool networkTempo) noexcept
        : networkTempo_(networkTempo)
    {
    }
    ~TempoService() override = default;

    TempoService(const TempoService&) = delete;
    TempoService& operator=(const TempoService&) = delete;

    bool SharesNetworkTempo() const noexcept { return networkTempo_; }

private:
    bool networkTempo_;
};
