/*
 * Builds lists of coloured rectangles for the set-up displays of a projector wall; nothing is
 * drawn here. Each public function starts with an empty list, turns pixel distances into target
 * units through PixelSize and appends through Add, so the order of the calls is the painting
 * order. The functions share no changing state. Only CustomOverlapMarks reads outside data, and it
 * does so under the settings' lock.
 */
#include "Engine/Graph/SoftEdgeSetupPatterns.h"

#include <algorithm>

#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/SoftEdgeRamp.h"

namespace SoftEdgeSetupPatterns {

namespace {

constexpr GPU_OLD::Float4 kWhite{1.0F, 1.0F, 1.0F, 0.0F};
constexpr GPU_OLD::Float4 kBlack{0.0F, 0.0F, 0.0F, 0.0F};
constexpr GPU_OLD::Float4 kRed{1.0F, 0.0F, 0.0F, 0.0F};
constexpr GPU_OLD::Float4 kBlue{0.0F, 0.0F, 1.0F, 0.0F};

// One pixel of the target in 0 to 1 units; an empty target counts as one pixel.
GPU_OLD::Float2 PixelSize(GPU_OLD::Int2 size) noexcept
{
    // The clamp keeps the division finite for a zero or negative size; a width of 1920 gives about
    // 0.00052 per pixel.
    return {1.0F / static_cast<float>(std::max(size.x, 1)), 1.0F / static_cast<float>(std::max(size.y, 1))};
}

void Add(std::vector<Rect>& rects, float x, float y, float width, float height, const GPU_OLD::Float4& colour)
{
    rects.push_back({{x, y}, {width, height}, colour});
}

} // namespace

std::vector<Rect> TestChart(int32_t columns, int32_t rows, GPU_OLD::Int2 targetSize)
{
    const auto [px, py] = PixelSize(targetSize);
    std::vector<Rect> rects;
    // The bands cover y 0.75 to 1, 0 to 0.25 and 0.4375 to 0.5625. The two gaps between them are
    // filled exactly by the six colour rows below.
    Add(rects, 0.0F, 0.75F, 1.0F, 0.25F, kWhite);
    Add(rects, 0.0F, 0.0F, 1.0F, 0.25F, kWhite);
    Add(rects, 0.0F, 0.4375F, 1.0F, 0.125F, kWhite);
    // Seams lie between columns, so counting starts at 1 and a single column has none; 4 columns
    // give 0.25, 0.5 and 0.75. The marks lie only in the top and bottom bands.
    for (int32_t s = 1; s < columns; ++s) {
        const float x = static_cast<float>(s) / static_cast<float>(columns);
        for (const float y : {0.75F, 0.0F}) {
            Add(rects, x - 30.0F * px, y, px, 0.25F, kRed);
        }
        for (const float y : {0.75F, 0.0F}) {
            Add(rects, x, y, px, 0.25F, kBlack);
        }
        for (const float y : {0.75F, 0.0F}) {
            Add(rects, x + 30.0F * px, y, px, 0.25F, kBlue);
        }
    }
    // Four stripes per row from one y, each rectangle shorter than the last.
    struct StepRow {
        float y;
        // Channels at 1 take the stripe's level and channels at 0 stay dark, so {1, 1, 0, 0} makes
        // yellow steps.
        GPU_OLD::Float4 mask;
        float first;
    };
    static constexpr StepRow kRows[] = {
        {0.6875F, {1, 0, 0, 0}, 1.0F}, {0.625F, {0, 1, 0, 0}, 1.0F}, {0.5625F, {0, 0, 1, 0}, 1.0F},
        {0.375F, {1, 1, 0, 0}, 1.0F},  {0.3125F, {0, 1, 1, 0}, 1.0F}, {0.25F, {1, 1, 1, 0}, 0.75F},
    };
    static constexpr float kHeights[] = {0.0625F, 0.046875F, 0.03125F, 0.015625F};
    for (const StepRow& row : kRows) {
        // All four rectangles of a row start at the same y, and each shorter one covers the lower
        // part of those before it, so each keeps a visible stripe 0.015625 high. Levels fall from
        // top to bottom as 1, 0.75, 0.5, 0.25; the row starting at 0.75 ends in black.
        for (int step = 0; step < 4; ++step) {
            const float level = row.first - 0.25F * static_cast<float>(step);
            Add(rects, 0.0F, row.y, 1.0F, kHeights[step],
                {row.mask.x * level, row.mask.y * level, row.mask.z * level, 0.0F});
        }
    }
    // The side columns carry the marks of the horizontal seams. They come after the bands and
    // colour rows and cover whatever those drew in the outer quarters, so moving this block up
    // would hide the marks.
    if (rows > 1) {
        Add(rects, 0.0F, 0.0F, 0.25F, 1.0F, kWhite);
        Add(rects, 0.75F, 0.0F, 0.25F, 1.0F, kWhite);
        for (int32_t s = 1; s < rows; ++s) {
            const float y = static_cast<float>(s) / static_cast<float>(rows);
            for (const float x : {0.75F, 0.0F}) {
                Add(rects, x, y - 30.0F * py, 0.25F, py, kRed);
            }
            for (const float x : {0.75F, 0.0F}) {
                Add(rects, x, y, 0.25F, py, kBlack);
            }
            for (const float x : {0.75F, 0.0F}) {
                Add(rects, x, y + 30.0F * py, 0.25F, py, kBlue);
            }
        }
    }
    return rects;
}

std::vector<Rect> AlignmentGrid(int32_t columns, int32_t rows, GPU_OLD::Int2 targetSize)
{
    const auto [px, py] = PixelSize(targetSize);
    // Three columns give 9 cells across and so 10 lines. The clamp to 1 keeps the divisors below
    // above zero.
    const int32_t across = 3 * std::max(columns, 1);
    const int32_t down = 2 * std::max(rows, 1);
    std::vector<Rect> rects;
    // The inclusive bound also draws both outer edges. Shifting by one pixel centres the 2-pixel
    // line on its position, so the lines at 0 and 1 lie half outside the target.
    for (int32_t i = 0; i <= across; ++i) {
        Add(rects, static_cast<float>(i) / static_cast<float>(across) - px, 0.0F, 2.0F * px, 1.0F, kBlue);
    }
    for (int32_t j = 0; j <= down; ++j) {
        Add(rects, 0.0F, static_cast<float>(j) / static_cast<float>(down) - py, 1.0F, 2.0F * py, kBlue);
    }
    for (int32_t j = 0; j <= down; ++j) {
        for (int32_t i = 0; i <= across; ++i) {
            const float x = static_cast<float>(i) / static_cast<float>(across);
            const float y = static_cast<float>(j) / static_cast<float>(down);
            // Crossings are numbered row by row and odd numbers are red. With 3 columns a row has
            // 10 crossings, so every row starts black; with 2 columns it has 7, and the starting
            // colour changes from row to row.
            const GPU_OLD::Float4& colour = (j * (across + 1) + i) % 2 == 1 ? kRed : kBlack;
            Add(rects, x - 25.0F * px, y - 25.0F * py, 50.0F * px, 2.0F * py, colour);
            Add(rects, x - 25.0F * px, y - 25.0F * py, 2.0F * px, 50.0F * py, colour);
            Add(rects, x - 25.0F * px, y + 25.0F * py, 50.0F * px, 2.0F * py, colour);
            Add(rects, x + 25.0F * px, y - 25.0F * py, 2.0F * px, 50.0F * py, colour);
        }
    }
    return rects;
}

std::vector<Rect> GlobalOverlapMarks(int32_t columns, int32_t rows, float width, GPU_OLD::Int2 targetSize)
{
    const float px = PixelSize(targetSize).x;
    // The width is in target units and the same distance serves both axes. At a share of 0.225 a
    // width of 0.2 gives 0.045, so the lines around a seam at 0.5 start at 0.455 and 0.545.
    const float e = kOverlapMarkShare * width;
    std::vector<Rect> rects;
    for (int32_t s = 1; s < columns; ++s) {
        const float x = static_cast<float>(s) / static_cast<float>(columns);
        Add(rects, x - e, 0.0F, 2.0F * px, 1.0F, kRed);
        Add(rects, x + e, 0.0F, 2.0F * px, 1.0F, kRed);
    }
    for (int32_t s = 1; s < rows; ++s) {
        const float y = static_cast<float>(s) / static_cast<float>(rows);
        Add(rects, 0.0F, y - e, 1.0F, 2.0F * px, kRed);
        Add(rects, 0.0F, y + e, 1.0F, 2.0F * px, kRed);
    }
    return rects;
}

std::vector<Rect> CustomOverlapMarks(int32_t columns, int32_t rows, const CustomSoftEdgeSettings& settings,
                                     GPU_OLD::Int2 targetSize)
{
    const float px = PixelSize(targetSize).x;
    // The clamps guard only the divisions; the loops use the counts as given, so zero columns or
    // rows give an empty list.
    const float cellWidth = 1.0F / static_cast<float>(std::max(columns, 1));
    const float cellHeight = 1.0F / static_cast<float>(std::max(rows, 1));
    // Held until the function returns, because the loop keeps reading through the pointers
    // GetOutput hands out.
    const auto lock = settings.Lock();
    std::vector<Rect> rects;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            // Outputs are numbered row by row: with 3 columns, column 2 of row 1 is output 5. A
            // number without an output gets no marks.
            const SoftEdgeScreenOutput* output = settings.GetOutput(c + r * columns);
            if (output == nullptr) {
                continue;
            }
            const float x0 = static_cast<float>(c) * cellWidth;
            const float x1 = x0 + cellWidth;
            // Row 0 is the top row while y runs upward, so rows count down from 1: of two rows,
            // row 0 spans 0.5 to 1 and row 1 spans 0 to 0.5.
            const float y1 = 1.0F - static_cast<float>(r) * cellHeight;
            const float y0 = y1 - cellHeight;
            const auto& edges = output->edges;
            const auto share = [&edges](SoftEdgeScreenOutput::Edge edge) {
                return kOverlapMarkShare * edges[edge].width;
            };
            // Marks move inward from their own edge, so left and bottom add the share while right
            // and top subtract it.
            if (edges[SoftEdgeScreenOutput::kLeft].enabled) {
                Add(rects, x0 + share(SoftEdgeScreenOutput::kLeft), y0, 2.0F * px, cellHeight, kRed);
            }
            if (edges[SoftEdgeScreenOutput::kRight].enabled) {
                Add(rects, x1 - share(SoftEdgeScreenOutput::kRight), y0, 2.0F * px, cellHeight, kRed);
            }
            if (edges[SoftEdgeScreenOutput::kTop].enabled) {
                Add(rects, x0, y1 - share(SoftEdgeScreenOutput::kTop), cellWidth, 2.0F * px, kRed);
            }
            if (edges[SoftEdgeScreenOutput::kBottom].enabled) {
                Add(rects, x0, y0 + share(SoftEdgeScreenOutput::kBottom), cellWidth, 2.0F * px, kRed);
            }
        }
    }
    return rects;
}

} // namespace SoftEdgeSetupPatterns
