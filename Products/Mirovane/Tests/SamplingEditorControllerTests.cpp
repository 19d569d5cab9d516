/*
 * Drives the sampling editor's controller with synthetic mouse, wheel and key events and checks
 * what comes out in the model, the selection, the view and the undo stack. A shared fixture places
 * surfaces in identity coordinates, turns points into widget pixels through the controller's own
 * convertor and sends press, move and release as a widget would. The convertor depends on widget
 * size, zoom, pan and crop mode, so a pixel holds only for the view it was computed in. The undo
 * count serves as the measure of whether a gesture changed anything and whether it did so as one
 * step.
 */
#include <cmath>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include "CommandModelFixture.h"
#include "Model/QoxCanvas.h"
#include "Model/QoxSamplingEditor.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "OutputEditorControllerFixture.h"
#include "UI/Commands/VirtScreenCommands.h"
#include "UI/Commands/VirtScreenGridCommands.h"
#include "UI/QoxSamplingEditorController.h"

namespace {

using Vec2 = Zel::Vector2D<float>;
using Vec3 = Zel::Vector3D<float>;

// Precondition: the side holds a rotated rectangle. The result refers to the live geometry, not a
// copy, so it must be fetched again after anything that replaces the side's geometry.
QoxGeometryRotRectangle& RotRectangleOf(QoxVirtualScreen& side)
{
    return *dynamic_cast<QoxGeometryRotRectangle*>(side.GetGeometry());
}
QoxGeometryTriangle& TriangleOf(QoxVirtualScreen& side) { return *dynamic_cast<QoxGeometryTriangle*>(side.GetGeometry()); }

// The sampling editor's controller over the real model, selection and undo
// service, on a group of a 1920 x 1080 canvas, in a view of 800 x 450;
// events go to it as the widget hands them on, with the modifiers stated.
class SamplingEditorFixture : public CommandModelFixture {
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 450;

    // The output and the group's resolution get the same 1920 x 1080 size, which is the pixel
    // space the crop tests expect later. The controller is initialised before it gets a size,
    // since the view it computes belongs to the editor of this manager.
    SamplingEditorFixture()
    {
        editor = manager.GetSamplingEditor();
        GPU::DisplaySettingsOutputPtr display(new GPU::DisplaySettingsOutput());
        display->width_ = 1920;
        display->height_ = 1080;
        group->CreateNewOutput("Out", display, nullptr, 0, 0, nullptr);
        group->SetGroupResolution(1920, 1080, true, 0);
        controller.Init(nullptr, &manager, &selection, nullptr);
        // The lambda reads the member at the time of each call, so a test can change the modifiers
        // in the middle of a drag, between a press and the next move.
        controller.SetModifierSource([this] { return modifiers; });
        controller.ResizeEditor(kWidth, kHeight);
        // Every surface's area on the whole canvas unless a test crops one.
        manager.SetSamplingEditingCropMode(false);
    }

    // A surface whose sampling side is a rotated rectangle placed so.
    QoxVirtualScreenOutput* Area(Vec2 centre, Vec2 half, float angle = 0.0f)
    {
        QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE);
        Place(*surface->GetSampling(), centre, half, angle);
        return surface;
    }
    // Writes straight into the geometry, past the controller and the undo stack. Reconstruct comes
    // last so that the side is rebuilt from both the new rectangle and the new angle.
    static void Place(QoxVirtualScreen& side, Vec2 centre, Vec2 half, float angle = 0.0f)
    {
        RotRectangleOf(side).SetRectangle(Zel::Rectangle{centre, half});
        RotRectangleOf(side).SetAngle(angle);
        side.Reconstruct(true);
    }
    // The current surface is set before the mode is switched on, so crop mode starts with a group
    // whose canvas gives the pixel space.
    void Crop(QoxVirtualScreenOutput& surface)
    {
        editor->SetCurrentVirtualScreenSampling(group->GetId(), surface.GetSampling()->GetId());
        manager.SetSamplingEditingCropMode(true);
    }

    // Converts with the view as it is now. A pixel kept across a zoom, pan, resize or change of
    // crop mode would stand for another identity point.
    QPointF At(Vec2 p) const { return WidgetPixelOf(controller.GetConvertor(), p); }
    void PressAt(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonPress, at, button, button, modifiers);
        controller.MousePress(&event);
    }
    // A move event names no button of its own; the held one goes into the button state, which is
    // how Qt tells a drag from a hover.
    void MoveTo(QPointF at, Qt::MouseButton held = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseMove, at, Qt::NoButton, held, modifiers);
        controller.MouseMove(&event);
    }
    // Qt reports the buttons still down after a release, so the state is empty here although the
    // released button is named.
    void ReleaseAt(QPointF at, Qt::MouseButton button = Qt::LeftButton)
    {
        QMouseEvent event(QEvent::MouseButtonRelease, at, button, Qt::NoButton, modifiers);
        controller.MouseRelease(&event);
    }
    void DoubleClickAt(Vec2 p)
    {
        QMouseEvent event(QEvent::MouseButtonDblClick, At(p), Qt::LeftButton, Qt::LeftButton, modifiers);
        controller.MouseDoubleClick(&event);
    }
    // Both ends are turned into pixels before the press, because a drag that pans changes the
    // convertor on the way. The four moves go a quarter of the path each, and the last one lands
    // exactly on the release point, so the release adds no further distance.
    void Drag(Vec2 from, Vec2 to, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF a = At(from);
        const QPointF b = At(to);
        PressAt(a, button);
        for (int i = 1; i <= 4; ++i)
            MoveTo(a + (b - a) * (i / 4.0), button);
        ReleaseAt(b, button);
    }
    void Click(Vec2 at)
    {
        PressAt(At(at));
        ReleaseAt(At(at));
    }
    // Takes its modifiers as an argument and does not put the fixture's modifiers member into the
    // event, so a mouse modifier left set by a test does not show up in the key event.
    void Key(int key, Qt::KeyboardModifiers keyModifiers = Qt::NoModifier)
    {
        QKeyEvent event(QEvent::KeyPress, key, keyModifiers);
        controller.KeyPress(&event);
    }
    // Sets the selection directly, without a click, and pushes no undo step. The boxes are
    // recalculated afterwards because the handles of a multiple selection are taken from them.
    void Select(std::initializer_list<QoxVirtualScreenOutput*> surfaces)
    {
        ItemIDInfoList outputs;
        ItemIDInfoList samplings;
        for (QoxVirtualScreenOutput* surface : surfaces) {
            outputs.push_back(Output(*surface));
            samplings.push_back(Sampling(*surface));
        }
        selection.GraphicalEditorSelectionChanged({outputs.data(), outputs.size()},
                                                  {samplings.data(), samplings.size()});
        selection.RecalcMultiSelectionBoxes();
    }
    // The ids come in the order of the selection's own container. The tests therefore compare
    // whole lists only for one id and otherwise check just the size or emptiness.
    std::vector<Qoxuid> Selected() const
    {
        std::vector<Qoxuid> ids;
        for (const auto& [id, record] : selection.GetSelectedVirtualScreenOutputs())
            ids.push_back(id);
        return ids;
    }
    // The middle of the bounding box, which is not the centroid for every shape: a triangle with
    // corners (-0.3, -0.3), (0.3, -0.3) and (0, 0.3) has its box centre at (0, 0) but its centroid
    // at (0, -0.1).
    static Vec2 Centre(QoxVirtualScreenOutput& surface) { return surface.GetSampling()->GetAABB().centre; }
    // Identity units of one screen pixel.
    Vec2 Pixel() const
    {
        // The signs are dropped, so the result is a plain size and the caller picks the direction.
        // It differs from the convertor's pixel to identity scale, which measures canvas pixels
        // and is what the arrow keys step by.
        const Vec2 s = controller.GetConvertor().GetEditorToIdentityScale();
        return {std::fabs(s.x), std::fabs(s.y)};
    }

    // Borrowed from the manager; the fixture does not delete it.
    QoxSamplingEditor* editor = nullptr;
    QoxSamplingEditorController controller;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

} // namespace

// GoogleTest builds a new fixture object for each test, so zoom, selection, crop mode and the
// fixture's surfaces do not carry over from one test to the next. The derived classes only give
// the groups of tests their names.
class SamplingEditorView : public SamplingEditorFixture {};

TEST_F(SamplingEditorView, ThePixelSpaceIsTheCanvasOutsideCropModeAndTheCroppedGroupsCanvasInIt)
{
    const Zel::Vector2D<int> canvas = manager.GetCanvas()->GetCanvasResolution();
    EXPECT_EQ(controller.GetConvertor().GetPixelSpaceDimensions(), Vec2(float(canvas.x), float(canvas.y)));
    EXPECT_FLOAT_EQ(controller.GetAspectRatio(), float(canvas.x) / float(canvas.y));
    QoxVirtualScreenOutput* surface = Area({0.0f, 0.0f}, {0.3f, 0.3f});
    Crop(*surface);
    EXPECT_EQ(controller.GetConvertor().GetPixelSpaceDimensions(), Vec2(1920.0f, 1080.0f));
    EXPECT_NEAR(controller.GetAspectRatio(), 1.7778f, 1e-4f);
    // Cropped without a surface: no group, no pixel space (each side counts as 1).
    editor->SetCurrentVirtualScreenSampling(Qoxuid(), Qoxuid());
    EXPECT_EQ(controller.GetConvertor().GetPixelSpaceDimensions(), Vec2(1.0f, 1.0f));
    EXPECT_FLOAT_EQ(controller.GetAspectRatio(), 1.0f);
    manager.SetSamplingEditingCropMode(false);
    EXPECT_EQ(controller.GetConvertor().GetPixelSpaceDimensions(), Vec2(float(canvas.x), float(canvas.y)));
}

// Each pick size is a length in identity units per axis, and the test measures it as the pixel
// distance between the origin and that point. The distances must be 8, 15, 35 and 7 pixels on both
// axes even where the widget's proportions are far from the canvas's, as with 300 x 500.
TEST_F(SamplingEditorView, PickSizesStayTheSameOnScreenAtEveryZoomAndWidgetSize)
{
    struct Case {
        int width, height, zoomSteps;
    };
    for (const Case& c : {Case{800, 450, 0}, Case{800, 450, 6}, Case{300, 500, -4}, Case{1600, 200, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " zoom " << c.zoomSteps);
        controller.ResizeEditor(c.width, c.height);
        // Each case starts from the reset view; otherwise the zoom steps of the earlier cases
        // would add up.
        controller.ResetView();
        for (int i = 0; i < std::abs(c.zoomSteps); ++i)
            c.zoomSteps > 0 ? controller.ZoomIn() : controller.ZoomOut();
        const auto& pick = controller.GetPickSizes();
        const Vec2 a = {0.0f, 0.0f};
        for (auto [size, pixels] : {std::pair{pick.cornerBox, 8.0}, std::pair{pick.rotRectangleRadius, 15.0},
                                    std::pair{pick.hitMargin, 35.0}, std::pair{pick.snap, 7.0}}) {
            const QPointF from = At(a);
            const QPointF to = At(size);
            EXPECT_NEAR(std::fabs(to.x() - from.x()), pixels, 5e-3);
            EXPECT_NEAR(std::fabs(to.y() - from.y()), pixels, 5e-3);
        }
    }
}

TEST_F(SamplingEditorView, ZoomStepsDoNotCancelAndTheWheelKeepsThePointUnderTheCursor)
{
    controller.ZoomIn();
    controller.ZoomOut();
    // One step in and one out multiply rather than add: 1.05 * 0.95 gives 0.9975, not 1.
    EXPECT_FLOAT_EQ(editor->GetEditorSpaceSettings().zoom, 0.9975f);
    controller.ResetView();
    EXPECT_FLOAT_EQ(editor->GetEditorSpaceSettings().zoom, 1.0f);
    // Well away from the view's middle at (400, 225), where a zoom about the centre would also
    // leave the point in place and prove nothing.
    const QPointF cursor(620, 90);
    // Counted in steps from the reset view, this goes to 1, 2, 1, 2, 1, 0 and -1, so both
    // directions are tried at several zoom levels and the run ends zoomed out.
    for (int delta : {120, 120, -120, 120, -120, -120, -120}) {
        Vec2 before{0.0f, 0.0f};
        controller.GetConvertor().ConvertEditorToIdentitySpace(before, {620.0f, 90.0f});
        QWheelEvent wheel(cursor, cursor, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                          false);
        controller.WheelEvent(&wheel);
        EXPECT_TRUE(wheel.isAccepted());
        Vec2 after{0.0f, 0.0f};
        controller.GetConvertor().ConvertEditorToIdentitySpace(after, {620.0f, 90.0f});
        EXPECT_NEAR(after.x, before.x, 1e-4) << delta;
        EXPECT_NEAR(after.y, before.y, 1e-4) << delta;
    }
}

TEST_F(SamplingEditorView, ADoubleClickOnASurfaceCropsItAndElsewhereOnlyResetsTheView)
{
    QoxVirtualScreenOutput* surface = Area({0.3f, 0.2f}, {0.2f, 0.2f});
    Select({surface});
    controller.ZoomIn();
    // The surface covers 0.1 to 0.5 by 0 to 0.4, so this point misses it by far. The zoom made
    // just before is what shows that the view was reset.
    DoubleClickAt({-0.8f, -0.8f});
    EXPECT_FALSE(manager.IsSamplingEditingCropModeEnabled());
    EXPECT_FLOAT_EQ(editor->GetEditorSpaceSettings().zoom, 1.0f);

    DoubleClickAt({0.3f, 0.2f});
    EXPECT_TRUE(manager.IsSamplingEditingCropModeEnabled());
    EXPECT_EQ(editor->GetCurrentVirtualScreenSampling(), surface->GetSampling());

    // In crop mode a double click resets the view, on the surface or not.
    controller.ZoomOut();
    DoubleClickAt({0.0f, 0.0f});
    EXPECT_TRUE(manager.IsSamplingEditingCropModeEnabled());
    EXPECT_FLOAT_EQ(editor->GetEditorSpaceSettings().zoom, 1.0f);
}

// A refused drop must return false and also leave the group and the undo stack as they were. The
// accepted one creates the surface together with its sampling side in a single undo step.
TEST_F(SamplingEditorView, AGroupDroppedMakesARectangleSurfaceInItAndOtherRowsAreRefused)
{
    EXPECT_FALSE(controller.ItemDropped(ITEM_OUTPUT, group->GetOutputIteratorBegin()->first, group->GetId()));
    EXPECT_FALSE(controller.ItemDropped(ITEM_VS_OUTPUT, Qoxuid(7), group->GetId()));
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_TRUE(group->GetVirtualScreenOutputs().empty());
    EXPECT_TRUE(controller.ItemDropped(ITEM_OUTPUT_GROUP, group->GetId(), Qoxuid(-1)));
    EXPECT_EQ(Stack().count(), 1);
    ASSERT_EQ(group->GetVirtualScreenOutputs().size(), 1u);
    EXPECT_NE(group->GetVirtualScreenOutputs().begin()->second->GetSampling(), nullptr);
    // Without a pool nothing loads.
    EXPECT_FALSE(controller.FileDropped(QStringLiteral("/tmp/none.png")));
}

class SamplingEditorMouse : public SamplingEditorFixture {};

TEST_F(SamplingEditorMouse, PickingTakesTheTopmostShownUnlockedSurfaceAndAClickInPlacePushesNothing)
{
    // The areas overlap: the second covers -0.1 to 0.3 in x, inside the first one's -0.4 to 0.4,
    // so a click at 0.1 hits both and the one added later wins.
    QoxVirtualScreenOutput* below = Area({0.0f, 0.0f}, {0.4f, 0.4f});
    QoxVirtualScreenOutput* above = Area({0.1f, 0.0f}, {0.2f, 0.2f});
    Click({0.1f, 0.0f});
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{above->GetId()});
    EXPECT_EQ(selection.GetSelectedVirtualScreenSampling().count(above->GetSampling()->GetId()), 1u);
    EXPECT_EQ(Stack().count(), 0) << "a click in place is no move";
    // The unary plus turns each lambda into a plain function pointer, which gives the two list
    // elements the same type.
    for (auto hide : {+[](QoxVirtualScreenOutput& s) { s.SetLocked(true, true); },
                      +[](QoxVirtualScreenOutput& s) { s.SetVisible(false, true); }}) {
        hide(*above);
        Click({0.1f, 0.0f});
        EXPECT_EQ(Selected(), std::vector<Qoxuid>{below->GetId()});
        // Both states are restored whichever one was changed, so the second round starts with the
        // upper surface pickable again.
        above->SetLocked(false, true);
        above->SetVisible(true, true);
    }
    // Inside the grown box but outside every polygon: nothing is selected.
    // Away from its top edge's handles.
    const Vec2 outside{0.2f, 0.4f + 10.0f * Pixel().y};
    // The point is 10 pixels above the top edge, within the 35 pixel hit margin. The two checks
    // make sure it really lies in the grown box only, since a click further out would not test
    // this case.
    EXPECT_FALSE(below->GetSampling()->IsInVSPolygon(outside)) << below->GetSampling()->GetAABB().half.y;
    EXPECT_TRUE(below->GetSampling()->IsInAABB(outside, controller.GetPickSizes().hitMargin));
    Click(outside);
    EXPECT_TRUE(Selected().empty());
}

TEST_F(SamplingEditorMouse, ShiftTogglesAndControlWithTheLeftButtonPansWithoutTouchingTheSelection)
{
    QoxVirtualScreenOutput* a = Area({-0.5f, 0.0f}, {0.2f, 0.2f});
    QoxVirtualScreenOutput* b = Area({0.5f, 0.0f}, {0.2f, 0.2f});
    Click({-0.5f, 0.0f});
    modifiers = Qt::ShiftModifier;
    Click({0.5f, 0.0f});
    EXPECT_EQ(Selected().size(), 2u);
    Click({-0.5f, 0.0f});
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{b->GetId()});
    modifiers = Qt::ControlModifier;
    const QoxEditorSpaceSettings before = editor->GetEditorSpaceSettings();
    // Starts on an unselected surface, so a press taken as a pick would change the selection. The
    // pan moves against the drag: 0.2 to the right lowers panX by 0.2.
    Drag({-0.5f, 0.0f}, {-0.3f, 0.1f});
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{b->GetId()});
    EXPECT_NEAR(editor->GetEditorSpaceSettings().panX, before.panX - 0.2f, 1e-3);
    EXPECT_NEAR(editor->GetEditorSpaceSettings().panY, before.panY - 0.1f, 1e-3);
    EXPECT_NEAR(Centre(*a).x, -0.5f, 1e-6) << "a pan moves no surface";
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(SamplingEditorMouse, ARubberBandSelectsOnlySurfacesWhoseBoxHoldsIt)
{
    QoxVirtualScreenOutput* surface = Area({0.0f, 0.0f}, {0.3f, 0.3f});
    Select({surface});
    // The band reaches from -0.6 to 0.6 around an area of -0.3 to 0.3. It contains the surface but
    // is not contained by it, so even the earlier selection is lost.
    Drag({-0.6f, -0.6f}, {0.6f, 0.6f});
    EXPECT_TRUE(Selected().empty()) << "a band around the surface";
    EXPECT_FALSE(editor->GetRubberBand().active);
    // A locked surface is never clicked, so a band can start on it; the
    // band then lies inside its box and takes it.
    surface->SetLocked(true, true);
    PressAt(At({-0.2f, -0.2f}));
    MoveTo(At({0.1f, 0.1f}));
    EXPECT_TRUE(editor->GetRubberBand().active);
    // Checked before the release: the band selects while it is being dragged, and the release only
    // ends it.
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{surface->GetId()});
    ReleaseAt(At({0.1f, 0.1f}));
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{surface->GetId()});
    EXPECT_FALSE(editor->GetRubberBand().active);
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(SamplingEditorMouse, MovesArePushedOnceAndABoxDraggedWithControlMovesBothSides)
{
    QoxVirtualScreenOutput* a = Area({-0.4f, 0.0f}, {0.2f, 0.2f});
    QoxVirtualScreenOutput* b = Area({0.4f, 0.0f}, {0.2f, 0.2f});
    Drag({-0.4f, 0.0f}, {-0.3f, 0.1f});
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_NEAR(Centre(*a).x, -0.3f, 1e-3);
    EXPECT_NEAR(Centre(*a).y, 0.1f, 1e-3);
    Stack().undo();
    EXPECT_NEAR(Centre(*a).x, -0.4f, 1e-5);
    // Cleared so that the counts below belong to the box drag alone.
    Stack().clear();

    Select({a, b});
    const SRubberBand box = editor->GetSelectionAABB();
    ASSERT_TRUE(box.active);
    const Vec2 right = editor->GetSelectionHandles()[3];
    const float left = box.centre.x - box.halfSize.x;
    // Released where it started: nothing is pushed.
    Click(right);
    EXPECT_EQ(Stack().count(), 0);
    // Control with the left button pans: it is held from the first move on.
    PressAt(At(right));
    modifiers = Qt::ControlModifier;
    MoveTo(At({right.x + 0.1f, right.y}));
    ReleaseAt(At({right.x + 0.1f, right.y}));
    EXPECT_EQ(Stack().count(), 1);
    // The two areas together span -0.6 to 0.6 in x. Pulling the right handle by 0.1 while Control
    // is held also pushes the left side out by 0.1, so the edges end near 0.7 and -0.7.
    EXPECT_NEAR(b->GetSampling()->GetAABB().centre.x + b->GetSampling()->GetAABB().half.x, right.x + 0.1f, 2e-3);
    EXPECT_NEAR(a->GetSampling()->GetAABB().centre.x - a->GetSampling()->GetAABB().half.x, left - 0.1f, 2e-3);
}

TEST_F(SamplingEditorMouse, InCropModeOnlyTheCroppedSurfaceMovesAndTheSelectionStays)
{
    QoxVirtualScreenOutput* cropped = Area({0.0f, 0.0f}, {0.3f, 0.3f});
    QoxVirtualScreenOutput* other = Area({0.0f, 0.0f}, {0.5f, 0.5f});
    Select({other});
    Crop(*cropped);
    // The press lies on both surfaces, and the other one is larger, added later and selected.
    // Still only the cropped one may move.
    Drag({0.0f, 0.0f}, {0.2f, 0.0f});
    EXPECT_NEAR(Centre(*cropped).x, 0.2f, 1e-3);
    EXPECT_NEAR(Centre(*other).x, 0.0f, 1e-6);
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{other->GetId()});
    EXPECT_EQ(Stack().count(), 1);
    // Outside the cropped surface nothing starts.
    Drag({0.9f, 0.9f}, {0.7f, 0.7f});
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_EQ(Selected(), std::vector<Qoxuid>{other->GetId()});
}

class SamplingEditorHandles : public SamplingEditorFixture {};

TEST_F(SamplingEditorHandles, AShiftDraggedTriangleCornerThroughTheCentroidShrinksItInstead)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_TRIANGLE, VSGEOM_TRIANGLE);
    QoxGeometryTriangle& t = TriangleOf(*surface->GetSampling());
    t.SetCorner(0, {-0.3f, -0.3f, 0.0f});
    t.SetCorner(1, {0.3f, -0.3f, 0.0f});
    t.SetCorner(2, {0.0f, 0.3f, 0.0f});
    surface->GetSampling()->Reconstruct(true);
    Select({surface});
    // The centroid, the mean of the three corners: y is (-0.3 - 0.3 + 0.3) / 3 = -0.1. The length
    // is the distance from it to corner 0, sqrt(0.3 * 0.3 + 0.2 * 0.2), about 0.36.
    const Vec2 c{0.0f, -0.1f};
    const float length = std::sqrt(0.09f + 0.04f);
    modifiers = Qt::ShiftModifier;
    // The end point is corner 0 mirrored through the centroid, which as a plain scale would be -1.
    // The scale stops instead where the dragged corner is 0.001 from the centroid, a factor of
    // about 0.0028 that applies to all corners.
    Drag({-0.3f, -0.3f}, {0.3f, 0.1f});
    ASSERT_EQ(Stack().count(), 1);
    const float s = 0.001f / length;
    EXPECT_NEAR(t.GetCorner(0).x, c.x + (-0.3f - c.x) * s, 1e-4);
    EXPECT_NEAR(t.GetCorner(2).y, c.y + (0.3f - c.y) * s, 1e-4);
    EXPECT_LT(t.GetCorner(0).x, t.GetCorner(1).x) << "not mirrored";
    // A scale from a press on the centroid has no reference distance: it
    // changes nothing and pushes nothing.
    t.SetCorner(0, {0.0f, 0.0f, 0.0f});
    t.SetCorner(1, {-0.3f, 0.0f, 0.0f});
    t.SetCorner(2, {0.3f, 0.0f, 0.0f});
    surface->GetSampling()->Reconstruct(true);
    Stack().clear();
    for (auto held : {Qt::ShiftModifier, Qt::AltModifier}) {
        modifiers = held;
        Drag({0.0f, 0.0f}, {0.2f, 0.2f});
        EXPECT_FLOAT_EQ(t.GetCorner(1).x, -0.3f);
        EXPECT_FALSE(std::isnan(t.GetCorner(0).x));
    }
    EXPECT_EQ(Stack().count(), 0);
}

TEST_F(SamplingEditorHandles, CornerFourKeepsCornerZeroAloneAndTheCentreAndRatioWithShiftOrAlt)
{
    QoxVirtualScreenOutput* surface = Area({0.0f, 0.0f}, {0.3f, 0.2f});
    Select({surface});
    QoxGeometryRotRectangle& r = RotRectangleOf(*surface->GetSampling());
    const Vec2 corner0 = r.GetCornerBox(0);
    const Vec2 corner4 = r.GetCornerBox(4);
    Drag(corner4, {corner4.x + 0.1f, corner4.y + 0.05f});
    EXPECT_EQ(Stack().count(), 1);
    EXPECT_NEAR(r.GetCornerBox(0).x, corner0.x, 2e-3);
    EXPECT_NEAR(r.GetCornerBox(0).y, corner0.y, 2e-3);
    EXPECT_NEAR(r.GetCornerBox(4).x, corner4.x + 0.1f, 2e-3);
    for (auto held : {Qt::ShiftModifier, Qt::AltModifier}) {
        // Takes back the previous drag, first the plain one and then the one with Shift, so each
        // drag starts from the half size 0.3 x 0.2. The corner is pulled in x only, yet the height
        // must grow with it to keep the ratio.
        Stack().undo();
        modifiers = held;
        Drag(corner4, {corner4.x + 0.1f, corner4.y});
        modifiers = Qt::NoModifier;
        SCOPED_TRACE(held == Qt::ShiftModifier ? "Shift" : "Alt");
        EXPECT_NEAR(r.GetRectangle().centre.x, 0.0f, 1e-4);
        EXPECT_NEAR(r.GetRectangle().centre.y, 0.0f, 1e-4);
        EXPECT_NEAR(r.GetRectangle().half.y / r.GetRectangle().half.x, 0.2f / 0.3f, 1e-4);
        EXPECT_GT(r.GetRectangle().half.x, 0.3f);
    }
}

TEST_F(SamplingEditorHandles, AGridsRotationJumpsByTheFixedOffsetAtTheFirstMove)
{
    QoxVirtualScreenOutput* surface = Area({0.0f, 0.0f}, {0.3f, 0.3f});
    auto* warp = new VirtScreenModGeometryModifierCommand(manager, selection, Sampling(*surface), VSGEOM_GRID, false);
    QoxUndoService::Instance().Push(warp);
    ASSERT_EQ(surface->GetSampling()->GetGeometryType(), VSGEOM_GRID);
    Stack().clear();
    Select({surface});
    // Fetched after the command, which replaced the rotated rectangle by a grid.
    auto& grid = *dynamic_cast<QoxGeometryGrid*>(surface->GetSampling()->GetGeometry());
    const Vec3 anchor = grid.GetRotationHandleAnchor();
    const Vec3 offset = grid.GetRotationHandleOffset();
    // The anchor is in identity units and the offset in screen pixels, hence the scaling of the
    // offset alone.
    const Vec2 handle{anchor.x + offset.x * Pixel().x, anchor.y + offset.y * Pixel().y};
    const Vec2 c = grid.GetBox().centre;
    const float before = grid.GetAngle();
    // A press to the right of straight above the centre, moved by nothing.
    const Vec2 pressed{handle.x + 3.0f * Pixel().x, handle.y};
    PressAt(At(pressed));
    MoveTo(At({pressed.x + 0.5f * Pixel().x, pressed.y}));
    const Vec2 p{pressed.x + 0.5f * Pixel().x, pressed.y};
    // The angle follows from the cursor's position about the centre, not from the distance moved
    // since the press. The aspect ratio brings x to the scale of y, and a point straight above
    // gives atan2 = 1.5708 and so an angle of nearly 0. A move of half a pixel thus brings in the
    // whole 3.5 pixels from the handle.
    const float expected = std::atan2(p.y - c.y, controller.GetAspectRatio() * (p.x - c.x)) - 1.57f;
    EXPECT_NEAR(grid.GetAngle(), expected, 0.02f);
    EXPECT_GT(std::fabs(grid.GetAngle() - before), 0.01f) << "it jumps at once";
    ReleaseAt(At({pressed.x + 0.5f * Pixel().x, pressed.y}));
    EXPECT_EQ(Stack().count(), 1);
}

TEST_F(SamplingEditorHandles, SnappingFollowsTheShowAllSwitchAndTheCanvasBorders)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_TRIANGLE, VSGEOM_TRIANGLE);
    QoxGeometryTriangle& t = TriangleOf(*surface->GetSampling());
    t.SetCorner(0, {-0.5f, -0.5f, 0.0f});
    t.SetCorner(1, {0.3f, -0.3f, 0.0f});
    t.SetCorner(2, {0.0f, 0.3f, 0.0f});
    surface->GetSampling()->Reconstruct(true);
    Select({surface});
    controller.SetSnapping(true);
    const Vec2 px = Pixel();
    struct Case {
        bool showAll;
        Vec2 to;
        Vec2 expected;
    };
    // The targets are 5 pixels from the border, inside the snap distance of 7. In the last case
    // only x is near a border, so x snaps to -1 and y stays at -0.6: the axes snap separately.
    const Case cases[] = {
        // Show all with nothing cropped: nothing snaps, not even to the border.
        {true, {-1.0f + 5.0f * px.x, -1.0f + 5.0f * px.y}, {-1.0f + 5.0f * px.x, -1.0f + 5.0f * px.y}},
        {false, {-1.0f + 5.0f * px.x, -1.0f + 5.0f * px.y}, {-1.0f, -1.0f}},
        {false, {-1.0f + 5.0f * px.x, -0.6f}, {-1.0f, -0.6f}},
    };
    for (const Case& c : cases) {
        controller.ShowAllVirtualScreens(c.showAll);
        // Nothing cropped: the editor has no current surface.
        if (c.showAll)
            editor->SetCurrentVirtualScreenSampling(Qoxuid(), Qoxuid());
        Drag({-0.5f, -0.5f}, c.to);
        EXPECT_NEAR(t.GetCorner(0).x, c.expected.x, 1e-4) << c.showAll;
        EXPECT_NEAR(t.GetCorner(0).y, c.expected.y, 1e-4) << c.showAll;
        // Puts corner 0 back at (-0.5, -0.5), where the next drag has to grab it.
        Stack().undo();
    }
}

class SamplingEditorKeys : public SamplingEditorFixture {};

TEST_F(SamplingEditorKeys, ArrowsStepCanvasPixelsByTheirModifiersAndSeveralSurfacesMoveAsOneStep)
{
    QoxVirtualScreenOutput* a = Area({-0.4f, 0.0f}, {0.2f, 0.2f});
    QoxVirtualScreenOutput* b = Area({0.4f, 0.0f}, {0.2f, 0.2f});
    const Vec2 unit = controller.GetConvertor().GetPixelToIdentityScale();
    Select({a});
    struct Case {
        Qt::KeyboardModifiers held;
        float pixels;
    };
    // With Control and Alt together, Control decides and the step is 0.1 pixel. The start is read
    // anew in each round because the moves add up.
    for (const Case& c : {Case{Qt::NoModifier, 1.0f}, Case{Qt::ControlModifier, 0.1f}, Case{Qt::AltModifier, 10.0f},
                          Case{Qt::ControlModifier | Qt::AltModifier, 0.1f}}) {
        const float x = Centre(*a).x;
        Key(Qt::Key_Right, c.held);
        EXPECT_NEAR(Centre(*a).x - x, c.pixels * std::fabs(unit.x), 1e-5) << c.pixels;
    }
    Select({a, b});
    const int steps = Stack().count();
    const float ay = Centre(*a).y;
    const float by = Centre(*b).y;
    Key(Qt::Key_Down);
    EXPECT_EQ(Stack().count(), steps + 1);
    EXPECT_NEAR(Centre(*a).y, ay - std::fabs(unit.y), 1e-5);
    EXPECT_NEAR(Centre(*b).y, by - std::fabs(unit.y), 1e-5);
    Stack().undo();
    EXPECT_NEAR(Centre(*a).y, ay, 1e-6);
}

TEST_F(SamplingEditorKeys, MinusNeverInvertsATriangleAndPlusGrowsARotatedRectangleWhateverItsHandle)
{
    QoxVirtualScreenOutput* triangle = AddSurface(VSGEOM_TRIANGLE, VSGEOM_TRIANGLE);
    QoxGeometryTriangle& t = TriangleOf(*triangle->GetSampling());
    // Half a canvas pixel, which makes the triangle smaller than a single key step.
    const float tiny = 0.5f * std::fabs(controller.GetConvertor().GetPixelToIdentityScale().x);
    t.SetCorner(0, {-tiny, 0.0f, 0.0f});
    t.SetCorner(1, {tiny, 0.0f, 0.0f});
    t.SetCorner(2, {0.0f, tiny, 0.0f});
    triangle->GetSampling()->Reconstruct(true);
    Select({triangle});
    const Vec2 c{0.0f, tiny / 3.0f};
    Key(Qt::Key_Minus);
    ASSERT_EQ(Stack().count(), 1);
    const float distance = std::hypot(t.GetCorner(0).x - c.x, t.GetCorner(0).y - c.y);
    // The same lower limit of 0.001 from the centroid as in a drag with Shift.
    EXPECT_NEAR(distance, 0.001f, 1e-5);
    EXPECT_LT(t.GetCorner(0).x, c.x) << "corner 0 stays on its side";

    QoxVirtualScreenOutput* rectangle = Area({0.0f, 0.0f}, {0.3f, 0.15f});
    Select({rectangle});
    auto& r = RotRectangleOf(*rectangle->GetSampling());
    rectangle->GetSampling()->SetSelectedCornerBox(8, true);
    const float step = std::fabs(controller.GetConvertor().GetPixelToIdentityScale().x);
    Key(Qt::Key_Plus);
    // The full width grows by one canvas pixel, so the half width grows by half of one. The half
    // height gains 0.5 times that, since 0.15 / 0.3 = 0.5 and the ratio is kept.
    EXPECT_NEAR(r.GetRectangle().half.x, 0.3f + step / 2.0f, 1e-5);
    EXPECT_NEAR(r.GetRectangle().half.y, 0.15f + 0.5f * step / 2.0f, 1e-5);
    // With the rotation handle an arrow moves the whole rectangle.
    Key(Qt::Key_Left);
    EXPECT_NEAR(r.GetRectangle().centre.x, -step, 1e-5);
    EXPECT_NEAR(r.GetRectangle().half.x, 0.3f + step / 2.0f, 1e-5);
}

TEST_F(SamplingEditorKeys, InCropModeTheArrowsActOnTheCroppedSurface)
{
    QoxVirtualScreenOutput* cropped = Area({0.0f, 0.0f}, {0.3f, 0.3f});
    QoxVirtualScreenOutput* other = Area({0.5f, 0.5f}, {0.1f, 0.1f});
    Select({other});
    Crop(*cropped);
    // Read after the crop, because the crop changes the pixel space: the identity range of -1 to 1
    // is now spread over 1080 rows, about 0.00185 per row.
    const float step = std::fabs(controller.GetConvertor().GetPixelToIdentityScale().y);
    EXPECT_NEAR(step, 2.0f / 1080.0f, 1e-7) << "the cropped group's canvas pixels";
    Key(Qt::Key_Up);
    EXPECT_NEAR(Centre(*cropped).y, step, 1e-6);
    EXPECT_NEAR(Centre(*other).y, 0.5f, 1e-6);
}
