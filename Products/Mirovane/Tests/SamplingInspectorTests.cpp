/*
 * Checks that the sampling boxes and the "Edit Grid" switch follow the model, and that edits made
 * through them reach the model as single undo steps. Each test adds a surface, picks it so that
 * the inspector shows it, then either changes the model and reads the form or works the form and
 * reads the model. Changes coming from the model must leave the undo count alone, otherwise
 * showing a surface would already count as an edit.
 */
#include <cmath>
#include <string>
#include <vector>

#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObjectCoreData.h"
#include "SurfaceInspectorFixture.h"
#include "UI/QoxSamplingInspectorController.h"

// The sampling half of the surface inspector in the running editor: its
// "Edit Grid" switch, the boxes of the selected control points and corners,
// and the canvas pixels it counts in.

namespace {

class SamplingInspector : public SurfaceInspectorFixture {
protected:
    static QoxSamplingInspectorController& Inspector() { return *Window().GetSamplingInspectorController(); }

    // Selects the listed (row, column) points of the side's grid as the
    // output editor does, announcing the selection.
    static void SelectPoints(QoxVirtualScreen& side, const std::vector<std::pair<int, int>>& points)
    {
        QoxGeometryGrid& grid = Grid(side);
        // Clearing first makes the list replace the earlier selection, so an empty list means that
        // nothing is selected.
        grid.GetGrid().DeSelectAllControlPoints();
        for (const auto& [row, column] : points)
            grid.GetGrid().GetCoreData().GetControlPointPointer(row, column)->selected = true;
        // The flags are written straight into the points, which tells nobody. This call announces
        // them, and without it the boxes would keep showing the former selection.
        grid.SendControlPointSelectionUpdate();
        Process();
    }
    // Gives the position in the grid's own units. Callers pass it through CanvasPixels before
    // comparing it with a box.
    static Vec2 PointAt(QoxVirtualScreen& side, int row, int column)
    {
        return Grid(side).GetGrid().GetCoreData().GetControlPoint(row, column).position;
    }
};

} // namespace

TEST_F(SamplingInspector, EditGridSetFromTheModelPushesNothingAndEachClickPushesOneStep)
{
    QoxVirtualScreenOutput* grid = AddSurface(VSGEOM_GRID, VSGEOM_GRID);
    QoxVirtualScreenOutput* rectangle = AddSurface(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE);
    Pick(*grid);
    EXPECT_TRUE(Form().keyStoneCheckBox->isChecked());
    Pick(*rectangle);
    EXPECT_FALSE(Form().keyStoneCheckBox->isChecked());
    // Picking moved the box to checked and back to unchecked, yet no step may come of it: a state
    // set from the model is not a user's edit.
    EXPECT_EQ(Undo().count(), 0);

    QoxVirtualScreenSampling& sampling = *rectangle->GetSampling();
    Form().keyStoneCheckBox->click();
    Process();
    EXPECT_EQ(Undo().count(), 1);
    EXPECT_EQ(int(sampling.GetGeometryType()), int(VSGEOM_GRID));
    // The model's change came back as the box's state, with no step of its own.
    EXPECT_TRUE(Form().keyStoneCheckBox->isChecked());
    Form().keyStoneCheckBox->click();
    Process();
    EXPECT_EQ(Undo().count(), 2);
    EXPECT_EQ(int(sampling.GetGeometryType()), int(VSGEOM_ROTRECTANGLE));
    Undo().undo();
    Process();
    EXPECT_EQ(int(sampling.GetGeometryType()), int(VSGEOM_GRID));
    EXPECT_TRUE(Form().keyStoneCheckBox->isChecked());
    // Undoing moves the stack's position but keeps the undone step, so the count stays at 2.
    EXPECT_EQ(Undo().count(), 2);
}

TEST_F(SamplingInspector, SelectedControlPointsShowTheCoordinateTheyShareAndAnEmptyBoxForTheOther)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_GRID, VSGEOM_GRID);
    QoxVirtualScreenSampling& sampling = *surface->GetSampling();
    Pick(*surface);
    int rows = 0;
    int columns = 0;
    Grid(sampling).GetGrid().GetCoreData().GetControlPointArraySize(rows, columns);
    // The cases below use rows 0 and 1 and columns 0 and 1, so a smaller grid would be read out of
    // bounds.
    ASSERT_GE(rows, 2);
    ASSERT_GE(columns, 2);
    // Selecting points does not move them, so one reading serves all the cases.
    const Vec2 first = CanvasPixels(PointAt(sampling, 0, 0));
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> points;
        QString x;
        QString y;
    };
    const QString none;
    // Points (0, 0) and (1, 0) lie in one column and share x, so the y box is empty; (0, 0) and
    // (0, 1) share y instead. The numbers are formatted with two decimals because the boxes' text
    // is compared, not their value.
    const Case cases[] = {
        {"one point", {{0, 0}}, QString::number(first.x, 'f', 2), QString::number(first.y, 'f', 2)},
        {"one column", {{0, 0}, {1, 0}}, QString::number(first.x, 'f', 2), none},
        {"one row", {{0, 0}, {0, 1}}, none, QString::number(first.y, 'f', 2)},
        {"a diagonal", {{0, 0}, {1, 1}}, none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelectPoints(sampling, c.points);
        EXPECT_FALSE(Form().samplingInspectorPointPositionContent->isHidden());
        EXPECT_EQ(Form().samplingXBox->cleanText(), c.x);
        EXPECT_EQ(Form().samplingYBox->cleanText(), c.y);
    }
    SelectPoints(sampling, {});
    EXPECT_TRUE(Form().samplingInspectorPointPositionContent->isHidden());
    EXPECT_EQ(Undo().count(), 0);
}

TEST_F(SamplingInspector, ATypedCoordinateMovesEverySelectedControlPointInOneUndoStep)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_GRID, VSGEOM_GRID);
    QoxVirtualScreenSampling& sampling = *surface->GetSampling();
    Pick(*surface);
    SelectPoints(sampling, {{0, 0}, {1, 0}});
    // Kept from before the edit, for two checks: y must not change with a typed x, and undo must
    // bring the old x back.
    const Vec2 below = PointAt(sampling, 1, 0);
    // A whole number passes through the box's two decimals unchanged. Rounding shifts by at most
    // 0.5, so adding 25 moves the first point by at least 24.5 pixels.
    const float x = std::round(CanvasPixels(PointAt(sampling, 0, 0)).x) + 25.0f;
    Type(Form().samplingXBox, x);
    EXPECT_EQ(Undo().count(), 1);
    // Both points end at the same x: the typed value is a position, not a distance added to each.
    for (int row : {0, 1})
        EXPECT_NEAR(CanvasPixels(PointAt(sampling, row, 0)).x, x, 0.05f);
    EXPECT_NEAR(PointAt(sampling, 1, 0).y, below.y, 1e-6f);
    EXPECT_NEAR(Form().samplingXBox->value(), x, 0.05);
    Undo().undo();
    Process();
    EXPECT_NEAR(PointAt(sampling, 1, 0).x, below.x, 1e-6f);
}

TEST_F(SamplingInspector, ASelectedTriangleCornerIsShownAndATypedYMovesThatCornerOnly)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_TRIANGLE, VSGEOM_TRIANGLE);
    QoxVirtualScreenSampling& sampling = *surface->GetSampling();
    Pick(*surface);
    EXPECT_TRUE(Form().samplingInspectorPointPositionContent->isHidden());
    sampling.SetSelectedCornerBox(1, true);
    Process();
    EXPECT_EQ(Inspector().GetSelectedCornerIndex(), 1);
    EXPECT_FALSE(Form().samplingInspectorPointPositionContent->isHidden());
    // Reads the triangle anew on each call, so the same lambda serves before and after the edit.
    const auto corner = [&](int i) { return Vec2{Triangle(sampling).GetCorner(i).x, Triangle(sampling).GetCorner(i).y}; };
    const Vec2 shown = CanvasPixels(corner(1));
    EXPECT_NEAR(Form().samplingXBox->value(), shown.x, 0.01);
    EXPECT_NEAR(Form().samplingYBox->value(), shown.y, 0.01);

    // Copies taken before typing; the live corners are compared with them afterwards.
    const Vec2 others[] = {corner(0), corner(2)};
    const float y = std::round(shown.y) - 30.0f;
    Type(Form().samplingYBox, y);
    EXPECT_EQ(Undo().count(), 1);
    EXPECT_NEAR(CanvasPixels(corner(1)).y, y, 0.05f);
    EXPECT_NEAR(CanvasPixels(corner(1)).x, shown.x, 0.05f);
    EXPECT_NEAR(corner(0).x, others[0].x, 1e-6f);
    EXPECT_NEAR(corner(2).y, others[1].y, 1e-6f);
}

TEST_F(SamplingInspector, TheBoxesCountInTheGroupsCanvasPixels)
{
    Group().SetCanvasSize(1000, 500);
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE);
    // Sets the coordinate mode outright, so the expected numbers do not depend on how the action
    // was left.
    Form().actionDisplay_Top_Left_Coordinates->setChecked(false);
    // Positions run from -1 to 1 with y upwards, while pixels count down from the top. So x is
    // (0.5 + 1) / 2 * 1000 = 750 and y is (1 - 0.5) / 2 * 500 = 125. The extents are 0.25 * 1000 =
    // 250 and 0.25 * 500 = 125.
    Place(*surface->GetSampling(), {0.5f, 0.5f}, {0.25f, 0.25f}, 0.0f);
    Pick(*surface);
    EXPECT_NEAR(Form().samplingCentreXBox->value(), 750.0, 0.01);
    EXPECT_NEAR(Form().samplingCentreYBox->value(), 125.0, 0.01);
    EXPECT_NEAR(Form().samplingWidthBox->value(), 250.0, 0.01);
    EXPECT_NEAR(Form().samplingHeightBox->value(), 125.0, 0.01);
    // The expectations above do not leave the test when they fail, so this clean-up still runs.
    Group().ClearCanvasSize();
}

TEST_F(SamplingInspector, AGroupResolutionChangedWhileShownRecountsTheBoxesInTheNewCanvas)
{
    QoxVirtualScreenOutput* surface = AddSurface(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE);
    Form().actionDisplay_Top_Left_Coordinates->setChecked(false);
    Place(*surface->GetSampling(), {0.5f, 0.5f}, {0.25f, 0.25f}, 0.0f);
    Pick(*surface);
    const Zel::Vector2D<int> before = Group().GetGroupCanvasResolution();
    // Picks a width meant to differ from the present one: 1920 leads to 800, and 800 leads to 640.
    // The ASSERT_NE below stops the test if the canvas width stayed the same.
    const unsigned width = before.x > 800 ? 800u : 640u;
    Group().SetGroupResolution(width, 400u, true, 0u);
    Process();
    const Zel::Vector2D<int> after = Group().GetGroupCanvasResolution();
    ASSERT_NE(after.x, before.x);
    // The surface keeps its place in relative units, so only the pixel count changes: on a canvas
    // 800 wide the boxes would read 600 and 200.
    EXPECT_NEAR(Form().samplingCentreXBox->value(), 0.75 * after.x, 0.01);
    EXPECT_NEAR(Form().samplingWidthBox->value(), 0.25 * after.x, 0.01);
    EXPECT_EQ(Undo().count(), 0);
}
