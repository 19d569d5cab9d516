#pragma once

// AVX2 variant: unaligned 32-byte loads; streaming stores (32 bytes on
// 32-byte-aligned rows, else 16) and a store fence at the end. Call only when
// ProcessorSupportsAvx2Variant() is true.
// Same arguments and bytes as the entries in YuvConversion.h; callers other
// than those entries are tests and benchmarks that pick a variant by hand.

#include "ColorSpaceConversion/YuvConversion.h"

namespace Zel::ColorSpaceConversion::AVX2 {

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

} // namespace Zel::ColorSpaceConversion::AVX2
