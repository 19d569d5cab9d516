#pragma once

// Planar 8-bit 4:2:0 and 4:2:2 pictures packed into UYVY 4:2:2 (bytes U, Y0,
// V, Y1 per pixel pair) at the same size. No filtering: a 4:2:0 row pair
// shares its chroma row, so the bytes are those of swscale's unscaled
// conversion of the same formats.

#include <cstdint>

namespace UyvyPacker {

// rows rows of width pixels (even, at least 16: swscale packs narrower
// pictures its own way) from the planes and their strides; the
// first row is the top of a chroma row pair. Destination rows start on
// 16-byte boundaries.
void Pack420(const uint8_t* const planes[3], const int strides[3], int width, int rows, uint8_t* destination,
             int destinationStride);
void Pack422(const uint8_t* const planes[3], const int strides[3], int width, int rows, uint8_t* destination,
             int destinationStride);

} // namespace UyvyPacker
