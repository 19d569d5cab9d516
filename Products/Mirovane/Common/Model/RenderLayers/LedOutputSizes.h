#pragma once

#include <cstdint>

#include "Model/RenderLayers/RenderZone.h"

// The output sizes of the two LED plug-ins, as the program's LED output
// service knows them; 0 or below where a plug-in cannot tell.
class LedOutputSizes {
public:
    virtual ~LedOutputSizes() = default;
    // The LED-mapping plug-in (zone 7898).
    virtual RenderZoneSize GetStrandelOutputSize() const = 0;
    // The LED-protocol plug-in (zone 7897).
    virtual RenderZoneSize GetQuorlNetOutputSize() const = 0;
};
