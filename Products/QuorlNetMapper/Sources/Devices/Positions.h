#pragma once

// An object's position on the canvas, in canvas pixels (y grows downward),
// in the three forms the editor shows and types.
struct FirstCellCenterPosition;
struct FirstCellPosition;

// The centre of the object's unrotated rectangle.
struct CenterPosition {
    float x = 0.0F;
    float y = 0.0F;
    CenterPosition() = default;
    CenterPosition(float cx, float cy)
        : x(cx)
        , y(cy)
    {
    }
    // The centre of the first cell: the centre minus the turned half size
    // less half a cell.
    FirstCellCenterPosition ToFirstCellCenterPosition(float width, float height, float rotation) const;
};

// The centre of the object's first cell.
struct FirstCellCenterPosition {
    float x = 0.0F;
    float y = 0.0F;
    FirstCellPosition ToFirstCellPosition() const;
};

// The whole-pixel position of the first cell.
struct FirstCellPosition {
    int x = 0;
    int y = 0;
    FirstCellPosition() = default;
    FirstCellPosition(int px, int py)
        : x(px)
        , y(py)
    {
    }
    CenterPosition ToCenterPosition(float width, float height, float rotation) const;
};

// A template cell.
struct IntCoord {
    int x = 0;
    int y = 0;
};
