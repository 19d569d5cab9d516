/*
 * Exercises the editing of a warp grid: adding, deleting and refining control points,
 * invalidating, selecting, transforming and copying them. Edits change the control points and
 * segments in the core data at once, while the vertex array follows when UpdateGrid() runs, so
 * tests call it before they look at the mesh. Mind the index order: dimensions and the result of
 * AddControlPoint() are (column, row), whereas GetControlPoint() and the selection index take the
 * row first.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <string>
#include <tinyxml2.h>

#include "Model/VirtualScreen/Geometry/GeometryGrid/SWGridObject.h"
#include "ModelTestSupport.h"
#include "ZelTest/CapturedLog.h"

using Vec2 = Zel::Vector2D<float>;
using QoxTest::GridFixture;
using QoxTest::PositionOf;
using QoxTest::SaveText;

namespace {

int Rows(const SWGridObject& grid)
{
    return static_cast<int>(grid.GetCoreData().rows.size());
}

// Reads the first row, so the grid must have at least one; rows are taken to be equally long.
int Columns(const SWGridObject& grid)
{
    return static_cast<int>(grid.GetCoreData().rows[0].points.size());
}

} // namespace

TEST_F(GridFixture, ANewGridIsTwoByTwoWithARegularLattice)
{
    EXPECT_EQ(grid.GetCoreData().dimension, Zel::Vector2D<int>(2, 2));
    EXPECT_EQ(grid.GetCoreData().ivs, 10);
    // Two control points with ivs = 10 vertices between them give 12 per side.
    ASSERT_EQ(grid.GetMeshSize(), Zel::Vector2D<int>(12, 12));
    ASSERT_EQ(vertices.size(), 144u);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 12; ++x) {
            // The mesh is stored row by row, starting at y = -1.
            const GPU::VERTEX_3P2T2T& v = vertices[static_cast<size_t>(y * 12 + x)];
            EXPECT_NEAR(v.x, -1.0f + 2.0f * static_cast<float>(x) / 11.0f, 1e-5f);
            EXPECT_NEAR(v.y, -1.0f + 2.0f * static_cast<float>(y) / 11.0f, 1e-5f);
            // Second set: the grid parameters, v = 1 on the first row.
            EXPECT_NEAR(v.u2, static_cast<float>(x) / 11.0f, 1e-5f);
            EXPECT_NEAR(v.v2, 1.0f - static_cast<float>(y) / 11.0f, 1e-5f);
        }
    }
}

TEST_F(GridFixture, TheSubdivisionFollowsTheLargerSide)
{
    struct Step {
        int columns;
        int ivs;
    };
    // Each step puts a column into every gap, so n columns become 2n - 1. The subdivision drops as
    // they grow, which keeps the mesh moderate: 3 columns give 3 + 2 * 10 = 23 mesh columns, 33
    // give 33 + 32 * 2 = 97.
    const Step steps[] = {{3, 10}, {5, 6}, {9, 5}, {17, 3}, {33, 2}};
    for (const Step& step : steps) {
        grid.EvolveHorizontalControlPoints();
        grid.UpdateGrid();
        ASSERT_EQ(Columns(grid), step.columns);
        EXPECT_EQ(grid.GetCoreData().ivs, step.ivs) << step.columns;
        const int meshColumns = step.columns + (step.columns - 1) * step.ivs;
        // The subdivision is shared by both directions. The two rows have a single gap, so the
        // mesh height shrinks along with ivs although no row was touched.
        EXPECT_EQ(grid.GetMeshSize(), Zel::Vector2D<int>(meshColumns, 2 + step.ivs));
        EXPECT_EQ(vertices.size(), static_cast<size_t>(meshColumns * (2 + step.ivs)));
        EXPECT_TRUE(grid.GetCoreData().HasConsistentShape());
    }
    // The limit is judged per direction: 33 columns exceed it, the two rows do not.
    EXPECT_TRUE(grid.ExceededHorizontalControlPointMaximum());
    EXPECT_FALSE(grid.ExceededVerticalControlPointMaximum());
}

TEST_F(GridFixture, AddingAPointInTheMiddleSplitsBothWays)
{
    EXPECT_EQ(grid.AddControlPoint({0.5f, 0.5f}), Zel::Vector2D<int>(1, 1));
    grid.UpdateGrid();
    // A reference to the live data, so the checks after the later additions see the new state
    // through it.
    const SWGridObjectCoreData& core = grid.GetCoreData();
    ASSERT_EQ(core.dimension, Zel::Vector2D<int>(3, 3));
    EXPECT_NEAR(core.GetControlPoint(1, 1).position.x, 0.0f, 1e-6f);
    EXPECT_NEAR(core.GetControlPoint(1, 1).position.y, 0.0f, 1e-6f);
    // The new row and the new column carry the same tag, equal to the counter after the addition.
    // Devolving relies on lines being told apart by when they were added.
    EXPECT_EQ(core.horizontalSegments[1].addi, 2);
    EXPECT_EQ(core.verticalSegments[1].addi, 2);
    EXPECT_EQ(core.iac, 2);

    // An existing point: only the counter moves.
    EXPECT_EQ(grid.AddControlPoint({1.0f, 0.5f}), Zel::Vector2D<int>(2, 1));
    EXPECT_EQ(core.iac, 3);
    EXPECT_EQ(core.dimension, Zel::Vector2D<int>(3, 3));
    // v near an existing row adds only a column.
    EXPECT_EQ(grid.AddControlPoint({0.25f, 0.50005f}), Zel::Vector2D<int>(1, 1));
    EXPECT_EQ(grid.GetCoreData().dimension, Zel::Vector2D<int>(4, 3));
}

TEST_F(GridFixture, AddingRefusesParametersOutsideTheGrid)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // NaN needs its own cases: every ordered comparison with it is false, so a test for "below 0
    // or above 1" alone would let it through.
    for (const Vec2& uv : {Vec2(-0.1f, 0.5f), Vec2(0.5f, 1.1f), Vec2(nan, 0.5f), Vec2(0.5f, nan), Vec2(inf, 0.2f)}) {
        EXPECT_EQ(grid.AddControlPoint(uv), Zel::Vector2D<int>(-1, -1));
    }
    EXPECT_EQ(grid.GetCoreData().dimension, Zel::Vector2D<int>(2, 2));
    // A refused addition does not advance the counter, unlike one that hits an existing point.
    EXPECT_EQ(grid.GetCoreData().iac, 0);
}

TEST_F(GridFixture, AddedPointsLieOnTheCurvedSurface)
{
    Curve3x3();
    // Sampled before the point exists. Adding one must not move the surface, so the new point has
    // to land on this position.
    const Vec2 before = Surface({0.3f, 0.7f});
    const Zel::Vector2D<int> at = grid.AddControlPoint({0.3f, 0.7f});
    grid.UpdateGrid();
    // The returned index is (column, row) and is swapped here for the row-first accessor.
    const Vec2 placed = grid.GetCoreData().GetControlPoint(at.y, at.x).position;
    EXPECT_NEAR(placed.x, before.x, 1e-5f);
    EXPECT_NEAR(placed.y, before.y, 1e-5f);
    // Every control point is met by the surface at its own parameters.
    for (const SWControlPoints& row : grid.GetCoreData().rows) {
        for (const SWControlPoint& point : row.points) {
            const Vec2 on = Surface(point.uv);
            EXPECT_NEAR(on.x, point.position.x, 1e-4f);
            EXPECT_NEAR(on.y, point.position.y, 1e-4f);
        }
    }
}

TEST_F(GridFixture, DeletingAnInteriorPointRemovesItsRowAndColumn)
{
    grid.AddControlPoint({0.5f, 0.5f});
    // A corner cannot be deleted: the mark has no effect and the grid stays 3 x 3.
    grid.GetCoreData().GetControlPointPointer(0, 0)->markedForDeletion = true;
    grid.DeleteMarkedControlPoints();
    EXPECT_EQ(grid.GetCoreData().dimension, Zel::Vector2D<int>(3, 3));

    grid.GetCoreData().GetControlPointPointer(1, 1)->markedForDeletion = true;
    grid.DeleteMarkedControlPoints();
    grid.UpdateGrid();
    const SWGridObjectCoreData& core = grid.GetCoreData();
    ASSERT_EQ(core.dimension, Zel::Vector2D<int>(2, 2));
    EXPECT_TRUE(core.HasConsistentShape());
    // With the middle row and column gone, index (1, 1) now names the far corner.
    EXPECT_EQ(core.GetControlPoint(1, 1).position, Vec2(1.0f, 1.0f));
    EXPECT_EQ(grid.GetMeshSize(), Zel::Vector2D<int>(12, 12));
}

TEST_F(GridFixture, DeletingAnEdgePointRemovesOnlyItsLine)
{
    grid.AddControlPoint({0.5f, 0.5f});
    grid.GetCoreData().GetControlPointPointer(0, 1)->markedForDeletion = true; // first row: its column
    grid.DeleteMarkedControlPoints();
    // Two columns and three rows: the point's row stays, because the first row is part of the
    // border.
    EXPECT_EQ(grid.GetCoreData().dimension, Zel::Vector2D<int>(2, 3));
    grid.GetCoreData().GetControlPointPointer(1, 0)->markedForDeletion = true; // first column: its row
    grid.DeleteMarkedControlPoints();
    EXPECT_EQ(grid.GetCoreData().dimension, Zel::Vector2D<int>(2, 2));
}

TEST_F(GridFixture, EvolveAndDevolveUndoEachOtherInBothDirections)
{
    grid.EvolveHorizontalControlPoints();
    grid.EvolveHorizontalControlPoints();
    ASSERT_EQ(Columns(grid), 5);
    // Refining the rows in between must not disturb the record of the columns, which are taken
    // back afterwards in two steps, 5 to 3 to 2.
    grid.EvolveVerticalControlPoints();
    ASSERT_EQ(Rows(grid), 3);
    grid.DevolveHorizontalControlPoints();
    EXPECT_EQ(Columns(grid), 3);
    grid.DevolveHorizontalControlPoints();
    EXPECT_EQ(Columns(grid), 2);
    grid.DevolveHorizontalControlPoints(); // two columns: nothing
    EXPECT_EQ(Columns(grid), 2);
    grid.DevolveVerticalControlPoints();
    EXPECT_EQ(Rows(grid), 2);
    grid.UpdateGrid();
    EXPECT_TRUE(grid.GetCoreData().HasConsistentShape());
    // Index 143 is the last vertex only if the mesh is back to 12 x 12.
    EXPECT_EQ(vertices[143].x, 1.0f);
}

TEST_F(GridFixture, DevolveRemovesWhatTheLastAddCreated)
{
    grid.EvolveVerticalControlPoints();
    // Adds a column and a row to the 3 rows made by the evolve step, hence 3 columns and 4 rows.
    grid.AddControlPoint({0.5f, 0.25f});
    ASSERT_EQ(grid.GetCoreData().dimension, Zel::Vector2D<int>(3, 4));
    // Takes back the newest row only. The column from the same addition stays, as does the older
    // row of the evolve step.
    grid.DevolveVerticalControlPoints();
    EXPECT_EQ(grid.GetCoreData().dimension, Zel::Vector2D<int>(3, 3));
}

TEST(SWControlPointsController, SegmentTypeTiesFollowTheOrientation)
{
    Zel::Vector2D<float> aspect{1.0f, 1.0f};
    SWGridObjectCoreData core(aspect);
    SWControlPointsController controller;
    controller.ResetControlPoints(core);
    // Both horizontal sides of the only cell are curved and both vertical ones straight, a tie of
    // two to two. The orientation asked for then decides, which is why the next two calls differ.
    core.horizontalSegments[0].segments[0].type = CONTROLPOINT_CURVED;
    core.horizontalSegments[1].segments[0].type = CONTROLPOINT_CURVED;
    using O = SWControlPointsController::SegmentOrientation;
    EXPECT_EQ(controller.CalculateSegmentType(core, 0, 1, 0, 1, O::Horizontal), CONTROLPOINT_CURVED);
    EXPECT_EQ(controller.CalculateSegmentType(core, 0, 1, 0, 1, O::Vertical), CONTROLPOINT_STRAIGHT);
    // Three of the four sides are now curved, so the vertical query gives curved as well.
    core.verticalSegments[0].segments[0].type = CONTROLPOINT_CURVED;
    EXPECT_EQ(controller.CalculateSegmentType(core, 0, 1, 0, 1, O::Vertical), CONTROLPOINT_CURVED);
}

TEST_F(GridFixture, AllCurvedTwoByTwoStaysStraightAndEven)
{
    grid.SetTypeToAllControlPoints(CONTROLPOINT_CURVED);
    grid.UpdateGrid();
    // Two rows and two columns of 12 vertices each, and 12 vertices are joined by 11 pieces.
    EXPECT_EQ(grid.GetSegmentLineCount(), 4u * 11u);
    for (int x = 0; x < 12; ++x) {
        EXPECT_NEAR(vertices[static_cast<size_t>(x)].y, -1.0f, 1e-5f);
        // The tolerance is wider than for y: the vertices have to lie on the straight line, but
        // their spacing along it may be slightly uneven.
        EXPECT_NEAR(vertices[static_cast<size_t>(x)].x, -1.0f + 2.0f * static_cast<float>(x) / 11.0f, 2e-3f);
    }
}

TEST_F(GridFixture, DraggingOnePointGivesTheSameMeshAsAFullRebuild)
{
    Curve3x3();
    // Refined to 5 x 5, so that point (2, 2) has two neighbours on every side and its full range
    // of influence is used.
    grid.EvolveHorizontalControlPoints();
    grid.EvolveVerticalControlPoints();
    grid.UpdateGrid();
    SWControlPoint* point = grid.GetCoreData().GetControlPointPointer(2, 2);
    point->position += Vec2(0.13f, -0.07f);
    grid.InvalidateControlPoint({2, 2});
    grid.UpdateGrid();
    // Has to be a copy, because the full rebuild overwrites the same array. If
    // InvalidateControlPoint() marked too few cells, stale vertices would show up as a difference.
    const std::vector<GPU::VERTEX_3P2T2T> dragged = vertices;
    grid.InvalidateAll();
    grid.UpdateGrid();
    ASSERT_EQ(dragged.size(), vertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        ASSERT_NEAR(dragged[i].x, vertices[i].x, 1e-6f) << i;
        ASSERT_NEAR(dragged[i].y, vertices[i].y, 1e-6f) << i;
    }
}

TEST_F(GridFixture, InvalidatingACornerMarksOnlyExistingCells)
{
    grid.EvolveHorizontalControlPoints();
    grid.EvolveHorizontalControlPoints();
    grid.EvolveVerticalControlPoints();
    grid.EvolveVerticalControlPoints();
    // Clears the marks left by the refinement, so that the flags below come from the one call
    // alone.
    grid.UpdateGrid();
    grid.InvalidateControlPoint({0, 0});
    const SWGridObjectCoreData& core = grid.GetCoreData();
    for (size_t i = 0; i < core.cells.size(); ++i) {
        for (size_t j = 0; j < core.cells[i].cells.size(); ++j) {
            // A Catmull-Rom segment depends on its two ends and one further point on each side, so
            // a point affects two cells in each direction. For the corner these are rows and
            // columns 0 and 1; the cells at -1 and -2 do not exist.
            EXPECT_EQ(core.cells[i].cells[j].dirty, i <= 1 && j <= 1) << i << "," << j;
        }
    }
    // An index outside the grid has to be tolerated; returning normally is the whole test.
    grid.InvalidateControlPoint({-1, 3});
}

TEST(CatmullRomSplineTools, StepLookupEdges)
{
    using Tools = SWGridBaseModifier_CatmullRomSplineTools;
    Tools::Coefficients k;
    const Vec2 a{0.0f, 0.0f}, b{1.0f, 0.0f};
    // Doubling the end points gives a straight curve from a to b.
    Tools::CreateCatmullRomSplineVector(k, a, a, b, b);
    float table[101];
    Tools::CreateCatmullRomeSplineConstantStepArray(k, table, a, b);
    // The two ends differ: a fraction below 0 comes back unchanged, one above 1 is cut to 1.
    EXPECT_EQ(Tools::GetCatmullRomConstantStepValue(table, -0.25f), -0.25f);
    EXPECT_EQ(Tools::GetCatmullRomConstantStepValue(table, 1.5f), 1.0f);
    // The table turns a fraction of the length into a curve parameter, so evaluating the curve at
    // the result has to give the middle.
    const float half = Tools::GetCatmullRomConstantStepValue(table, 0.5f);
    EXPECT_NEAR(Tools::Evaluate(k, half).x, 0.5f, 1e-3f);
    // All points coincide and the length is 0. The lookup must answer 0 instead of the NaN that
    // dividing by the length would give.
    Tools::CreateCatmullRomSplineVector(k, a, a, a, a);
    Tools::CreateCatmullRomeSplineConstantStepArray(k, table, a, a);
    EXPECT_EQ(Tools::GetCatmullRomConstantStepValue(table, 0.4f), 0.0f);
    EXPECT_EQ(Tools::getClampedIndex(-1, 4), 0);
    // Clamped to the last valid index, count - 1.
    EXPECT_EQ(Tools::getClampedIndex(5, 4), 3);
}

TEST_F(GridFixture, RectangleTexcoordsOfTheUnitCornersAreTheGridParameters)
{
    grid.AddControlPoint({0.25f, 0.75f});
    // The corners are the unit square, with v = 1 on the first row as in the grid parameters. The
    // mapping is then the identity, and the first texcoord set has to equal the second.
    grid.UpdateTexcoordsBasedOnQuad({0, 1}, {1, 1}, {0, 0}, {1, 0});
    for (const GPU::VERTEX_3P2T2T& v : vertices) {
        EXPECT_NEAR(v.u, v.u2, 1e-5f);
        EXPECT_NEAR(v.v, v.v2, 1e-5f);
    }
    EXPECT_NEAR(vertices[0].v2, 1.0f, 1e-6f);
}

TEST_F(GridFixture, SelectionMovesWrapAround)
{
    grid.AddControlPoint({0.5f, 0.5f});
    Zel::Vector2D<int> index;
    Vec2 found;
    grid.SelectNextControlPointLeft(); // nothing selected: last row, first column
    grid.GetFirstSelectedControlPoint(index, found);
    EXPECT_EQ(index, Zel::Vector2D<int>(2, 0));
    struct Move {
        void (SWGridObject::*move)();
        Zel::Vector2D<int> to;
    };
    // The moves run in sequence, each starting where the last one ended, so their order matters.
    // In index terms up means the next row, because y grows with the row: from the last row it
    // wraps to row 0. Left and right wrap within their row, while SelectNextControlPoint() goes on
    // to the next row, from (1, 2) to (2, 0).
    const Move moves[] = {{&SWGridObject::SelectNextControlPointLeft, {2, 2}},
                          {&SWGridObject::SelectNextControlPointRight, {2, 0}},
                          {&SWGridObject::SelectNextControlPointUp, {0, 0}},
                          {&SWGridObject::SelectNextControlPointDown, {2, 0}},
                          {&SWGridObject::SelectNextControlPointDown, {1, 0}},
                          {&SWGridObject::SelectNextControlPoint, {1, 1}},
                          {&SWGridObject::SelectNextControlPoint, {1, 2}},
                          {&SWGridObject::SelectNextControlPoint, {2, 0}}};
    for (const Move& move : moves) {
        (grid.*move.move)();
        grid.GetFirstSelectedControlPoint(index, found);
        EXPECT_EQ(index, move.to);
    }
    grid.DeSelectAllControlPoints();
    EXPECT_FALSE(grid.AreThereAnyControlPointsSelected());
    // Preset to a wrong value, so that (-1, -1) can only come from the call.
    index = {5, 5};
    grid.GetFirstSelectedControlPoint(index, found);
    EXPECT_EQ(index, Zel::Vector2D<int>(-1, -1));
}

TEST_F(GridFixture, MoveResizeAndRotateCarryThePoints)
{
    grid.Move({0.5f, -0.25f});
    EXPECT_EQ(grid.GetCoreData().GetControlPoint(1, 1).position, Vec2(1.5f, 0.75f));
    // A zero-width source keeps the x scale at 1.
    grid.Resize(Zel::Rectangle{{0.5f, -0.25f}, {0.0f, 1.0f}}, Zel::Rectangle{{0.5f, -0.25f}, {2.0f, 2.0f}});
    // The point at x = -0.5 is 1 left of the source's edge at 0.5 and lands 1 left of the target's
    // edge at 0.5 - 2 = -1.5. In y the scale is 2: the far corner at 0.75 is 2 above the source's
    // edge at -1.25, so it ends 4 above -2.25, at 1.75.
    EXPECT_NEAR(grid.GetCoreData().GetControlPoint(0, 0).position.x, -2.5f, 1e-6f);
    EXPECT_NEAR(grid.GetCoreData().GetControlPoint(1, 1).position.y, 1.75f, 1e-6f);
    // Back to the plain square, so that the rotation starts from (-1, -1) and a quarter turn takes
    // it to (1, -1).
    grid.ResetControlPoints();
    grid.Rotate({0.0f, 0.0f}, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(grid.GetCoreData().GetControlPoint(0, 0).position.x, 1.0f, 1e-6f);
    EXPECT_NEAR(grid.GetCoreData().GetControlPoint(0, 0).position.y, -1.0f, 1e-6f);
    grid.Resize(0.0f, {0.0f, 0.0f}, {1.0f, 0.0f}, {0.5f, 0.0f});
    EXPECT_NEAR(grid.GetCoreData().GetControlPoint(0, 0).position.x, 1.5f, 1e-6f);
    EXPECT_NEAR(grid.GetCoreData().GetControlPoint(0, 0).position.y, -1.0f, 1e-6f);
}

TEST_F(GridFixture, CopiesOfTheCoreCarryWhatTheEngineReads)
{
    Curve3x3();
    const SWGridObjectCoreData& core = grid.GetCoreData();
    const std::unique_ptr<SWGridObjectCoreData> copy = core.GetCopy();
    EXPECT_EQ(SaveText(*copy), SaveText(core));
    // The pointer to the aspect is not carried over, so the copy does not depend on a variable
    // owned by the original's surroundings.
    EXPECT_EQ(copy->aspect, nullptr);
    // Points refer to their neighbouring segments by pointer. These have to be relinked to the
    // copy's own segments; taken over as they are, they would lead into the original and dangle
    // once it is gone.
    EXPECT_EQ(copy->rows[1].points[1].nextColumnSegment, &copy->horizontalSegments[1].segments[1]);
    EXPECT_EQ(copy->rows[1].points[1].previousRowSegment, &copy->verticalSegments[1].segments[0]);
    // The last row has no segment after it, so code that follows the link has to expect null.
    EXPECT_EQ(copy->rows[2].points[2].nextRowSegment, nullptr);

    // A cheap refresh takes positions and segment types, not point types or tags.
    SWGridObjectCoreData engine;
    engine.SyncEssentialDataWith(core);
    ASSERT_EQ(engine.dimension, core.dimension);
    EXPECT_EQ(engine.rows[1].points[1].position, core.rows[1].points[1].position);
    // Still straight although the segment below arrives as curved: the engine draws from segment
    // types, and the refresh skips the points' own.
    EXPECT_EQ(engine.rows[1].points[1].type, CONTROLPOINT_STRAIGHT);
    EXPECT_EQ(engine.horizontalSegments[1].segments[0].type, CONTROLPOINT_CURVED);
    EXPECT_EQ(engine.horizontalSegments[1].addi, 0);
    // The refresh also has to link the points to the engine's own segments.
    EXPECT_EQ(engine.rows[0].points[0].nextColumnSegment, &engine.horizontalSegments[0].segments[0]);
}

TEST(SWGridObject, TurnsInTheAspectCorrectedFrame)
{
    // A 2:1 area: a quarter turn maps x units onto twice as many y units.
    std::vector<GPU::VERTEX_3P2T2T> vertices;
    const Vec2 aspect{2.0f, 0.5f};
    SWGridObject grid(GRIDTEXCOORD_EXTERNAL, GRIDTEXCOORD_FROM_GRID, vertices, aspect);
    grid.Rotate({0.0f, 0.0f}, static_cast<float>(M_PI / 2));
    // Corner (-1, -1) is widened to (-2, -1), turned to (1, -2) and narrowed again to (0.5, -2).
    EXPECT_NEAR(PositionOf(grid, 0, 0).x, 0.5f, 1e-6f);
    EXPECT_NEAR(PositionOf(grid, 0, 0).y, -2.0f, 1e-6f);
    // Three more quarter turns complete the circle, so the corner has to be back where it began,
    // with a wider tolerance for the accumulated rounding.
    for (int i = 0; i < 3; ++i) {
        grid.Rotate({0.0f, 0.0f}, static_cast<float>(M_PI / 2));
    }
    EXPECT_NEAR(PositionOf(grid, 0, 0).x, -1.0f, 1e-5f);
    EXPECT_NEAR(PositionOf(grid, 0, 0).y, -1.0f, 1e-5f);
}
