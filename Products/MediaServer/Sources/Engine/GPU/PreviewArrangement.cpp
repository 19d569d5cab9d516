/*
 * Chooses a grid of layer cells for a panel and then answers where the parts of a cell lie. Setup
 * stores the inputs and empties the grid; Arrange has Build make candidates, judges them with
 * Fits, Usable and Score, and copies the winner into the inherited grid fields through Take. The
 * geometry methods work from those fields, so Arrange has to run after Setup and after a change of
 * the inputs. GetCellFrame gives the cell, GetCellRect centres the picture within it, and the
 * texts, the cursor and the level bar are placed relative to that picture.
 */
#include "Engine/GPU/PreviewArrangement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "System/TimeService.h"

namespace {

// Rows come first, then columns. The index is the arrangement code, so the order of the entries
// must stay; entry 0 is the empty grid.
constexpr std::pair<uint64_t, uint64_t> kPreferredGrids[13] = {
    {0, 0}, {2, 3}, {4, 3}, {3, 4}, {1, 6}, {2, 6}, {3, 6}, {6, 6}, {1, 9}, {2, 9}, {4, 9}, {1, 12}, {3, 12}};

// Build writes these out as 22 + 2 * c: two margins of 12 plus c - 1 gaps of 2. Change them
// together, or the cells no longer fill the panel exactly.
constexpr int64_t kMargin = 12;
constexpr int64_t kGap = 2;

} // namespace

std::pair<uint64_t, uint64_t> PreviewArrangement::PreferredGrid(int32_t code) noexcept
{
    return code >= 0 && code < 13 ? kPreferredGrids[code] : std::pair<uint64_t, uint64_t>{0, 0};
}

void PreviewArrangement::Setup(int32_t width, int32_t height, uint64_t layers, bool isBold, bool isOutline,
    bool isBrisa, float opacity, bool cursor, bool timing, bool overlay, int32_t preferred)
{
    // With zero rows and columns HitTest finds nothing and the rectangles come back empty until
    // Arrange has run.
    Take(Candidate{});
    panelWidth = width;
    panelHeight = height;
    layerCount = layers;
    bold = isBold ? 1 : 0;
    outline = isOutline ? 1 : 0;
    brisaMode = isBrisa ? 1 : 0;
    textOpacity = opacity;
    playCursor = cursor ? 1 : 0;
    showTiming = timing ? 1 : 0;
    overlayTiming = overlay ? 1 : 0;
    preferredArrangement = preferred;
    selectedCell = -1;
    selectionTime = 0.0;
    page = 0;
}

PreviewArrangement::Candidate PreviewArrangement::Build(uint64_t candidateRows, uint64_t candidateColumns, int below,
    const PreviewFonts::Measures& measures) const noexcept
{
    const auto r = static_cast<int64_t>(candidateRows);
    const auto c = static_cast<int64_t>(candidateColumns);
    const int64_t availableWidth = static_cast<int64_t>(panelWidth) - 22 - 2 * c;
    const int64_t availableHeight = static_cast<int64_t>(panelHeight) - 22 - 2 * r;
    // Must come before the divisions by r and c. The zeroed candidate has no room for texts, so
    // Fits turns it down with ordinary font measures.
    if (availableWidth <= 0 || availableHeight <= 0 || r <= 0 || c <= 0) {
        return {};
    }
    const int64_t cellHeightValue = std::max<int64_t>(availableHeight / r, 1);
    const int64_t cellWidthValue = std::max<int64_t>(availableWidth / c, 1);
    // Texts outside the picture take their room from the cell: the time's width at the side, or
    // two time lines underneath. Texts over the picture need none.
    const int64_t beside = !overlayTiming && below == 0 ? measures.timeWidth + 10 : 0;
    const int64_t under = !overlayTiming && below == 1 ? 2 * measures.timeHeight + 2 : 0;
    const int64_t maxWidth = std::max<int64_t>(cellWidthValue - (16 + BarRoom()) - beside, 1);
    const int64_t maxHeight = std::max<int64_t>(cellHeightValue - CursorRoom() - under, 1);
    // For example, a 1920 x 1080 panel with 3 rows and 4 columns, overlaid texts, level bars and
    // the cursor has cells of 472 x 350. That leaves 438 x 323 for the picture; 3 * 438 = 1314
    // exceeds 4 * 323 = 1292, so the height limits it and the picture becomes 430 x 323.
    int64_t width = 0;
    int64_t height = 0;
    // 4:3, within the room.
    if (3 * maxWidth > 4 * maxHeight) {
        height = maxHeight;
        width = 4 * maxHeight / 3;
    } else {
        width = maxWidth;
        height = 3 * maxWidth / 4;
    }
    const int64_t belowCursor = cellHeightValue - CursorRoom();
    // Matters when the cell leaves exactly 0 below the cursor room: the minimum of 1 above would
    // still give a picture one pixel high, and this takes it back to 0.
    if (belowCursor >= 0 && belowCursor < height) {
        height = belowCursor;
        width = 4 * belowCursor / 3;
    }
    Candidate candidate;
    candidate.rows = candidateRows;
    candidate.columns = candidateColumns;
    candidate.cellHeight = static_cast<uint64_t>(cellHeightValue);
    candidate.cellWidth = static_cast<uint64_t>(cellWidthValue);
    candidate.pictureWidth = static_cast<uint64_t>(width);
    candidate.pictureHeight = static_cast<uint64_t>(height);
    candidate.labelledWidth = static_cast<uint64_t>(width + beside);
    candidate.labelledHeight = static_cast<uint64_t>(height + under);
    // Maps below 0 to kBesidePicture and 1 to kBelowPicture.
    candidate.textPlacement = overlayTiming ? kOverPicture : below + 1;
    return candidate;
}

// The picture with its text room must hold the widest time across, and the number above two time
// lines down, with 4 pixels to spare each way.
bool PreviewArrangement::Fits(const Candidate& candidate, const PreviewFonts::Measures& measures) const noexcept
{
    return static_cast<int64_t>(candidate.labelledWidth) >= measures.timeWidth + 4 &&
        static_cast<int64_t>(candidate.labelledHeight) >= measures.numberHeight + 2 * measures.timeHeight + 4;
}

// Beyond fitting the texts, the labelled picture must span at least half of the cell in both
// directions, which rules out grids whose cells are far from the picture's shape.
bool PreviewArrangement::Usable(const Candidate& candidate, const PreviewFonts::Measures& measures) const noexcept
{
    return Fits(candidate, measures) && 2 * candidate.labelledHeight >= candidate.cellHeight &&
        2 * candidate.labelledWidth >= candidate.cellWidth;
}

// Picture width dominates, but stops counting at 160 pixels; from there more cells per page and
// panel coverage decide. For 24 layers, 12 cells with 160 x 120 pictures on a 1920 x 1080 panel
// score 0.1 + 0.75 + about 0.006, or 0.856.
double PreviewArrangement::Score(const Candidate& candidate) const noexcept
{
    const double cells = static_cast<double>(candidate.rows * candidate.columns);
    const double layers = layerCount > 0 ? static_cast<double>(layerCount) : 1.0;
    const double area = std::max(static_cast<double>(panelWidth) * static_cast<double>(panelHeight), 1.0);
    const double width = static_cast<double>(candidate.pictureWidth);
    return 0.2 * cells / layers + 0.75 * std::min(width, 160.0) / 160.0 +
        0.05 * (cells * width * static_cast<double>(candidate.pictureHeight)) / area;
}

// Assigns the base part alone, so the panel size, options, page and selection survive a new
// arrangement.
void PreviewArrangement::Take(const Candidate& candidate) noexcept
{
    static_cast<PreviewGrid&>(*this) = candidate;
}

void PreviewArrangement::Arrange()
{
    Arrange(PreviewFonts::Shared().GetMeasures(PreviewFonts::Variant(bold != 0, outline != 0)));
}

void PreviewArrangement::Arrange(const PreviewFonts::Measures& measures)
{
    // Stored ahead of the early returns below, because the text positions read them whichever way
    // the grid is chosen.
    timeLineHeight = measures.timeLineHeight;
    numberBaselineOffset = measures.numberBaselineOffset;
    if (preferredArrangement >= 1 && preferredArrangement <= 12) {
        const auto [r, c] = PreferredGrid(preferredArrangement);
        // A preferred grid with more cells than layers is ignored and the automatic search runs
        // instead: code 7, 6 x 6, has no effect with 24 layers. The same happens when neither text
        // placement fits.
        if (r * c >= 2 && r * c <= layerCount) {
            const Candidate beside = Build(r, c, 0, measures);
            const Candidate below = Build(r, c, 1, measures);
            const bool besideFits = Fits(beside, measures);
            const bool belowFits = Fits(below, measures);
            if (besideFits) {
                Take(belowFits && Score(below) > Score(beside) ? below : beside);
                return;
            }
            if (belowFits) {
                Take(below);
                return;
            }
        }
    }
    std::vector<Candidate> candidates;
    // Only cell counts that divide the layer count are tried, so no page is left partly filled.
    // With 24 layers that is 12 and 24, and in brisaMode also 6. Fewer layers than the starting
    // count give no candidates and so an empty grid.
    for (uint64_t n = brisaMode ? 6 : 12; n <= layerCount; ++n) {
        if (layerCount % n != 0) {
            continue;
        }
        int divisors = 0;
        // Each divisor serves as a row count: 12 cells give 1 x 12, 2 x 6, 3 x 4, 4 x 3, 6 x 2 and
        // 12 x 1.
        for (uint64_t d = 1; d <= n && divisors < 255; ++d) {
            if (n % d != 0) {
                continue;
            }
            ++divisors;
            candidates.push_back(Build(d, n / d, 0, measures));
            // Overlaid texts reserve no room, so the second placement would only repeat the first.
            if (!overlayTiming) {
                candidates.push_back(Build(d, n / d, 1, measures));
            }
        }
    }
    if (candidates.empty()) {
        Take(Candidate{});
        return;
    }
    // Points into candidates, which must not grow from here on. On equal scores the earlier
    // candidate stays, that is the smaller cell count.
    const Candidate* best = nullptr;
    for (const Candidate& candidate : candidates) {
        if (Usable(candidate, measures) && (best == nullptr || Score(candidate) > Score(*best))) {
            best = &candidate;
        }
    }
    // When nothing is usable, the widest picture wins even if its texts do not fit, and more cells
    // break a tie.
    if (best == nullptr) {
        for (const Candidate& candidate : candidates) {
            if (best == nullptr || candidate.pictureWidth > best->pictureWidth ||
                (candidate.pictureWidth == best->pictureWidth &&
                    candidate.rows * candidate.columns > best->rows * best->columns)) {
                best = &candidate;
            }
        }
    }
    Take(*best);
}

double PreviewArrangement::SetSelectedCell(int64_t index)
{
    return SetSelectedCell(index, TimeService::Instance()->GetElapsedSeconds());
}

double PreviewArrangement::SetSelectedCell(int64_t index, double now) noexcept
{
    selectedCell = index;
    selectionTime = now;
    return now;
}

// The result counts within the shown page; the page number is not added. Points in the margins or
// in the gaps between cells give -1.
int64_t PreviewArrangement::HitTest(Point point) const noexcept
{
    for (int64_t i = 0; i < CellCount(); ++i) {
        const Rect frame = GetCellFrame(i);
        if (point.x >= frame.x && point.x < frame.x + frame.width && point.y >= frame.y &&
            point.y < frame.y + frame.height) {
            return i;
        }
    }
    return -1;
}

PreviewArrangement::Rect PreviewArrangement::GetCellFrame(int64_t index) const noexcept
{
    if (rows == 0 || columns == 0) {
        return {};
    }
    // The index wraps at the page size, so a layer's overall number can be passed: in a 3 x 4 grid
    // 17 becomes cell 5, at row 1 and column 1. With cells of 472 x 350 its corner is at 12 + 474
    // = 486 and 12 + 352 = 364.
    const auto cell = static_cast<uint64_t>(index) % (rows * columns);
    const auto column = static_cast<int64_t>(cell % columns);
    const auto row = static_cast<int64_t>(cell / columns);
    const auto width = static_cast<int64_t>(cellWidth);
    const auto height = static_cast<int64_t>(cellHeight);
    return {kMargin + column * (width + kGap), kMargin + row * (height + kGap), width, height};
}

PreviewArrangement::Rect PreviewArrangement::GetCellRect(int64_t index) const noexcept
{
    if (rows == 0 || columns == 0) {
        return {};
    }
    const Rect frame = GetCellFrame(index);
    const int64_t cursor = playCursor ? 11 : 0;
    // Centres the whole block of picture, text room, level bar and cursor, yet returns just the
    // picture. A 430 x 323 picture with overlaid texts in that 472 x 350 cell moves in by (472 -
    // 430 - 18) / 2 = 12 and (350 - 323 - 11) / 2 = 8.
    return {frame.x + (frame.width - static_cast<int64_t>(labelledWidth) - BarRoom()) / 2,
        frame.y + (frame.height - static_cast<int64_t>(labelledHeight) - cursor) / 2,
        static_cast<int64_t>(pictureWidth), static_cast<int64_t>(pictureHeight)};
}

PreviewArrangement::Point PreviewArrangement::GetLabelPosition(int64_t index) const noexcept
{
    const Rect picture = GetCellRect(index);
    return {picture.x + 2, picture.y + 2 - numberBaselineOffset};
}

PreviewArrangement::Point PreviewArrangement::GetElapsedPosition(int64_t index) const noexcept
{
    const Rect p = GetCellRect(index);
    const int64_t b = timeLineHeight;
    switch (textPlacement) {
    case kBesidePicture:
        // The level bar ends 17 pixels past the picture, so adding BarRoom puts the text clear of
        // it.
        return {p.x + p.width + 9 + BarRoom(), p.y + 2};
    case kBelowPicture:
        return {p.x + 2, p.y + p.height + 1 + (playCursor ? 11 : 0)};
    default:
        return {p.x + 2, p.y + p.height - 3 - 2 * b};
    }
}

// In each placement this line sits timeLineHeight + 2 below the elapsed time, so a change to one
// method's offsets needs the same change in the other.
PreviewArrangement::Point PreviewArrangement::GetRemainingPosition(int64_t index) const noexcept
{
    const Rect p = GetCellRect(index);
    const int64_t b = timeLineHeight;
    switch (textPlacement) {
    case kBesidePicture:
        return {p.x + p.width + 9 + BarRoom(), p.y + 4 + b};
    case kBelowPicture:
        return {p.x + 2, p.y + p.height + 3 + (playCursor ? 11 : 0) + b};
    default:
        return {p.x + 2, p.y + p.height - 1 - b};
    }
}

std::pair<PreviewArrangement::Rect, PreviewArrangement::Rect> PreviewArrangement::GetPlayCursorRects(int64_t index,
    double ratio) const noexcept
{
    const Rect p = GetCellRect(index);
    // A ratio of 0 / 0, when both times are zero, is not finite and puts the marker at the start.
    // The clamp comes before the cast because converting an out-of-range double to an integer is
    // undefined.
    const double scaled = std::isfinite(ratio) ? std::floor(ratio * static_cast<double>(p.width)) : 0.0;
    // Stops the marker, 3 wide, at the picture's right edge: on 430 pixels a ratio of 0.5 gives
    // 215 and 1.0 gives 427.
    const int64_t at = std::min<int64_t>(p.width - 3, static_cast<int64_t>(std::clamp(scaled, -1e9, 1e9)));
    return {Rect{p.x, p.y + p.height + 4, p.width, 3}, Rect{p.x + at, p.y + p.height + 1, 3, 9}};
}

PreviewArrangement::Rect PreviewArrangement::GetLevelBarFrame(int64_t index) const noexcept
{
    const Rect p = GetCellRect(index);
    return {p.x + p.width + 7, p.y, 10, p.height + (playCursor ? 11 : 0)};
}

PreviewArrangement::Rect PreviewArrangement::GetLevelBarFill(int64_t index, double level) const noexcept
{
    const Rect frame = GetLevelBarFrame(index);
    Rect fill{frame.x + 2, frame.y + 2, frame.width - 4, frame.height - 4};
    // The bar fills from the bottom, so the top moves down by the missing part. For a fill height
    // of 330 and a level of 0.25 the height becomes 82 and y grows by 248. Levels of 1 and above
    // keep the full bar.
    if (level < 1.0) {
        const auto height = static_cast<int64_t>(std::floor(static_cast<double>(fill.height) * std::max(level, 0.0)));
        fill.y += fill.height - height;
        fill.height = height;
    }
    return fill;
}

int64_t PreviewArrangement::GetSelectionHighlight(Colour& colour) const
{
    return GetSelectionHighlight(colour, TimeService::Instance()->GetElapsedSeconds());
}

int64_t PreviewArrangement::GetSelectionHighlight(Colour& colour, double now) const noexcept
{
    const auto cells = static_cast<int64_t>(rows * columns);
    if (cells == 0 || selectedCell < 0) {
        return -1;
    }
    // selectedCell counts across pages: with 12 cells, page 1 shows 12 to 23, and a selection of
    // 17 returns 5.
    const auto first = static_cast<int64_t>(page) * cells;
    if (selectedCell < first || selectedCell > first + cells - 1) {
        return -1;
    }
    if (brisaMode) {
        const double elapsed = now - selectionTime;
        if (elapsed >= 1.0) {
            return -1;
        }
        // Only the alpha is written, and only in brisaMode; otherwise the caller's colour stays as
        // it was and the highlight does not expire.
        colour[3] = static_cast<float>(1.0 - elapsed);
    }
    return selectedCell % cells;
}
