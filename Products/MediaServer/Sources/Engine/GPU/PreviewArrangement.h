#pragma once

#include <array>
#include <cstdint>
#include <utility>

#include "Engine/GPU/PreviewFonts.h"

// The candidate fields of an arrangement: the grid and the sizes of its
// cells and pictures, in panel pixels.
struct PreviewGrid {
    uint64_t rows = 0;
    uint64_t columns = 0;
    uint64_t cellHeight = 0;
    uint64_t cellWidth = 0;
    uint64_t pictureWidth = 0;
    uint64_t pictureHeight = 0;
    // The picture plus the room reserved beside it and below it for texts.
    uint64_t labelledWidth = 0;
    uint64_t labelledHeight = 0;
    int32_t textPlacement = 0;

    bool operator==(const PreviewGrid&) const = default;
};

// The grid of the layer-previews panel: how many rows and columns of cells,
// how large each cell and its 4:3 picture are and where the texts go, for
// the panel's size, the layer count, the fonts and the preferred
// arrangement; and the geometry of the drawing (cells, pictures, texts,
// cursor and level bar, the cell under a point). A plain record: the
// user-interface thread builds it and hands copies to the fast preview.
class PreviewArrangement : public PreviewGrid {
public:
    struct Rect {
        int64_t x = 0;
        int64_t y = 0;
        int64_t width = 0;
        int64_t height = 0;
        bool operator==(const Rect&) const = default;
    };
    struct Point {
        int64_t x = 0;
        int64_t y = 0;
        bool operator==(const Point&) const = default;
    };
    using Colour = std::array<float, 4>;

    enum TextPlacement : int32_t { kOverPicture = 0, kBesidePicture = 1, kBelowPicture = 2 };

    // Rows and columns of the preferred arrangements 1 to 12 (0 is automatic).
    static std::pair<uint64_t, uint64_t> PreferredGrid(int32_t code) noexcept;

    PreviewArrangement() = default;

    bool operator==(const PreviewArrangement&) const = default;

    void Setup(int32_t panelWidth, int32_t panelHeight, uint64_t layerCount, bool bold, bool outline, bool brisaMode,
        float textOpacity, bool playCursor, bool showTiming, bool overlayTiming, int32_t preferredArrangement);
    // Chooses rows, columns, cell and picture sizes with the fonts' measures.
    void Arrange();
    void Arrange(const PreviewFonts::Measures& measures);

    // Stores the cell and the clock's time; returns the time.
    double SetSelectedCell(int64_t index);
    double SetSelectedCell(int64_t index, double now) noexcept;

    // The first cell whose frame holds the point (left and top edges in,
    // right and bottom out); -1 for none.
    int64_t HitTest(Point point) const noexcept;
    Rect GetCellFrame(int64_t index) const noexcept;
    // The picture of the cell.
    Rect GetCellRect(int64_t index) const noexcept;
    Point GetLabelPosition(int64_t index) const noexcept;
    Point GetElapsedPosition(int64_t index) const noexcept;
    Point GetRemainingPosition(int64_t index) const noexcept;
    // The bar and the cursor marker; ratio = elapsed / (elapsed + remaining).
    std::pair<Rect, Rect> GetPlayCursorRects(int64_t index, double ratio) const noexcept;
    Rect GetLevelBarFrame(int64_t index) const noexcept;
    Rect GetLevelBarFill(int64_t index, double level) const noexcept;
    // The selected cell on the shown page (modulo the cells) or -1, and the
    // colour to draw it with: in the smaller edition fading out over a second.
    int64_t GetSelectionHighlight(Colour& colour) const;
    int64_t GetSelectionHighlight(Colour& colour, double now) const noexcept;

    // Loads the shared fonts and labels (engine thread) and drops their GPU objects.
    static bool LoadFonts(int32_t layerCount, GPU_OLD::Renderer* renderer)
    {
        return PreviewFonts::Shared().Load(layerCount, renderer);
    }
    static void ReleaseFonts() { PreviewFonts::Shared().ReleaseGPU(); }

    uint64_t layerCount = 0;
    int32_t panelWidth = 0;
    int32_t panelHeight = 0;
    int64_t selectedCell = -1;
    double selectionTime = 0.0;
    float textOpacity = 0.0f;
    uint8_t bold = 0;
    uint8_t outline = 0;
    uint8_t brisaMode = 1;
    uint64_t page = 0;
    uint8_t playCursor = 1;
    uint8_t showTiming = 1;
    uint8_t overlayTiming = 0;
    int32_t preferredArrangement = 0;
    // The measures the last Arrange used (for the text positions).
    int32_t timeLineHeight = 0;
    int32_t numberBaselineOffset = 0;

private:
    using Candidate = PreviewGrid;

    Candidate Build(uint64_t candidateRows, uint64_t candidateColumns, int below,
        const PreviewFonts::Measures& measures) const noexcept;
    bool Fits(const Candidate& candidate, const PreviewFonts::Measures& measures) const noexcept;
    bool Usable(const Candidate& candidate, const PreviewFonts::Measures& measures) const noexcept;
    double Score(const Candidate& candidate) const noexcept;
    void Take(const Candidate& candidate) noexcept;
    int64_t BarRoom() const noexcept { return brisaMode ? 0 : 18; }
    int64_t CursorRoom() const noexcept { return playCursor ? 27 : 16; }
    int64_t CellCount() const noexcept { return static_cast<int64_t>(rows * columns); }
};
