/*
 * Checks the default soft edge widths and how soft edges, colour correction, geometric correction
 * and whole span elements survive being saved as XML and restored, missing or bad attributes
 * included. The first three tests work on plain values. CorrectionTest takes the single span
 * element of a new output together with its geometric correction, and several of its tests also
 * compare what the group's notifier sends, collected by a SurfaceRecorder.
 */
#include <string>
#include <tinyxml2.h>

#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "ModelTestSupport.h"
#include "Model/VirtualScreen/QoxGeometricCorrection.h"
#include "ZelTest/CapturedLog.h"

namespace {

using QoxTest::GroupFixture;
using QoxTest::SurfaceRecorder;

TEST(SoftEdgeWidth, DefaultWidthsAreRoundedByDisplaySize)
{
    // The widths lie near a fifth of the size, rounded: 1280 / 5 = 256 gives 300 and 1080 / 5 =
    // 216 gives 200. The neighbours 405 and 404 mark a step, as 81 becomes 100 while 80 stays 80;
    // 45 and 44 do the same with 9 and 8.
    const std::pair<int, uint32_t> cases[] = {{1920, 400}, {1080, 200}, {1280, 300}, {1024, 200}, {768, 200},
                                              {600, 100},  {405, 100},  {404, 80},   {400, 80},   {300, 60},
                                              {100, 20},   {45, 10},    {44, 8},     {40, 8},     {0, 0}};
    for (const auto& [size, width] : cases) {
        EXPECT_EQ(QoxSpanElement::GetDefaultSEWidthForSize(size), width) << size;
    }
}

TEST(SoftEdgeMatrix, BoundariesRoundTripAndKeepDefaultsForMissingValues)
{
    // Two columns and one row have three and two boundaries, since the outer edges count too. The
    // width of 400 checked below is the default for 1920.
    QoxSoftEdgeMatrix matrix = QoxSoftEdgeMatrix::Default(2, 1, {1920, 1080});
    // 0.25 and 0.75 are exact in binary, so they can be compared for equality after the trip
    // through text.
    matrix.columns[1].curve = 0.25;
    matrix.columns[1].centre = 0.75;
    matrix.softEdgesEnabled = true;
    const std::string text = QoxTest::SaveText(matrix);
    EXPECT_NE(text.find("<columns>"), std::string::npos);
    EXPECT_NE(text.find("width=\"400\" curve=\"0.25\" center=\"0.75\""), std::string::npos) << text;

    QoxSoftEdgeMatrix restored;
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(QoxTest::RestoreFrom(restored, document, text));
    ASSERT_EQ(restored.columns.size(), 3u);
    ASSERT_EQ(restored.rows.size(), 2u);
    EXPECT_EQ(restored.columns[1].width, 400u);
    EXPECT_EQ(restored.columns[1].curve, 0.25);
    EXPECT_EQ(restored.columns[1].centre, 0.75);
    EXPECT_TRUE(restored.softEdgesEnabled);

    ZelTest::CapturedLog log;
    QoxSoftEdgeRowColumn entry;
    tinyxml2::XMLDocument other;
    // The curve attribute is missing: the restore still succeeds, curve stays at 1.0 and the gap
    // is logged.
    EXPECT_TRUE(QoxTest::RestoreFrom(entry, other, "<row_colum width=\"10\" center=\"0.2\"/>"));
    EXPECT_EQ(entry.curve, 1.0);
    EXPECT_EQ(entry.width, 10u);
    EXPECT_NE(log.Text().find("'curve' of type double"), std::string::npos);

    QoxSoftEdgeMatrix bare;
    tinyxml2::XMLDocument third;
    // Without lists of rows and columns the restore succeeds and leaves both empty.
    EXPECT_TRUE(QoxTest::RestoreFrom(bare, third, "<matrix enable_se=\"true\"/>"));
    EXPECT_TRUE(bare.rows.empty());
    EXPECT_TRUE(bare.columns.empty());
    EXPECT_TRUE(bare.softEdgesEnabled);
}

TEST(ColorCorrection, RoundTripsAndFallsBackToDefaults)
{
    QoxSpanColorCorrection colour;
    colour.linkGammas = false;
    colour.gammaRed = 1.8;
    colour.contrast = 0.3;
    QoxSpanColorCorrection restored;
    // Set to something other than the default, which shows that the restore overwrites it with the
    // saved 0.5.
    restored.brightness = 0.9;
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(QoxTest::RestoreFrom(restored, document, QoxTest::SaveText(colour)));
    EXPECT_FALSE(restored.linkGammas);
    EXPECT_EQ(restored.gammaRed, 1.8);
    EXPECT_EQ(restored.gammaGreen, 2.4);
    EXPECT_EQ(restored.contrast, 0.3);
    EXPECT_EQ(restored.brightness, 0.5);

    ZelTest::CapturedLog log;
    tinyxml2::XMLDocument other;
    EXPECT_TRUE(QoxTest::RestoreFrom(restored, other, "<COLOR_CORRECTION_ELEMENT gamma_blue=\"x\"/>"));
    EXPECT_EQ(restored.gammaBlue, 2.4);
    // This was false after the first restore. An absent attribute goes back to its default instead
    // of keeping the present value, just as the unreadable gamma_blue becomes 2.4.
    EXPECT_TRUE(restored.linkGammas);
}

class CorrectionTest : public GroupFixture {
protected:
    void SetUp() override
    {
        output = AddOutput("Left", 1920, 1080);
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use the three
        // pointers unchecked.
        ASSERT_EQ(output->GetSpanElements().size(), 1u);
        span = output->GetSpanElements()[0];
        correction = span->GetGeometricCorrection();
        ASSERT_NE(correction, nullptr);
    }

    QoxOutput* output = nullptr;
    QoxSpanElement* span = nullptr;
    QoxGeometricCorrection* correction = nullptr;
};

TEST_F(CorrectionTest, TextureCoordinatesFollowTheSamplingRectangle)
{
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    span->SetSamplingCoords({0.25f, 0.0f}, {0.5f, 1.0f});
    Zel::Vector2D<float> offset;
    Zel::Vector2D<float> extent;
    span->GetSamplingCoords(offset, extent);
    EXPECT_EQ(offset, Zel::Vector2D<float>(0.25f, 0.0f));
    EXPECT_EQ(extent, Zel::Vector2D<float>(0.5f, 1.0f));
    ASSERT_FALSE(correction->GetVertices().empty());
    // Corners (0.25, 1), (0.75, 1), (0.25, 0), (0.75, 0) over the grid parameters.
    for (const auto& v : correction->GetVertices()) {
        // u2 and v2 are the grid parameters from 0 to 1, so u goes from 0.25 to 0.75, the offset
        // plus the extent, while v spans the full height.
        EXPECT_NEAR(v.u, 0.25f + 0.5f * v.u2, 1e-5f);
        EXPECT_NEAR(v.v, v.v2, 1e-5f);
    }
    ASSERT_EQ(surfaces.Kinds(), std::vector<uint8_t>{VSKind::CorrectionGeometry});
    EXPECT_EQ(surfaces.payloads[0].correctionId, correction->GetId().value);
    EXPECT_EQ(surfaces.payloads[0].groupId, group->GetId());
    // The payload names only the correction and its group, so both surface lists stay empty.
    EXPECT_TRUE(surfaces.payloads[0].outputIds.empty());
    EXPECT_TRUE(surfaces.payloads[0].samplingIds.empty());
}

TEST_F(CorrectionTest, SwitchingOffClearsTheSelectionAndAnnouncesIt)
{
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    correction->SetEnabled(true);
    // Switching on sends nothing, neither the first time nor when repeated.
    correction->SetEnabled(true);
    EXPECT_TRUE(surfaces.payloads.empty());
    correction->SetSelectedCornerBox(3, false);
    correction->GetCorrectionGrid()->GetGrid().SelectAllControlPoints();
    correction->SetEnabled(false);
    EXPECT_FALSE(correction->IsEnabled());
    EXPECT_EQ(correction->GetSelectedCornerBox(), -1);
    const std::vector<uint8_t> kinds = surfaces.Kinds();
    // Guards the index size - 2 below. Only the last two kinds are fixed; the loop then requires
    // each notification, earlier ones included, to carry this correction's id.
    ASSERT_GE(kinds.size(), 2u);
    EXPECT_EQ(kinds.back(), VSKind::CorrectionCornerBox);
    EXPECT_EQ(kinds[kinds.size() - 2], VSKind::CorrectionGeometry);
    for (const auto& payload : surfaces.payloads) {
        EXPECT_EQ(payload.correctionId, correction->GetId().value);
    }
}

TEST_F(CorrectionTest, SurfaceOperationsChangeNothing)
{
    const Zel::Rectangle box = correction->GetAABB();
    // A correction takes the same calls as a surface but ignores these, even when asked to
    // announce them, and the checks below find the state as it was.
    correction->SetName("Name", true);
    correction->SetVisible(false, true);
    correction->SetLocked(true, true);
    correction->Resize({{0.0f, 0.0f}, {0.1f, 0.1f}}, true);
    correction->Remove(true);
    EXPECT_FALSE(correction->ChangeGeometryModifier(VSGEOM_TRIANGLE, true));
    EXPECT_TRUE(correction->GetName().empty());
    EXPECT_TRUE(correction->IsVisible());
    EXPECT_FALSE(correction->IsLocked());
    EXPECT_FALSE(correction->IsRemoved());
    EXPECT_EQ(correction->GetGeometryType(), VSGEOM_GRID);
    EXPECT_EQ(correction->GetAABB().half, box.half);
    EXPECT_EQ(correction->GetCommonParameters(), nullptr);
}

TEST_F(CorrectionTest, RestoringDoesNotUpdateTheGroupNorAnnounce)
{
    correction->SetEnabled(true);
    correction->Move({0.1f, 0.0f}, false);
    const std::string text = QoxTest::SaveText(*correction);
    EXPECT_NE(text.find("<GEOMETRY_CORRECTION enabled=\"true\""), std::string::npos) << text;
    EXPECT_NE(text.find("GEOM_TYPE=\"Grid\""), std::string::npos);

    QoxOutput* other = AddOutput("Right", 1920, 1080);
    QoxGeometricCorrection* target = other->GetSpanElements()[0]->GetGeometricCorrection();
    // Created after the second output, so that only the restore could add a payload.
    SurfaceRecorder surfaces(group->GetVSManagementNotifier());
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(QoxTest::RestoreFrom(*target, document, text));
    EXPECT_TRUE(target->IsEnabled());
    QoxTest::ExpectNear(target->GetAABB().centre, correction->GetAABB().centre);
    EXPECT_TRUE(surfaces.payloads.empty());

    tinyxml2::XMLDocument bad;
    EXPECT_FALSE(QoxTest::RestoreFrom(*target, bad, "<GEOMETRY_CORRECTION><GEOMETRY/></GEOMETRY_CORRECTION>"));
}

TEST_F(CorrectionTest, SpanElementsRoundTripWithTheirIdsAndCorrections)
{
    span->SetColorTransformEnabled(true);
    span->GetColorCorrection().gammaGreen = 1.2;
    correction->SetEnabled(true);
    const std::string text = QoxTest::SaveText(*span);
    // The first output took the group's default resolution.
    EXPECT_NE(text.find("vs_x=\"800\" vs_y=\"600\" enable_ct=\"true\""), std::string::npos) << text;

    // Built apart from the saved element, it takes over the id, viewport size and correction state
    // from the text.
    QoxSpanElement restored(group, output, {1.0f, 1.0f});
    tinyxml2::XMLDocument document;
    ASSERT_TRUE(QoxTest::RestoreFrom(restored, document, text));
    EXPECT_EQ(restored.GetId(), span->GetId());
    EXPECT_EQ(restored.GetViewportSize(), Zel::Vector2D<int>(800, 600));
    EXPECT_TRUE(restored.IsColorTransformEnabled());
    EXPECT_EQ(restored.GetColorCorrection().gammaGreen, 1.2);
    EXPECT_TRUE(restored.GetGeometricCorrection()->IsEnabled());

    // Without a colour correction the defaults stay; without a geometric correction it fails.
    QoxSpanElement plain(group, output, {1.0f, 1.0f});
    tinyxml2::XMLDocument second;
    EXPECT_TRUE(QoxTest::RestoreFrom(
        plain, second,
        "<SPAN_ELEMENT ID=\"7\" vo_x=\"0\" vo_y=\"0\" vs_x=\"10\" vs_y=\"10\">" +
            QoxTest::SaveText(*correction) + "</SPAN_ELEMENT>"));
    EXPECT_EQ(plain.GetColorCorrection().gammaGreen, 2.4);
    tinyxml2::XMLDocument third;
    EXPECT_FALSE(QoxTest::RestoreFrom(plain, third,
                                      "<SPAN_ELEMENT ID=\"7\" vo_x=\"0\" vo_y=\"0\" vs_x=\"10\" vs_y=\"10\"/>"));
    tinyxml2::XMLDocument fourth;
    EXPECT_FALSE(QoxTest::RestoreFrom(plain, fourth, "<SPAN_ELEMENT ID=\"7\" vo_x=\"0\"/>"));
    // Without a group there is no correction to restore into.
    QoxSpanElement lone(nullptr, output, {1.0f, 1.0f});
    tinyxml2::XMLDocument fifth;
    // The same text was restored successfully above, so it is the missing group alone that makes
    // this fail.
    EXPECT_FALSE(QoxTest::RestoreFrom(lone, fifth, text));
}

} // namespace
