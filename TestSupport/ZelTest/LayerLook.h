#pragma once

// For the media server's tests and benchmarks: a layer at rest.

#include "Model/Layer.h"

namespace ZelTest {

// The rest values of a layer's placement, colour and mask: the mapping and
// masking elements hand its picture on unchanged. All-zero values would
// draw nothing (size 0, black tint).
inline void SetNeutralLook(Layer& layer)
{
    for (const Layer::Parameter row : {Layer::kPositionX, Layer::kPositionY, Layer::kPositionZ, Layer::kRotationX,
                                       Layer::kRotationY, Layer::kRotationZ, Layer::kSaturation, Layer::kValue,
                                       Layer::kBrightness, Layer::kCroppingPoint1X, Layer::kCroppingPoint1Y,
                                       Layer::kCroppingPoint2X, Layer::kCroppingPoint2Y, Layer::kCroppingPoint3X,
                                       Layer::kCroppingPoint3Y, Layer::kCroppingPoint4X, Layer::kCroppingPoint4Y}) {
        layer.GetVariable(row).SetValue(0.5F);
    }
    for (const Layer::Parameter row : {Layer::kSizeX, Layer::kSizeY, Layer::kRed, Layer::kGreen, Layer::kBlue}) {
        layer.GetVariable(row).SetValue(1.0F);
    }
}

} // namespace ZelTest
