/*
 * Checks how the canvas turns the virtual-screen surfaces of output groups into render-zone
 * records, and which notices it sends when resolutions, surfaces or names change. The fixture
 * builds a manager with one group; tests add an output to give a group its pixels, then surfaces,
 * and mostly regenerate the zones through the group's canvas size. Recorders are attached after
 * the setup steps, so they hold just the notices of the step under test. Boxes are given as centre
 * and half size in a space that runs from -1 to 1 across the canvas.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "GroupTestSupport.h"
#include "Model/QoxCanvas.h"

namespace {

using CanvasRecorder = QoxTest::PayloadRecorder<QoxCanvas::CanvasNotifier::Data>;

// A set-up manager (so groups reach its canvas) with one group.
class CanvasTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Init comes before the group and the canvas are asked for. A fatal assertion in SetUp
        // makes the test body be skipped, so tests use the canvas pointer unchecked.
        ASSERT_TRUE(manager.Init(nullptr));
        group = manager.CreateOutputGroup(false);
        canvas = manager.GetCanvas();
        ASSERT_NE(canvas, nullptr);
    }

    void AddOutput(QoxOutputGroup* to, int width, int height)
    {
        to->CreateNewOutput("Out", QoxTest::Settings(width, height), nullptr, 0, 0, nullptr);
    }

    // A rotated-rectangle surface whose two sides cover the given boxes.
    QoxVirtualScreenOutput* AddSurface(QoxOutputGroup* to, const Zel::Rectangle& output,
                                       const Zel::Rectangle& sampling)
    {
        const Qoxuid id = to->CreateAndInitVirtualScreen(VSGEOM_ROTRECTANGLE, VSGEOM_ROTRECTANGLE, true);
        QoxVirtualScreenOutput* surface = to->GetVirtualScreenOutput(id);
        surface->Resize(output, false);
        surface->GetSampling()->Resize(sampling, false);
        return surface;
    }

    QoxOutputManager manager;
    // Borrowed from the manager, as is the canvas: neither is released here.
    QoxOutputGroup* group = nullptr;
    QoxCanvas* canvas = nullptr;
};

TEST_F(CanvasTest, MappingWithoutGroupsHasNoZonesAndAUnitCanvas)
{
    // This extra group belongs to the fixture's manager and must not show up in the canvas of the
    // second manager below.
    manager.CreateOutputGroup(false);
    QoxOutputManager empty;
    ASSERT_TRUE(empty.Init(nullptr));
    QoxCanvas& bare = *empty.GetCanvas();
    CanvasRecorder recorder(bare.GetNotifier());

    bare.RegenerateCanvasZones(nullptr, true);
    EXPECT_TRUE(bare.GetZones().empty());
    EXPECT_EQ(bare.GetCanvasResolution(), (Zel::Vector2D<int>{1, 1}));
    EXPECT_EQ(bare.GetGroupCanvasResolution(), (Zel::Vector2D<int>{1, 1}));
    // Kind 0 tells of the resolution and kind 1 of the zones, in that order. The first
    // regeneration sends both even though it finds no zone to list.
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{0, 1}));

    // Without a group and without a change of resolution only the zones are announced.
    bare.RegenerateCanvasZones(nullptr, true);
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{0, 1, 1}));
    // The revision counts regenerations, not differences: two calls with an empty result still
    // give 2.
    EXPECT_EQ(bare.GetZoneRevision(), 2);
}

TEST_F(CanvasTest, RotatedRectangleFillsItsZoneRecords)
{
    AddOutput(group, 1920, 1080);
    // The box spans -0.5 to 0.5, so on 1920 pixels it starts at (-0.5 + 1) / 2 * 1920 = 480 and is
    // 0.5 * 1920 = 960 wide. On 1080 pixels the same sums give 270 and 540.
    QoxVirtualScreenOutput* surface = AddSurface(group, {{0.0f, 0.0f}, {0.5f, 0.5f}}, {{0.0f, 0.0f}, {0.5f, 0.5f}});
    surface->SetName("Wall", true);
    CanvasRecorder recorder(canvas->GetNotifier());
    // The group's own canvas-size change regenerates the zones.
    group->SetCanvasSize(1920, 1080);

    ASSERT_EQ(canvas->GetZones().size(), 1u);
    QOX_IPC_DATA::RenderZoneInfo expected;
    // The records are compared byte by byte, so any padding and the characters behind the name
    // must be zero here and in the canvas's record too.
    std::memset(&expected, 0, sizeof(expected));
    const int32_t values[8] = {1920, 1080, 480, 270, 0, 0, 960, 540};
    std::memcpy(expected.values, values, sizeof(values));
    expected.zoneId = surface->GetSampling()->GetId().value;
    std::wcscpy(expected.name, L"Wall");
    EXPECT_EQ(std::memcmp(&canvas->GetZones()[0], &expected, sizeof(expected)), 0);

    const SQoxVirtualScreenSamplingRenderZoneInfo& record = surface->GetSampling()->GetRenderZoneInfo();
    EXPECT_EQ(record.sourceSize[0], 1920);
    EXPECT_EQ(record.zoneSize[1], 540);
    // The same edges as fractions of the canvas: -0.5 becomes (-0.5 + 1) / 2 = 0.25 and 0.5
    // becomes 0.75, while the normalised crop keeps the -1 to 1 values.
    const float crop[4] = {0.25f, 0.75f, 0.75f, 0.25f};
    const float normalised[4] = {-0.5f, -0.5f, 0.5f, 0.5f};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(record.crop[i], crop[i]) << i;
        EXPECT_FLOAT_EQ(record.normalisedCrop[i], normalised[i]) << i;
        // Both boxes are equal here, so the output side's record must show the same crop.
        EXPECT_FLOAT_EQ(surface->GetRenderZoneInfo().crop[i], crop[i]) << i;
    }
    EXPECT_EQ(record.position[0], 480);
    EXPECT_EQ(record.position[1], 270);
    ASSERT_FALSE(recorder.payloads.empty());
    EXPECT_EQ(recorder.payloads.back().kind, QoxCanvas::kZonesRegenerated);
    EXPECT_EQ(recorder.payloads.back().canvasResolution, (Zel::Vector2D<int32_t>{1920, 1080}));

    // A second regeneration of the same mapping leaves the records' revisions alone.
    const int32_t revision = surface->GetSampling()->GetRenderZoneRevision();
    group->SetCanvasSize(1920, 1080);
    EXPECT_EQ(surface->GetSampling()->GetRenderZoneRevision(), revision);
}

TEST_F(CanvasTest, RemovedSurfaceHasNoZone)
{
    AddOutput(group, 1280, 720);
    QoxVirtualScreenOutput* kept = AddSurface(group, {{0.0f, 0.0f}, {0.5f, 0.5f}}, {{0.0f, 0.0f}, {0.5f, 0.5f}});
    QoxVirtualScreenOutput* gone = AddSurface(group, {{0.2f, 0.0f}, {0.2f, 0.5f}}, {{0.2f, 0.0f}, {0.2f, 0.5f}});
    ASSERT_EQ(canvas->GetZones().size(), 2u);

    // True takes the surface out and false puts it back under the same id. The object lives on in
    // between, which is why it can still be asked for its id.
    group->RemoveVirtualScreen(true, gone->GetId());
    ASSERT_EQ(canvas->GetZones().size(), 1u);
    // A zone carries the id of the sampling side, not that of the surface itself.
    EXPECT_EQ(canvas->GetZones()[0].zoneId, kept->GetSampling()->GetId().value);
    group->RemoveVirtualScreen(false, gone->GetId());
    EXPECT_EQ(canvas->GetZones().size(), 2u);
}

TEST_F(CanvasTest, CanvasResolutionFollowsTheLargestGroupPerSide)
{
    AddOutput(group, 1920, 1080);
    group->SetCanvasSize(1920, 1080);
    QoxOutputGroup* second = manager.CreateOutputGroup(false);
    AddOutput(second, 1280, 1200);
    CanvasRecorder recorder(canvas->GetNotifier());
    second->SetCanvasSize(1280, 1200);

    // The larger value wins on each side separately: max(1920, 1280) by max(1080, 1200) gives 1920
    // x 1200, a size neither group has. The group resolution and the aspect ratio follow the group
    // that has just changed, 1280 x 1200.
    EXPECT_EQ(canvas->GetCanvasResolution(), (Zel::Vector2D<int>{1920, 1200}));
    EXPECT_EQ(canvas->GetGroupCanvasResolution(), (Zel::Vector2D<int>{1280, 1200}));
    ASSERT_EQ(recorder.Kinds(), (std::vector<uint8_t>{0, 1}));
    EXPECT_EQ(recorder.payloads[0].groupCanvasResolution, (Zel::Vector2D<int32_t>{1280, 1200}));
    EXPECT_FLOAT_EQ(canvas->GetAspectRatio().x, 1280.0f / 1200.0f);
}

TEST_F(CanvasTest, RenameReachesTheZoneUnlessTooLong)
{
    AddOutput(group, 800, 600);
    QoxVirtualScreenOutput* surface = AddSurface(group, {{0.0f, 0.0f}, {0.5f, 0.5f}}, {{0.0f, 0.0f}, {0.5f, 0.5f}});
    CanvasRecorder recorder(canvas->GetNotifier());

    surface->SetName("Façade", true);
    // A rename sends kind 2 alone and updates the existing zone without a regeneration.
    ASSERT_EQ(recorder.Kinds(), (std::vector<uint8_t>{2}));
    EXPECT_EQ(recorder.payloads[0].samplingId, surface->GetSampling()->GetId());
    EXPECT_EQ(std::wstring(canvas->GetZones()[0].name), L"Façade");

    surface->SetName(std::string(300, 'x'), true);
    // 300 characters are too many: no notice is sent and the zone keeps its earlier name. The
    // surface itself does take the new name, as the regeneration below shows.
    EXPECT_EQ(recorder.Kinds(), (std::vector<uint8_t>{2}));
    EXPECT_EQ(std::wstring(canvas->GetZones()[0].name), L"Façade");

    // A regeneration writes at most 127 characters.
    group->SetCanvasSize(800, 600);
    // The string is read up to its terminator, so the shortened name must still end in one.
    EXPECT_EQ(std::wstring(canvas->GetZones()[0].name).size(), 127u);
}

// A sampling box of no width would divide by zero; the render takes the whole group canvas.
TEST_F(CanvasTest, SamplingOfNoSizeRendersTheGroupCanvas)
{
    AddOutput(group, 1024, 768);
    // The output box is ordinary and just the sampling half size is zero, so both sides take the
    // fallback, 1024 x 768.
    AddSurface(group, {{0.0f, 0.0f}, {0.5f, 0.5f}}, {{0.0f, 0.0f}, {0.0f, 0.0f}});
    group->SetCanvasSize(1024, 768);
    ASSERT_EQ(canvas->GetZones().size(), 1u);
    EXPECT_EQ(canvas->GetZones()[0].values[0], 1024);
    EXPECT_EQ(canvas->GetZones()[0].values[1], 768);
}

// A document can hold an output box far larger than any canvas: it covers
// the whole group canvas, in place of a conversion that overflows.
TEST_F(CanvasTest, HugeOutputBoxesCoverTheGroupCanvas)
{
    AddOutput(group, 1920, 1080);
    // A half size of 5.5e10 spans 5.5e10 * 1920, about 1.06e14 pixels, far beyond a 32-bit
    // integer, while the height stays ordinary.
    AddSurface(group, {{0.0f, 0.0f}, {5.5e10f, 0.5f}}, {{0.0f, 0.0f}, {0.5f, 0.5f}});
    canvas->RegenerateCanvasZones(nullptr, true);
    ASSERT_EQ(canvas->GetZones().size(), 1u);
    const auto& record = group->GetVirtualScreenOutputs().begin()->second->GetSampling()->GetRenderZoneInfo();
    const int width = group->GetGroupCanvasResolution().x;
    // Keeps the halving below meaningful: on a canvas still at its unit size 1 / 2 would be 0.
    ASSERT_GT(width, 2);
    EXPECT_EQ(record.sourceSize[0], width);
    // The sampling box spans half the width, so the zone is half as wide as the source.
    EXPECT_EQ(record.zoneSize[0], width / 2);
}

} // namespace
