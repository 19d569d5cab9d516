#pragma once

#include "Engine/VisualSources/VisualSource.h"

// A visual source that plays a movie: its timing as the layers, the cue
// viewer and the show-control server read it. The decoders derive from it.
class MoviePlayer : public VisualSource {
public:
    using VisualSource::VisualSource;

    int32_t GetKind() const override { return kMovie; }

    // Seconds.
    virtual double GetDuration() const = 0;
    // Seconds of one frame; 0 when unknown.
    virtual double GetFrameDuration() const = 0;
    // Time of the frame the player was last asked to show; -1 after a start
    // and before the first frame.
    virtual double GetCurrentTime() const = 0;
};
