/*
 * Exercises the grid geometry on a flat square running from -1 to 1 on both axes, without any
 * display. Most tests start from a sampling grid and an output grid that are built in that order,
 * change the box of one of them, and then compare control points, handles and vertices with values
 * worked out by hand. Vertices live outside the geometries, so a test reads the effect of a change
 * straight from the vector it handed in. The later tests send geometry through XML text and back,
 * and check that broken elements are refused with a message in the log.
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
using QoxTest::PositionOf;
using QoxTest::ExpectNear;
using QoxTest::RestoreFrom;
using QoxTest::SaveText;

namespace {

const Vec2 kSquare{1.0f, 1.0f};


// The load is checked with EXPECT because the ASSERT macros of gtest can't be used in a function
// that returns a value. The caller owns the document, so its elements outlive this call.
bool RestoreFixture(QoxGeometry& geometry, tinyxml2::XMLDocument& document, const char* name)
{
    EXPECT_EQ(document.LoadFile((std::string(QOX_FIXTURES) + "/" + name).c_str()), tinyxml2::XML_SUCCESS) << name;
    return geometry.Restore(document.RootElement());
}


// Drops z, so that handle positions go through the same two-dimensional comparison as grid points.
Vec2 Flat(const Vec3& v)
{
    return {v.x, v.y};
}

// Records every payload a grid notifier sends.
class GridNotes : public __ObservableCallBackExecutable {
public:
    // Payloads of another type are skipped by the cast. The payload is copied, so a test can read
    // it after the send has ended, and one recorder may be attached to several notifiers: the
    // notes then stand in the order of sending.
    void Execute(Observable&, ObservableData* data) override
    {
        if (auto* grid = dynamic_cast<VirtScreenGridNotifier::Data*>(data)) {
            notes.push_back(*grid);
        }
    }
    std::vector<VirtScreenGridNotifier::Data> notes;
};

// Order matters twice here. The vertex vectors are declared before the geometries that get them,
// so they are built first and destroyed last. The sampling is reconstructed before the output,
// because the output's reconstruction is given the sampling side to take its texture coordinates
// from.
struct GridPair {
    GridPair()
    {
        sampling.Reconstruct(nullptr);
        output.Reconstruct(&sampling);
    }
    QoxGeometry::Vertices samplingVertices;
    QoxGeometry::Vertices outputVertices;
    QoxGeometryGridSampling sampling{kSquare, samplingVertices};
    QoxGeometryGridOutput output{kSquare, outputVertices};
};

} // namespace

TEST(QoxGeometryGrid, HandlesFollowTheTurnedBox)
{
    GridPair pair;
    // Handle 0 is a corner of the box and handle 3 the middle of its right edge. The rotation
    // handle is anchored at the middle of the top edge, and its offset is held apart from that
    // anchor.
    ExpectNear(Flat(pair.output.GetBoxHandle(0)), {-1.0f, -1.0f});
    ExpectNear(Flat(pair.output.GetBoxHandle(3)), {1.0f, 0.0f});
    ExpectNear(Flat(pair.output.GetRotationHandleAnchor()), {0.0f, 1.0f});
    ExpectNear(Flat(pair.output.GetRotationHandleOffset()), {0.0f, 20.0f});
    const float quarter = static_cast<float>(M_PI / 2);
    // The corner (-1, -1) is first scaled by the half extents to (-1, -0.5), and a quarter turn,
    // which takes (x, y) to (-y, x), then puts it at (0.5, -1).
    pair.output.setNewRectangle(quarter, {{0.0f, 0.0f}, {1.0f, 0.5f}});
    pair.output.Reconstruct(&pair.sampling);
    // Turned a quarter and squeezed along the box's own y.
    ExpectNear(PositionOf(pair.output.GetGrid(), 0, 0), {0.5f, -1.0f});
    // The box keeps its half extents in its own axes, so they stay (1, 0.5) after the turn. The
    // axis-aligned bounds further down have them swapped, (0.5, 1).
    ExpectNear(pair.output.GetBox().half, {1.0f, 0.5f});
    ExpectNear(Flat(pair.output.GetBoxHandle(0)), {0.5f, -1.0f});
    Zel::Rectangle bounds;
    pair.output.RecalcAABB(bounds);
    ExpectNear(bounds.half, {0.5f, 1.0f});
    // Both points would give the opposite answer for the box before its turn: (0.4, 0.9) lies
    // above a half height of 0.5, and (0.6, 0) lies within a half width of 1. The pair therefore
    // proves that the angle is taken into account.
    EXPECT_TRUE(pair.output.IsInVSPolygon({0.4f, 0.9f}));
    EXPECT_FALSE(pair.output.IsInVSPolygon({0.6f, 0.0f}));
}

TEST(QoxGeometryGrid, AZeroExtentBoxKeepsItsScale)
{
    GridPair pair;
    // A half height of zero gives no usable scale for y. The grid must then keep the extent it
    // had, so its corner stays at y = 1 instead of collapsing onto the axis or turning into a
    // value that isn't finite.
    pair.output.setNewRectangle(0.0f, {{0.0f, 0.0f}, {1.0f, 0.0f}});
    const Vec2 corner = PositionOf(pair.output.GetGrid(), 1, 1);
    EXPECT_TRUE(std::isfinite(corner.x) && std::isfinite(corner.y));
    ExpectNear(corner, {1.0f, 1.0f});
}

TEST(QoxGeometryGridOutput, TakesItsPictureFromTheSamplingSide)
{
    GridPair pair;
    // Texture u is (x + 1) / 2. Moving the sampling by 0.5 takes its left edge to -0.5 and its
    // right edge to 1.5, which gives 0.25 and 1.25. Coordinates beyond 1 are kept, not clamped.
    pair.sampling.Move({0.5f, 0.0f});
    pair.output.UpdateTextureCoords(&pair.sampling);
    // Same mesh: vertex by vertex.
    EXPECT_NEAR(pair.outputVertices[0].u, 0.25f, 1e-6f);
    EXPECT_NEAR(pair.outputVertices.back().u, 1.25f, 1e-6f);

    QoxGeometry::Vertices triangleVertices;
    QoxGeometryTriangleSampling triangle(kSquare, triangleVertices);
    triangle.Reconstruct(nullptr);
    // A triangle sampling can't feed a grid output, so the update must leave the coordinates as
    // they were. The copy is compared exactly, since untouched values have no rounding to allow
    // for.
    const QoxGeometry::Vertices before = pair.outputVertices;
    pair.output.UpdateTextureCoords(&triangle);
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(pair.outputVertices[i].u, before[i].u);
    }

    QoxGeometry::Vertices rectangleVertices;
    QoxGeometryRotRectangleSampling rectangle(kSquare, rectangleVertices);
    // The rectangle spans -0.5 to 0.5, so u runs from 0.25 to 0.75. v falls as y rises, (1 - y) /
    // 2, which makes it 0.75 at the lower edge.
    rectangle.SetRectangle({{0.0f, 0.0f}, {0.5f, 0.5f}});
    rectangle.Reconstruct(nullptr);
    pair.output.UpdateTextureCoords(&rectangle);
    EXPECT_NEAR(pair.outputVertices[0].u, 0.25f, 1e-6f);
    EXPECT_NEAR(pair.outputVertices[0].v, 0.75f, 1e-6f);
    EXPECT_NEAR(pair.outputVertices.back().u, 0.75f, 1e-6f);
}

TEST(QoxGeometryGrid, ConstructsFromARotatedRectangleOnlyFromFourVertices)
{
    GridPair pair;
    QoxGeometry::Vertices rectangleVertices;
    QoxGeometryRotRectangleSampling rectangle(kSquare, rectangleVertices);
    rectangle.SetRectangle({{0.25f, 0.0f}, {0.5f, 0.25f}});
    rectangle.Reconstruct(nullptr);
    // With three vertices the call must change nothing, so the corner is still at (-1, -1). With
    // four, the grid takes the rectangle's place: 0.25 - 0.5 = -0.25 on the left and 0.25 + 0.5 =
    // 0.75 on the right.
    QoxGeometry::Vertices three(rectangleVertices.begin(), rectangleVertices.begin() + 3);
    pair.output.ConstructGridFromRotRectangle(three, {{0.25f, 0.0f}, {0.5f, 0.25f}}, 0.0f);
    ExpectNear(PositionOf(pair.output.GetGrid(), 0, 0), {-1.0f, -1.0f});
    pair.output.ConstructGridFromRotRectangle(rectangleVertices, {{0.25f, 0.0f}, {0.5f, 0.25f}}, 0.0f);
    ExpectNear(PositionOf(pair.output.GetGrid(), 0, 0), {-0.25f, -0.25f});
    ExpectNear(PositionOf(pair.output.GetGrid(), 1, 1), {0.75f, 0.25f});
    ExpectNear(pair.output.GetBox().centre, {0.25f, 0.0f});
}

TEST(QoxGeometryGrid, MoveCarriesTheBoxAndKeepsTheHandleOffset)
{
    GridPair pair;
    const Vec3 offset = pair.sampling.GetRotationHandleOffset();
    const Vec3 anchor = pair.sampling.GetRotationHandleAnchor();
    // Taken before the move, because Move alone refreshes the vertices, with no Reconstruct in
    // between. A shift of 0.25 in x adds half of that, 0.125, to u.
    const float u = pair.samplingVertices[0].u;
    pair.sampling.Move({0.25f, -0.5f});
    EXPECT_EQ(pair.sampling.GetRotationHandleOffset(), offset);
    ExpectNear(Flat(pair.sampling.GetRotationHandleAnchor()), {anchor.x + 0.25f, anchor.y - 0.5f});
    ExpectNear(pair.sampling.GetBox().centre, {0.25f, -0.5f});
    EXPECT_NEAR(pair.samplingVertices[0].u, u + 0.125f, 1e-6f);
    ExpectNear(PositionOf(pair.sampling.GetGrid(), 0, 0), {-0.75f, -1.5f});
}

TEST(QoxGeometryGrid, ResizeScalesTheGridIntoTheNewBox)
{
    GridPair pair;
    // Points are mapped from the first box into the second: (-1, -1) goes to (0.5 - 0.5, 0.5 -
    // 0.25) = (0, 0.25), and (1, 1) goes to (1, 0.75).
    pair.output.Resize({{0.0f, 0.0f}, {1.0f, 1.0f}}, {{0.5f, 0.5f}, {0.5f, 0.25f}});
    ExpectNear(PositionOf(pair.output.GetGrid(), 0, 0), {0.0f, 0.25f});
    ExpectNear(PositionOf(pair.output.GetGrid(), 1, 1), {1.0f, 0.75f});
    ExpectNear(pair.output.GetBox().centre, {0.5f, 0.5f});
    ExpectNear(pair.output.GetBox().half, {0.5f, 0.25f});
}

TEST(QoxGeometryGrid, AnnouncesControlPointChangesThroughItsGroup)
{
    VirtScreenGridNotifier notifier;
    GridNotes notes;
    notifier.AddCallback(&notes);
    QoxGeometry::Vertices vertices;
    QoxGeometryGridOutput grid(kSquare, vertices, Qoxuid(1), Qoxuid(2), &notifier);
    grid.SendControlPointSelectionUpdate();
    VirtScreenGridNotifier other;
    other.AddCallback(&notes);
    // From here on the grid must announce through the second notifier and under the new group id.
    // Both notifiers feed the same recorder, so a count of two also shows that the old one wasn't
    // told again.
    grid.SetOutputGroup(Qoxuid(7), &other);
    grid.SendGhostControlPointUpdate();
    ASSERT_EQ(notes.notes.size(), 2u);
    EXPECT_EQ(notes.notes[0].kind, VirtScreenGridNotifier::ControlPointSelectionChanged);
    EXPECT_EQ(notes.notes[0].groupId, Qoxuid(1));
    EXPECT_EQ(notes.notes[0].surfaceId, Qoxuid(2));
    EXPECT_FALSE(notes.notes[0].firstCorrectionId.IsValid());
    EXPECT_EQ(notes.notes[1].kind, VirtScreenGridNotifier::GhostControlPointChanged);
    EXPECT_EQ(notes.notes[1].groupId, Qoxuid(7));
    // Locals are destroyed in reverse order, so the recorder goes before the first notifier. The
    // callbacks are detached while it still exists.
    notifier.RemoveAllCallbacks();
    other.RemoveAllCallbacks();
}

TEST(QoxGeometryGrid, SavedRestoredAndSavedAgainGivesTheSameText)
{
    GridPair pair;
    pair.output.GetGrid().AddControlPoint({0.5f, 0.25f});
    pair.output.GetGrid().SetTypeToAllControlPoints(CONTROLPOINT_CURVED);
    pair.output.setNewRectangle(0.3f, {{0.1f, 0.2f}, {0.8f, 0.6f}});
    pair.output.Reconstruct(&pair.sampling);
    const std::string text = SaveText(pair.output);
    // A result of 0 means that the text starts this way: the box is written as OBB, ahead of the
    // grid.
    EXPECT_EQ(text.find("<GEOMETRY>\n    <OBB c_x="), 0u) << text;
    QoxGeometry::Vertices vertices;
    QoxGeometryGridOutput back(kSquare, vertices);
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(RestoreFrom(back, document, text));
    EXPECT_EQ(SaveText(back), text);
    // Equal text doesn't prove an equal mesh, so the restored grid is rebuilt against the same
    // sampling side and compared vertex by vertex.
    back.Reconstruct(&pair.sampling);
    ASSERT_EQ(vertices.size(), pair.outputVertices.size());
    for (size_t i = 0; i < vertices.size(); ++i) {
        ASSERT_NEAR(vertices[i].x, pair.outputVertices[i].x, 1e-5f);
    }
}

TEST(QoxGeometryGrid, TheOlderRectangleFormPlacesATwoByTwoGrid)
{
    QoxGeometry::Vertices vertices;
    QoxGeometryGridSampling grid(kSquare, vertices);
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(RestoreFixture(grid, document, "GridGeometrySize.xml"));
    grid.Reconstruct(nullptr);
    EXPECT_EQ(grid.GetGrid().GetCoreData().dimension, Zel::Vector2D<int>(2, 2));
    EXPECT_NEAR(grid.GetAngle(), 0.5f, 1e-6f);
    // The angle is in radians. With c = 0.8776 and s = 0.4794 the (+, +) corner lands near (0.569,
    // -0.041). The opposite corner has the sign of both half extents flipped.
    const float c = std::cos(0.5f), s = std::sin(0.5f);
    // Corner (+, +) of the 1 x 0.5 box about (0.25, -0.5), turned by 0.5.
    ExpectNear(PositionOf(grid.GetGrid(), 1, 1), {0.25f + 0.5f * c - 0.25f * s, -0.5f + 0.25f * c + 0.5f * s});
    ExpectNear(PositionOf(grid.GetGrid(), 0, 0), {0.25f - 0.5f * c + 0.25f * s, -0.5f - 0.25f * c - 0.5f * s});
    ExpectNear(grid.GetBox().half, {0.5f, 0.25f}, 1e-5f);
}

TEST(QoxGeometryGrid, TheOlderNestedGridKeepsItsShapeDescription)
{
    QoxGeometry::Vertices vertices;
    QoxGeometryGridOutput grid(kSquare, vertices);
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(RestoreFixture(grid, document, "GridGeometryNested.xml"));
    const SWGridObjectCoreData& core = grid.GetGrid().GetCoreData();
    // Asserted before the indexing below, which relies on three points in a row, hence two
    // horizontal segments, and on two rows.
    ASSERT_EQ(core.dimension, Zel::Vector2D<int>(3, 2));
    EXPECT_TRUE(core.HasConsistentShape());
    EXPECT_EQ(core.rows[0].points[0].type, CONTROLPOINT_CURVED);
    EXPECT_EQ(core.rows[1].points[0].type, CONTROLPOINT_STRAIGHT);
    EXPECT_EQ(core.horizontalSegments[1].segments[0].type, CONTROLPOINT_STRAIGHT);
    EXPECT_EQ(core.horizontalSegments[1].segments[1].type, CONTROLPOINT_CURVED);
    EXPECT_EQ(core.verticalSegments[1].segments[0].type, CONTROLPOINT_CURVED);
    EXPECT_FALSE(grid.GetGrid().AreThereAnyControlPointsSelected());
    grid.Reconstruct(nullptr);
    EXPECT_EQ(vertices.size(), static_cast<size_t>(grid.GetGrid().GetMeshSize().x * grid.GetGrid().GetMeshSize().y));
}

TEST(QoxGeometryGrid, RefusesBrokenGeometryElements)
{
    // The message is a part of the expected log text, not the whole of it. The cases cover both
    // forms, OBB with GEOMGRID and the older SIZE, and go from an empty element to a dimension
    // beyond the limit.
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"<GEOMETRY/>", "empty node"},
        {"<GEOMETRY><OBB c_x=\"0\" c_y=\"0\" w=\"2\" h=\"2\" angle=\"0\"/></GEOMETRY>",
         "holds neither 'SIZE' nor 'OBB' with 'GEOMGRID'"},
        {"<GEOMETRY><OBB c_x=\"0\" c_y=\"0\" w=\"2\" h=\"inf\" angle=\"0\"/><GEOMGRID tepol0=\"2\" tepol1=\"3\"/></GEOMETRY>",
         "expected attribute 'h' of type float, but attribute has wrong type"},
        {"<GEOMETRY><SIZE X=\"0\" Y=\"0\" WIDTH=\"2\" ROTATION=\"0\"/></GEOMETRY>",
         "Node name 'GEOMETRY' expected attribute 'HEIGHT' of type float"},
        {"<GEOMETRY><OBB c_x=\"0\" c_y=\"0\" w=\"2\" h=\"2\" angle=\"0\"/><GEOMGRID tepol0=\"2\" tepol1=\"3\"/></GEOMETRY>",
         "empty node"},
        {"<GEOMETRY><SIZE X=\"0\" Y=\"0\" WIDTH=\"2\" HEIGHT=\"2\" ROTATION=\"0\"/><GEOMETRY><GEOMGRID tepol0=\"2\" "
         "tepol1=\"3\"><GRIDCORE dimx=\"70\" dimy=\"2\" ivs=\"1\" iac=\"0\"/></GEOMGRID></GEOMETRY></GEOMETRY>",
         "attribute 'dimx' out of range: 70"},
    };
    for (const Case& c : cases) {
        // Log, geometry and document are new in each round, so a message logged for an earlier
        // case can't satisfy a later one.
        ZelTest::CapturedLog log;
        QoxGeometry::Vertices vertices;
        QoxGeometryGridOutput grid(kSquare, vertices);
        tinyxml2::XMLDocument document;
        EXPECT_FALSE(RestoreFrom(grid, document, c.text)) << c.text;
        EXPECT_NE(log.Text().find(c.message), std::string::npos) << c.text;
    }
}
