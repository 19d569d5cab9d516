#pragma once

// Baseline variant: aligned 16-byte loads, streaming 16-byte stores. Runs on
// every x86-64 processor.
// Same arguments and bytes as the entries in YuvConversion.h; callers other
// than those entries are tests and benchmarks that pick a variant by hand.

#include "ColorSpaceConversion/YuvConversion.h"

namespace Zel::ColorSpaceConversion::SSE2 {

ConstantAlphaConverter ConvertYUV420ToBGRA;
ConstantAlphaConverter ConvertYUV422ToBGRA;
ConstantAlphaConverter ConvertYUV444ToBGRA;
PlaneAlphaConverter ConvertYUVA420ToBGRA;
PlaneAlphaConverter ConvertYUVA422ToBGRA;
PlaneAlphaConverter ConvertYUVA444ToBGRA;
ConstantAlphaConverter ConvertYUV420P10ToBGRA;
ConstantAlphaConverter ConvertYUV422P10ToBGRA;
ConstantAlphaConverter ConvertYUV444P10ToBGRA;
PlaneAlphaConverter ConvertYUVA420P10ToBGRA;
PlaneAlphaConverter ConvertYUVA422P10ToBGRA;
PlaneAlphaConverter ConvertYUVA444P10ToBGRA;

} // namespace Zel::ColorSpaceConversion::SSE2
