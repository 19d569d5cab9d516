/*
 * Checks what mouse, wheel and key input does to a fresh 2 by 2 correction grid, to the view and
 * to the undo stack. A typical test copies the positions or the box, sends input through the
 * fixture, compares the result, then undoes it and compares with the copy. Distances given in
 * screen pixels are converted with ScreenPixel, and expected drag distances are measured through
 * At and Identity so that they match the pixels the events carry. What is selected decides what an
 * arrow key moves, which is why some tests clear it between steps.
 */
#include <cmath>
#include <vector>

#include "GeometricCorrectionEditorFixture.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "UI/Commands/VirtScreenGridCommands.h"

namespace {

using Vec2 = Zel::Vector2D<float>;

constexpr float kNear = 1e-4f;

class GeometricCorrectionEditor : public GeometricCorrectionEditorFixture {
protected:
    void SetUp() override
    {
        // The tests below rely on these starting values: Point(0, 0) on the left side, Point(1, 1)
        // on the right, and row and column counts that start at 2.
        ASSERT_NE(controller.GetEditor(), nullptr) << "the view did not register";
        ASSERT_EQ(Rows(), 2);
        ASSERT_EQ(Columns(), 2);
        // A fresh correction covers its display: its corners are the square's.
        ASSERT_NEAR(Point(0, 0).position.x, -1.0f, kNear);
        ASSERT_NEAR(Point(1, 1).position.x, 1.0f, kNear);
        ASSERT_NEAR(std::fabs(Point(0, 0).position.y), 1.0f, kNear);
    }
    // The corner point at the square's bottom left (y up).
    SWControlPoint& BottomLeft() const
    {
        // Searches by sign because SetUp fixes the y of Point(0, 0) in magnitude only, so which
        // row lies at the bottom is not assumed.
        for (int row = 0; row < Rows(); ++row)
            for (int column = 0; column < Columns(); ++column)
                if (Point(row, column).position.x < 0.0f && Point(row, column).position.y < 0.0f)
                    return Point(row, column);
        return Point(0, 0);
    }
    std::vector<Vec2> Positions() const
    {
        // Copies the values row by row, so a list taken earlier does not change when the grid
        // does.
        std::vector<Vec2> out;
        for (const SWControlPoints& row : Grid().GetGrid().GetCoreData().rows)
            for (const SWControlPoint& point : row.points)
                out.push_back(point.position);
        return out;
    }
    static void ExpectSame(const std::vector<Vec2>& a, const std::vector<Vec2>& b)
    {
        // Stops before the loop would index past the shorter list. A failed assertion returns from
        // this helper, not from the calling test.
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            EXPECT_NEAR(a[i].x, b[i].x, kNear) << "point " << i;
            EXPECT_NEAR(a[i].y, b[i].y, kNear) << "point " << i;
        }
    }
    Vec2 HandlePosition(int handle) const
    {
        const auto& h = Grid().GetBoxHandle(handle);
        return {h.x, h.y};
    }
};

} // namespace

TEST_F(GeometricCorrectionEditor, TabPressesAreConsumedAndReleasesStepThroughTheCornerHandles)
{
    EXPECT_EQ(widget->GetBackgroundColor(), QColor(0, 0, 0, 255));
    EXPECT_EQ(widget->paintEngine(), nullptr);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    // sendEvent returns whether the event was handled; left to QWidget, a Tab press would move the
    // keyboard focus. The selection still stands at -1, none, until the release.
    EXPECT_TRUE(QApplication::sendEvent(widget.get(), &press));
    EXPECT_EQ(correction->GetSelectedCornerBox(), -1);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    EXPECT_TRUE(QApplication::sendEvent(widget.get(), &release));
    const int first = correction->GetSelectedCornerBox();
    EXPECT_GE(first, 0);
    QKeyEvent again(QEvent::KeyRelease, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(widget.get(), &again);
    EXPECT_NE(correction->GetSelectedCornerBox(), first);

    // With Command held the grid's next control point is selected instead.
    modifiers = Qt::ControlModifier;
    // Control is set both in the event and in the member the controller's modifier source reads,
    // so the two agree.
    QKeyEvent point(QEvent::KeyRelease, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(widget.get(), &point);
    EXPECT_TRUE(Grid().GetGrid().AreThereAnyControlPointsSelected());
}

TEST_F(GeometricCorrectionEditor, ArrowsStepInOutputPixelsOnTheHandleThePointsOrTheWholeCorrection)
{
    struct Step {
        Qt::KeyboardModifiers modifiers;
        float pixels;
    };
    // Sizes in output pixels per key press: with Alt the x step is 10 * 2 / 1920, about 0.0104.
    const Step steps[] = {{Qt::NoModifier, 1.0f}, {Qt::AltModifier, 10.0f}, {Qt::ControlModifier, 0.1f}};
    const Vec2 unit = OutputPixel();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pixels);
        const float dx = step.pixels * unit.x;
        const float dy = step.pixels * unit.y;

        // The whole correction.
        const std::vector<Vec2> before = Positions();
        Key(Qt::Key_Right, step.modifiers);
        std::vector<Vec2> moved = before;
        for (Vec2& p : moved)
            p.x += dx;
        ExpectSame(Positions(), moved);
        // Each of the three parts undoes its own step, so the next starts from the original shape
        // and the index ends at 0.
        Stack().undo();
        ExpectSame(Positions(), before);

        // The selected points only.
        SWControlPoint& corner = BottomLeft();
        corner.selected = true;
        const Vec2 at = corner.position;
        Key(Qt::Key_Up, step.modifiers);
        EXPECT_NEAR(corner.position.x, at.x, kNear);
        EXPECT_NEAR(corner.position.y, at.y + dy, kNear);
        EXPECT_EQ(Positions().size(), before.size());
        Stack().undo();
        EXPECT_NEAR(corner.position.y, at.y, kNear);
        Grid().GetGrid().DeSelectAllControlPoints();

        // A selected box handle: the top-right corner grows the box by half
        // the step and moves its centre by half the step.
        correction->SetSelectedCornerBox(4, true);
        // A left step takes the right side along and leaves the left side in place: with Alt, a
        // box from -1 to 1 shrinks to -1 to 0.9896, so half is 0.9948 and the centre -0.0052.
        const Zel::Rectangle box = Grid().GetBox();
        Key(Qt::Key_Left, step.modifiers);
        EXPECT_NEAR(Grid().GetBox().half.x, box.half.x - dx * 0.5f, kNear);
        EXPECT_NEAR(Grid().GetBox().centre.x, box.centre.x - dx * 0.5f, kNear);
        EXPECT_NEAR(Grid().GetBox().half.y, box.half.y, kNear);
        Stack().undo();
        EXPECT_NEAR(Grid().GetBox().half.x, box.half.x, kNear);
        // Clears the handle, so that the first key of the next pass moves the whole correction
        // again.
        correction->SetSelectedCornerBox(-1, true);
    }
    // Index, not count, because undone commands stay on the stack for a redo.
    EXPECT_EQ(Stack().index(), 0);
}

TEST_F(GeometricCorrectionEditor, PressesFindEachBoxHandleInItsDirectionAndTheRotationHandle)
{
    const Zel::Rectangle box = Grid().GetBox();
    // In handle order, starting at the lower left and going round by the bottom: even numbers are
    // corners, odd ones the middles of the sides.
    const Vec2 directions[8] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const Vec2 expected{box.centre.x + directions[i].x * box.half.x, box.centre.y + directions[i].y * box.half.y};
        const Vec2 handle = HandlePosition(i);
        EXPECT_NEAR(handle.x, expected.x, 1e-3f);
        EXPECT_NEAR(handle.y, expected.y, 1e-3f);
        // A corner handle sits on a corner point: pressed 12 screen pixels
        // outwards, outside the point's radius and inside the handle's.
        const bool corner = directions[i].x != 0.0f && directions[i].y != 0.0f;
        // 12 pixels lies between the pick radius of 8 and the handle radius of 15 that
        // PickSizesFollowTheViewAndTheEditedDisplay checks. Middles of sides have no point of a 2
        // by 2 grid on them, so they are pressed directly.
        const Vec2 at{handle.x + (corner ? directions[i].x * 12.0f * ScreenPixel().x : 0.0f), handle.y};
        PressAt(At(at));
        EXPECT_EQ(controller.GetSelectedHandle(), i);
        EXPECT_EQ(correction->GetSelectedCornerBox(), i);
        ReleaseAt(At(at));
    }
    EXPECT_EQ(Stack().count(), 0) << "no drag, no entry";

    // The rotation handle: dragged to the right of the centre, the box turns
    // a quarter clockwise.
    EXPECT_FLOAT_EQ(controller.GetRotationHandleOffset(), 1.57f);
    const auto& anchor = Grid().GetRotationHandleAnchor();
    const auto& offset = Grid().GetRotationHandleOffset();
    const Vec2 unit = ScreenPixel();
    // The anchor is in identity units and the offset in screen pixels, hence the scaling before
    // the sum.
    const Vec2 rotation{anchor.x + offset.x * unit.x, anchor.y + offset.y * unit.y};
    // The target is level with the centre, at angle 0; less the offset of 1.57 that gives the
    // -1.57 expected below.
    Drag(rotation, {box.centre.x + 0.5f, box.centre.y});
    EXPECT_EQ(controller.GetSelectedHandle(), 8);
    EXPECT_NEAR(Grid().GetAngle(), -1.57f, 1e-3f);
    EXPECT_EQ(Stack().count(), 1);
    Stack().undo();
    EXPECT_NEAR(Grid().GetAngle(), 0.0f, 1e-5f);
}

TEST_F(GeometricCorrectionEditor, DraggingACornerHandleResizesTheBoxAndOneUndoRestoresIt)
{
    const Zel::Rectangle box = Grid().GetBox();
    const std::vector<Vec2> before = Positions();
    // Handle 4, the top right corner, dragged inwards.
    // 12 screen pixels beside the corner point that the handle sits on.
    const Vec2 from = HandlePosition(4);
    PressAt(At(from) + QPointF(12, 0));
    ASSERT_EQ(controller.GetSelectedHandle(), 4);
    // The drag is measured from the pixel pressed, not from the handle, so the 12 pixel gap does
    // not enter the size.
    const Vec2 start = Identity(At(from) + QPointF(12, 0));
    const Vec2 to{start.x - 0.4f, start.y - 0.2f};
    MoveTo(At(to));
    ReleaseAt(At(to));
    // The opposite corner stays put, so half the 0.4 goes to the size and half to the centre: from
    // -1 to 1 the box becomes -1 to 0.6 in x, with half 0.8 and centre -0.2.
    EXPECT_NEAR(Grid().GetBox().half.x, box.half.x - 0.2f, 1e-3f);
    EXPECT_NEAR(Grid().GetBox().half.y, box.half.y - 0.1f, 1e-3f);
    EXPECT_NEAR(Grid().GetBox().centre.x, box.centre.x - 0.2f, 1e-3f);
    EXPECT_EQ(Stack().count(), 1);
    Stack().undo();
    ExpectSame(Positions(), before);
}

TEST_F(GeometricCorrectionEditor, SnappingPlacesADraggedPointOnTheDisplaysCornerBeforeItsEdge)
{
    struct Case {
        const char* name;
        bool snapping;
        Vec2 target;   // identity position the pointer is released at, before pixels
        Vec2 pixels;   // then shifted by these screen pixels (x right, y up)
        Vec2 expected; // where the point lands; NAN: where released, on that axis
    };
    const float none = NAN;
    // The snap distance is 7 screen pixels, so offsets up to 6 are within reach and 12 is not. The
    // corner aimed at is the bottom right one, while the point dragged starts at the bottom left.
    const Case cases[] = {
        {"corner", true, {1.0f, -1.0f}, {-3.0f, 4.0f}, {1.0f, -1.0f}},
        // Nearer the bottom edge than the corner, but within reach of both.
        {"corner before edge", true, {1.0f, -1.0f}, {-6.0f, 1.0f}, {1.0f, -1.0f}},
        {"bottom edge", true, {0.3f, -1.0f}, {0.0f, 4.0f}, {none, -1.0f}},
        {"left edge", true, {-1.0f, 0.2f}, {5.0f, 0.0f}, {-1.0f, none}},
        {"too far", true, {0.3f, -1.0f}, {0.0f, 12.0f}, {none, none}},
        {"snapping off", false, {1.0f, -1.0f}, {-3.0f, 4.0f}, {none, none}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        controller.SetSnapping(c.snapping);
        SWControlPoint& corner = BottomLeft();
        const Vec2 start = corner.position;
        const Vec2 px = ScreenPixel();
        const Vec2 target{c.target.x + c.pixels.x * px.x, c.target.y + c.pixels.y * px.y};
        // Released where the pointer's pixel puts it.
        const Vec2 released = Identity(At(target));
        const Vec2 grabbed = Identity(At(start));
        Drag(grabbed, target);
        // The point keeps its distance to the pointer, so without a snap it moves by exactly the
        // pointer's travel.
        const Vec2 unsnapped = start + (released - grabbed);
        const Vec2 expected{std::isnan(c.expected.x) ? unsnapped.x : c.expected.x,
                            std::isnan(c.expected.y) ? unsnapped.y : c.expected.y};
        // A snapped axis lands exactly on the display's side.
        EXPECT_NEAR(corner.position.x, expected.x, std::isnan(c.expected.x) ? 1e-3f : 1e-5f);
        EXPECT_NEAR(corner.position.y, expected.y, std::isnan(c.expected.y) ? 1e-3f : 1e-5f);
        ASSERT_GT(Stack().count(), 0);
        // The next case's drag is then pushed in place of the undone one, as QUndoStack drops
        // undone commands on a push.
        Stack().undo();
        EXPECT_NEAR(corner.position.x, start.x, kNear);
        EXPECT_NEAR(corner.position.y, start.y, kNear);
        Grid().GetGrid().DeSelectAllControlPoints();
    }
}

TEST_F(GeometricCorrectionEditor, ShiftAddsPointsToTheSelectionAndAPlainClickOnOneKeepsItForADrag)
{
    SWControlPoint& a = Point(0, 0);
    SWControlPoint& b = Point(1, 1);
    Click(a.position);
    EXPECT_TRUE(a.selected);
    modifiers = Qt::ShiftModifier;
    Click(b.position);
    EXPECT_TRUE(a.selected);
    EXPECT_TRUE(b.selected);
    modifiers = Qt::NoModifier;
    const Vec2 startA = a.position;
    const Vec2 startB = b.position;
    // The press lands on b, already selected, so it must keep a selected too; both then move by
    // the same travel, checked in x on one and in y on the other.
    const Vec2 grabbed = Identity(At(b.position));
    const Vec2 to{grabbed.x - 0.2f, grabbed.y + 0.1f};
    Drag(grabbed, to);
    const Vec2 moved = Identity(At(to)) - grabbed;
    EXPECT_NEAR(a.position.x, startA.x + moved.x, 1e-3f);
    EXPECT_NEAR(b.position.y, startB.y + moved.y, 1e-3f);
    // The two selecting clicks add no entry; the one entry is the drag.
    EXPECT_EQ(Stack().count(), 1);

    // A plain click on a handle deselects the points first.
    Click(HandlePosition(1));
    EXPECT_FALSE(a.selected);
    EXPECT_FALSE(b.selected);
    EXPECT_EQ(controller.GetSelectedHandle(), 1);
}

TEST_F(GeometricCorrectionEditor, ADragInsideTheGridMovesTheWholeCorrection)
{
    const std::vector<Vec2> before = Positions();
    // Well away from the corner points and the box handles at the sides, so the press takes the
    // grid itself.
    const Vec2 from{0.1f, 0.1f};
    const Vec2 to{0.4f, -0.1f};
    Drag(from, to);
    const Vec2 d = Identity(At(to)) - Identity(At(from));
    std::vector<Vec2> moved = before;
    for (Vec2& p : moved)
        p = p + d;
    ExpectSame(Positions(), moved);
    ASSERT_EQ(Stack().count(), 1);
    Stack().undo();
    ExpectSame(Positions(), before);
    Stack().redo();
    ExpectSame(Positions(), moved);
}

TEST_F(GeometricCorrectionEditor, AGestureEndingWhereItStartedLeavesNoUndoEntry)
{
    const std::vector<Vec2> before = Positions();
    // The whole correction, a point and a handle, each dragged away and back.
    const Vec2 inside{0.1f, 0.2f};
    const Vec2 corner = Point(0, 0).position;
    const Vec2 handle = HandlePosition(5);
    for (const Vec2 at : {inside, corner, handle}) {
        PressAt(At(at));
        MoveTo(At(at) + QPointF(40, 30));
        MoveTo(At(at));
        ReleaseAt(At(at));
        ExpectSame(Positions(), before);
    }
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(GeometricCorrectionEditor, AddPointModeAddsOneRowAndColumnAndEndsAfterOneClick)
{
    AddPointModeListener listener(controller);
    controller.EnableGridAddControlPointMode(true);
    EXPECT_EQ(listener.count, 1);
    EXPECT_TRUE(listener.last);
    MoveTo(At({0.2f, 0.3f}), Qt::NoButton);
    // The new point and its row's and column's points are previewed.
    EXPECT_GE(Grid().GetGrid().ghostPoints.size(), 3u);
    Click({0.2f, 0.3f});
    EXPECT_FALSE(controller.IsAddPointModeOn());
    EXPECT_EQ(listener.count, 2);
    EXPECT_FALSE(listener.last);
    EXPECT_TRUE(Grid().GetGrid().ghostPoints.empty());
    // One click takes the grid from 4 to 9 points, since a new row and a new column both cross the
    // whole grid; the single undo removes them together.
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(Columns(), 3);
    EXPECT_EQ(Stack().count(), 1);
    // The next click is a plain one again.
    Click({0.5f, 0.5f});
    EXPECT_EQ(Rows(), 3);
    Stack().undo();
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Columns(), 2);
}

TEST_F(GeometricCorrectionEditor, WheelZoomsPanDragsAndADoubleClickResetsTheView)
{
    Wheel({0.5f, 0.5f}, 120);
    EXPECT_FLOAT_EQ(editor->GetEditorSpaceSettings().zoom, 0.95f);
    EXPECT_GT(editor->GetEditorSpaceSettings().panX, 0.0f);
    Wheel({0.5f, 0.5f}, -120);
    // The factors do not cancel: 0.95 * 1.05 is 0.9975, so a step in and a step out do not return
    // to 1.
    EXPECT_NEAR(editor->GetEditorSpaceSettings().zoom, 0.95f * 1.05f, 1e-6f);
    // A middle-button drag pans: the view follows the pointer.
    const float panX = editor->GetEditorSpaceSettings().panX;
    Drag({0.0f, 0.0f}, {0.3f, 0.0f}, Qt::MiddleButton);
    // The pan value runs against the pointer: dragging 0.3 to the right lowers panX, here by more
    // than 0.2.
    EXPECT_LT(editor->GetEditorSpaceSettings().panX, panX - 0.2f);
    EXPECT_EQ(Stack().count(), 0);
    QMouseEvent twice(QEvent::MouseButtonDblClick, At({0.0f, 0.0f}), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    Send(twice);
    EXPECT_FLOAT_EQ(editor->GetEditorSpaceSettings().zoom, 1.0f);
    EXPECT_FLOAT_EQ(editor->GetEditorSpaceSettings().panX, 0.0f);
    EXPECT_FLOAT_EQ(editor->GetEditorSpaceSettings().panY, 0.0f);
}

TEST_F(GeometricCorrectionEditor, ADisabledCorrectionIgnoresEveryInputButTheDoubleClick)
{
    correction->SetEnabled(false);
    const std::vector<Vec2> before = Positions();
    Drag({0.1f, 0.1f}, {0.4f, 0.4f});
    Drag(Point(0, 0).position, {0.0f, 0.0f});
    Key(Qt::Key_Right);
    Wheel({0.5f, 0.5f}, 120);
    controller.EnableGridAddControlPointMode(true);
    Click({0.2f, 0.2f});
    ExpectSame(Positions(), before);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_FLOAT_EQ(editor->GetEditorSpaceSettings().zoom, 1.0f);
    controller.EnableGridAddControlPointMode(false);

    // Without an edited correction nothing happens either.
    editor->SetCurrentGeometryId(Qoxuid(), Qoxuid(), Qoxuid());
    // Enabled again, so that the missing edited correction is the one reason left for ignoring
    // input.
    correction->SetEnabled(true);
    Key(Qt::Key_Right);
    Drag({0.1f, 0.1f}, {0.4f, 0.4f});
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(GeometricCorrectionEditor, PickSizesFollowTheViewAndTheEditedDisplay)
{
    const Vec2 px = ScreenPixel();
    EXPECT_NEAR(controller.GetPickRadius().x, 8.0f * px.x, 1e-6f);
    EXPECT_NEAR(controller.GetHandleRadius().y, 15.0f * px.y, 1e-6f);
    EXPECT_NEAR(controller.GetSnapDistance().x, 7.0f * px.x, 1e-6f);
    widget->resize(400, 300);
    // The new size reaches the controller through a resize event, so the loop runs until the
    // convertor reports it.
    ASSERT_TRUE(TestApplication::ProcessUntil([this] { return controller.GetConvertor().GetEditorSpaceDimensions().x == 400.0f; }));
    EXPECT_NEAR(controller.GetPickRadius().x, 8.0f * ScreenPixel().x, 1e-6f);
    EXPECT_NE(ScreenPixel().x, px.x);
    // A new resolution of the edited output changes its pixel space.
    output->SetResolution(1280, 720, 60);
    EXPECT_FLOAT_EQ(controller.GetConvertor().GetPixelSpaceDimensions().x,
                    float(output->GetSpanResolution().x));
}
