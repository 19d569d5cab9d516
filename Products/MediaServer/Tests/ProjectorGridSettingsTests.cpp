/*
 * Covers the per-projector settings for soft edges and geometric correction, and the warp meshes
 * computed from the latter. Both kinds of settings save to and load from XML files in the library
 * folder named by the preferences, which the fixture points at a temporary folder. Most tests
 * either write with one object and read with another, or put a handmade file in place and look at
 * what Load makes of it. The change counter of the geometric settings links the parts: it tells a
 * reader such as WarpMeshSet whether the structure is still the one it knows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "Engine/WarpMeshSet.h"
#include "Model/Preferences.h"
#include "ModelServicesFixture.h"

namespace fs = std::filesystem;

namespace {

using Edge = SoftEdgeScreenOutput::Edge;

// The library folder is created and entered in the preferences before a test body runs, because
// the settings objects take no path of their own.
class ProjectorGridSettingsTest : public ModelServicesTest {
protected:
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        fs::create_directories(library_);
        Preferences::Record record = Preferences::MakeDefaults();
        record.libraryRootFolder = library_.wstring();
        Preferences::Instance()->SetSettings(record);
    }
    void TearDown() override
    {
        delete Preferences::Instance();
        ModelServicesTest::TearDown();
    }

    void WriteLibraryFile(const char* name, const std::string& text)
    {
        ASSERT_TRUE(ZelTest::WriteFileBytes(library_ / name, text));
    }

    fs::path library_ = dir_.path() / "Library";
};

// Outputs are numbered row by row, so in a grid of 3 columns index 4 is 1 * 3 + 1, the middle of
// the bottom row. It has neighbours on the left, on the right and above, but none below.
TEST_F(ProjectorGridSettingsTest, NewProjectorsBlendExactlyTheEdgesThatFaceANeighbour)
{
    CustomSoftEdgeSettings settings;
    settings.SetResolution(3, 2, nullptr);

    ASSERT_EQ(settings.GetOutputCount(), 6);
    const auto& corner = settings.GetOutput(0)->edges;
    EXPECT_FALSE(corner[Edge::kLeft].enabled);
    EXPECT_FALSE(corner[Edge::kTop].enabled);
    EXPECT_TRUE(corner[Edge::kRight].enabled);
    EXPECT_TRUE(corner[Edge::kBottom].enabled);
    const auto& middle = settings.GetOutput(4)->edges; // column 1, row 1
    EXPECT_TRUE(middle[Edge::kLeft].enabled);
    EXPECT_TRUE(middle[Edge::kTop].enabled);
    EXPECT_TRUE(middle[Edge::kRight].enabled);
    EXPECT_FALSE(middle[Edge::kBottom].enabled);

    settings.SetResolution(2, 1, nullptr);
    EXPECT_EQ(settings.GetOutputCount(), 2);
    // Existing projectors are not reset.
    EXPECT_TRUE(settings.GetOutput(0)->edges[Edge::kBottom].enabled);
}

TEST_F(ProjectorGridSettingsTest, ResetTakesTheMasterWidthAndCurve)
{
    SoftEdgeFade fade;
    // Both values differ from what a reset would give or keep by chance: gamma has to return to
    // 2.2, while the opened lock has to survive.
    fade.gammaLock = false;
    fade.gamma = {1.0f, 1.0f, 1.0f};
    SoftEdgeSettingsRecord master;
    master.width = 0.2f;
    master.curve = 0.5f;

    fade.Reset(&master);

    EXPECT_FALSE(fade.enabled);
    EXPECT_FLOAT_EQ(fade.width, 0.2f);
    EXPECT_FLOAT_EQ(fade.fadeCurve, 0.5f);
    EXPECT_FLOAT_EQ(fade.gamma[1], 2.2f);
    EXPECT_FLOAT_EQ(fade.centreLum, 1.0f);
    EXPECT_FALSE(fade.gammaLock);
}

TEST_F(ProjectorGridSettingsTest, SoftEdgeFileReadsBackAndFillsMissingParts)
{
    CustomSoftEdgeSettings written;
    written.SetResolution(2, 1, nullptr);
    written.SetUseCustomSettings(true);
    written.SetUseSymetricValues(false);
    // Values such as 0.125 and 0.75 are exact in binary. The edge is already enabled, because
    // output 1 faces output 0 on its left.
    written.GetOutput(1)->edges[Edge::kLeft].width = 0.125f;
    written.GetGlobalSoftEdge().centreLum = 0.75f;
    ASSERT_TRUE(written.Save());

    CustomSoftEdgeSettings read;
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetOutputCount(), 2);
    EXPECT_TRUE(read.GetUseCustomSettings());
    EXPECT_FALSE(read.GetUseSymetricValues());
    EXPECT_EQ(read.GetResolutionX(), 2);
    EXPECT_EQ(read.GetResolutionY(), 1);
    EXPECT_FLOAT_EQ(read.GetOutput(1)->edges[Edge::kLeft].width, 0.125f);
    EXPECT_TRUE(read.GetOutput(1)->edges[Edge::kLeft].enabled);
    EXPECT_FLOAT_EQ(read.GetGlobalSoftEdge().centreLum, 0.75f);

    // The same object loads a second, incomplete file, so values left over from the first would
    // show. The missing ResolutionY reads as 3 and not as the earlier 1, and the custom flag falls
    // back to false.
    WriteLibraryFile("CustomSoftEdgeSettings.xml",
                     "<CustomSoftEdge><Resolution ResolutionX=\"3\"/><ScreenOutput>"
                     "<SoftEdgeFade enabled=\"0x1\" width=\"0.5\"/></ScreenOutput></CustomSoftEdge>");
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetResolutionX(), 3);
    EXPECT_EQ(read.GetResolutionY(), 3);
    // The count follows the ScreenOutput elements, not the resolution: one element gives one
    // output, although 3 x 3 would be nine.
    ASSERT_EQ(read.GetOutputCount(), 1);
    // The one fade in the file belongs to the left edge, and "0x1" is read as true. The edges
    // without an element stay disabled.
    EXPECT_TRUE(read.GetOutput(0)->edges[Edge::kLeft].enabled);
    EXPECT_FALSE(read.GetOutput(0)->edges[Edge::kTop].enabled);
    EXPECT_FALSE(read.GetUseCustomSettings());
}

TEST_F(ProjectorGridSettingsTest, GeometricGridsReadBackWithKindAndPoints)
{
    GeometricCorrectionSettings written;
    written.SetOutputCount(2);
    written.GetOutput(1)->SetType(GeometricCorrectionOutput::kBezier, true);
    written.GetOverall().SetType(GeometricCorrectionOutput::kLinear, true);
    auto points = written.GetOverall().GetControlPoints();
    // This has more digits than a float holds. The points are compared for equality below, so the
    // file has to carry enough digits to give back the very same float.
    points[1][1].pos_x = 0.123456789012f;
    written.GetOverall().SetControlPoints(points);
    ASSERT_TRUE(written.Save());

    GeometricCorrectionSettings read;
    const int32_t counter = read.GetChangeCounter();
    ASSERT_TRUE(read.Load());

    // A successful load counts as exactly one change, however many grids it brings.
    EXPECT_EQ(read.GetChangeCounter(), counter + 1);
    ASSERT_EQ(read.GetOutputCount(), 2);
    EXPECT_EQ(read.GetOutput(0)->GetType(), GeometricCorrectionOutput::kNone);
    EXPECT_EQ(read.GetOutput(1)->GetType(), GeometricCorrectionOutput::kBezier);
    ASSERT_EQ(read.GetOutput(1)->GetControlPoints().size(), 4u);
    // The Bezier grid has 4 rows, with the inner points at a quarter and three quarters instead of
    // thirds. The first index is the row and goes with tex_v.
    EXPECT_FLOAT_EQ(read.GetOutput(1)->GetControlPoints()[2][1].tex_u, 0.25f);
    EXPECT_FLOAT_EQ(read.GetOutput(1)->GetControlPoints()[2][1].tex_v, 0.75f);
    EXPECT_TRUE(read.GetOverall().UsesBaseData());
    EXPECT_EQ(read.GetOverall().GetControlPoints(), points);
}

TEST_F(ProjectorGridSettingsTest, GeometricFilesOfOtherShapes)
{
    GeometricCorrectionSettings settings;
    // The three outputs are there so that a file without any output elements visibly empties the
    // list.
    settings.SetOutputCount(3);

    WriteLibraryFile("GeometricSettings.xml",
                     "<GeometricSettings>"
                     "<GeoCorrectionOverall><Type TYPE=\"1\"/></GeoCorrectionOverall>"
                     "<GeoCorrectionOverall><Type TYPE=\"7\"/><ControlPoints><ControlPoint tex_v=\"0.5\"/>"
                     "<ControlPoint pos_x=\"0.25\"/></ControlPoints></GeoCorrectionOverall>"
                     "</GeometricSettings>");
    ASSERT_TRUE(settings.Load());
    EXPECT_EQ(settings.GetOutputCount(), 0);
    // The second overall grid wins; an unknown kind is none; a point without
    // an attribute keeps the previous point's value.
    EXPECT_EQ(settings.GetOverall().GetType(), GeometricCorrectionOutput::kNone);
    ASSERT_EQ(settings.GetOverall().GetControlPoints().size(), 1u);
    // The first point sets tex_v to 0.5; the second names only pos_x, so it takes 0.5 over and
    // adds its own 0.25.
    EXPECT_FLOAT_EQ(settings.GetOverall().GetControlPoints()[0][1].tex_v, 0.5f);
    EXPECT_FLOAT_EQ(settings.GetOverall().GetControlPoints()[0][1].pos_x, 0.25f);

    WriteLibraryFile("GeometricSettings.xml", "<Settings/>");
    settings.SetOutputCount(2);
    // A well-formed file with another root element still counts as loaded and simply holds no
    // outputs.
    EXPECT_TRUE(settings.Load());
    EXPECT_EQ(settings.GetOutputCount(), 0);

    WriteLibraryFile("GeometricSettings.xml",
                     "<GeometricSettings><GeoCorrectionOutput><Type TYPE=\"2\"/></GeoCorrectionOutput>"
                     "<GeoCorrectionOutput/></GeometricSettings>");
    const int32_t counter = settings.GetChangeCounter();
    // The second output lacks its Type, which makes the load fail. The outputs read so far remain
    // all the same, replacing the empty list from the load before, but the change counter does not
    // move.
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.GetOutputCount(), 2);
    EXPECT_EQ(settings.GetOutput(0)->GetType(), GeometricCorrectionOutput::kCurve);
    EXPECT_EQ(settings.GetChangeCounter(), counter);

    fs::remove(library_ / "GeometricSettings.xml");
    // A missing file also fails, but leaves the outputs as they were.
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.GetOutputCount(), 2);
}

TEST_F(ProjectorGridSettingsTest, UnreadableFilesAreKeptAsideBeforeTheNextSave)
{
    GeometricCorrectionSettings geometric;
    CustomSoftEdgeSettings softEdges;
    // Both texts break off inside a tag, so they cannot be parsed as XML.
    WriteLibraryFile("GeometricSettings.xml", "<GeometricSettings><GeoCorrection");
    WriteLibraryFile("CustomSoftEdgeSettings.xml", "<Soft");
    EXPECT_FALSE(geometric.Load());
    EXPECT_FALSE(softEdges.Load());
    ASSERT_TRUE(geometric.Save());
    ASSERT_TRUE(softEdges.Save());
    // The kept file must hold the old bytes unchanged, even after Save has written a new one under
    // the usual name.
    EXPECT_EQ(ZelTest::ReadFileBytes(library_ / "GeometricSettings.xml.bad"), "<GeometricSettings><GeoCorrection");
    EXPECT_EQ(ZelTest::ReadFileBytes(library_ / "CustomSoftEdgeSettings.xml.bad"), "<Soft");
}

TEST_F(ProjectorGridSettingsTest, WithoutALibraryFolderNothingIsWritten)
{
    // Save does not create the library folder. It fails and leaves the disk as it was.
    fs::remove_all(library_);
    GeometricCorrectionSettings geometric;
    CustomSoftEdgeSettings softEdges;

    EXPECT_FALSE(geometric.Save());
    EXPECT_FALSE(softEdges.Save());
    EXPECT_FALSE(fs::exists(library_));
}

TEST_F(ProjectorGridSettingsTest, GeometricRoundTripKeepsEveryValue)
{
    GeometricCorrectionSettings written;
    written.SetOutputCount(3);
    written.GetOverall().SetType(GeometricCorrectionOutput::kCurve, true);
    written.GetOutput(0)->SetType(GeometricCorrectionOutput::kLinear, true);
    // This gives the grid a shape that a new linear grid does not have, so the columns have to
    // come from the file.
    written.GetOutput(0)->InsertColumns();
    written.GetOutput(2)->SetType(GeometricCorrectionOutput::kBezier, true);
    // The value grows with each point, so points that were swapped or dropped on the way would not
    // compare equal. Output 1 is left without a kind to cover an empty grid between two filled
    // ones.
    float value = 0.0137f;
    for (GeometricCorrectionOutput* grid : {&written.GetOverall(), written.GetOutput(0), written.GetOutput(2)}) {
        // This is a copy, so the edited points take effect only through SetControlPoints below.
        auto points = grid->GetControlPoints();
        for (auto& row : points) {
            for (auto& point : row) {
                point = {point.tex_u + value, point.tex_v - value, 0.5f + value, 1.25f - 2.0f * value};
                value += 0.0211f;
            }
        }
        grid->SetControlPoints(points);
    }
    ASSERT_TRUE(written.Save());

    GeometricCorrectionSettings read;
    ASSERT_TRUE(read.Load());
    ASSERT_EQ(read.GetOutputCount(), 3);
    // Index -1 stands for the overall grid, 0 to 2 for the outputs.
    for (int32_t i = -1; i < 3; ++i) {
        const GeometricCorrectionOutput& expected = i < 0 ? written.GetOverall() : *written.GetOutput(i);
        const GeometricCorrectionOutput& actual = i < 0 ? read.GetOverall() : *read.GetOutput(i);
        EXPECT_EQ(actual.GetType(), expected.GetType()) << i;
        EXPECT_EQ(actual.GetControlPoints(), expected.GetControlPoints()) << i;
    }
    // The overall grid maps with its base data recomputed from the file.
    written.GetOverall().UpdateBaseData();
    EXPECT_EQ(read.GetOverall().MapPoint({0.4f, 0.6f}), written.GetOverall().MapPoint({0.4f, 0.6f}));
}

TEST_F(ProjectorGridSettingsTest, SoftEdgeRoundTripKeepsEveryValue)
{
    CustomSoftEdgeSettings written;
    written.SetResolution(3, 2, nullptr);
    written.SetUseCustomSettings(true);
    written.SetUseSymetricValues(false);
    float value = 0.01f;
    // Fills one fade with values not used elsewhere and moves value on for the next. Flipping
    // enabled makes it differ from what SetResolution chose. A fade uses 6 steps of 0.0173, about
    // 0.104, so value passes 0.5 at the sixth fade: the first five are saved unlocked and the
    // later ones locked.
    const auto fill = [&value](SoftEdgeFade& fade) {
        fade.enabled = !fade.enabled;
        fade.gammaLock = value > 0.5f;
        for (int32_t parameter = 0; parameter < 6; ++parameter) {
            fade.SetParameter(parameter, value);
            value += 0.0173f;
        }
    };
    for (int32_t i = 0; i < written.GetOutputCount(); ++i) {
        for (SoftEdgeFade& fade : written.GetOutput(i)->edges) {
            fill(fade);
        }
    }
    fill(written.GetGlobalSoftEdge());
    ASSERT_TRUE(written.Save());

    CustomSoftEdgeSettings read;
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetResolutionX(), 3);
    EXPECT_EQ(read.GetResolutionY(), 2);
    EXPECT_TRUE(read.GetUseCustomSettings());
    EXPECT_FALSE(read.GetUseSymetricValues());
    ASSERT_EQ(read.GetOutputCount(), 6);
    // The lock is compared separately, because fades can count as equal while their locks differ,
    // as the copy test further down shows.
    const auto same = [](const SoftEdgeFade& a, const SoftEdgeFade& b) {
        return a.FadeEquals(b) && a.gammaLock == b.gammaLock;
    };
    for (int32_t i = 0; i < 6; ++i) {
        for (std::size_t edge = 0; edge < 4; ++edge) {
            EXPECT_TRUE(same(read.GetOutput(i)->edges[edge], written.GetOutput(i)->edges[edge])) << i << " " << edge;
        }
    }
    EXPECT_TRUE(same(read.GetGlobalSoftEdge(), written.GetGlobalSoftEdge()));
}

TEST_F(ProjectorGridSettingsTest, UnreadableFilesAreKeptAsideAndChangeNothing)
{
    GeometricCorrectionSettings geometric;
    geometric.SetOutputCount(2);
    CustomSoftEdgeSettings softEdges;
    softEdges.SetResolution(2, 1, nullptr);
    // The objects hold two outputs each before the load, so a failed load that cleared them would
    // be noticed.
    WriteLibraryFile("GeometricSettings.xml", "<GeometricSettings><GeoCorrectionOutput>");
    WriteLibraryFile("CustomSoftEdgeSettings.xml", "<CustomSoftEdge");

    EXPECT_FALSE(geometric.Load());
    EXPECT_FALSE(softEdges.Load());

    EXPECT_EQ(geometric.GetOutputCount(), 2);
    EXPECT_EQ(softEdges.GetOutputCount(), 2);
    // The unreadable file is moved, not copied: nothing is left under its usual name until the
    // next Save.
    EXPECT_FALSE(fs::exists(library_ / "GeometricSettings.xml"));
    EXPECT_EQ(ZelTest::ReadFileText(library_ / "GeometricSettings.xml.bad"), "<GeometricSettings><GeoCorrectionOutput>");
    EXPECT_EQ(ZelTest::ReadFileText(library_ / "CustomSoftEdgeSettings.xml.bad"), "<CustomSoftEdge");
    // Saving writes a fresh file beside the kept one.
    ASSERT_TRUE(geometric.Save());
    EXPECT_TRUE(fs::exists(library_ / "GeometricSettings.xml"));
    EXPECT_TRUE(fs::exists(library_ / "GeometricSettings.xml.bad"));
}

TEST_F(ProjectorGridSettingsTest, FilesHoldAtMostTheArraysProjectors)
{
    std::string geometric = "<GeometricSettings>";
    std::string softEdges = "<CustomSoftEdge>";
    // Ten outputs are written and a limit of 4 is passed to Load. The surplus is left out, and the
    // load still succeeds.
    for (int i = 0; i < 10; ++i) {
        geometric += "<GeoCorrectionOutput><Type TYPE=\"1\"/></GeoCorrectionOutput>";
        softEdges += "<ScreenOutput/>";
    }
    WriteLibraryFile("GeometricSettings.xml", geometric + "</GeometricSettings>");
    WriteLibraryFile("CustomSoftEdgeSettings.xml", softEdges + "</CustomSoftEdge>");

    GeometricCorrectionSettings grids;
    ASSERT_TRUE(grids.Load(4));
    EXPECT_EQ(grids.GetOutputCount(), 4);
    CustomSoftEdgeSettings edges;
    ASSERT_TRUE(edges.Load(4));
    EXPECT_EQ(edges.GetOutputCount(), 4);
}

TEST_F(ProjectorGridSettingsTest, MeshResolutionIsAQuarterOfAnActiveOutput)
{
    GeometricCorrectionSettings settings;
    settings.SetOutputCount(2);
    settings.GetOutput(1)->SetType(GeometricCorrectionOutput::kCurve, true);

    // 1920 / 4 = 480 and 1080 / 4 = 270. An output without a kind, or an index past the last
    // output, gets a single cell.
    EXPECT_EQ(settings.GetMeshResolution(1, 1920, 1080), std::make_pair(480, 270));
    EXPECT_EQ(settings.GetMeshResolution(0, 1920, 1080), std::make_pair(1, 1));
    EXPECT_EQ(settings.GetMeshResolution(2, 1920, 1080), std::make_pair(1, 1));
    // 0 / 4 and 3 / 4 both come to 0 in whole numbers and are raised to 1, so a mesh has at least
    // one cell.
    EXPECT_EQ(settings.GetMeshResolution(1, 0, 3), std::make_pair(1, 1));
}

TEST_F(ProjectorGridSettingsTest, CopiesTakeTheGridsAndTheFadeValues)
{
    GeometricCorrectionSettings master;
    master.SetOutputCount(2);
    master.GetOutput(1)->SetType(GeometricCorrectionOutput::kBezier, true);
    master.GetOverall().SetType(GeometricCorrectionOutput::kLinear, true);
    master.SetShowGrid(true);
    GeometricCorrectionSettings copy;
    copy.CopyFrom(master);
    EXPECT_EQ(copy.GetOutputCount(), 2);
    EXPECT_EQ(copy.GetOutput(1)->GetType(), GeometricCorrectionOutput::kBezier);
    // The overall grid works with base data and the output grids do not; a copy keeps that
    // difference.
    EXPECT_FALSE(copy.GetOutput(1)->UsesBaseData());
    EXPECT_TRUE(copy.GetOverall().UsesBaseData());
    EXPECT_EQ(copy.GetOverall().GetControlPoints(), master.GetOverall().GetControlPoints());
    // CopyFrom takes the grids but neither the grid display nor the counter. TakeSnapshot takes
    // those two as well, so a snapshot can be compared with its source by counter.
    EXPECT_FALSE(copy.GetShowGrid());
    EXPECT_NE(copy.GetChangeCounter(), master.GetChangeCounter());
    copy.TakeSnapshot(master);
    EXPECT_TRUE(copy.GetShowGrid());
    EXPECT_EQ(copy.GetChangeCounter(), master.GetChangeCounter());

    CustomSoftEdgeSettings edges;
    edges.SetResolution(2, 1, nullptr);
    edges.SetUseCustomSettings(true);
    edges.SetUseSymetricValues(false);
    // Parameter 3 is the first gamma value, as the check of gamma[0] below shows.
    edges.GetOutput(0)->edges[Edge::kRight].SetParameter(3, 1.8f);
    edges.GetOutput(0)->edges[Edge::kRight].gammaLock = false;
    edges.GetGlobalSoftEdge().width = 0.3f;
    CustomSoftEdgeSettings edgeCopy;
    EXPECT_TRUE(edgeCopy.HasChangedFrom(edges));
    edgeCopy.TakeSnapshot(edges);
    // The snapshot counts as unchanged although the symmetric flag, the gamma lock and the global
    // fade still have their defaults: these three are neither copied nor compared.
    EXPECT_FALSE(edgeCopy.HasChangedFrom(edges));
    EXPECT_TRUE(edgeCopy.GetUseCustomSettings());
    EXPECT_TRUE(edgeCopy.GetUseSymetricValues());
    EXPECT_FLOAT_EQ(edgeCopy.GetOutput(0)->edges[Edge::kRight].gamma[0], 1.8f);
    EXPECT_TRUE(edgeCopy.GetOutput(0)->edges[Edge::kRight].gammaLock);
    EXPECT_FLOAT_EQ(edgeCopy.GetGlobalSoftEdge().width, 0.0f);
    // Parameters run from 0 to 5, so 6 is refused.
    EXPECT_FALSE(edgeCopy.GetOutput(0)->edges[Edge::kRight].SetParameter(6, 1.0f));
}

// Refresh is called again and again with the same wall, so its result depends only on what was
// marked in between: nothing, one grid, the overall grid, or the settings as a whole.
TEST_F(ProjectorGridSettingsTest, WarpMeshesAreComputedAgainOnlyWhereTheirGridsChanged)
{
    GeometricCorrectionSettings master;
    master.SetOutputCount(2);
    master.GetOutput(0)->SetType(GeometricCorrectionOutput::kLinear, true);
    master.GetOverall().SetType(GeometricCorrectionOutput::kLinear, true);
    WarpMeshSet meshes;
    std::vector<int32_t> changed;

    // A 2 x 1 wall on 3840 x 1080: 1920 x 1080 per output.
    EXPECT_EQ(meshes.Refresh(master, 2, 1, 3840, 1080, false, changed), WarpMeshSet::Refreshed::kAll);
    ASSERT_EQ(meshes.GetMeshCount(), 2);
    EXPECT_EQ(meshes.GetMesh(0)->GetColumns(), 480);
    EXPECT_EQ(meshes.GetMesh(0)->GetRows(), 270);
    // Output 1 has no grid of its own, so one cell is enough. Its corners reach from (-1, 1) at
    // the top left to (1, -1) at the bottom right, with y pointing up.
    EXPECT_EQ(meshes.GetMesh(1)->GetColumns(), 1);
    EXPECT_EQ(meshes.GetMesh(1)->GetVertex(0, 0), (SWVector2{-1.0f, 1.0f}));
    EXPECT_EQ(meshes.GetMesh(1)->GetVertex(1, 1), (SWVector2{1.0f, -1.0f}));
    EXPECT_TRUE(meshes.IsAnyGridActive());
    EXPECT_NE(meshes.GetGridLines(0), nullptr);
    EXPECT_EQ(meshes.GetGridLines(1), nullptr);
    EXPECT_EQ(meshes.Refresh(master, 2, 1, 3840, 1080, false, changed), WarpMeshSet::Refreshed::kNothing);

    // One grid moved: only its mesh.
    {
        // The lock is held while the grid is edited and ends with this block, before Refresh reads
        // the settings. Marking the grid, and not the settings, is what limits the work to one
        // mesh.
        const auto lock = master.Lock();
        master.GetOutput(0)->GetControlPoint(1, 1)->pos_x = 0.75f;
        master.GetOutput(0)->MarkChanged();
    }
    EXPECT_EQ(meshes.Refresh(master, 2, 1, 3840, 1080, false, changed), WarpMeshSet::Refreshed::kSome);
    EXPECT_EQ(changed, std::vector<int32_t>{0});
    // The top-right vertex (v = 1, u = 1) of output 0 is the moved corner.
    EXPECT_NEAR(meshes.GetMesh(0)->GetVertex(480, 0).x, 2.0f * 0.75f - 1.0f, 1e-5f);

    // The overall grid moved: every output.
    {
        const auto lock = master.Lock();
        auto& overall = master.GetOverall();
        overall.GetControlPoint(0, 0)->pos_y = 0.1f;
        // The overall grid maps through its base data, so that has to be updated after the point
        // has moved and before the change is announced.
        overall.UpdateBaseData();
        overall.MarkChanged();
    }
    EXPECT_EQ(meshes.Refresh(master, 2, 1, 3840, 1080, false, changed), WarpMeshSet::Refreshed::kSome);
    EXPECT_EQ(changed, (std::vector<int32_t>{0, 1}));
    // Output 0's bottom-left vertex is the wall's, lifted by the overall grid.
    EXPECT_NEAR(meshes.GetMesh(0)->GetVertex(0, 270).y, 2.0f * 0.1f - 1.0f, 1e-5f);

    // A structural change makes everything anew.
    master.MarkChanged();
    // Marking the settings themselves gives kAll, even though no grid has changed since the last
    // call.
    EXPECT_EQ(meshes.Refresh(master, 2, 1, 3840, 1080, false, changed), WarpMeshSet::Refreshed::kAll);
}

} // namespace
