/*
 * Exercises virtual surfaces, each made of an output side and a sampling side that belong
 * together. The tests change one side through its methods, then check the other: names, visibility
 * and lock pass from output to sampling, and the output's texture coordinates follow the sampling
 * area. SurfaceRecorder collects the group's notifications, whose kinds and ids must show which
 * side changed. It hears only what is sent after its creation, so where it is declared decides
 * which events are compared. Further tests cover revision counters, corner box navigation, XML,
 * copying and destruction.
 */
#include <set>
#include <string>
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "ModelTestSupport.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryGrid.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryRectangle.h"
#include "Model/VirtualScreen/Geometry/QoxGeometryTriangle.h"
#include "ZelTest/CapturedLog.h"

namespace {

using QoxTest::GroupFixture;
using QoxTest::SurfaceRecorder;

class SurfaceTest : public GroupFixture {
protected:
    void SetUp() override { AddOutput(); }
};

// The default id, which a payload carries in place of a sampling side that is not involved or not
// found.
constexpr Qoxuid kNone;

TEST_F(SurfaceTest, EveryGeometryTypeGivesBothSidesTheirGeometry)
{
    // One row per type: the type asked for, the type the surface then reports, and a check of the
    // geometry class for each side. The checks are lambdas without captures, which convert to
    // plain function pointers.
    struct Case {
        EVIRTSCREENTGEOMTYPE type;
        EVIRTSCREENTGEOMTYPE stored;
        bool (*outputKind)(const QoxGeometry*);
        bool (*samplingKind)(const QoxGeometry*);
        // Zero skips the vertex counts, as for the grid.
        size_t samplingVertices;
    };
    const Case cases[] = {
        {VSGEOM_TRIANGLE, VSGEOM_TRIANGLE,
         [](const QoxGeometry* g) { return dynamic_cast<const QoxGeometryTriangleOutput*>(g) != nullptr; },
         [](const QoxGeometry* g) { return dynamic_cast<const QoxGeometryTriangleSampling*>(g) != nullptr; }, 3},
        // The drop-made rectangle is a rotated rectangle on both sides.
        {VSGEOM_RECTANGLE, VSGEOM_ROTRECTANGLE,
         [](const QoxGeometry* g) { return dynamic_cast<const QoxGeometryRotRectangleOutput*>(g) != nullptr; },
         [](const QoxGeometry* g) { return dynamic_cast<const QoxGeometryRotRectangleSampling*>(g) != nullptr; }, 4},
        {VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE,
         [](const QoxGeometry* g) { return dynamic_cast<const QoxGeometryRotRectangleOutput*>(g) != nullptr; },
         [](const QoxGeometry* g) { return dynamic_cast<const QoxGeometryRotRectangleSampling*>(g) != nullptr; }, 4},
        {VSGEOM_GRID, VSGEOM_GRID,
         [](const QoxGeometry* g) { return dynamic_cast<const QoxGeometryGridOutput*>(g) != nullptr; },
         [](const QoxGeometry* g) { return dynamic_cast<const QoxGeometryGridSampling*>(g) != nullptr; }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        // Made anew in each pass, so payload indexes start at 0 again and surfaces of earlier
        // passes do not show up.
        SurfaceRecorder surfaces(group->GetVSManagementNotifier());
        QoxVirtualScreenOutput* output = AddSurface(c.type);
        ASSERT_NE(output, nullptr);
        QoxVirtualScreenSampling* sampling = output->GetSampling();
        ASSERT_NE(sampling, nullptr);
        EXPECT_EQ(sampling->GetOutputParent(), output);
        EXPECT_EQ(output->GetGeometryType(), c.stored);
        EXPECT_EQ(sampling->GetGeometryType(), c.stored);
        EXPECT_TRUE(c.outputKind(output->GetGeometry()));
        EXPECT_TRUE(c.samplingKind(sampling->GetGeometry()));
        if (c.samplingVertices != 0) {
            EXPECT_EQ(sampling->GetVertices().size(), c.samplingVertices);
            // The output side draws: it has as many vertices as its sampling side.
            EXPECT_EQ(output->GetVertices().size(), c.samplingVertices);
        }
        // Kind 9 is sent as each side gets its geometry, the output first, and kind 4 once at the
        // end for the finished pair with both ids.
        EXPECT_EQ(surfaces.Kinds(), (std::vector<uint8_t>{9, 9, 4}));
        EXPECT_EQ(surfaces.payloads[0].outputIds[0], output->GetId());
        EXPECT_EQ(surfaces.payloads[1].samplingIds[0], sampling->GetId());
        EXPECT_EQ(surfaces.payloads[2].outputIds[0], output->GetId());
        EXPECT_EQ(surfaces.payloads[2].samplingIds[0], sampling->GetId());
        EXPECT_EQ(surfaces.payloads[2].groupId, group->GetId());
        EXPECT_EQ(group->GetDrawingOrder().back(), output);
        EXPECT_EQ(group->GetVirtualScreenSampling(sampling->GetId()), sampling);
    }
    EXPECT_EQ(manager.GetSamplingZOrder().size(), 4u);
}

TEST_F(SurfaceTest, AnUnknownGeometryTypeLeavesNoGeometryAndDoesNothing)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_ROTRECTANGLE);
    const Zel::Rectangle box = output->GetAABB();
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    // No geometry exists for value 7. The old one is dropped and the number is stored, but the
    // call returns false and announces nothing.
    EXPECT_FALSE(output->ChangeGeometryModifier(static_cast<EVIRTSCREENTGEOMTYPE>(7), true));
    EXPECT_EQ(output->GetGeometry(), nullptr);
    EXPECT_EQ(output->GetGeometryType(), 7);
    EXPECT_TRUE(surfaces.payloads.empty());
    // With no geometry a move does nothing and the last bounding box remains. Its centre lay
    // inside the rectangle before, yet now it does not count as inside.
    output->Move({0.5f, 0.5f}, false);
    EXPECT_EQ(output->GetAABB().centre, box.centre);
    EXPECT_FALSE(output->IsInVSPolygon(box.centre));
    EXPECT_TRUE(output->ChangeGeometryModifier(VSGEOM_GRID, true));
    EXPECT_EQ(surfaces.Kinds(), std::vector<uint8_t>{9});
}

TEST_F(SurfaceTest, NamesAreCutAtACharacterBoundaryAndRenameBothSides)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenSampling* sampling = output->GetSampling();
    EXPECT_EQ(output->GetName(), "Surface 1");
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    const int outputRevision = output->GetRevision();
    const int samplingRevision = sampling->GetRevision();

    std::string name;
    // The loop stops at 67 characters, 201 bytes. The name is cut to 126 bytes, 42 whole
    // characters; a 43rd would take it to 129.
    while (name.size() < 200) {
        name += "\xE2\x82\xAC"; // three bytes each
    }
    output->SetName(name, true);
    EXPECT_EQ(output->GetName().size(), 126u);
    EXPECT_EQ(output->GetName(), name.substr(0, 126));
    EXPECT_EQ(sampling->GetName(), output->GetName());
    EXPECT_EQ(output->GetRevision(), outputRevision + 1);
    // One rename counts once on each side but is announced in a single notification with both ids.
    EXPECT_EQ(sampling->GetRevision(), samplingRevision + 1);
    ASSERT_EQ(surfaces.Kinds(), std::vector<uint8_t>{11});
    EXPECT_EQ(surfaces.payloads[0].outputIds[0], output->GetId());
    EXPECT_EQ(surfaces.payloads[0].samplingIds[0], sampling->GetId());

    // Nothing is sent for these three calls. The long name is cut to the one already set, an empty
    // name is refused, and a rename of the sampling side stays on that side.
    output->SetName(name, true);
    output->SetName("", true);
    sampling->SetName("Other", true);
    EXPECT_EQ(surfaces.payloads.size(), 1u);
    EXPECT_EQ(output->GetRevision(), outputRevision + 1);
    EXPECT_EQ(sampling->GetName(), "Other");
}

TEST_F(SurfaceTest, VisibilityAndLockAreAnnouncedWithBothIds)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_TRIANGLE);
    QoxVirtualScreenSampling* sampling = output->GetSampling();
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    output->SetVisible(false, true);
    EXPECT_FALSE(sampling->IsVisible());
    output->SetLocked(true, true);
    EXPECT_TRUE(sampling->IsLocked());
    // The output hid this side, so showing it again is a change of its own. The output's changes
    // come as 12 and 14, the sampling side's as 13 and 15.
    sampling->SetVisible(true, true);
    // Already locked through the output, yet the call is announced; the last one is silent because
    // its second argument is false.
    sampling->SetLocked(true, true);
    output->SetLocked(true, false);
    EXPECT_EQ(surfaces.Kinds(), (std::vector<uint8_t>{12, 14, 13, 15}));
    for (const auto& payload : surfaces.payloads) {
        EXPECT_EQ(payload.outputIds[0], output->GetId());
        EXPECT_EQ(payload.samplingIds[0], sampling->GetId());
        EXPECT_EQ(payload.correctionId, 0u);
    }
}

TEST_F(SurfaceTest, MaskChangesCountRevisionsOnlyWhenTheyChangeSomething)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_ROTRECTANGLE);
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    output->SetMaskEnabled(true);
    output->SetMaskEnabled(true);
    output->SetMaskEnabled(false);
    output->SetMaskMode(VSMASKMODE_BLACK);
    output->SetMaskInverted(true);
    output->SetMaskInverted(true);
    output->SetMaskSource(nullptr);
    // Four of the seven calls change something: on, off, black, inverted. The repeated ones and
    // the null source, when none was set, leave the revision alone.
    EXPECT_EQ(output->GetMaskRevision(), 4);
    EXPECT_EQ(surfaces.Kinds(), (std::vector<uint8_t>{10, 10, 10, 10}));
    // The mask belongs to the output side, so no sampling id is given.
    EXPECT_EQ(surfaces.payloads[0].samplingIds[0], kNone);
}

TEST_F(SurfaceTest, GeometryChangesAnnounceTheSideThatChanged)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenSampling* sampling = output->GetSampling();
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    const Zel::Rectangle before = sampling->GetAABB();
    sampling->Move({0.1f, -0.2f}, true);
    QoxTest::ExpectNear(sampling->GetAABB().centre, before.centre + Zel::Vector2D<float>(0.1f, -0.2f));
    sampling->Resize({{0.0f, 0.0f}, {0.5f, 0.25f}}, true);
    QoxTest::ExpectNear(sampling->GetAABB().half, {0.5f, 0.25f});
    sampling->Reconstruct(true);
    output->Move({0.2f, 0.0f}, true);
    output->Resize({{0.0f, 0.0f}, {0.3f, 0.3f}}, true);
    output->Reconstruct(true);
    output->Reconstruct(false);
    // The sampling side's three calls send 0 with both ids, since the output's picture changes
    // with them; the output's own send 1 and name only the output. The seventh call is silent.
    EXPECT_EQ(surfaces.Kinds(), (std::vector<uint8_t>{0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(surfaces.payloads[0].outputIds[0], output->GetId());
    EXPECT_EQ(surfaces.payloads[0].samplingIds[0], sampling->GetId());
    EXPECT_EQ(surfaces.payloads[3].outputIds[0], output->GetId());
    EXPECT_EQ(surfaces.payloads[3].samplingIds[0], kNone);
    QoxTest::ExpectNear(output->GetAABB().half, {0.3f, 0.3f});
    // The output's picture follows the sampling area: its texture corners
    // are the sampling side's canvas corners.
    float minU = 1.0f;
    float maxU = 0.0f;
    for (const auto& v : output->GetVertices()) {
        minU = std::min(minU, v.u);
        maxU = std::max(maxU, v.u);
    }
    // Canvas positions run from -1 to 1 and texture positions from 0 to 1, hence the factor and
    // offset of 0.5. The area was resized to a half width of 0.5, so around centre 0 its edges are
    // -0.5 and 0.5 and u runs from 0.25 to 0.75.
    EXPECT_NEAR(minU, (sampling->GetAABB().centre.x - 0.5f) * 0.5f + 0.5f, 1e-4f);
    EXPECT_NEAR(maxU, (sampling->GetAABB().centre.x + 0.5f) * 0.5f + 0.5f, 1e-4f);
}

TEST_F(SurfaceTest, BoundingBoxTests)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_ROTRECTANGLE);
    output->Resize({{0.0f, 0.0f}, {0.5f, 0.5f}}, false);
    const Zel::Rectangle box = output->GetAABB();
    EXPECT_TRUE(output->IsAABBContainedIn(box));
    // The argument is the box that has to fit inside the surface's own. Touching edges count as
    // inside, a half width of 0.6 does not fit into 0.5, and a box from -0.1 to 0.3 does.
    EXPECT_FALSE(output->IsAABBContainedIn({box.centre, {0.6f, 0.5f}}));
    EXPECT_TRUE(output->IsAABBContainedIn({{0.1f, 0.1f}, {0.2f, 0.2f}}));
    // The second argument widens the box: 0.55 lies outside 0.5 but within 0.5 + 0.1.
    EXPECT_TRUE(output->IsInAABB({0.55f, 0.0f}, {0.1f, 0.0f}));
    EXPECT_FALSE(output->IsInAABB({0.55f, 0.0f}, {0.0f, 0.0f}));
}

TEST_F(SurfaceTest, CornerBoxesFollowTheirTables)
{
    // Maps a move number to a method, in the order of the to columns: next, up, down, left, right.
    auto move = [](QoxVirtualScreen& surface, int m) {
        switch (m) {
        case 0:
            return surface.SelectNextCornerBox(false);
        case 1:
            return surface.SelectNextCornerBoxUp(false);
        case 2:
            return surface.SelectNextCornerBoxDown(false);
        case 3:
            return surface.SelectNextCornerBoxLeft(false);
        default:
            return surface.SelectNextCornerBoxRight(false);
        }
    };
    struct Case {
        EVIRTSCREENTGEOMTYPE type;
        int from;
        int to[5];
    };
    // Each row gives a start index and where the five moves lead. Next walks in a ring: the
    // triangle goes 0, 2, 3, 1 and back to 0, the grid 0, 7, 6, 5, 8, 4, 3, 2, 1 and back. From an
    // index outside the table the triangle goes to 2 and the rotated rectangle to 6, except that
    // right leaves 12 as it is.
    const Case cases[] = {
        {VSGEOM_TRIANGLE, 0, {2, 2, 1, 2, 1}}, {VSGEOM_TRIANGLE, 1, {0, 0, 3, 0, 3}},
        {VSGEOM_TRIANGLE, 2, {3, 3, 0, 3, 0}}, {VSGEOM_TRIANGLE, 3, {1, 1, 2, 1, 2}},
        {VSGEOM_TRIANGLE, -1, {2, 2, 2, 2, 2}}, {VSGEOM_TRIANGLE, 7, {2, 2, 2, 2, 2}},
        {VSGEOM_GRID, 0, {7, 7, 6, 2, 1}},     {VSGEOM_GRID, 1, {0, 5, 8, 0, 2}},
        {VSGEOM_GRID, 2, {1, 3, 4, 1, 0}},     {VSGEOM_GRID, 3, {2, 4, 2, 7, 7}},
        {VSGEOM_GRID, 4, {3, 2, 3, 5, 6}},     {VSGEOM_GRID, 5, {8, 8, 1, 6, 4}},
        {VSGEOM_GRID, 6, {5, 0, 7, 4, 5}},     {VSGEOM_GRID, 7, {6, 6, 0, 3, 3}},
        {VSGEOM_GRID, 8, {4, 1, 5, 6, 4}},     {VSGEOM_ROTRECTANGLE, -1, {6, 6, 6, 6, 6}},
        {VSGEOM_ROTRECTANGLE, 12, {6, 6, 6, 6, 12}},
    };
    QoxVirtualScreenOutput* triangle = AddSurface(VSGEOM_TRIANGLE);
    QoxVirtualScreenOutput* grid = AddSurface(VSGEOM_GRID);
    QoxVirtualScreenOutput* rectangle = AddSurface(VSGEOM_ROTRECTANGLE);
    for (const Case& c : cases) {
        QoxVirtualScreen* surface = c.type == VSGEOM_TRIANGLE ? triangle : c.type == VSGEOM_GRID ? grid : rectangle;
        for (int m = 0; m < 5; ++m) {
            surface->SetSelectedCornerBox(c.from, false);
            move(*surface, m);
            EXPECT_EQ(surface->GetSelectedCornerBox(), c.to[m]) << "type " << int(c.type) << " from " << c.from
                                                                 << " move " << m;
        }
    }
    // Right from an out-of-range index keeps it and still announces.
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    rectangle->SetSelectedCornerBox(12, false);
    rectangle->SelectNextCornerBoxRight(true);
    // Setting the index already selected sends nothing, so the 3 comes from the move to the right
    // and the 2 from the sampling side.
    rectangle->SetSelectedCornerBox(12, true);
    rectangle->GetSampling()->SetSelectedCornerBox(3, true);
    ASSERT_EQ(surfaces.Kinds(), (std::vector<uint8_t>{3, 2}));
    EXPECT_EQ(surfaces.payloads[0].outputIds[0], rectangle->GetId());
    EXPECT_EQ(surfaces.payloads[1].samplingIds[0], rectangle->GetSampling()->GetId());
}

TEST_F(SurfaceTest, RenderZonesCountOnlyRealChanges)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_ROTRECTANGLE);
    QoxVirtualScreenSampling* sampling = output->GetSampling();
    EXPECT_EQ(sampling->GetRenderZoneInfo().sourceSize[0], 800);
    SQoxVirtualScreenOutputRenderZoneInfo zone = output->GetRenderZoneInfo();
    output->SetRenderZoneInfo(zone, true);
    // After the unchanged zone the revision reads 1, and the new crop value takes it to 2.
    EXPECT_EQ(output->GetRenderZoneRevision(), 1);
    zone.crop[0] = 0.25f;
    output->SetRenderZoneInfo(zone, true);
    EXPECT_EQ(output->GetRenderZoneRevision(), 2);
    SQoxVirtualScreenSamplingRenderZoneInfo samplingZone = sampling->GetRenderZoneInfo();
    samplingZone.position[1] = 4;
    // The counter rises even without an announcement. The same zone again is no change, so the
    // revision stays at 1.
    sampling->SetRenderZoneInfo(samplingZone, false);
    sampling->SetRenderZoneInfo(samplingZone, true);
    EXPECT_EQ(sampling->GetRenderZoneRevision(), 1);
}

TEST_F(SurfaceTest, HighQualityRenderingIsSharedByBothSides)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_GRID);
    // The group is given the sampling side's id here, and the setting still reaches the output
    // side.
    group->SetVirtualScreensUseHighQualityRendering(output->GetSampling()->GetId(), true);
    EXPECT_TRUE(output->GetUseHighQualityRendering());
    EXPECT_TRUE(output->GetSampling()->GetUseHighQualityRendering());
}

std::string SurfaceElementOf(const std::string& document)
{
    tinyxml2::XMLDocument parsed;
    parsed.Parse(document.c_str());
    return parsed.ErrorID() == tinyxml2::XML_SUCCESS ? document : std::string();
}

TEST_F(SurfaceTest, AnOutputSideRoundTripsWithItsMask)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_ROTRECTANGLE);
    output->SetMaskEnabled(true);
    output->SetMaskInverted(true);
    output->SetLocked(true, false);
    output->Move({0.25f, 0.0f}, false);
    std::string text = QoxTest::SaveText(*output);
    ASSERT_FALSE(SurfaceElementOf(text).empty());
    EXPECT_NE(text.find("TYPE=\"Output\""), std::string::npos);
    EXPECT_NE(text.find("GEOM_TYPE=\"RotRectangle\""), std::string::npos);
    EXPECT_NE(text.find("<MASK enabled=\"true\" mode=\"0\" invert=\"true\" path=\"\"/>"), std::string::npos) << text;

    // Mode 5 is read as black; the path comes back as a path.
    const std::string from = "mode=\"0\" invert=\"true\" path=\"\"";
    // The search must succeed, because replace throws std::out_of_range for npos. The two bytes C3
    // A4 are the UTF-8 form of the one letter expected in the wide path below.
    text.replace(text.find(from), from.size(), "mode=\"5\" invert=\"true\" path=\"/masks/m\xC3\xA4sk.png\"");
    QoxVirtualScreenOutput* copy = AddSurface(VSGEOM_ROTRECTANGLE);
    const int revision = copy->GetMaskRevision();
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(QoxTest::RestoreFrom(*copy, document, text));
    EXPECT_TRUE(copy->IsMaskEnabled());
    EXPECT_TRUE(copy->IsMaskInverted());
    EXPECT_EQ(copy->GetMaskMode(), VSMASKMODE_BLACK);
    EXPECT_EQ(copy->GetMaskSourcePath().GetPath(), L"/masks/m\u00e4sk.png");
    // The switch, the mode, the inversion and the path all arrive in one restore and count as a
    // single revision.
    EXPECT_EQ(copy->GetMaskRevision(), revision + 1);
    EXPECT_TRUE(copy->IsLocked());
    EXPECT_EQ(copy->GetName(), output->GetName());
    QoxTest::ExpectNear(copy->GetAABB().centre, output->GetAABB().centre);
}

TEST_F(SurfaceTest, MalformedSurfaceElementsFailToRestore)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_ROTRECTANGLE);
    struct Case {
        const char* text;
        // Null where only the failure is required and not a message.
        const char* logged;
    };
    const Case cases[] = {
        {"<VIRTUAL_SCREEN TYPE=\"Output\" NAME=\"A\"/>", "empty node"},
        {"<VIRTUAL_SCREEN TYPE=\"Output\"><MASK enabled=\"true\" invert=\"false\"/><GEOMETRY/></VIRTUAL_SCREEN>",
         nullptr},
        {"<VIRTUAL_SCREEN TYPE=\"Output\" LOCK=\"maybe\"><GEOMETRY/></VIRTUAL_SCREEN>", nullptr},
    };
    for (const Case& c : cases) {
        ZelTest::CapturedLog log;
        tinyxml2::XMLDocument document;
        EXPECT_FALSE(QoxTest::RestoreFrom(*output, document, c.text)) << c.text;
        if (c.logged != nullptr) {
            EXPECT_NE(log.Text().find(c.logged), std::string::npos);
        }
    }
}

TEST_F(SurfaceTest, ADropMadeRectangleIsSavedAndCopiedAsARotatedRectangle)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_RECTANGLE);
    output->Move({0.1f, 0.1f}, false);
    const std::string text = QoxTest::SaveText(*output);
    EXPECT_NE(text.find("GEOM_TYPE=\"RotRectangle\""), std::string::npos) << text;
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    // The copy gets an id of its own and is already attached to the group, so it can be looked up
    // at once; its announcement as added comes last. Both of its sides take the new name.
    const Qoxuid copyId = group->CloneAndInitVirtualScreenOutput(output->GetId());
    QoxVirtualScreenOutput* copy = group->GetVirtualScreenOutput(copyId);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copyId, output->GetId());
    EXPECT_EQ(copy->GetGeometryType(), VSGEOM_ROTRECTANGLE);
    EXPECT_EQ(copy->GetName(), "Surface 1 copy 1");
    EXPECT_EQ(copy->GetSampling()->GetName(), "Surface 1 copy 1");
    EXPECT_EQ(copy->GetVertices().size(), 4u);
    QoxTest::ExpectNear(copy->GetAABB().centre, output->GetAABB().centre);
    EXPECT_EQ(surfaces.Kinds().back(), VSKind::Added);
}

TEST_F(SurfaceTest, ManySurfacesMadeAtOnceNeverShareAnId)
{
    std::set<uint32_t> ids;
    for (int i = 0; i < 1000; ++i) {
        QoxVirtualScreenOutput* output = nullptr;
        QoxVirtualScreenSampling* sampling = nullptr;
        // Creating only makes the pair; attaching puts it into the group. Both ids are passed as
        // 0, and the surface still ends up with an id no other has.
        group->CreateVirtualScreen(VSGEOM_TRIANGLE, VSGEOM_TRIANGLE, &output, &sampling, Qoxuid(0), Qoxuid(0));
        group->AttachVirtualScreen(output, false);
        ids.insert(output->GetId().value);
    }
    // The set drops repeated ids, so 1000 entries prove that all are different.
    EXPECT_EQ(ids.size(), 1000u);
    EXPECT_EQ(group->GetVirtualScreenOutputs().size(), 1000u);
}

TEST_F(SurfaceTest, DestroyingASurfaceFreesBothSides)
{
    QoxVirtualScreenOutput* output = AddSurface(VSGEOM_GRID);
    // Both ids are copied first, because the surface and its sampling side are gone after the
    // call.
    const Qoxuid id = output->GetId();
    const Qoxuid samplingId = output->GetSampling()->GetId();
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    group->DestroyVirtualScreen(id);
    EXPECT_EQ(group->GetVirtualScreen(id), nullptr);
    EXPECT_EQ(group->GetVirtualScreen(samplingId), nullptr);
    EXPECT_TRUE(group->GetDrawingOrder().empty());
    EXPECT_TRUE(manager.GetSamplingZOrder().empty());
    ASSERT_EQ(surfaces.Kinds(), std::vector<uint8_t>{6});
    EXPECT_EQ(surfaces.payloads[0].samplingIds[0], samplingId);
    // An id the group does not have still announces, without a sampling id.
    group->DestroyVirtualScreen(id);
    EXPECT_EQ(surfaces.payloads[1].samplingIds[0], kNone);
}

} // namespace
