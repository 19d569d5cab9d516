#pragma once

#include <cstdint>
#include <vector>

#include "Engine/SoftEdgeRamp.h"
#include "Renderer/GPUTypes.h"

class CustomSoftEdgeSettings;

// The rectangles of the projector wall's set-up displays, in 0 to 1 units of
// the target (x to the right, y upward, position the lower-left corner), in
// drawing order: later ones cover earlier ones. Every colour has alpha 0.
namespace SoftEdgeSetupPatterns {

// An overlap zone ends this share of the soft-edge width from its seam.
constexpr float kOverlapMarkShare = SoftEdgeCells::kOverlapFactor * SoftEdgeCells::kStripShare;

struct Rect {
    GPU_OLD::Float2 position;
    GPU_OLD::Float2 size;
    GPU_OLD::Float4 colour;
};

// White bands with the seams marked (black, red 30 pixels left or below,
// blue 30 pixels right or above) and six rows of colour steps.
std::vector<Rect> TestChart(int32_t columns, int32_t rows, GPU_OLD::Int2 targetSize);
// Blue lines 2 pixels wide at thirds of each column and halves of each row,
// with a 50-pixel square outline at every crossing, red and black in turn.
std::vector<Rect> AlignmentGrid(int32_t columns, int32_t rows, GPU_OLD::Int2 targetSize);
// Red lines where the overlap zones end, 0.225 x width on each side of every
// inner seam.
std::vector<Rect> GlobalOverlapMarks(int32_t columns, int32_t rows, float width, GPU_OLD::Int2 targetSize);
// The same for each projector's enabled edges, inside the projector's cell.
std::vector<Rect> CustomOverlapMarks(int32_t columns, int32_t rows, const CustomSoftEdgeSettings& settings,
                                     GPU_OLD::Int2 targetSize);

} // namespace SoftEdgeSetupPatterns
