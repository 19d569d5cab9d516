/*
 * Checks the geometries that cut a picture out of the canvas (sampling) and place it on the screen
 * (output), without any drawing. Each geometry gets an aspect factor and a vertex list;
 * Reconstruct() fills the list, with nullptr for a sampling side and with the sampling geometry
 * for an output, which takes its picture coordinates from there. The tests compare positions,
 * texture coordinates, hit tests and snapping with hand-computed values, and send rotated
 * rectangles and triangles through XML and back. Sampling positions run from -1 to 1 with y up,
 * texture coordinates from 0 to 1 with v down.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <tinyxml2.h>

#include "Model/VirtScreenGridNotifier.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "ModelTestSupport.h"
#include "ZelTest/CapturedLog.h"

using Vec2 = Zel::Vector2D<float>;
using Vec3 = Zel::Vector3D<float>;
using QoxTest::ExpectNear;
using QoxTest::RestoreFrom;
using QoxTest::SaveText;

namespace {

// With equal factors a rotation is the plain one, which keeps the expected numbers simple; the
// last test uses unequal ones.
const Vec2 kSquare{1.0f, 1.0f};



// A sampling rotated rectangle over -1..1 and its vertex list.
struct SamplingSquare {
    SamplingSquare() { geometry.Reconstruct(nullptr); }
    // Must stay before geometry: members are built in the order of declaration, and geometry's
    // constructor is given this list.
    QoxGeometry::Vertices vertices;
    QoxGeometryRotRectangleSampling geometry{kSquare, vertices};
};

} // namespace

TEST(QoxGeometry, CalcScaleKeepsAnAxisWithoutExtent)
{
    // Rectangles are written as centre and half extent. The source has no width, so x gets the
    // factor 1 instead of a division by zero; y gets 0.5 / 1.
    const Zel::Rectangle from{{0, 0}, {0.0f, 1.0f}};
    const Zel::Rectangle to{{0, 0}, {2.0f, 0.5f}};
    ExpectNear(QoxGeometry::calcScale(from, to), {1.0f, 0.5f});
}

TEST(QoxGeometryRotRectangle, InsideCountsTheLowerEdgesOnly)
{
    SamplingSquare square;
    struct Case {
        Vec2 point;
        bool inside;
    };
    // A point counts from -1 up to but not including 1 on both axes. The corners (1, -1) and (-1,
    // 1) are therefore outside, as each lies on one upper edge.
    const Case cases[] = {{{0.0f, 0.0f}, true},    {{0.0f, -1.0f}, true},  {{-1.0f, 0.0f}, true},
                          {{-1.0f, -1.0f}, true},  {{1.0f, -1.0f}, false}, {{-1.0f, 1.0f}, false},
                          {{1.0f, 0.0f}, false},   {{0.0f, 1.0f}, false},  {{1.0f, 1.0f}, false},
                          {{1.01f, 0.0f}, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(square.geometry.IsInVSPolygon(c.point), c.inside) << c.point.x << "," << c.point.y;
    }
}

TEST(QoxGeometryRotRectangle, SnapsToTheFirstVertexThenTheEarlierEdge)
{
    SamplingSquare square;
    float distance = 0.0f;
    Vec3 snapped;
    Vec3 p{0.0f, -1.0f, 0.0f};
    // Within reach of vertices 0 and 1: vertex 0.
    ASSERT_TRUE(square.geometry.SnapToOuterEdge(p, {1.0f, 0.1f}, 1.0f, distance, snapped));
    // Vertices come before edges: the point lies right on the edge 0-1, at distance 0, yet is
    // pulled to a vertex 1 away. Vertices 0 and 1 are equally far, and the lower index wins.
    EXPECT_EQ(snapped, Vec3(-1.0f, -1.0f, 0.0f));
    EXPECT_FLOAT_EQ(distance, 1.0f);
    // Equally far from the edges 0-1 and 0-2: the first of them.
    p = {-0.9f, -0.9f, 0.0f};
    // Vertex 0 is 0.1 away on both axes, more than the y reach of 0.05, so no vertex is taken and
    // the edges get their turn. Snapping to an edge keeps the position along it: x stays -0.9.
    ASSERT_TRUE(square.geometry.SnapToOuterEdge(p, {0.15f, 0.05f}, 1.0f, distance, snapped));
    EXPECT_NEAR(snapped.x, -0.9f, 1e-6f);
    EXPECT_NEAR(snapped.y, -1.0f, 1e-6f);
    p = {0.0f, 0.0f, 0.0f};
    // From the centre each edge is 1 away, far beyond the reach.
    EXPECT_FALSE(square.geometry.SnapToOuterEdge(p, {0.1f, 0.1f}, 1.0f, distance, snapped));
    int index = -1;
    // Corner boxes have their own numbering: box 3 lies by the middle of the right edge, near (1,
    // 0.02), while vertex 3 is the corner (1, 1).
    EXPECT_TRUE(square.geometry.IsCornerBoxInRadius({1.0f, 0.02f}, {0.05f, 0.05f}, index));
    EXPECT_EQ(index, 3);
}

TEST(QoxGeometryRotRectangle, SamplingVerticesCarryTheCanvasMappingAndMove)
{
    SamplingSquare square;
    ASSERT_EQ(square.vertices.size(), 4u);
    // The mapping is u = (x + 1) / 2 and v = (1 - y) / 2. Vertex 0 at (-1, -1) gives (0, 1),
    // vertex 3 at (1, 1) gives (1, 0).
    EXPECT_EQ(square.vertices[0].u, 0.0f);
    EXPECT_EQ(square.vertices[0].v, 1.0f);
    EXPECT_EQ(square.vertices[3].u, 1.0f);
    EXPECT_EQ(square.vertices[3].v, 0.0f);
    // The handle sits on the upper edge's middle, 15 units up.
    ExpectNear(square.geometry.GetRotationHandleAnchor(), {0.0f, 1.0f});
    ExpectNear(square.geometry.GetRotationHandleOffset(), {0.0f, 15.0f});
    // Move() takes an offset and refreshes the vertices itself, without another Reconstruct().
    // Vertex 0 goes to (-0.5, -0.5), so u = 0.5 / 2 and v = 1.5 / 2.
    square.geometry.Move({0.5f, 0.5f});
    EXPECT_FLOAT_EQ(square.vertices[0].u, 0.25f);
    EXPECT_FLOAT_EQ(square.vertices[0].v, 0.75f);
    ExpectNear(square.geometry.GetCornerBox(0), {-0.5f, -0.5f});
}

TEST(QoxGeometryRotRectangleOutput, TakesTheSamplingPictureOrOnlyItsMaskCoordinates)
{
    SamplingSquare square;
    QoxGeometry::Vertices vertices;
    QoxGeometryRotRectangleOutput output(kSquare, vertices);
    output.Reconstruct(&square.geometry);
    ASSERT_EQ(vertices.size(), 4u);
    ExpectNear({vertices[3].x, vertices[3].y}, {0.5f, 0.5f});
    // The picture coordinates u and v come from the sampling vertex of the same index; u2 and v2
    // are the output's own mask coordinates and span the whole mask.
    EXPECT_EQ(vertices[3].u, square.vertices[3].u);
    ExpectNear({vertices[0].u2, vertices[0].v2}, {0.0f, 1.0f});

    // A triangle sampling side: positions and picture kept, mask coordinates rewritten.
    QoxGeometry::Vertices triangleVertices;
    QoxGeometryTriangleSampling triangle(kSquare, triangleVertices);
    triangle.Reconstruct(nullptr);
    // An impossible value, so that the 1 expected at the end proves the mask coordinates were
    // written again and not just left alone.
    vertices[1].u2 = 7.0f;
    const QoxGeometry::Vertices before = vertices;
    output.Reconstruct(&triangle);
    // Three sampling vertices do not fit four output vertices, so the earlier positions and
    // picture coordinates have to survive.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(vertices[i].x, before[i].x);
        EXPECT_EQ(vertices[i].u, before[i].u);
    }
    EXPECT_EQ(vertices[1].u2, 1.0f);
}

TEST(QoxGeometryRotRectangleOutput, ResizeMapsTheRectangleLikeEveryPoint)
{
    QoxGeometry::Vertices vertices;
    QoxGeometryRotRectangleOutput output(kSquare, vertices);
    output.SetRectangle({{0.5f, 0.5f}, {0.5f, 0.5f}});
    // Both boxes are centred on 0 and the second is half as large, so centre and half extent
    // shrink from 0.5 to 0.25. The upper corner lands at 0.25 + 0.25 = 0.5, and the vertices
    // follow without a Reconstruct() call.
    output.Resize({{0.0f, 0.0f}, {1.0f, 1.0f}}, {{0.0f, 0.0f}, {0.5f, 0.5f}});
    ExpectNear(output.GetRectangle().centre, {0.25f, 0.25f});
    ExpectNear(output.GetRectangle().half, {0.25f, 0.25f});
    ASSERT_EQ(vertices.size(), 4u);
    ExpectNear({vertices[3].x, vertices[3].y}, {0.5f, 0.5f});
    // A mirrored box changes nothing.
    output.Resize({{0.0f, 0.0f}, {1.0f, 1.0f}}, {{0.0f, 0.0f}, {-1.0f, 1.0f}});
    ExpectNear(output.GetRectangle().centre, {0.25f, 0.25f});
}

TEST(QoxGeometryRotRectangleOutput, TakesTheCornerCoordinatesOfAGridMesh)
{
    QoxGeometry::Vertices gridVertices;
    QoxGeometryGridSampling grid(kSquare, gridVertices);
    // The grid is moved before Reconstruct(), which turns its points into the vertices the output
    // reads.
    grid.GetGrid().Move({0.5f, 0.0f});
    grid.Reconstruct(nullptr);
    QoxGeometry::Vertices vertices;
    QoxGeometryRotRectangleOutput output(kSquare, vertices);
    output.Reconstruct(&grid);
    ASSERT_EQ(vertices.size(), 4u);
    ExpectNear({vertices[0].u, vertices[0].v}, {gridVertices[0].u, gridVertices[0].v});
    // A grid has many vertices, of which the output needs the corners: its vertex 0 matches the
    // first of the mesh and its vertex 3 the last.
    ExpectNear({vertices[3].u, vertices[3].v}, {gridVertices.back().u, gridVertices.back().v});
    // The lower right corner moved to x = 1.5, so u = 2.5 / 2. Coordinates beyond the canvas are
    // kept and not clamped to 1.
    EXPECT_NEAR(vertices[1].u, 1.25f, 1e-5f);
}

TEST(QoxGeometryRectangleOutput, NeedsFourSamplingVertices)
{
    QoxGeometry::Vertices triangleVertices;
    QoxGeometryTriangleSampling triangle(kSquare, triangleVertices);
    triangle.Reconstruct(nullptr);
    QoxGeometry::Vertices vertices;
    QoxGeometryRectangleOutput output(kSquare, vertices);
    output.Reconstruct(&triangle);
    // With only three sampling vertices this output produces nothing at all, and the same object
    // still works once it is given a rectangle.
    EXPECT_TRUE(vertices.empty());
    SamplingSquare square;
    output.Reconstruct(&square.geometry);
    ASSERT_EQ(vertices.size(), 4u);
    ExpectNear({vertices[0].x, vertices[0].y}, {0.125f, 0.125f});
    EXPECT_TRUE(output.IsInVSPolygon({0.375f, 0.25f}));
    EXPECT_FALSE(output.IsInVSPolygon({0.4f, 0.25f}));
}

TEST(QoxGeometryRotRectangle, StoresItsSizeAndRefusesOtherForms)
{
    SamplingSquare square;
    square.geometry.SetRectangle({{0.5f, -0.25f}, {0.75f, 0.5f}});
    square.geometry.SetAngle(0.25f);
    const std::string text = SaveText(square.geometry);
    QoxGeometry::Vertices vertices;
    QoxGeometryRotRectangleSampling back(kSquare, vertices);
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(RestoreFrom(back, document, text));
    ExpectNear(back.GetRectangle().centre, {0.5f, -0.25f});
    ExpectNear(back.GetRectangle().half, {0.75f, 0.5f});
    EXPECT_FLOAT_EQ(back.GetAngle(), 0.25f);
    // Saving the restored geometry must give the same text again, which also covers values not
    // compared one by one.
    EXPECT_EQ(SaveText(back), text);

    struct Case {
        const char* text;
        const char* message;
    };
    // Leading text counts as an empty node even when an element follows it. A NaN is refused as a
    // wrong type, so it cannot get into the vertices, and a missing ROTATION is an error instead
    // of meaning 0.
    const Case cases[] = {{"<GEOMETRY/>", "empty node"},
                          {"<GEOMETRY>text<SIZE/></GEOMETRY>", "empty node"},
                          {"<GEOMETRY><OBB/></GEOMETRY>", "'SIZE' element missing"},
                          {"<GEOMETRY><SIZE X=\"0\" Y=\"0\" WIDTH=\"1\" HEIGHT=\"nan\" ROTATION=\"0\"/></GEOMETRY>",
                           "Node name 'GEOMETRY' expected attribute 'HEIGHT' of type double, but attribute has wrong type"},
                          {"<GEOMETRY><SIZE X=\"0\" Y=\"0\" WIDTH=\"1\" HEIGHT=\"1\"/></GEOMETRY>",
                           "Node name 'GEOMETRY' expected attribute 'ROTATION' of type double"}};
    for (const Case& c : cases) {
        // A new capture for each case, so a message from an earlier case cannot satisfy the check.
        ZelTest::CapturedLog log;
        tinyxml2::XMLDocument hostile;
        EXPECT_FALSE(RestoreFrom(back, hostile, c.text)) << c.text;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.text;
    }
}

TEST(QoxGeometryTriangle, TurnsAboutItsCentroid)
{
    QoxGeometry::Vertices vertices;
    QoxGeometryTriangleSampling once(kSquare, vertices);
    QoxGeometryTriangleSampling twice(kSquare, vertices);
    once.Rotate(0.0f);
    EXPECT_EQ(once.GetCorner(2), Vec3(0.0f, 1.0f, 0.0f));
    once.Rotate(static_cast<float>(M_PI));
    twice.Rotate(static_cast<float>(M_PI / 2));
    // Rotate() sets the angle and does not add to it: after pi / 2 and then pi the triangle must
    // match one sent straight to pi. Added up, the two would differ by a quarter turn.
    twice.Rotate(static_cast<float>(M_PI));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(once.GetCorner(i).x, twice.GetCorner(i).x, 1e-5f);
        EXPECT_NEAR(once.GetCorner(i).y, twice.GetCorner(i).y, 1e-5f);
    }
    // The centroid (0, -1/3) stays; the top corner goes to the bottom.
    EXPECT_NEAR(once.GetCorner(2).y, -1.0f / 3.0f * 2.0f - 1.0f, 1e-5f);
}

TEST(QoxGeometryTriangle, InsideTestAndSnapping)
{
    QoxGeometry::Vertices vertices;
    QoxGeometryTriangleSampling triangle(kSquare, vertices);
    triangle.Reconstruct(nullptr);
    EXPECT_TRUE(triangle.IsInVSPolygon({0.0f, 0.0f}));
    // Not all edges count alike: a point on the bottom edge is inside, one on the right edge, as
    // in the next check, is outside.
    EXPECT_TRUE(triangle.IsInVSPolygon({0.0f, -1.0f}));
    EXPECT_FALSE(triangle.IsInVSPolygon({0.5f, 0.0f})); // on the edge from corner 1 to corner 2
    float distance = 0.0f;
    Vec3 snapped;
    Vec3 p{0.95f, -0.95f, 0.0f};
    ASSERT_TRUE(triangle.SnapToOuterEdge(p, {0.1f, 0.1f}, 1.0f, distance, snapped));
    // Corner 1 is 0.05 away on both axes, within the reach of 0.1, and wins over the two edges
    // that meet there.
    EXPECT_EQ(snapped, Vec3(1.0f, -1.0f, 0.0f));
    p = {0.0f, -0.95f, 0.0f};
    ASSERT_TRUE(triangle.SnapToOuterEdge(p, {0.1f, 0.1f}, 1.0f, distance, snapped));
    // No corner is near this point, so it drops straight down to the bottom edge, 0.05 away.
    EXPECT_NEAR(snapped.y, -1.0f, 1e-6f);
    EXPECT_NEAR(distance, 0.05f, 1e-6f);
    // The handle: across the edge from corner 1 to corner 2, away from the triangle.
    EXPECT_NEAR(triangle.GetRotationHandleAnchor().x, 0.5f, 1e-6f);
    EXPECT_GT(triangle.GetRotationHandleOffset().x, 0.0f);
    EXPECT_NEAR(std::hypot(triangle.GetRotationHandleOffset().x, triangle.GetRotationHandleOffset().y), 15.0f, 1e-4f);
}

TEST(QoxGeometryTriangle, SamplingSetsAreEqualUntilMoved)
{
    QoxGeometry::Vertices vertices;
    QoxGeometryTriangleSampling triangle(kSquare, vertices);
    triangle.Reconstruct(nullptr);
    ASSERT_EQ(vertices.size(), 3u);
    EXPECT_EQ(vertices[1].x, 0.0f); // vertex 1 is corner 2
    for (const GPU::VERTEX_3P2T2T& v : vertices) {
        EXPECT_EQ(v.u, v.u2);
        EXPECT_EQ(v.v, v.v2);
    }
    // Only the picture coordinates follow the move; u2 and v2 keep the shape as it was. A move by
    // 0.2 in x adds 0.2 / 2 to u, and one by 0.4 in y takes 0.4 / 2 from v, as v runs downwards.
    triangle.Move({0.2f, 0.4f});
    for (const GPU::VERTEX_3P2T2T& v : vertices) {
        EXPECT_NEAR(v.u - v.u2, 0.1f, 1e-6f);
        EXPECT_NEAR(v.v - v.v2, -0.2f, 1e-6f);
    }
    EXPECT_NEAR(triangle.GetCorner(0).x, -0.8f, 1e-6f);
}

TEST(QoxGeometryTriangleOutput, TakesTheCanvasCoordinatesOfARotatedRectangle)
{
    SamplingSquare square;
    QoxGeometry::Vertices vertices;
    QoxGeometryTriangleOutput output(kSquare, vertices);
    output.Reconstruct(&square.geometry);
    ASSERT_EQ(vertices.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The first three rectangle vertices are taken by index, whatever the triangle's own
        // shape.
        EXPECT_EQ(vertices[i].u, square.vertices[i].u);
        EXPECT_EQ(vertices[i].v, square.vertices[i].v);
    }
    // Vertex 1 is the top corner, halfway across and at the upper border of the mask.
    ExpectNear({vertices[1].u2, vertices[1].v2}, {0.5f, 0.0f});
}

TEST(QoxGeometryTriangle, StoresItsCornersAndReadsPartialSets)
{
    QoxGeometry::Vertices vertices;
    QoxGeometryTriangleOutput triangle(kSquare, vertices);
    triangle.SetCorner(1, {0.5f, -0.25f, 0.125f});
    const std::string text = SaveText(triangle);
    // Coordinates are written with six decimals. The values chosen are exact in that form, so the
    // round trip can be compared as text.
    EXPECT_NE(text.find("<CORNER X=\"0.500000\" Y=\"-0.250000\" Z=\"0.125000\"/>"), std::string::npos) << text;
    QoxGeometryTriangleOutput back(kSquare, vertices);
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(RestoreFrom(back, document, text));
    EXPECT_EQ(SaveText(back), text);

    QoxGeometryTriangleOutput partial(kSquare, vertices);
    tinyxml2::XMLDocument second;
    ASSERT_TRUE(RestoreFrom(partial, second,
                            "<GEOMETRY><CORNER_SET><CORNER X=\"2\" Y=\"bad\"/><NOTE/><CORNER X=\"3\" Y=\"4\" Z=\"5\"/>"
                            "</CORNER_SET><CORNER_SET/></GEOMETRY>"));
    // An unreadable Y and a missing Z both become 0; the corner does not keep its default y of -1.
    EXPECT_EQ(partial.GetCorner(0), Vec3(2.0f, 0.0f, 0.0f));
    // The NOTE element is skipped without using up an index, so the next CORNER is corner 1.
    // Corner 2 is not listed and keeps its default.
    EXPECT_EQ(partial.GetCorner(1), Vec3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(partial.GetCorner(2), Vec3(0.0f, 1.0f, 0.0f));

    ZelTest::CapturedLog log;
    // Unlike the unreadable "bad" above, a NaN makes the whole restore fail.
    for (const char* hostile : {"<GEOMETRY/>", "<GEOMETRY><CORNER_SET><CORNER X=\"nan\"/></CORNER_SET></GEOMETRY>"}) {
        tinyxml2::XMLDocument bad;
        EXPECT_FALSE(RestoreFrom(partial, bad, hostile)) << hostile;
    }
    const std::string logged = log.Text();
    EXPECT_NE(logged.find("empty node"), std::string::npos);
    EXPECT_NE(logged.find("expected attribute 'X' of type float, but attribute has wrong type"), std::string::npos);
}

TEST(QoxGeometry, EveryKindTurnsInTheAspectCorrectedFrame)
{
    const Vec2 wide{2.0f, 0.5f};
    QoxGeometry::Vertices vertices;
    QoxGeometryRotRectangleSampling rectangle(wide, vertices);
    struct Case {
        Vec2 offset;
        Vec2 turned;
    };
    // With these factors a quarter turn takes (x, y) to (-0.5 y, 2 x): (-1, -1) becomes (0.5, -2).
    // With equal factors it would be (-y, x).
    const Case cases[] = {{{1.0f, 0.0f}, {0.0f, 2.0f}}, {{0.0f, 1.0f}, {-0.5f, 0.0f}}, {{-1.0f, -1.0f}, {0.5f, -2.0f}}};
    for (const Case& c : cases) {
        ExpectNear(rectangle.rotateVector2D(c.offset, static_cast<float>(M_PI / 2)), c.turned);
    }
    // The triangle turns about its centroid by the same rule.
    QoxGeometry::Vertices triangleVertices;
    QoxGeometryTriangleSampling triangle(wide, triangleVertices);
    triangle.Rotate(static_cast<float>(M_PI / 2));
    const Vec2 centroid{0.0f, -1.0f / 3.0f};
    // The top corner lies (0, 4/3) from the centroid, which turns into (-2/3, 0), so it should end
    // at (-2/3, -1/3).
    const Vec2 expected = centroid + rectangle.rotateVector2D(Vec2(0.0f, 1.0f) - centroid, static_cast<float>(M_PI / 2));
    EXPECT_NEAR(triangle.GetCorner(2).x, expected.x, 1e-5f);
    EXPECT_NEAR(triangle.GetCorner(2).y, expected.y, 1e-5f);
    // The rotated rectangle's vertices follow its angle.
    rectangle.SetRectangle({{0.0f, 0.0f}, {1.0f, 0.5f}});
    rectangle.SetAngle(static_cast<float>(M_PI / 2));
    rectangle.Reconstruct(nullptr);
    // Vertex 1 is the lower right corner, offset (1, -0.5) from a centre at 0, and turns to (0.25,
    // 2).
    ExpectNear({vertices[1].x, vertices[1].y}, rectangle.rotateVector2D({1.0f, -0.5f}, static_cast<float>(M_PI / 2)));
}
