#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "Model/Preferences.h"
#include "ModelServicesFixture.h"

namespace fs = std::filesystem;

namespace {

using Edge = SoftEdgeScreenOutput::Edge;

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

    WriteLibraryFile("CustomSoftEdgeSettings.xml",
                     "<CustomSoftEdge><Resolution ResolutionX=\"3\"/><ScreenOutput>"
                     "<SoftEdgeFade enabled=\"0x1\" width=\"0.5\"/></ScreenOutput></CustomSoftEdge>");
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetResolutionX(), 3);
    EXPECT_EQ(read.GetResolutionY(), 3);
    ASSERT_EQ(read.GetOutputCount(), 1);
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
    points[1][1].pos_x = 0.123456789012f;
    written.GetOverall().SetControlPoints(points);
    ASSERT_TRUE(written.Save());

    GeometricCorrectionSettings read;
    const int32_t counter = read.GetChangeCounter();
    ASSERT_TRUE(read.Load());

    EXPECT_EQ(read.GetChangeCounter(), counter + 1);
    ASSERT_EQ(read.GetOutputCount(), 2);
    EXPECT_EQ(read.GetOutput(0)->GetType(), GeometricCorrectionOutput::kNone);
    EXPECT_EQ(read.GetOutput(1)->GetType(), GeometricCorrectionOutput::kBezier);
    ASSERT_EQ(read.GetOutput(1)->GetControlPoints().size(), 4u);
    EXPECT_FLOAT_EQ(read.GetOutput(1)->GetControlPoints()[2][1].tex_u, 0.25f);
    EXPECT_FLOAT_EQ(read.GetOutput(1)->GetControlPoints()[2][1].tex_v, 0.75f);
    EXPECT_TRUE(read.GetOverall().UsesBaseData());
    EXPECT_EQ(read.GetOverall().GetControlPoints(), points);
}

TEST_F(ProjectorGridSettingsTest, GeometricFilesOfOtherShapes)
{
    GeometricCorrectionSettings settings;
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
    EXPECT_FLOAT_EQ(settings.GetOverall().GetControlPoints()[0][1].tex_v, 0.5f);
    EXPECT_FLOAT_EQ(settings.GetOverall().GetControlPoints()[0][1].pos_x, 0.25f);

    WriteLibraryFile("GeometricSettings.xml", "<Settings/>");
    settings.SetOutputCount(2);
    EXPECT_TRUE(settings.Load());
    EXPECT_EQ(settings.GetOutputCount(), 0);

    WriteLibraryFile("GeometricSettings.xml",
                     "<GeometricSettings><GeoCorrectionOutput><Type TYPE=\"2\"/></GeoCorrectionOutput>"
                     "<GeoCorrectionOutput/></GeometricSettings>");
    const int32_t counter = settings.GetChangeCounter();
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.GetOutputCount(), 2);
    EXPECT_EQ(settings.GetOutput(0)->GetType(), GeometricCorrectionOutput::kCurve);
    EXPECT_EQ(settings.GetChangeCounter(), counter);

    fs::remove(library_ / "GeometricSettings.xml");
    EXPECT_FALSE(settings.Load());
    EXPECT_EQ(settings.GetOutputCount(), 2);
}

TEST_F(ProjectorGridSettingsTest, UnreadableFilesAreKeptAsideBeforeTheNextSave)
{
    GeometricCorrectionSettings geometric;
    CustomSoftEdgeSettings softEdges;
    WriteLibraryFile("GeometricSettings.xml", "<GeometricSettings><GeoCorrection");
    WriteLibraryFile("CustomSoftEdgeSettings.xml", "<Soft");
    EXPECT_FALSE(geometric.Load());
    EXPECT_FALSE(softEdges.Load());
    ASSERT_TRUE(geometric.Save());
    ASSERT_TRUE(softEdges.Save());
    EXPECT_EQ(ZelTest::ReadFileBytes(library_ / "GeometricSettings.xml.bad"), "<GeometricSettings><GeoCorrection");
    EXPECT_EQ(ZelTest::ReadFileBytes(library_ / "CustomSoftEdgeSettings.xml.bad"), "<Soft");
}

TEST_F(ProjectorGridSettingsTest, WithoutALibraryFolderNothingIsWritten)
{
    fs::remove_all(library_);
    GeometricCorrectionSettings geometric;
    CustomSoftEdgeSettings softEdges;

    EXPECT_FALSE(geometric.Save());
    EXPECT_FALSE(softEdges.Save());
    EXPECT_FALSE(fs::exists(library_));
}

} // namespace
