#pragma once

// Planar Y'CbCr frames to 32-bit BGRA (bytes B, G, R, A), the layout of the
// media server's frame bitmaps.
//
// planes: Y', Cb, Cr, alpha; strides: their row strides in bytes. Converters
// without an alpha plane ignore the fourth entries. 8-bit layouts hold one
// byte per sample, 10-bit layouts one little-endian 16-bit word per sample.
//
// Caller's contract: width a multiple of 32; every plane and destination row
// starts on a 16-byte boundary; the destination holds width pixels in each
// of height rows. Pixels of a last partial block are not written, nor is
// the last row of a 4:2:0 frame of odd height. A matrix other than the three
// below converts nothing. Samples outside their nominal range saturate.
//
// Each entry runs the AVX2 variant when the processor has it, else the SSE2
// variant; both write the same bytes.

#include <cstdint>

namespace Zel::ColorSpaceConversion {

enum class YuvMatrix : uint16_t {
    FullRangeBT601 = 0,
    VideoRangeBT601 = 1,
    VideoRangeBT709 = 2,
};

// Every output pixel gets the alpha byte.
using ConstantAlphaConverter = void(const uint8_t* const planes[4], const int64_t strides[4], uint8_t alpha,
    int32_t width, int32_t height, uint8_t* destination, int64_t destinationStride, YuvMatrix matrix);
// Each pixel's alpha comes from the alpha plane.
using PlaneAlphaConverter = void(const uint8_t* const planes[4], const int64_t strides[4], int32_t width,
    int32_t height, uint8_t* destination, int64_t destinationStride, YuvMatrix matrix);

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

// The processor test behind the entries (4th-generation Core features: AVX2,
// FMA, MOVBE, BMI1/2, LZCNT, and AVX state saved by the operating system).
// Made afresh on each call; the entries keep its first result.
bool ProcessorSupportsAvx2Variant();

} // namespace Zel::ColorSpaceConversion
