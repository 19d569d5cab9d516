/*
 * Checks the warp grid, whose control points pair a texture coordinate with the position it is
 * drawn at. The tests shape a grid by kind, by edits or from XML, then compare the meshes, mapped
 * points and helper lines computed from it with worked-out positions. Linear and curve grids that
 * map single points are built with base data, which is computed anew by UpdateBaseData after their
 * points change. Mesh vertices run from -1 to 1 with storage row 0 at v = 1, the opposite of the
 * control rows, so many expectations turn the vertical order round.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Engine/GeometricCorrectionOutput.h"
#include "Engine/SWGridBaseData.h"
#include "ZelTest/CapturedLog.h"

namespace {

using Grid = GeometricCorrectionOutput;
using Point = GeometricCorrectionOutput::ControlPoint;
using Curve = SWGridBaseData_Curve;

// A grid of the kind whose points sit at the given texture steps, each
// position moved by shift(u, v).
template <typename Shift>
std::vector<Grid::Row> Points(const std::vector<float>& us, const std::vector<float>& vs, Shift shift)
{
    // Rows follow vs and columns follow us, so a point is found as [row][column].
    std::vector<Grid::Row> rows;
    for (float v : vs) {
        Grid::Row row;
        for (float u : us) {
            const SWVector2 pos = shift(u, v);
            row.push_back({u, v, pos.x, pos.y});
        }
        rows.push_back(row);
    }
    return rows;
}

// Leaves each point at its own texture coordinate, which makes an undistorted grid.
SWVector2 Same(float u, float v) { return {u, v}; }

// The flat position (in the unit square) of a mesh vertex.
SWVector2 Unit(const SWWarpMesh& mesh, int32_t column, int32_t storageRow)
{
    const SWVector2 vertex = mesh.GetVertex(column, storageRow);
    // Takes -1 to 0, 0 to 0.5 and 1 to 1.
    return {(vertex.x + 1.0f) * 0.5f, (vertex.y + 1.0f) * 0.5f};
}

void ExpectNear(SWVector2 actual, SWVector2 expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

// Expects each vertex at its own share of the width and height. With 6 rows, storage row 0 must
// lie at y = 1 and row 6 at y = 0.
void ExpectUndistorted(const SWWarpMesh& mesh, float tolerance)
{
    // The bounds are included because a mesh of n cells has n + 1 vertices along that side.
    for (int32_t k = 0; k <= mesh.GetRows(); ++k) {
        for (int32_t i = 0; i <= mesh.GetColumns(); ++i) {
            SCOPED_TRACE(testing::Message() << "column " << i << " row " << k);
            ExpectNear(Unit(mesh, i, k),
                {static_cast<float>(i) / static_cast<float>(mesh.GetColumns()),
                    1.0f - static_cast<float>(k) / static_cast<float>(mesh.GetRows())},
                tolerance);
        }
    }
}

TEST(WarpGridTest, KindChangesKeepOrResetThePoints)
{
    Grid grid;
    grid.SetType(Grid::kLinear, true);
    ASSERT_EQ(grid.GetRowCount(), 2);
    ASSERT_EQ(grid.GetColumnCount(), 2);
    // A moved point tells kept points from reset ones in the checks that follow.
    grid.GetControlPoint(1, 1)->pos_x = 0.9f;
    const int32_t before = grid.GetChangeCounter();

    // Linear and curve grids share the same layout, so the points survive even though a reset is
    // allowed.
    grid.SetType(Grid::kCurve, true);
    EXPECT_FLOAT_EQ(grid.GetControlPoint(1, 1)->pos_x, 0.9f);
    EXPECT_EQ(grid.GetChangeCounter(), before + 1);

    // A Bezier patch needs 4 x 4 points, so here the old ones are replaced, with the moved point
    // going back to its place.
    grid.SetType(Grid::kBezier, true);
    ASSERT_EQ(grid.GetRowCount(), 4);
    const float steps[4] = {0.0f, 0.25f, 0.75f, 1.0f};
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            const Point& point = grid.GetControlPoints()[r][c];
            EXPECT_EQ(point, (Point{steps[c], steps[r], steps[c], steps[r]}));
        }
    }
    // Without a reset the points stay; an unknown kind is none.
    grid.SetType(Grid::kLinear, false);
    EXPECT_EQ(grid.GetRowCount(), 4);
    grid.SetType(9, true);
    EXPECT_EQ(grid.GetType(), Grid::kNone);
    EXPECT_EQ(grid.GetRowCount(), 0);
}

TEST(WarpGridTest, ColumnsAndRowsAreInsertedAsMidpointsAndRemovedEverySecond)
{
    Grid grid;
    grid.SetType(Grid::kLinear, true);
    // GetControlPoint takes the column first and then the row, unlike
    // GetControlPoints()[row][column].
    grid.GetControlPoint(1, 0)->pos_x = 0.8f;

    // Both the texture coordinate and the position are halved between neighbours: row 0 gets (0 +
    // 0.8) / 2 = 0.4, the unmoved row 1 gets 0.5.
    grid.InsertColumns();
    ASSERT_EQ(grid.GetColumnCount(), 3);
    EXPECT_EQ(grid.GetControlPoints()[0][1], (Point{0.5f, 0.0f, 0.4f, 0.0f}));
    EXPECT_EQ(grid.GetControlPoints()[1][1], (Point{0.5f, 1.0f, 0.5f, 1.0f}));

    grid.InsertRows();
    ASSERT_EQ(grid.GetRowCount(), 3);
    // The right edge runs from 0.8 at the first row to 1.0 at the last, so the new point lies at
    // 0.9.
    EXPECT_EQ(grid.GetControlPoints()[1][2], (Point{1.0f, 0.5f, 0.9f, 0.5f}));

    // Takes out exactly the points inserted above, so the moved corner is back at 0.8.
    grid.RemoveRows();
    grid.RemoveColumns();
    EXPECT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetColumnCount(), 2);
    EXPECT_EQ(grid.GetControlPoints()[0][1], (Point{1.0f, 0.0f, 0.8f, 0.0f}));

    // At their lower limits nothing changes.
    grid.RemoveRows();
    grid.RemoveColumns();
    EXPECT_EQ(grid.GetRowCount(), 2);
    EXPECT_EQ(grid.GetColumnCount(), 2);

    // With an even count the outer edge goes as well: of the columns 0, 0.25, 0.5 and 1 the second
    // and fourth are dropped, leaving 0.5 as the last. The rows keep 0 and 0.75 in the same way.
    grid.SetControlPoints(Points({0.0f, 0.25f, 0.5f, 1.0f}, {0.0f, 0.5f, 0.75f, 1.0f}, Same));
    grid.RemoveColumns();
    grid.RemoveRows();
    ASSERT_EQ(grid.GetColumnCount(), 2);
    ASSERT_EQ(grid.GetRowCount(), 2);
    EXPECT_FLOAT_EQ(grid.GetControlPoints()[1][1].tex_u, 0.5f);
    EXPECT_FLOAT_EQ(grid.GetControlPoints()[1][1].tex_v, 0.75f);
}

TEST(WarpGridTest, NearestPointAndCellIndexes)
{
    Grid grid;
    grid.SetControlPoints(Points({0.0f, 0.5f, 1.0f}, {0.0f, 1.0f}, Same));

    // The answer is column, then row: 0.6 is closest to the column at 0.5, and 0.9 to the row at
    // 1.
    EXPECT_EQ(grid.FindNearestControlPoint(0.6f, 0.9f, nullptr), std::make_pair(1, 1));
    // Equal distances: the earlier row, then the earlier column.
    EXPECT_EQ(grid.FindNearestControlPoint(0.25f, 0.5f, nullptr), std::make_pair(0, 0));
    // A negative tolerance counts by its size, and the positive value is written back for the
    // caller.
    SWVector2 tolerance{-0.1f, -0.1f};
    EXPECT_EQ(grid.FindNearestControlPoint(0.45f, 0.05f, &tolerance), std::make_pair(1, 0));
    EXPECT_FLOAT_EQ(tolerance.x, 0.1f);
    // The closest column is 0.2 away, more than the 0.1 allowed, so no point is found.
    EXPECT_EQ(grid.FindNearestControlPoint(0.3f, 0.05f, &tolerance), std::make_pair(-1, -1));
    EXPECT_EQ(Grid().FindNearestControlPoint(0.0f, 0.0f, nullptr), std::make_pair(-1, -1));

    // Points are numbered row by row. With 3 columns, index 4 is 1 * 3 + 1, and the 6 points end
    // at index 5.
    EXPECT_EQ(grid.IndexToCell(4), std::make_pair(1, 1));
    EXPECT_EQ(grid.IndexToCell(-1), std::make_pair(-1, -1));
    EXPECT_EQ(grid.IndexToCell(6), std::make_pair(-1, -1));
    EXPECT_EQ(grid.CellToIndex(2, 1), 5);
    EXPECT_EQ(grid.CellToIndex(3, 0), -1);
    EXPECT_EQ(grid.CellToIndex(0, 2), -1);
    EXPECT_EQ(grid.CellToIndex(-1, 0), -1);
}

TEST(WarpGridTest, ChangeCountersAreCopiedAndPolled)
{
    Grid master;
    master.SetType(Grid::kCurve, true);
    // Moves the counter on, so that a new grid differs from the master until it is copied.
    master.MarkChanged();
    Grid copy(true);
    EXPECT_TRUE(copy.HasChangedSince(master));
    // The counter is copied with the points, which is why the copy then counts as up to date.
    copy.CopyFrom(master);
    EXPECT_FALSE(copy.HasChangedSince(master));
    EXPECT_EQ(copy.GetType(), Grid::kCurve);
    EXPECT_EQ(copy.GetControlPoints(), master.GetControlPoints());
    // The copy was made with base data and the master without; the setting is taken over too.
    EXPECT_FALSE(copy.UsesBaseData());

    int32_t seen = 0;
    // A poll stores the current counter in the caller's variable, so the next one reports nothing
    // until another change.
    EXPECT_TRUE(master.PollChange(seen));
    EXPECT_EQ(seen, master.GetChangeCounter());
    EXPECT_FALSE(master.PollChange(seen));
}

class WarpGridXmlTest : public testing::Test {
protected:
    ZelTest::CapturedLog log_;
};

TEST_F(WarpGridXmlTest, WritesTheElementsWithTwelveDecimalsAndReadsThemBack)
{
    Grid grid(true);
    grid.SetType(Grid::kCurve, true);
    // The nearest float is about 0.123456791043, which is what the twelve decimals below show.
    grid.GetControlPoint(1, 0)->pos_x = 0.123456789f;
    // Brings the base data up to the moved point; the mapping compared at the end reads it.
    grid.UpdateBaseData();

    TiXmlElement element("GeoCorrectionOverall");
    ASSERT_TRUE(grid.WriteXml(element));
    TiXmlPrinter printer;
    element.Accept(&printer);
    const std::string text = printer.CStr();
    EXPECT_NE(text.find("<Type TYPE=\"2\" />"), std::string::npos) << text;
    EXPECT_NE(text.find("<ControlPoint pos_x=\"0.123456791043\" pos_y=\"0.000000000000\" tex_u=\"1.000000000000\" "
                        "tex_v=\"0.000000000000\" />"),
        std::string::npos)
        << text;

    Grid read(true);
    ASSERT_TRUE(read.ReadXml(element));
    EXPECT_EQ(read.GetType(), Grid::kCurve);
    EXPECT_EQ(read.GetControlPoints(), grid.GetControlPoints());
    // The base data is computed again: both map points alike.
    const SWVector2 point{0.3f, 0.7f};
    EXPECT_EQ(read.MapPoint(point), grid.MapPoint(point));
    // Rules out that both grids agree merely by leaving the point where it is.
    EXPECT_NE(read.MapPoint(point), point);
}

TEST_F(WarpGridXmlTest, FilesOfOtherShapes)
{
    const struct {
        const char* xml;
        int32_t kind;
    } kinds[] = {{"<G><Type TYPE=\"7\"/></G>", Grid::kNone}, {"<G><Type TYPE=\"-2\"/></G>", Grid::kNone},
        {"<G><Type/></G>", Grid::kNone}, {"<G><Type TYPE=\"3\"/></G>", Grid::kBezier}};
    for (const auto& entry : kinds) {
        TiXmlDocument document;
        document.Parse(entry.xml);
        Grid grid;
        // Starts with 2 x 2 points to show that reading a type drops them even when the file
        // brings none.
        grid.SetType(Grid::kLinear, true);
        ASSERT_TRUE(grid.ReadXml(*document.RootElement()));
        EXPECT_EQ(grid.GetType(), entry.kind) << entry.xml;
        EXPECT_EQ(grid.GetRowCount(), 0);
    }

    TiXmlDocument document;
    document.Parse("<G><ControlPoints/></G>");
    Grid untouched;
    untouched.SetType(Grid::kLinear, true);
    // Without a Type element reading fails and the grid keeps its points.
    EXPECT_FALSE(untouched.ReadXml(*document.RootElement()));
    EXPECT_EQ(untouched.GetRowCount(), 2);

    // A point without an attribute keeps the previous point's value; a short
    // row is padded with its last point, a long one cut to the first's length.
    document.Clear();
    document.Parse("<G><Type TYPE=\"1\"/>"
                   "<ControlPoints><ControlPoint tex_v=\"0.5\" tex_u=\"0\"/><ControlPoint tex_u=\"1\"/></ControlPoints>"
                   "<ControlPoints><ControlPoint tex_u=\"0.25\" tex_v=\"1\"/></ControlPoints>"
                   "<ControlPoints><ControlPoint/><ControlPoint/><ControlPoint/></ControlPoints></G>");
    Grid grid;
    ASSERT_TRUE(grid.ReadXml(*document.RootElement()));
    ASSERT_EQ(grid.GetRowCount(), 3);
    EXPECT_TRUE(grid.IsRegular());
    // The second point names no tex_v and takes 0.5 from the one before it.
    EXPECT_FLOAT_EQ(grid.GetControlPoints()[0][1].tex_v, 0.5f);
    // The first row sets the length at two, so the single point of this row is doubled, and the
    // three points of the next row are cut to two.
    EXPECT_EQ(grid.GetControlPoints()[1][1], grid.GetControlPoints()[1][0]);
    EXPECT_EQ(grid.GetControlPoints()[2].size(), 2u);
    EXPECT_NE(log_.Text().find("rows differ in length"), std::string::npos);
}

TEST_F(WarpGridXmlTest, GridsFromFilesHoldAtMostTwentyByTwentyPoints)
{
    std::string xml = "<G><Type TYPE=\"1\"/>";
    for (int r = 0; r < 25; ++r) {
        xml += "<ControlPoints>";
        for (int c = 0; c < 30; ++c) {
            xml += "<ControlPoint tex_u=\"" + std::to_string(c) + "\"/>";
        }
        xml += "</ControlPoints>";
    }
    xml += "</G>";
    TiXmlDocument document;
    document.Parse(xml.c_str());
    Grid grid;
    // A grid that is too large is still read: the surplus rows and columns are dropped and a
    // warning is logged.
    ASSERT_TRUE(grid.ReadXml(*document.RootElement()));
    EXPECT_EQ(grid.GetRowCount(), 20);
    EXPECT_EQ(grid.GetColumnCount(), 20);
    EXPECT_TRUE(grid.IsRegular());
    EXPECT_NE(log_.Text().find("more than 20 x 20 control points"), std::string::npos);
}

TEST(WarpGridMeshTest, DefaultLinearAndCurveGridsGiveAnUndistortedMesh)
{
    for (const int32_t kind : {Grid::kLinear, Grid::kCurve}) {
        SCOPED_TRACE(kind);
        Grid grid(true);
        grid.SetType(kind, true);
        SWWarpMesh mesh(8, 6);
        // Drawn distorted first, so the undistorted result is written anew.
        grid.GetControlPoint(0, 0)->pos_x = 0.3f;
        grid.ComputeMesh(mesh);
        // Storage row 6 is v = 0, so this vertex belongs to the moved point. The mesh follows it
        // although the base data was not computed again.
        ASSERT_NE(Unit(mesh, 0, 6).x, 0.0f);
        grid.ResetControlPoints();
        grid.UpdateBaseData();
        grid.ComputeMesh(mesh);
        // Curves are worked out through splines and chord tables, so they are allowed a larger
        // error than straight cells.
        ExpectUndistorted(mesh, kind == Grid::kLinear ? 1e-6f : 2e-3f);
        ExpectNear(grid.MapPoint({0.3f, 0.8f}), {0.3f, 0.8f}, kind == Grid::kLinear ? 1e-6f : 2e-3f);
    }
}

TEST(WarpGridMeshTest, LinearMeshFollowsAMovedCorner)
{
    Grid grid;
    grid.SetType(Grid::kLinear, true);
    // Positions may lie outside the unit square and are not held at 1.
    grid.GetControlPoint(1, 1)->pos_x = 1.2f;
    grid.GetControlPoint(1, 1)->pos_y = 1.1f;
    SWWarpMesh mesh(2, 2);
    grid.ComputeMesh(mesh);

    // Storage row 0 holds texture row v = 1.
    ExpectNear(mesh.GetVertex(2, 0), {2.0f * 1.2f - 1.0f, 2.0f * 1.1f - 1.0f}, 1e-6f);
    // The middle is the mean of the four corners: (0 + 1 + 0 + 1.2) / 4 = 0.55 across and (0 + 0 +
    // 1 + 1.1) / 4 = 0.525 up.
    ExpectNear(Unit(mesh, 1, 1), {0.55f, 0.525f}, 1e-6f);
    ExpectNear(Unit(mesh, 0, 2), {0.0f, 0.0f}, 1e-6f);
}

TEST(WarpGridMeshTest, PointsBeyondTheGridExtrapolateTheBorderCells)
{
    Grid grid(true);
    grid.SetType(Grid::kLinear, true);
    grid.SetControlPoints(Points({0.0f, 1.0f}, {0.0f, 1.0f}, [](float u, float v) { return SWVector2{2.0f * u, v}; }));
    grid.UpdateBaseData();
    // The border cell's slope carries on outside: x doubles, so -0.5 goes to -1 and 1.5 to 3.
    ExpectNear(grid.MapPoint({-0.5f, 0.5f}), {-1.0f, 0.5f}, 1e-6f);
    ExpectNear(grid.MapPoint({1.5f, 2.0f}), {3.0f, 2.0f}, 1e-6f);
    // Not a number: the point comes back.
    const SWVector2 nan{std::nanf(""), 0.5f};
    EXPECT_TRUE(std::isnan(grid.MapPoint(nan).x));
    // Scale and offset take the point into the grid's space and back.
    const SWVector2 scale{0.5f, 1.0f};
    const SWVector2 offset{0.5f, 0.0f};
    // 0.5 * 0.5 + 0.5 = 0.75 enters the grid and comes out as 1.5; taking offset and scale off
    // again gives 2.
    ExpectNear(grid.MapPoint({0.5f, 0.5f}, &scale, &offset), {(1.5f - 0.5f) / 0.5f, 0.5f}, 1e-6f);
}

TEST(WarpGridMeshTest, ACellOfZeroHeightOrWidthWritesNumbers)
{
    for (const int32_t kind : {Grid::kLinear, Grid::kCurve}) {
        Grid grid;
        grid.SetType(kind, true);
        // The repeated 0.5 makes a column and a row of cells without extent, where dividing by the
        // cell's size would give infinities or no numbers.
        grid.SetControlPoints(Points({0.0f, 0.5f, 0.5f, 1.0f}, {0.0f, 0.5f, 0.5f, 1.0f}, Same));
        SWWarpMesh mesh(4, 4);
        grid.ComputeMesh(mesh);
        for (const float value : mesh.GetPositions()) {
            ASSERT_TRUE(std::isfinite(value)) << kind;
        }
        // The middle vertex lies right on the collapsed cell and must still land in its place.
        ExpectNear(Unit(mesh, 2, 2), {0.5f, 0.5f}, 1e-3f);
    }
}

TEST(WarpGridMeshTest, OverallGridMapsEveryVertexOfAnOutput)
{
    // The overall grid pushes the right half of the wall up by 0.1.
    Grid overall(true);
    overall.SetType(Grid::kLinear, true);
    overall.SetControlPoints(
        Points({0.0f, 1.0f}, {0.0f, 1.0f}, [](float u, float v) { return SWVector2{u, v + 0.1f * u}; }));
    overall.UpdateBaseData();
    Grid output;
    output.SetType(Grid::kLinear, true);

    // The right one of two outputs side by side.
    const SWVector2 size{0.5f, 1.0f};
    const SWVector2 origin{0.5f, 0.0f};
    SWWarpMesh mesh(2, 2);
    // The vertices are placed by the output's own grid, taken to the wall by size and origin,
    // moved by the overall grid and brought back. The output grid is undistorted, so the shifts
    // seen below come from the overall grid alone.
    output.ComputeMesh(mesh, &overall, &size, &origin);
    // Output u = 0 is wall u = 0.5 (up 0.05), output u = 1 wall u = 1 (up 0.1).
    ExpectNear(Unit(mesh, 0, 2), {0.0f, 0.05f}, 1e-6f);
    ExpectNear(Unit(mesh, 2, 0), {1.0f, 1.1f}, 1e-6f);
}

TEST(WarpGridMeshTest, BezierPatchFollowsItsWeights)
{
    Grid grid(true);
    grid.SetType(Grid::kBezier, true);
    ExpectNear(grid.MapPoint({0.5f, 0.5f}), {0.5f, 0.5f}, 1e-6f);
    // Even the default patch is no identity between its corners: with control positions 0, 0.25,
    // 0.75 and 1 the weights at 0.25 give 0.10546875 + 0.10546875 + 0.015625 = 0.2265625.
    ExpectNear(grid.MapPoint({0.25f, 0.0f}), {0.2265625f, 0.0f}, 1e-6f);

    // This is a copy; the edits count once it is set back into the grid.
    auto points = grid.GetControlPoints();
    points[0][0].pos_x = 0.1f;
    points[3][3].pos_y = 0.8f;
    grid.SetControlPoints(points);
    // A Bezier patch passes exactly through its corner points, so no tolerance is needed.
    EXPECT_EQ(grid.MapPoint({0.0f, 0.0f}), (SWVector2{0.1f, 0.0f}));
    EXPECT_EQ(grid.MapPoint({1.0f, 1.0f}), (SWVector2{1.0f, 0.8f}));

    SWWarpMesh mesh(4, 4);
    grid.ComputeMesh(mesh);
    // Storage row 0 is control row 3 (v = 1), the last row control row 0.
    ExpectNear(Unit(mesh, 4, 0), {1.0f, 0.8f}, 1e-6f);
    ExpectNear(Unit(mesh, 0, 4), {0.1f, 0.0f}, 1e-6f);

    // The wrong shape: no mesh, identity mapping.
    grid.InsertColumns();
    SWWarpMesh untouched(2, 2);
    const std::vector<float> flat = untouched.GetPositions();
    grid.ComputeMesh(untouched);
    EXPECT_EQ(untouched.GetPositions(), flat);
    EXPECT_EQ(grid.MapPoint({0.25f, 0.0f}), (SWVector2{0.25f, 0.0f}));
}

TEST(WarpGridLinesTest, LinearAndCurveLinesHaveEighteenPiecesPerSegment)
{
    const SWColour colour{0.25f, 0.5f, 0.75f, 1.0f};
    for (const int32_t kind : {Grid::kLinear, Grid::kCurve}) {
        SCOPED_TRACE(kind);
        Grid grid;
        grid.SetType(kind, true);
        std::unique_ptr<SWGridLineMesh> lines;
        grid.ComputeGridLines(lines, nullptr, nullptr, nullptr, colour);
        ASSERT_TRUE(lines);
        // Two horizontal and two vertical segments, each 36 vertices.
        ASSERT_EQ(lines->GetVertexCount(), 4 * 36);
        // Colours take four floats per vertex, so this is the blue part of vertex 100.
        EXPECT_EQ(lines->GetColours()[4 * 100 + 2], 0.75f);
        // The first segment runs along row 0 (y = -1) from x = -1 to 1, straight.
        for (int32_t v = 0; v < 36; ++v) {
            EXPECT_NEAR(lines->GetVertex(v).y, -1.0f, 1e-5f);
        }
        EXPECT_NEAR(lines->GetVertex(0).x, -1.0f, 1e-5f);
        EXPECT_NEAR(lines->GetVertex(35).x, 1.0f, 1e-3f);
        // Piece j joins sample j - 1 to sample j.
        EXPECT_EQ(lines->GetVertex(1), lines->GetVertex(2));
        // The vertical segments follow: column 0 from row 0 to row 1.
        EXPECT_NEAR(lines->GetVertex(72).x, -1.0f, 1e-5f);
        // The third segment starts at vertex 2 * 36 = 72 and ends at 107.
        EXPECT_NEAR(lines->GetVertex(107).y, 1.0f, 1e-3f);

        // An existing mesh of the right count is kept.
        const SWGridLineMesh* kept = lines.get();
        grid.ComputeGridLines(lines, nullptr, nullptr, nullptr, colour);
        EXPECT_EQ(lines.get(), kept);
        grid.InsertColumns();
        grid.ComputeGridLines(lines, nullptr, nullptr, nullptr, colour);
        // Two rows now have two segments each and three columns have one each, 7 segments in all,
        // so the mesh is made anew with 252 vertices.
        EXPECT_EQ(lines->GetVertexCount(), (2 * 2 + 1 * 3) * 36);
    }
}

TEST(WarpGridLinesTest, BezierLinesAreFourBordersAndEightHandles)
{
    Grid grid;
    grid.SetType(Grid::kBezier, true);
    std::unique_ptr<SWGridLineMesh> lines;
    grid.ComputeGridLines(lines, nullptr, nullptr, nullptr, {1.0f, 1.0f, 1.0f, 1.0f});
    ASSERT_TRUE(lines);
    // Four borders of 78 vertices make 312, eight handles of 2 add 16, and 8 more remain unused at
    // the end.
    ASSERT_EQ(lines->GetVertexCount(), 336);
    // Column 0 from control row 3 (y = 1) down to row 0.
    EXPECT_EQ(lines->GetVertex(0), (SWVector2{-1.0f, 1.0f}));
    EXPECT_NEAR(lines->GetVertex(77).y, -1.0f, 1e-5f);
    // The first handle: P[0][0] to P[0][1].
    EXPECT_EQ(lines->GetVertex(312), (SWVector2{-1.0f, -1.0f}));
    // The second control point lies at 0.25 of the width, which is -0.5 in mesh coordinates.
    EXPECT_EQ(lines->GetVertex(313), (SWVector2{-0.5f, -1.0f}));
    // The last handle: P[3][3] to P[3][2]; the last 8 vertices stay.
    EXPECT_EQ(lines->GetVertex(327), (SWVector2{0.5f, 1.0f}));
    for (int32_t v = 328; v < 336; ++v) {
        EXPECT_EQ(lines->GetVertex(v), (SWVector2{}));
    }
    // Kind none draws nothing.
    Grid none;
    std::unique_ptr<SWGridLineMesh> empty;
    none.ComputeGridLines(empty, nullptr, nullptr, nullptr, {});
    EXPECT_FALSE(empty);
}

TEST(WarpGridSplineTest, ChordTablesTurnChordFractionsIntoParameters)
{
    const SWVector2 p0{0.0f, 0.0f}, p1{1.0f, 0.0f}, p2{2.0f, 0.0f}, p3{3.0f, 0.0f};
    const Curve::Spline spline = Curve::CatmullRomCoefficients(p0, p1, p2, p3);
    // The spline runs from the second to the third point; the outer two only shape its direction
    // there.
    ExpectNear(Curve::EvaluateSpline(spline, 0.0f), p1, 1e-6f);
    ExpectNear(Curve::EvaluateSpline(spline, 1.0f), p2, 1e-6f);
    Curve::ChordTable table;
    Curve::BuildChordTable(p1, p2, spline, table);
    EXPECT_FLOAT_EQ(Curve::ChordToParameter(table, 0.0f), 0.0f);
    EXPECT_NEAR(Curve::ChordToParameter(table, 1.0f), 1.0f, 1e-5f);
    // A fraction below 0 lies before the table and comes back unchanged.
    EXPECT_FLOAT_EQ(Curve::ChordToParameter(table, -0.2f), -0.2f);
    // The points are evenly spaced on a line, so half the chord is also half the parameter.
    EXPECT_NEAR(Curve::ChordToParameter(table, 0.5f), 0.5f, 1e-5f);

    // A zero chord holds no numbers and collapses onto its first point.
    Curve::BuildChordTable(p1, p1, spline, table);
    EXPECT_FLOAT_EQ(Curve::ChordToParameter(table, 0.3f), 0.0f);
    EXPECT_EQ(Curve::ClampIndex(-1, 4), 0);
    // The second argument is a count, so the highest index is one below it.
    EXPECT_EQ(Curve::ClampIndex(4, 4), 3);
}

TEST(WarpGridSplineTest, ThePartialChordTableGivesTheFullTablesParameter)
{
    // Splines that bend back on themselves too, where the first interval wins.
    const SWVector2 shapes[][4] = {{{0.0f, 0.0f}, {0.2f, 0.1f}, {0.7f, 0.2f}, {1.0f, 0.9f}},
        {{0.0f, 0.0f}, {0.5f, 0.5f}, {0.6f, 0.5f}, {-2.0f, 3.0f}}, {{1.0f, 1.0f}, {0.4f, 0.4f}, {0.4f, 0.4f}, {0.0f, 0.0f}}};
    for (const auto& p : shapes) {
        const Curve::Spline spline = Curve::CatmullRomCoefficients(p[0], p[1], p[2], p[3]);
        Curve::ChordTable full;
        Curve::ChordTable scratch;
        Curve::BuildChordTable(p[1], p[2], spline, full);
        // Starts below 0 and runs past 1 to cover fractions outside the chord on both sides.
        for (float s = -0.1f; s < 1.2f; s += 0.013f) {
            // The results must be equal to the last bit. The scratch table is used again for each
            // fraction, so what an earlier lookup left in it must not show.
            EXPECT_EQ(Curve::ChordToParameterAlong(p[1], p[2], spline, s, scratch), Curve::ChordToParameter(full, s))
                << s;
        }
    }
}

TEST(WarpGridSplineTest, CurveMeshesPassThroughTheirControlPoints)
{
    Grid grid(true);
    grid.SetType(Grid::kCurve, true);
    grid.SetControlPoints(Points({0.0f, 0.5f, 1.0f}, {0.0f, 0.5f, 1.0f},
        [](float u, float v) { return SWVector2{u + 0.1f * std::sin(3.0f * v), v + 0.05f * u * u}; }));
    grid.UpdateBaseData();
    // Four cells give steps of 0.25, so the control points at 0, 0.5 and 1 fall exactly on
    // vertices.
    SWWarpMesh mesh(4, 4);
    grid.ComputeMesh(mesh);
    for (const auto& row : grid.GetControlPoints()) {
        for (const Point& point : row) {
            const auto column = static_cast<int32_t>(point.tex_u * 4);
            // Turns the texture row into a storage row: v = 1 gives 4 - 4 = 0 and v = 0 gives 4.
            const auto storage = 4 - static_cast<int32_t>(point.tex_v * 4);
            ExpectNear(Unit(mesh, column, storage), {point.pos_x, point.pos_y}, 1e-5f);
            ExpectNear(grid.MapPoint({point.tex_u, point.tex_v}), {point.pos_x, point.pos_y}, 1e-5f);
        }
    }
    // Between the points the mesh and the base data agree.
    ExpectNear(Unit(mesh, 1, 1), grid.MapPoint({0.25f, 0.75f}), 1e-5f);
}

} // namespace
