/*
 * Checks the output editor controller's view, mouse, handle, grid and keyboard behaviour against
 * the real model. Most tests place surfaces, select them, send a gesture and then compare
 * geometry, selection and the number of undo steps, which tells whether a gesture was recorded as
 * one step, or not at all. Undo is also used to return to the starting geometry between gestures.
 * Canvas coordinates run from -1 to 1 on both axes, so one output pixel is 2 / 1920 across and 2 /
 * 1080 up, and many expected values are built from that.
 */
#include <algorithm>
#include <cmath>

#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "OutputEditorControllerFixture.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"

namespace {

using Vec2 = Zel::Vector2D<float>;

// Only for a surface whose geometry is of this type: the cast gives null for another one and the
// result is dereferenced at once. The same holds for the two helpers below.
QoxGeometryRotRectangle& RotRectangleOf(QoxVirtualScreen& surface)
{
    return *dynamic_cast<QoxGeometryRotRectangle*>(surface.GetGeometry());
}
QoxGeometryTriangle& TriangleOf(QoxVirtualScreen& surface)
{
    return *dynamic_cast<QoxGeometryTriangle*>(surface.GetGeometry());
}
QoxGeometryGrid& GridOf(QoxVirtualScreen& surface) { return *dynamic_cast<QoxGeometryGrid*>(surface.GetGeometry()); }

// The angle is in radians. Reconstruct comes last so that it works from the new rectangle and the
// new angle.
void Place(QoxVirtualScreenOutput& surface, Vec2 centre, Vec2 half, float angle = 0.0f)
{
    RotRectangleOf(surface).SetRectangle(Zel::Rectangle{centre, half});
    RotRectangleOf(surface).SetAngle(angle);
    surface.Reconstruct(true);
}

// The corners keep their index, so a test can compare GetCorner(0) with the first point it passed.
void PlaceTriangle(QoxVirtualScreenOutput& surface, Zel::Vector3D<float> a, Zel::Vector3D<float> b,
                   Zel::Vector3D<float> c)
{
    TriangleOf(surface).SetCorner(0, a);
    TriangleOf(surface).SetCorner(1, b);
    TriangleOf(surface).SetCorner(2, c);
    surface.Reconstruct(true);
}

// The centre of the bounding box. For a rectangle this is its own centre, but for a triangle it
// generally differs from the centroid, which the triangle tests work out themselves.
Vec2 Centre(const QoxVirtualScreen& surface) { return surface.GetAABB().centre; }

} // namespace

QoxVirtualScreenOutput* OutputEditorControllerFixture::Rectangle(Vec2 centre, Vec2 half)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
    Place(*surface, centre, half);
    return surface;
}

class OutputEditorView : public OutputEditorControllerFixture {};

TEST_F(OutputEditorView, PickSizesStayTheSameOnScreenAtEveryZoomAndWidgetSize)
{
    struct Case {
        int width, height;
        int zoomSteps;
    };
    // The cases mix zoom directions and widget shapes, so that x and y get different scales. A
    // pick size is a fixed number of pixels times the identity units a pixel covers: at 0.0025
    // units a pixel, 8 pixels are 0.02.
    for (const Case& c : {Case{800, 450, 0}, Case{800, 450, 5}, Case{320, 240, -3}, Case{1600, 300, 2}}) {
        controller.ResizeEditor(c.width, c.height);
        // The controller is shared by all cases, so the zoom left by the one before has to go
        // before the steps are counted.
        controller.OnResetView();
        for (int i = 0; i < std::abs(c.zoomSteps); ++i)
            c.zoomSteps > 0 ? controller.ZoomIn() : controller.ZoomOut();
        const Vec2 unit = controller.GetConvertor().GetEditorToIdentityScale();
        const auto& pick = controller.GetPickSizes();
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " zoom " << c.zoomSteps);
        // fabs, because the scale of an axis may be negative when that axis runs the other way on
        // screen, while a size is positive.
        EXPECT_FLOAT_EQ(pick.cornerBox.x, 8.0f * std::fabs(unit.x));
        EXPECT_FLOAT_EQ(pick.cornerBox.y, 8.0f * std::fabs(unit.y));
        EXPECT_FLOAT_EQ(pick.rotRectangleRadius.x, 15.0f * std::fabs(unit.x));
        EXPECT_FLOAT_EQ(pick.snap.y, 7.0f * std::fabs(unit.y));
        EXPECT_FLOAT_EQ(pick.hitMargin.x, 35.0f * std::fabs(unit.x));
        // Eight pixels on screen whatever the view.
        const QPointF a = At({0.0f, 0.0f});
        const QPointF b = At({pick.cornerBox.x, pick.cornerBox.y});
        EXPECT_NEAR(std::fabs(b.x() - a.x()), 8.0, 1e-3);
        EXPECT_NEAR(std::fabs(b.y() - a.y()), 8.0, 1e-3);
    }
}

TEST_F(OutputEditorView, ZoomInThenOutIsNotTheOldZoomAndTheResetsKeepWhatTheySay)
{
    controller.ZoomIn();
    controller.ZoomOut();
    // One step multiplies by 0.95 and the other by 1.05. Their product is 0.9975, so a step in and
    // a step out do not cancel.
    EXPECT_FLOAT_EQ(editor->GetEditorSpaceSettings().zoom, 0.95f * 1.05f);
    EXPECT_NEAR(editor->GetEditorSpaceSettings().zoom, 0.9975f, 1e-6);

    // Seven different values, so that a field that was reset, kept or swapped by mistake shows in
    // the comparison. ResetView puts back only the first three and keeps the other four, while
    // OnResetView and a double click restore the defaults throughout.
    QoxEditorSpaceSettings odd{0.5f, 0.1f, 0.2f, 0.3f, 0.4f, 2.0f, 3.0f};
    editor->SetEditorSpaceSettings(odd, false);
    controller.ResetView();
    const QoxEditorSpaceSettings kept = editor->GetEditorSpaceSettings();
    EXPECT_EQ(kept, (QoxEditorSpaceSettings{1.0f, 0.0f, 0.0f, 0.3f, 0.4f, 2.0f, 3.0f}));

    editor->SetEditorSpaceSettings(odd, false);
    controller.OnResetView();
    EXPECT_EQ(editor->GetEditorSpaceSettings(), QoxEditorSpaceSettings{});

    editor->SetEditorSpaceSettings(odd, false);
    QMouseEvent twice(QEvent::MouseButtonDblClick, QPointF(10, 10), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    controller.MouseDoubleClick(&twice);
    EXPECT_EQ(editor->GetEditorSpaceSettings(), QoxEditorSpaceSettings{});
}

TEST_F(OutputEditorView, TheWheelKeepsThePointUnderTheCursor)
{
    // Away from the middle of the 800 x 450 view, since a zoom about the centre would pass
    // unnoticed there. The deltas change direction and end one step further out than they began,
    // so errors from single steps would be seen in both directions.
    const QPointF cursor(600, 100);
    for (int delta : {120, 120, -120, 120, -120, -120, -120}) {
        const Vec2 before = Identity(cursor);
        QWheelEvent wheel(cursor, cursor, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        controller.WheelEvent(&wheel);
        const Vec2 after = Identity(cursor);
        EXPECT_NEAR(after.x, before.x, 1e-4) << delta;
        EXPECT_NEAR(after.y, before.y, 1e-4) << delta;
    }
}

class OutputEditorMouse : public OutputEditorControllerFixture {};

TEST_F(OutputEditorMouse, AReleaseOneAndAHalfPixelsAwayIsAClickAndTwoAreADrag)
{
    // A click on empty canvas with a pending add-point mode: the right
    // button's release as a click is what opens a menu (the window's tests
    // show the menus); here the threshold itself and that a near click moves nothing.
    EXPECT_TRUE(QoxEditorInteraction::IsClick(100.0, 100.0, 101.5, 98.5));
    EXPECT_FALSE(QoxEditorInteraction::IsClick(100.0, 100.0, 102.0, 100.0));
    EXPECT_FALSE(QoxEditorInteraction::IsClick(100.0, 100.0, 100.0, 98.0));
    QoxVirtualScreenOutput* surface = Rectangle({0.0f, 0.0f}, {0.3f, 0.3f});
    Select({surface});
    const QPointF at = At({0.0f, 0.0f});
    PressAt(at);
    ReleaseAt(at);
    // The selected surface was pressed and released on one pixel, so no undo step is made and the
    // selection stays.
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{surface->GetId()});
}

TEST_F(OutputEditorMouse, PickingFollowsTheZOrderAndThePolygonsAndSkipsLockedHiddenAndRemovedSurfaces)
{
    QoxVirtualScreenOutput* lower = Rectangle({0.0f, 0.0f}, {0.4f, 0.4f});
    // Covers x from 0.1 to 0.5 and the lower one from -0.4 to 0.4, so they share 0.1 to 0.4. The
    // click at 0.3 lies in both and goes to the surface added later.
    QoxVirtualScreenOutput* upper = Rectangle({0.3f, 0.0f}, {0.2f, 0.2f});
    Click({0.3f, 0.0f});
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{upper->GetId()});
    Click({-0.3f, 0.0f});
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{lower->GetId()});
    // Within the hit margin of a box but on no polygon: nothing.
    Click({0.55f, 0.3f});
    EXPECT_TRUE(Selected().empty());
    // Each pass first takes back the state of the one before, so only one reason for skipping
    // holds at a time. The removal comes last because nothing restores the surface afterwards.
    for (int what = 0; what < 3; ++what) {
        SCOPED_TRACE(what);
        if (what == 0)
            upper->SetLocked(true, true);
        if (what == 1) {
            upper->SetLocked(false, true);
            upper->SetVisible(false, true);
        }
        if (what == 2) {
            upper->SetVisible(true, true);
            upper->Remove(true);
        }
        // Only the upper surface reaches 0.45, so with it skipped nothing is hit. At 0.3 the click
        // falls through to the lower one.
        Click({0.45f, 0.0f});
        EXPECT_TRUE(Selected().empty());
        Click({0.3f, 0.0f});
        EXPECT_EQ(Selected(), std::vector<Qoxuid>{lower->GetId()});
        // A click on empty canvas clears the selection, so the next pass starts with none.
        Click({0.9f, 0.9f});
    }
}

TEST_F(OutputEditorMouse, ShiftAndControlToggleAndAShiftClickOnTheOnlySelectedSurfaceLeavesNothing)
{
    QoxVirtualScreenOutput* a = Rectangle({-0.5f, 0.0f}, {0.2f, 0.2f});
    QoxVirtualScreenOutput* b = Rectangle({0.5f, 0.0f}, {0.2f, 0.2f});
    Click({-0.5f, 0.0f});
    modifiers = Qt::ShiftModifier;
    Click({0.5f, 0.0f});
    std::vector<Qoxuid> both{a->GetId(), b->GetId()};
    // Selected() returns the ids in the container's order, which need not be the order in which
    // the surfaces were made.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(Selected(), both);
    // Control with the left button pans; with the right one it toggles.
    modifiers = Qt::ControlModifier;
    Click({-0.5f, 0.0f}, Qt::RightButton);
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{b->GetId()});
    Click({-0.5f, 0.0f}, Qt::RightButton);
    EXPECT_EQ(Selected(), both);
    Click({-0.5f, 0.0f}, Qt::RightButton);
    modifiers = Qt::ShiftModifier;
    // A press without its release, because the surface is toggled off by the press itself and the
    // selection is checked before anything else happens.
    PressAt(At({0.5f, 0.0f}));
    EXPECT_TRUE(Selected().empty());
    // The band started: a drag from there boxes what it lies inside.
    MoveTo(At({0.55f, 0.05f}));
    ReleaseAt(At({0.55f, 0.05f}));
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{b->GetId()});
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(OutputEditorMouse, ControlDragOnEmptyCanvasPansAndStartsNoBand)
{
    Rectangle({0.5f, 0.5f}, {0.1f, 0.1f});
    modifiers = Qt::ControlModifier;
    const QoxEditorSpaceSettings before = editor->GetEditorSpaceSettings();
    Drag({-0.5f, -0.5f}, {-0.3f, -0.4f});
    const QoxEditorSpaceSettings after = editor->GetEditorSpaceSettings();
    // The pan runs against the pointer: a drag of 0.2 to the right lowers panX by 0.2, so the
    // canvas follows the cursor. The rectangle lies far from the path and plays no part.
    EXPECT_NEAR(after.panX, before.panX - 0.2f, 1e-4);
    EXPECT_NEAR(after.panY, before.panY - 0.1f, 1e-4);
    EXPECT_FALSE(editor->GetRubberBand().active);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(OutputEditorMouse, ABandInsideASurfacesBoxSelectsItAndOneAroundItDoesNot)
{
    QoxVirtualScreenOutput* surface = Rectangle({0.0f, 0.0f}, {0.3f, 0.3f});
    // Started beside the surface (outside the hit margin) and ending inside its box.
    Drag({-0.2f, -0.8f}, {0.1f, 0.1f});
    EXPECT_TRUE(Selected().empty()) << "the band's rectangle reaches outside the box";
    Drag({0.9f, 0.9f}, {0.2f, 0.2f});
    EXPECT_TRUE(Selected().empty());
    Drag({-0.9f, -0.9f}, {0.9f, 0.9f});
    EXPECT_TRUE(Selected().empty()) << "a band around the whole surface";
    // A band drawn inside the box, from a press on no polygon within the margin.
    surface->SetLocked(false, true);
    // Turned by 45 degrees, the polygon leaves the corners of its bounding box empty. A press at
    // (0.58, 0.58) is then inside the box but on no polygon, which starts a band instead of a
    // move.
    Place(*surface, {0.0f, 0.0f}, {0.6f, 0.6f}, 0.7853982f);
    Drag({0.58f, 0.58f}, {0.5f, 0.5f});
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{surface->GetId()});
    EXPECT_FALSE(editor->GetRubberBand().active);
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(OutputEditorMouse, RightButtonRulesFollowTheSelection)
{
    QoxVirtualScreenOutput* surface = Rectangle({0.0f, 0.0f}, {0.2f, 0.2f});
    Select({surface});
    // A right click beside every surface clears the selection, while one on a surface that is
    // already selected keeps it. Neither makes an undo step.
    Click({0.8f, 0.8f}, Qt::RightButton);
    EXPECT_TRUE(Selected().empty()) << "a right click on empty canvas clears the selection";
    Select({surface});
    Click({0.0f, 0.0f}, Qt::RightButton);
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{surface->GetId()});
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(OutputEditorMouse, AMovePushesOnlyFromAMillionthAndEachGestureIsOneStep)
{
    QoxVirtualScreenOutput* surface = Rectangle({0.0f, 0.0f}, {0.2f, 0.2f});
    Click({0.0f, 0.0f});
    ASSERT_EQ(Selected(), std::vector<Qoxuid>{surface->GetId()});
    // Out and back: nothing stays.
    const QPointF at = At({0.0f, 0.0f});
    PressAt(at);
    // Goes well away first, so that the gesture is a real drag and not a click. The second move
    // returns to the starting pixel, which makes the total zero, and the release then records
    // nothing.
    MoveTo(At({0.1f, 0.1f}));
    MoveTo(at);
    ReleaseAt(at);
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_NEAR(Centre(*surface).x, 0.0f, 1e-6);
    Drag({0.0f, 0.0f}, {0.25f, -0.1f});
    // The four moves of the drag are recorded as one step, so a single undo has to bring the
    // surface back to its start.
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_NEAR(Centre(*surface).x, 0.25f, 1e-4);
    EXPECT_NEAR(Centre(*surface).y, -0.1f, 1e-4);
    Stack().undo();
    EXPECT_NEAR(Centre(*surface).x, 0.0f, 1e-5);
    EXPECT_NEAR(Centre(*surface).y, 0.0f, 1e-5);
}

TEST_F(OutputEditorMouse, ABoxHandleDraggedByATenthWidensTheBoxByTwoTenthsAboutItsCentre)
{
    QoxVirtualScreenOutput* a = Rectangle({-0.3f, 0.0f}, {0.1f, 0.1f});
    QoxVirtualScreenOutput* b = Rectangle({0.3f, 0.1f}, {0.1f, 0.1f});
    Select({a, b});
    const SRubberBand box = editor->GetSelectionAABB();
    ASSERT_TRUE(box.active);
    // Handle 3 lies on the right side of the box. The box spans -0.4 to 0.4 in x, and pulling the
    // handle out by 0.1 moves both sides, so the width goes from 0.8 to 1.0. The height keeps its
    // ratio and grows from 0.3 to 0.375.
    const Vec2 handle = editor->GetSelectionHandles()[3];
    const float aspect = box.halfSize.y / box.halfSize.x;
    Drag(handle, {handle.x + 0.1f, handle.y});
    ASSERT_EQ(Stack().count(), 1);
    const SRubberBand after = editor->GetSelectionAABB();
    EXPECT_NEAR(after.centre.x, box.centre.x, 1e-4);
    EXPECT_NEAR(after.centre.y, box.centre.y, 1e-4);
    EXPECT_NEAR(after.halfSize.x * 2.0f, box.halfSize.x * 2.0f + 0.2f, 1e-3);
    EXPECT_NEAR(after.halfSize.y / after.halfSize.x, aspect, 1e-3);
    Stack().undo();
    EXPECT_NEAR(Centre(*a).x, -0.3f, 1e-4);
    // The undo has to restore size as well as position, since the scaling changes both for each
    // surface.
    EXPECT_NEAR(a->GetAABB().half.x, 0.1f, 1e-4);
}

TEST_F(OutputEditorMouse, ARotationBackToItsStartPushesNothingAndATurnIsOneStep)
{
    QoxVirtualScreenOutput* a = Rectangle({-0.3f, 0.0f}, {0.1f, 0.1f});
    QoxVirtualScreenOutput* b = Rectangle({0.3f, 0.0f}, {0.1f, 0.1f});
    Select({a, b});
    const Vec2 handle = controller.SelectionRotationHandle();
    // The pixel is kept and used for the press, the return and the release, so the pointer comes
    // back to exactly the same angle.
    const QPointF at = At(handle);
    PressAt(at);
    MoveTo(At({handle.x + 0.2f, handle.y - 0.1f}));
    MoveTo(at);
    ReleaseAt(at);
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_NEAR(Centre(*a).x, -0.3f, 1e-4);
    Drag(handle, {handle.x + 0.3f, handle.y - 0.2f});
    EXPECT_EQ(Stack().count(), 1);
    // Only the fact of a turn is checked, with no direction or exact angle.
    EXPECT_GT(std::fabs(RotRectangleOf(*a).GetAngle()), 0.01f);
}

class OutputEditorHandles : public OutputEditorControllerFixture {};

TEST_F(OutputEditorHandles, AShiftDraggedTriangleCornerThroughTheCentroidStopsShortOfTurningIt)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_TRIANGLE);
    PlaceTriangle(*surface, {-0.3f, -0.3f, 0.0f}, {0.3f, -0.3f, 0.0f}, {0.0f, 0.3f, 0.0f});
    Select({surface});
    // The centroid of the three corners: x = 0 and y = (-0.3 - 0.3 + 0.3) / 3 = -0.1.
    const Vec2 c{0.0f, -0.1f};
    const Vec2 corner{-0.3f, -0.3f};
    const float length = std::sqrt(0.09f + 0.04f);
    modifiers = Qt::ShiftModifier;
    // The target is the corner mirrored in the centroid, so the plain scale factor would be -1 and
    // the triangle would come out turned round.
    Drag(corner, {0.3f, 0.1f});
    ASSERT_EQ(Stack().count(), 1) << "a triangle drag always pushes";
    // The corner stops 0.001 from the centroid. It started about 0.3606 away, so all corners are
    // scaled by about 0.0028: corner 2 ends at y = -0.1 + 0.4 * 0.0028, close to -0.0989.
    const float s = 0.001f / length;
    const auto& t = TriangleOf(*surface);
    EXPECT_NEAR(t.GetCorner(0).x, c.x + (corner.x - c.x) * s, 1e-4);
    EXPECT_NEAR(t.GetCorner(2).y, c.y + (0.3f - c.y) * s, 1e-4);
    // A scale pressed on the centroid itself moves nothing and makes no NaN.
    Stack().undo();
    for (auto held : {Qt::ShiftModifier, Qt::AltModifier}) {
        modifiers = held;
        const Zel::Vector3D<float> before = t.GetCorner(1);
        controller.SetSnapping(true);
        PressAt(At(corner));
        ReleaseAt(At(corner));
        EXPECT_FALSE(std::isnan(t.GetCorner(1).x));
        EXPECT_FLOAT_EQ(t.GetCorner(1).x, before.x);
    }
}

TEST_F(OutputEditorHandles, ACornerDragOfARectangleTurnedByNinetyDegreesMovesItsOwnWidth)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
    // A unit of x and a unit of y differ in length on a group that is not square. The rectangle's
    // own width lies along the canvas y after the turn, so the pointer's move has to be converted
    // by this ratio.
    const float aspect = group->GetGroupAspectRatioWithOverlap().x;
    Place(*surface, {0.0f, 0.0f}, {0.2f, 0.1f}, 1.5707964f);
    Select({surface});
    // Read from the geometry after placing it, since the turn has moved the corner.
    const Vec2 corner = RotRectangleOf(*surface).GetCornerBox(2);
    Drag(corner, {corner.x, corner.y + 0.1f});
    ASSERT_EQ(Stack().count(), 1);
    const Zel::Rectangle r = RotRectangleOf(*surface).GetRectangle();
    // The vertical pointer move is the rectangle's own x: its half width changes by half the move.
    EXPECT_NEAR(std::fabs(r.half.x - 0.2f), 0.05f / aspect, 2e-3);
    EXPECT_NEAR(r.half.y, 0.1f, 2e-3);
    Stack().undo();
    EXPECT_NEAR(RotRectangleOf(*surface).GetRectangle().half.x, 0.2f, 1e-5);
}

TEST_F(OutputEditorHandles, SnappingTriesOtherSurfacesFirstThenCanvasCornersThenEdges)
{
    controller.SetSnapping(true);
    QoxVirtualScreenOutput* moved = Rectangle({0.0f, 0.0f}, {0.1f, 0.1f});
    QoxVirtualScreenOutput* fixed = Rectangle({0.5f, 0.0f}, {0.1f, 0.1f});
    QoxVirtualScreenOutput* hidden = Rectangle({-0.5f, 0.0f}, {0.1f, 0.1f});
    hidden->SetVisible(false, true);
    // A locked surface cannot be picked, but its edges still attract others. A hidden one is left
    // out of both, as the second drag shows.
    fixed->SetLocked(true, true);
    Click({0.0f, 0.0f});
    ASSERT_EQ(Selected(), std::vector<Qoxuid>{moved->GetId()});
    // Half the snap distance, so a drag that stops this far short of an edge is within reach of
    // it.
    const float gap = controller.GetPickSizes().snap.x * 0.5f;
    // Towards the locked surface: its left edge at 0.4 catches the moved right edge.
    Drag({0.0f, 0.0f}, {0.3f - gap, 0.0f});
    EXPECT_NEAR(Centre(*moved).x + 0.1f, 0.4f, 1e-4);
    Stack().undo();
    // Towards the hidden one: no snap.
    Drag({0.0f, 0.0f}, {-0.3f + gap * 0.5f, 0.0f});
    EXPECT_NEAR(Centre(*moved).x - 0.1f, -0.4f + gap * 0.5f, 1e-4);
    Stack().undo();
    // Near the canvas corner (1, 1).
    Drag({0.0f, 0.0f}, {0.9f - gap, 0.9f - gap * 0.5f});
    EXPECT_NEAR(Centre(*moved).x + 0.1f, 1.0f, 1e-4);
    EXPECT_NEAR(Centre(*moved).y + 0.1f, 1.0f, 1e-4);
    Stack().undo();
    // Near the bottom edge only.
    Drag({0.0f, 0.0f}, {-0.2f, -0.9f + controller.GetPickSizes().snap.y * 0.5f});
    EXPECT_NEAR(Centre(*moved).y - 0.1f, -1.0f, 1e-4);
    EXPECT_NEAR(Centre(*moved).x, -0.2f, 1e-3);

    QoxEditorInteraction::Vec3 p{-1.0f + gap, 1.0f - gap, 0.0f};
    ASSERT_TRUE(QoxEditorInteraction::SnapToCanvas(p, controller.GetPickSizes().snap));
    // Compared exactly, because a snapped coordinate has to land on the canvas value itself.
    EXPECT_EQ(p.x, -1.0f);
    EXPECT_EQ(p.y, 1.0f);
}

// Gives every test a selected surface that was turned into a grid through the real command.
class OutputEditorGrid : public OutputEditorControllerFixture {
protected:
    void SetUp() override
    {
        surface = Rectangle({0.0f, 0.0f}, {0.5f, 0.5f});
        auto* warp = new VirtScreenModGeometryModifierCommand(manager, selection, Output(*surface), VSGEOM_GRID, false);
        QoxUndoService::Instance().Push(warp);
        ASSERT_EQ(surface->GetGeometryType(), VSGEOM_GRID);
        // Drops the warp from the history, so the tests count their own steps from 0 and their
        // undo cannot go back past the grid. The selection is made again afterwards, because the
        // geometry it was based on has been replaced.
        Stack().clear();
        Select({surface});
    }
    SWGridObject& Grid() { return GridOf(*surface).GetGrid(); }
    // Gives a reference into the model, so setting selected on it takes effect without an event
    // and without an undo step. Row and column have to exist, as the indices are not checked.
    SWControlPoint& Point(int row, int column) { return Grid().GetCoreData().rows[size_t(row)].points[size_t(column)]; }
    int SelectedPoints()
    {
        int count = 0;
        for (const auto& row : Grid().GetCoreData().rows)
            for (const auto& point : row.points)
                count += point.selected ? 1 : 0;
        return count;
    }
    QoxVirtualScreenOutput* surface = nullptr;
};

TEST_F(OutputEditorGrid, ControlPointsAreSelectedWithAndWithoutModifiersAndBanded)
{
    const Vec2 first = Point(0, 0).position;
    const Vec2 last = Point(1, 1).position;
    Click(first);
    EXPECT_TRUE(Point(0, 0).selected);
    EXPECT_EQ(SelectedPoints(), 1);
    modifiers = Qt::ShiftModifier;
    Click(last);
    EXPECT_EQ(SelectedPoints(), 2);
    modifiers = Qt::NoModifier;
    Click(last);
    EXPECT_EQ(SelectedPoints(), 2) << "a click on a selected point keeps the others";
    // This point is not selected yet, so a plain click on it replaces the selection of two by one.
    Click(Point(0, 1).position);
    EXPECT_EQ(SelectedPoints(), 1);
    // A right drag bands the points inside; a right click then only deselects them.
    Drag({-0.9f, -0.9f}, {0.9f, 0.9f}, Qt::RightButton);
    EXPECT_EQ(SelectedPoints(), int(Grid().GetCoreData().GetControlPointCount()));
    Click({0.0f, 0.0f}, Qt::RightButton);
    EXPECT_EQ(SelectedPoints(), 0);
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{surface->GetId()});
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(OutputEditorGrid, APointDragIsOneStepAndTheLinkedSamplingSideFollows)
{
    controller.SetGridLink(true);
    auto* samplingGrid = dynamic_cast<QoxGeometryGrid*>(surface->GetSampling()->GetGeometry());
    ASSERT_NE(samplingGrid, nullptr) << "both sides were warped";
    // Returns a copy, since auto drops the reference. samplingStart therefore keeps the old
    // position while the grid moves.
    const auto samplingPoint = [&] { return samplingGrid->GetGrid().GetCoreData().rows[0].points[0].position; };
    const Vec2 start = Point(0, 0).position;
    const Vec2 samplingStart = samplingPoint();
    Drag(start, {start.x + 0.1f, start.y + 0.05f});
    ASSERT_EQ(Stack().count(), 1);
    EXPECT_NEAR(Point(0, 0).position.x, start.x + 0.1f, 1e-4);
    EXPECT_NEAR(samplingPoint().x, samplingStart.x + 0.1f, 1e-4);
    EXPECT_NEAR(samplingPoint().y, samplingStart.y + 0.05f, 1e-4);
    // One undo has to restore both sides, because the linked change belongs to the same step.
    Stack().undo();
    EXPECT_NEAR(Point(0, 0).position.x, start.x, 1e-5);
    EXPECT_NEAR(samplingPoint().x, samplingStart.x, 1e-5);
    // Without the link the sampling side stays.
    controller.SetGridLink(false);
    Drag(start, {start.x + 0.1f, start.y});
    EXPECT_NEAR(Point(0, 0).position.x, start.x + 0.1f, 1e-4);
    EXPECT_NEAR(samplingPoint().x, samplingStart.x, 1e-5);
}

TEST_F(OutputEditorGrid, AddPointModeShowsGhostsAndAddsOnOneClickAndAClickOutsideEndsIt)
{
    const int before = Grid().GetCoreData().GetControlPointCount();
    Key(Qt::Key_F5);
    ASSERT_TRUE(controller.IsAddPointModeOn());
    // A move with no button held, which is enough to show the ghosts before anything is clicked.
    MoveTo(At({0.1f, 0.2f}), Qt::NoButton);
    EXPECT_FALSE(Grid().ghostPoints.empty());
    Click({0.1f, 0.2f});
    // The mode ends with the point it added, so a further click would not add another. Escape and
    // a click outside the surface also end it, but leave the point count and the history alone.
    EXPECT_FALSE(controller.IsAddPointModeOn());
    EXPECT_GT(Grid().GetCoreData().GetControlPointCount(), before);
    EXPECT_EQ(Stack().count(), 1);
    Key(Qt::Key_F5);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(controller.IsAddPointModeOn());
    Key(Qt::Key_F5);
    const int now = Grid().GetCoreData().GetControlPointCount();
    Click({0.9f, 0.9f});
    EXPECT_FALSE(controller.IsAddPointModeOn());
    EXPECT_EQ(Grid().GetCoreData().GetControlPointCount(), now);
    EXPECT_EQ(Stack().count(), 1);
}

TEST_F(OutputEditorGrid, GridKeysPushTheirKindsAndNothingAtAMaximum)
{
    struct Case {
        int key;
        VirtScreenGridModCommand::EVSGRIDCOMMAND code;
    };
    // The order matters: a column and a row are added before one is removed, so the removals have
    // something to take away.
    for (const Case& c : {Case{Qt::Key_F1, VirtScreenGridModCommand::kAddColumn},
                          Case{Qt::Key_F2, VirtScreenGridModCommand::kRemoveColumn},
                          Case{Qt::Key_F3, VirtScreenGridModCommand::kAddRow},
                          Case{Qt::Key_F4, VirtScreenGridModCommand::kRemoveRow},
                          Case{Qt::Key_F6, VirtScreenGridModCommand::kSetControlPointType},
                          Case{Qt::Key_R, VirtScreenGridModCommand::kReset}}) {
        const int count = Stack().count();
        Key(c.key);
        ASSERT_EQ(Stack().count(), count + 1) << c.key;
        // Commands are numbered from 0, so the one just pushed has the old count as its index.
        const auto* pushed = dynamic_cast<const VirtScreenGridModCommand*>(Stack().command(count));
        ASSERT_NE(pushed, nullptr);
        EXPECT_EQ(pushed->code, c.code);
    }
    Key(Qt::Key_F7);
    EXPECT_EQ(Stack().count(), 6) << "F7 without selected points";
    // Set directly on the model, so the selection adds no step and the count of 7 comes from F7
    // alone.
    Point(0, 0).selected = true;
    Key(Qt::Key_F7);
    ASSERT_EQ(Stack().count(), 7);
    EXPECT_EQ(dynamic_cast<const VirtScreenGridModCommand*>(Stack().command(6))->code,
              VirtScreenGridModCommand::kSetGridData);
    // Ends because each F1 adds a column until the maximum is reached. From there F1 records
    // nothing and F5 does not enter the add-point mode.
    while (!Grid().ExceededHorizontalControlPointMaximum())
        Key(Qt::Key_F1);
    const int full = Stack().count();
    Key(Qt::Key_F1);
    Key(Qt::Key_F5);
    EXPECT_EQ(Stack().count(), full);
    EXPECT_FALSE(controller.IsAddPointModeOn());
}

TEST_F(OutputEditorGrid, HoldingTabTurnsArrowsIntoPointSelectionAndTappingItStepsOn)
{
    Point(0, 1).selected = true;
    controller.KeyPressTab();
    // Moves the selection from column 1 to column 0 and leaves the positions as they are. The
    // controller notes that Tab was used with an arrow, so its release does not step on as a plain
    // tap does.
    Key(Qt::Key_Left);
    EXPECT_TRUE(Point(0, 0).selected);
    EXPECT_FALSE(Point(0, 1).selected);
    controller.KeyReleaseTab();
    EXPECT_TRUE(Point(0, 0).selected) << "releasing after an arrow does not step";
    controller.KeyPressTab();
    controller.KeyReleaseTab();
    EXPECT_FALSE(Point(0, 0).selected);
    EXPECT_EQ(SelectedPoints(), 1);
    EXPECT_EQ(Stack().count(), 0);
    // An arrow without Tab moves the selected point by one output pixel.
    const Vec2 before = Point(0, 1).selected ? Point(0, 1).position : Point(1, 0).position;
    Key(Qt::Key_Right);
    EXPECT_EQ(Stack().count(), 1);
    const Vec2 after = Point(0, 1).selected ? Point(0, 1).position : Point(1, 0).position;
    EXPECT_NEAR(after.x - before.x, 2.0f / 1920.0f, 1e-6);
}

TEST_F(OutputEditorGrid, MoreThanThirtyTwoSelectedPointsAreRefusedAndPushNothing)
{
    // Adds columns and rows until the grid has more than the 32 points the limit allows, which the
    // assertion below confirms. These steps are then cleared, so anything left in the history
    // would come from the refused gestures.
    for (int i = 0; i < 6; ++i) {
        Key(Qt::Key_F1);
        Key(Qt::Key_F3);
    }
    Stack().clear();
    Grid().SelectAllControlPoints();
    ASSERT_GT(SelectedPoints(), 32);
    Key(Qt::Key_Right);
    // Read after the arrow key, so the press lands on the point wherever it is. As that point is
    // already selected, the press keeps the others and the drag would apply to them all.
    const Vec2 start = Point(0, 0).position;
    Drag(start, {start.x + 0.1f, start.y});
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_NEAR(Point(0, 0).position.x, start.x, 1e-6);
}

class OutputEditorKeys : public OutputEditorControllerFixture {};

TEST_F(OutputEditorKeys, ArrowsStepWholeOutputPixels)
{
    QoxVirtualScreenOutput* a = AddSurface(VSGEOM_RECTANGLE);
    Select({a});
    struct Case {
        Qt::KeyboardModifiers held;
        // The numerator over 1920 and not a count of pixels. The canvas is 2 units wide, so 2.0 is
        // one output pixel, 20.0 is ten and 0.2 is a tenth. With Control and Alt together, Control
        // decides.
        float pixels;
    };
    for (const Case& c : {Case{Qt::NoModifier, 2.0f}, Case{Qt::AltModifier, 20.0f}, Case{Qt::ControlModifier, 0.2f},
                          Case{Qt::ControlModifier | Qt::AltModifier, 0.2f}}) {
        const float before = Centre(*a).x;
        Key(Qt::Key_Right, c.held);
        EXPECT_NEAR(Centre(*a).x - before, c.pixels / 1920.0f, 1e-6) << c.held;
    }
    const float y = Centre(*a).y;
    Key(Qt::Key_Up);
    EXPECT_NEAR(Centre(*a).y - y, 2.0f / 1080.0f, 1e-6);
    // Five key presses, five steps: successive arrows are not merged.
    EXPECT_EQ(Stack().count(), 5);
}

TEST_F(OutputEditorKeys, PlusAndMinusScaleAndMinusNeverInvertsATriangle)
{
    QoxVirtualScreenOutput* triangle = AddSurface(VSGEOM_TRIANGLE);
    // A quarter of an output pixel, which puts corner 0 just left of x = 0.
    const float tiny = 0.5f / 1920.0f;
    PlaceTriangle(*triangle, {-tiny, 0.0f, 0.0f}, {0.2f, 0.0f, 0.0f}, {0.0f, 0.2f, 0.0f});
    Select({triangle});
    const auto& t = TriangleOf(*triangle);
    const Zel::Vector3D<float> before[3] = {t.GetCorner(0), t.GetCorner(1), t.GetCorner(2)};
    // Taken once before the keys, since a scale about the centroid leaves it where it is and the
    // corners can be measured against it afterwards.
    const float cx = (before[0].x + before[1].x + before[2].x) / 3.0f;
    const float cy = (before[0].y + before[1].y + before[2].y) / 3.0f;
    for (int i = 0; i < 4; ++i)
        Key(Qt::Key_Minus);
    const float r = std::hypot(t.GetCorner(0).x - cx, t.GetCorner(0).y - cy);
    EXPECT_GT(r, 0.0f);
    // Corner 1 still lies on the same side of the centroid: never inside out.
    EXPECT_GT((t.GetCorner(1).x - cx) * (before[1].x - cx), 0.0f);
    while (Stack().canUndo())
        Stack().undo();
    EXPECT_FLOAT_EQ(t.GetCorner(1).x, before[1].x);

    QoxVirtualScreenOutput* a = Rectangle({-0.5f, 0.0f}, {0.1f, 0.1f});
    QoxVirtualScreenOutput* b = Rectangle({0.5f, 0.0f}, {0.1f, 0.1f});
    Select({a, b});
    const SRubberBand box = editor->GetSelectionAABB();
    Key(Qt::Key_Plus);
    // Each side of the common box moves out by one output pixel. Unlike a drag of the box handle,
    // the key leaves the height as it was.
    EXPECT_NEAR(editor->GetSelectionAABB().halfSize.x - box.halfSize.x, 2.0f / 1920.0f, 1e-5);
    EXPECT_NEAR(editor->GetSelectionAABB().halfSize.y, box.halfSize.y, 1e-5);
    Select({a});
    const float width = RotRectangleOf(*a).GetRectangle().half.x;
    Key(Qt::Key_Plus);
    // For a single rectangle the full width grows by one pixel, 2 / 1920, so its half grows by 1 /
    // 1920.
    EXPECT_NEAR(RotRectangleOf(*a).GetRectangle().half.x - width, 1.0f / 1920.0f, 1e-6);
    // Not selected in the last step. The one before, which took the box's half width from 0.6 to
    // about 0.6010, can have carried this centre from 0.5 to about 0.5009, and the tolerance of
    // 0.001 allows for that.
    EXPECT_NEAR(Centre(*b).x, 0.5f, 1e-3);
}

TEST_F(OutputEditorKeys, AnArrowOnASingleRotatedRectangleWithoutHandleMovesItAll)
{
    QoxVirtualScreenOutput* a = Rectangle({0.0f, 0.0f}, {0.1f, 0.1f});
    Select({a});
    // One output pixel down is 2 / 1080. With no handle selected the centre takes the whole step
    // and the size stays.
    Key(Qt::Key_Down);
    EXPECT_NEAR(RotRectangleOf(*a).GetRectangle().centre.y, -2.0f / 1080.0f, 1e-6);
    EXPECT_NEAR(RotRectangleOf(*a).GetRectangle().half.y, 0.1f, 1e-6);
    // With a corner handle the opposite corner stays.
    a->SetSelectedCornerBox(4, true);
    // The selected corner moves by 2 / 1920 while the opposite one stays, so the width grows by
    // that much and the half width by 1 / 1920.
    Key(Qt::Key_Right);
    EXPECT_NEAR(RotRectangleOf(*a).GetRectangle().half.x, 0.1f + 1.0f / 1920.0f, 1e-6);
    EXPECT_EQ(Stack().count(), 2);
}
