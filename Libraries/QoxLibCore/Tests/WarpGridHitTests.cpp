/*
 * Checks how a warp grid answers questions about a position: whether it is inside, which grid
 * parameters belong to it and where it snaps on the outer edge. The fixture tests shape the grid
 * first, bring it up to date and then query it; the last two tests call the static geometry
 * helpers directly. On the undistorted grid positions run from -1 to 1, and the parameters are u =
 * (x + 1) / 2 and v = (1 - y) / 2, so v is 1 on the first row.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "GPU/LittleTools.h"
#include "ModelTestSupport.h"

using Vec2 = Zel::Vector2D<float>;
using QoxTest::GridFixture;
using QoxTest::PositionOf;

TEST_F(GridFixture, TheSharedBorderOfTwoCellsIsInside)
{
    // The new point lands at (0, 0) and splits the grid into four cells, so (0, 0.3) below lies
    // exactly on the border x = 0.
    grid.AddControlPoint({0.5f, 0.5f});
    grid.UpdateGrid();
    EXPECT_TRUE(grid.IsInPolygon({0.0f, 0.3f}));
    EXPECT_TRUE(grid.IsInPolygon({1.0f, 1.0f}));
    EXPECT_FALSE(grid.IsInPolygon({1.01f, 0.0f}));
    Curve3x3();
    EXPECT_TRUE(grid.IsInPolygon(PositionOf(grid, 1, 1)));
    EXPECT_FALSE(grid.IsInPolygon({-1.2f, 0.0f}));
}

TEST_F(GridFixture, ResolvingAtAnInteriorPointSnapsOncePerCell)
{
    grid.AddControlPoint({0.5f, 0.5f});
    grid.UpdateGrid();
    const Vec2 radius{0.05f, 0.05f};
    std::vector<SSWGRIDTEXCORESOLVE> results;
    // Four cells meet at (0, 0) and each reports its own corner, hence four results with equal
    // parameters. A corner is on a horizontal and a vertical segment at once, so both flags are
    // set.
    grid.ResolveVertexPosToTexcoordPos({0.0f, 0.0f}, results, true, &radius);
    ASSERT_EQ(results.size(), 4u);
    for (const SSWGRIDTEXCORESOLVE& result : results) {
        EXPECT_EQ(result.uvResult, Vec2(0.5f, 0.5f));
        EXPECT_TRUE(result.onHorizontalSegment && result.onVerticalSegment);
    }
    results.clear();
    // Without snapping a single cell answers, even though the point belongs to the border of four,
    // and no segment flag is set.
    grid.ResolveVertexPosToTexcoordPos({0.0f, 0.0f}, results, false);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(results[0].uvResult.x, 0.5f, 1e-5f);
    EXPECT_NEAR(results[0].uvResult.y, 0.5f, 1e-5f);
    EXPECT_FALSE(results[0].onHorizontalSegment || results[0].onVerticalSegment);
    results.clear();
    // Snapping without a radius yields no result at all; it does not fall back to resolving inside
    // the cell.
    grid.ResolveVertexPosToTexcoordPos({0.0f, 0.0f}, results, true, nullptr);
    EXPECT_TRUE(results.empty());
}

TEST_F(GridFixture, ResolvingInsideACellGivesItsParameters)
{
    grid.UpdateGrid();
    struct Case {
        Vec2 position;
        Vec2 uv;
    };
    // For example (0.6, 0.2) gives u = 1.6 / 2 = 0.8 and v = 0.8 / 2 = 0.4.
    const Case cases[] = {{{-0.5f, -0.5f}, {0.25f, 0.75f}}, {{0.6f, 0.2f}, {0.8f, 0.4f}}, {{-1.0f, 1.0f}, {0.0f, 0.0f}}};
    for (const Case& c : cases) {
        std::vector<SSWGRIDTEXCORESOLVE> results;
        grid.ResolveVertexPosToTexcoordPos(c.position, results, false);
        ASSERT_EQ(results.size(), 1u);
        EXPECT_NEAR(results[0].uvResult.x, c.uv.x, 1e-4f);
        EXPECT_NEAR(results[0].uvResult.y, c.uv.y, 1e-4f);
    }
}

TEST_F(GridFixture, AStraightEdgeSnapInterpolatesItsEnds)
{
    grid.UpdateGrid();
    // Half-way along the first row, a little inside; the radius doubles y distances.
    const Vec2 radius{0.1f, 0.05f};
    std::vector<SSWGRIDTEXCORESOLVE> results;
    // The edge is 0.04 away in y, which counts as 0.08 and is within 0.1. The snapped v is
    // therefore the edge's 1.0, not the 0.98 of the position itself.
    grid.ResolveVertexPosToTexcoordPos({0.0f, -0.96f}, results, true, &radius);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_NEAR(results[0].uvResult.x, 0.5f, 1e-5f);
    EXPECT_NEAR(results[0].uvResult.y, 1.0f, 1e-5f);
    EXPECT_TRUE(results[0].onHorizontalSegment);
    EXPECT_FALSE(results[0].onVerticalSegment);
    results.clear();
    // 0.06 away in y counts as 0.12 > 0.1: resolved in the cell instead.
    grid.ResolveVertexPosToTexcoordPos({0.0f, -0.94f}, results, true, &radius);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].onHorizontalSegment);
    EXPECT_NEAR(results[0].uvResult.y, 0.97f, 1e-4f);
}

TEST_F(GridFixture, ACurvedEdgeSnapReadsTheMesh)
{
    Curve3x3();
    // A mesh vertex on the first row's second segment.
    const GPU::VERTEX_3P2T2T& on = vertices[static_cast<size_t>(grid.GetCoreData().ivs + 4)];
    const Vec2 radius{0.05f, 0.05f};
    std::vector<SSWGRIDTEXCORESOLVE> results;
    // Displaced by 0.01, well inside the radius, so the answer has to come from the curved edge
    // next to this vertex.
    grid.ResolveVertexPosToTexcoordPos({on.x, on.y + 0.01f}, results, true, &radius);
    ASSERT_FALSE(results.empty());
    EXPECT_TRUE(results.back().onHorizontalSegment);
    EXPECT_NEAR(results.back().uvResult.x, on.u2, 1e-3f);
    EXPECT_NEAR(results.back().uvResult.y, 1.0f, 1e-5f);
}

TEST_F(GridFixture, OuterEdgeSnapPrefersBorderPoints)
{
    grid.AddControlPoint({0.5f, 0.5f});
    grid.UpdateGrid();
    float distance = 0.0f;
    // The z of 5 is a marker: snapping to a border point leaves it alone, while snapping to a
    // border segment writes 0.
    Zel::Vector3D<float> snapped{0.0f, 0.0f, 5.0f};
    // Within the radius of border point (0, 1), though the edge is nearer.
    ASSERT_TRUE(grid.SnapToOuterEdge({0.05f, -0.99f, 0.0f}, {0.1f, 0.1f}, 1.0f, distance, snapped));
    EXPECT_EQ(snapped.x, 0.0f);
    EXPECT_EQ(snapped.y, -1.0f);
    EXPECT_EQ(snapped.z, 5.0f);
    EXPECT_NEAR(distance, std::hypot(0.05f, 0.01f), 1e-6f);
    // No point near: the nearest border segment.
    ASSERT_TRUE(grid.SnapToOuterEdge({0.5f, 0.97f, 0.0f}, {0.1f, 0.1f}, 1.0f, distance, snapped));
    EXPECT_NEAR(snapped.x, 0.5f, 1e-6f);
    EXPECT_NEAR(snapped.y, 1.0f, 1e-6f);
    EXPECT_EQ(snapped.z, 0.0f);
    EXPECT_NEAR(distance, 0.03f, 1e-5f);
    // The interior is not an outer edge.
    EXPECT_FALSE(grid.SnapToOuterEdge({0.5f, 0.0f, 0.0f}, {0.1f, 0.1f}, 1.0f, distance, snapped));
}

TEST(SWGridObjectSolve, InverseBilinearUsesTheLinearSolutionOnAParallelogram)
{
    auto vertex = [](float x, float y, float u, float v) { return GPU::VERTEX_3P2T2T{x, y, 0, 0, 0, u, v}; };
    // A = v(x, y + 1), B = v(x, y), C = v(x + 1, y), D = v(x + 1, y + 1).
    const GPU::VERTEX_3P2T2T A = vertex(0.0f, 1.0f, 0.0f, 0.0f);
    const GPU::VERTEX_3P2T2T B = vertex(0.0f, 0.0f, 0.0f, 1.0f);
    const GPU::VERTEX_3P2T2T C = vertex(1.0f, 0.0f, 1.0f, 1.0f);
    const GPU::VERTEX_3P2T2T D = vertex(1.0f, 1.0f, 1.0f, 0.0f);
    Vec2 uv;
    // In a parallelogram the quadratic term of the inverse vanishes, so a solver that divided by
    // it would fail here. With v = 1 at y = 0, the position (0.25, 0.75) has the parameters (0.25,
    // 0.25).
    ASSERT_TRUE(SWGridObject::inverserBiLinearInterpolation(uv, {0.25f, 0.75f}, A, B, C, D));
    EXPECT_NEAR(uv.x, 0.25f, 1e-6f);
    EXPECT_NEAR(uv.y, 0.25f, 1e-6f);
    EXPECT_FALSE(SWGridObject::inverserBiLinearInterpolation(uv, {2.0f, 0.5f}, A, B, C, D));
    // A quad folded to a point has no answer (not NaN).
    const GPU::VERTEX_3P2T2T P = vertex(0.5f, 0.5f, 0.0f, 0.0f);
    // Marker values, to show that a refused call leaves the output as it was.
    uv = {7.0f, 7.0f};
    EXPECT_FALSE(SWGridObject::inverserBiLinearInterpolation(uv, {0.5f, 0.5f}, P, P, P, P));
    EXPECT_EQ(uv, Vec2(7.0f, 7.0f));
}

TEST(LittleTools, TrianglesCountTheirEdgesAndSegmentsClamp)
{
    using namespace GPU::LittleTools;
    const Vec2 a{0, 0}, b{1, 0}, c{0, 1};
    EXPECT_TRUE(IsPointInTriangle2D(Vec2(0.5f, 0.0f), a, b, c));
    // On the slanted edge x + y = 1, which still counts as inside; (0.6, 0.6) sums to 1.2 and is
    // out.
    EXPECT_TRUE(IsPointInTriangle2D(Vec2(0.5f, 0.5f), a, b, c));
    EXPECT_FALSE(IsPointInTriangle2D(Vec2(0.6f, 0.6f), a, b, c));
    float t = -1.0f;
    // The projection falls at t = 2 and is clamped to 1, so the distance is measured from b: from
    // (1, 0) to (2, 1).
    EXPECT_FLOAT_EQ(DistanceFromPointToLineSegment(&t, {2.0f, 1.0f}, a, b), std::sqrt(2.0f));
    EXPECT_EQ(t, 1.0f);
    t = -1.0f;
    // A segment without length is treated as a point, giving the 3-4-5 distance, and t is not
    // written.
    EXPECT_FLOAT_EQ(DistanceFromPointToLineSegment(&t, {3.0f, 4.0f}, a, a), 5.0f);
    EXPECT_EQ(t, -1.0f);
}
