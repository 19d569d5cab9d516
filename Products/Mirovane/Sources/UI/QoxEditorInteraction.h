#pragma once

#include <functional>

#include <Qt>

#include "Math/ZelVector.h"
#include "Model/QoxCoordinateConvertor.h"
#include "UI/Commands/VirtScreenGridCommands.h"

// What the output and sampling editors share of their pointer handling:
// pick sizes fixed on screen, zoom steps, angles taken in screen
// proportions and the canvas-edge snapping.
class QoxEditor;

namespace QoxEditorInteraction {

// The editor's view zoomed by the factor; a null editor is left alone.
void ZoomView(QoxEditor* editor, float factor);
// The editor's view back at zoom 1 without pan, its other settings kept.
void ResetView(QoxEditor* editor);

using Vec2 = Zel::Vector2D<float>;
using Vec3 = Zel::Vector3D<float>;

inline constexpr float kZoomInFactor = 0.95f;
inline constexpr float kZoomOutFactor = 1.05f;
inline constexpr float kTwoPi = 6.2831855f;
// A release closer than this to its press, in widget pixels, is a click.
inline constexpr double kClickDistance = 2.0;

// Screen-pixel sizes of the pick areas, in identity units of the view.
struct PickSizes {
    static constexpr float kCornerBoxPixels = 8.0f;
    static constexpr float kRotRectangleRadiusPixels = 15.0f;
    static constexpr float kSnapPixels = 7.0f;
    static constexpr float kHitMarginPixels = 35.0f;

    Vec2 cornerBox{0.0f, 0.0f};
    Vec2 rotRectangleRadius{0.0f, 0.0f};
    Vec2 snap{0.0f, 0.0f};
    Vec2 hitMargin{0.0f, 0.0f};

    void Recalc(const QoxCoordinateConvertor& convertor);
};

// The application's modifiers by default; tests state their own.
using ModifierSource = std::function<Qt::KeyboardModifiers()>;
ModifierSource ApplicationModifiers();

// The view settings zoomed about the point under the cursor by one wheel step.
QoxEditorSpaceSettings WheelZoom(const QoxEditorSpaceSettings& settings, Vec2 point, bool closer);

inline bool IsClick(double pressX, double pressY, double releaseX, double releaseY)
{
    return (releaseX - pressX < kClickDistance && pressX - releaseX < kClickDistance) &&
           (releaseY - pressY < kClickDistance && pressY - releaseY < kClickDistance);
}

// An angle brought into [0, 2 pi).
float Positive(float angle);
// The angle of p about c, the y difference divided by the aspect ratio.
float ScreenAngle(Vec2 p, Vec2 c, float aspect);
// v turned by angle, y divided by the aspect ratio before and multiplied after.
Vec2 RotateInScreen(Vec2 v, float angle, float aspect);

// The signs with which a box corner handle (0, 2, 4, 6 anticlockwise from
// the bottom left) changes the box's half size.
inline Vec2 CornerSigns(int handle)
{
    switch (handle) {
    case 0: return {-1.0f, -1.0f};
    case 2: return {1.0f, -1.0f};
    case 4: return {1.0f, 1.0f};
    default: return {-1.0f, 1.0f};
    }
}

// Snaps p to the canvas corners, else to its edges; false when none is near.
bool SnapToCanvas(Vec3& p, Vec2 distance);

// The direction of a box handle (0 to 7 anticlockwise from the bottom left
// corner) from a rectangle's centre in its own frame, w and h its size.
Vec2 HandleDirection(int handle, float w, float h);
// The handle's angle about the centre of a rectangle of that half size turned by angle.
float HandleStartAngle(int handle, Vec2 half, float angle);

// A rectangle resized by dragging box handle 0 to 7 by delta (local: delta
// in the rectangle's frame; shiftAngle turns an edge's centre shift back).
// Symmetric keeps the centre, and a corner then also the ratio h / w.
Zel::Rectangle ResizeByBoxHandle(int handle, const Zel::Rectangle& from, Vec2 delta, Vec2 local, float shiftAngle,
                                 bool symmetric, float ratio, float aspect);

// The grid's selected control points, row by row; false when there are
// more than a list holds.
bool ListSelectedControlPoints(const SWGridObject& grid, ControlPointList& list);

inline bool IsArrow(int key)
{
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}
inline bool IsPlusMinus(int key) { return key == Qt::Key_Plus || key == Qt::Key_Minus; }
// The step an arrow key gives in identity space, y up.
inline Vec2 ArrowDelta(int key, Vec2 step)
{
    switch (key) {
    case Qt::Key_Left: return {-step.x, 0.0f};
    case Qt::Key_Right: return {step.x, 0.0f};
    case Qt::Key_Up: return {0.0f, step.y};
    case Qt::Key_Down: return {0.0f, -step.y};
    default: return {0.0f, 0.0f};
    }
}
// The step of a key in content pixels: 0.1 with Control, else 10 with Alt, else 1.
inline float KeyStepPixels(Qt::KeyboardModifiers modifiers)
{
    if (modifiers & Qt::ControlModifier)
        return 0.1f;
    return (modifiers & Qt::AltModifier) ? 10.0f : 1.0f;
}

} // namespace QoxEditorInteraction
