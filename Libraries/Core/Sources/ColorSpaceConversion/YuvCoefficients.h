#pragma once

// Y'CbCr to R'G'B' coefficients of the three matrices, times 64. Shared by
// both variants so that they compute the same bytes.

#include <cstdint>
#include <optional>

#include "ColorSpaceConversion/YuvConversion.h"

namespace Zel::ColorSpaceConversion {

struct YuvCoefficients {
    int16_t lumaGain;   // L = lumaGain x Y + lumaOffset
    int16_t lumaOffset; // -75 x 16 for video range
    int16_t kRV;
    int16_t kGU;
    int16_t kGV;
    int16_t kBU;
};

inline std::optional<YuvCoefficients> CoefficientsOf(YuvMatrix matrix)
{
    switch (matrix) {
    case YuvMatrix::FullRangeBT601:
        return YuvCoefficients{64, 0, 90, 22, 46, 113};
    case YuvMatrix::VideoRangeBT601:
        return YuvCoefficients{75, -1200, 102, 25, 52, 129};
    case YuvMatrix::VideoRangeBT709:
        return YuvCoefficients{75, -1200, 115, 14, 34, 135};
    }
    return std::nullopt;
}

} // namespace Zel::ColorSpaceConversion
