#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "Engine/SWGridGeometry.h"

class CustomSoftEdgeSettings;

// The fade of an overlap zone as the soft-edge stage draws it: a ramp of
// 512 texels (coordinate 0 the dark end), each a 32-bit word 0xAARRGGBB,
// stored little-endian in a bitmap of two identical rows.
namespace SoftEdgeRamp {

constexpr int kLength = 512;
constexpr int kBitmapRows = 2;
using Words = std::array<uint32_t, kLength>;

// Gammas at or below this (or not numbers) are taken as it.
constexpr float kMinimumGamma = 0.001f;

// The fade with curve a, centre luminance m and the three gammas.
Words Compute(float fadeCurve, float centreLum, float gammaRed, float gammaGreen, float gammaBlue);
// The words as the bitmap's bytes: blue, green, red, alpha, both rows.
std::vector<uint8_t> ToBitmap(const Words& words);

} // namespace SoftEdgeRamp

// The texture coordinates that each cell of a projector wall shows: a
// slightly enlarged part of the picture, so neighbours overlap by the
// soft-edge width. v grows downward (0 the top of the picture). Cells are
// indexed c + r x columns.
namespace SoftEdgeCells {

struct Coordinates {
    SWVector2 topLeft;
    SWVector2 bottomLeft;
    SWVector2 bottomRight;
    SWVector2 topRight;
};

// The overlap factor k and the share of a strip across a seam.
constexpr float kOverlapFactor = 0.5f;
constexpr float kStripShare = 0.45f;
// A wall's picture scale (the part of the picture left after the overlaps)
// never falls below this, however wide the edges.
constexpr float kMinimumScale = 0.01f;

// An edge of width w overlaps its neighbour by 0.1125 x w of the picture.
inline float Overlap(float width) noexcept { return (kOverlapFactor * kStripShare) * (width * 0.5f); }

// One width and curve for every inner edge.
std::vector<Coordinates> ComputeGlobal(int32_t columns, int32_t rows, float width);
// Each projector's own edges; cells without a record stay at (0, 0).
std::vector<Coordinates> ComputeCustom(int32_t columns, int32_t rows, const CustomSoftEdgeSettings& settings);

} // namespace SoftEdgeCells
