#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "EngineTestSupport.h"
#include "Engine/CustomSoftEdgeSettings.h"
#include "Engine/GeometricCorrectionSettings.h"
#include "Engine/Graph/SoftEdgeSetupPatterns.h"
#include "Engine/Graph/XevGlobalSoftEdgeKeyStoneElement.h"
#include "Engine/Graph/XevGraph.h"
#include "GraphRenderFixture.h"
#include "GPU/RenderTargetPool.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "OffscreenGLSupport.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "System/PixelBuffer.h"
#include "ZelTest/BgraPixels.h"

namespace {

using ZelTest::Bgra;

constexpr int kWallWidth = 200;

Bgra At(const std::vector<Bgra>& pixels, int x, int y)
{
    return pixels.at(static_cast<size_t>(y) * kWallWidth + static_cast<size_t>(x));
}

// The element on an off-screen renderer of 200 x 20 pixels, fed a picture
// whose red channel rises with u (255 u) and whose green is full, so a pixel
// of the output tells both what part of the picture it shows (red / green)
// and how much a ramp dimmed it (green).
class SoftEdgeElementTest : public OffscreenElementTest<kWallWidth, 20> {
protected:
    void SetUp() override
    {
        OffscreenElementTest::SetUp();
        master_ = MasterControl::Instance();
        renderer_->BeginFrame();
        bitmap_ = OffscreenGL::RisingRedPicture(kWidth, kHeight);
        picture_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap_.get(), 0);
        ASSERT_NE(picture_, nullptr);
        renderer_->EndFrame();
        sink_ = std::make_shared<InputTexturePin>(&element_);
        ConnectPins(sink_, element_.GetOutputPin());
    }

    void ReleaseGPUObjects() override
    {
        element_.Uninit();
        sink_->Disconnect();
        picture_.reset();
    }

    void SetWall(int32_t columns, int32_t rows)
    {
        Preferences::Record record = *Preferences::Instance()->GetSnapshot();
        record.softEdgeX = columns;
        record.softEdgeY = rows;
        Preferences::Instance()->SetSettings(record);
    }
    void Set(MasterControl::Parameter parameter, float value) { master_->GetVariable(parameter)->SetValue(value); }

    void Init(uint8_t displayOutputMode = 0)
    {
        renderer_->BeginFrame();
        ASSERT_TRUE(element_.Init({renderer_.get(), pool_.get(), nullptr, displayOutputMode}));
        renderer_->EndFrame();
    }

    // One frame; the output's pixels, top row first (none when the output is
    // not a render target).
    std::vector<Bgra> RunFrame()
    {
        renderer_->BeginFrame();
        double elapsed = 0.0;
        element_.BeforeFrame(elapsed);
        element_.GetInputPin()->SetTexture(picture_.get());
        element_.ProcessElement();
        GPU_OLD::Texture2D* out = sink_->GetTexture();
        std::vector<Bgra> pixels =
            out != picture_.get() ? OffscreenGL::ReadTopFirst(*renderer_, out) : std::vector<Bgra>{};
        pool_->Recycle();
        renderer_->EndFrame();
        return pixels;
    }

    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> picture_;
    MasterControl* master_ = nullptr;
    XevGlobalSoftEdgeKeyStoneElement element_{nullptr};
    std::shared_ptr<InputTexturePin> sink_;
};

// Within a few steps of the 8-bit targets and the filtered ramp texels.
void ExpectNear(const Bgra& pixel, double red, double green, int x)
{
    EXPECT_NEAR(pixel.r, red, 3.0) << "x " << x << " " << pixel;
    EXPECT_NEAR(pixel.g, green, 3.0) << "x " << x << " " << pixel;
    EXPECT_EQ(pixel.b, 0) << "x " << x;
}

// A 2 x 1 wall with the global width 1 and curve 1: each cell shows
// 1 / (2 x 0.775) of the picture, the right cell from u = 0.355; each side
// of the seam fades over 0.225 of the target with the ramp
// (2h)^3.2 ^ (1 / 2.2), h from 0 at the seam to 0.5 at 0.225 away.
double GlobalFade(double x)
{
    const double h = std::fabs(x - 0.5) / 0.45;
    return h >= 0.5 ? 1.0 : std::pow(std::pow(2.0 * h, 3.2), 1.0 / 2.2);
}
double ShownU(double x)
{
    return x < 0.5 ? x / 0.5 * 0.645161 : 0.354839 + (x - 0.5) / 0.5 * 0.645161;
}

TEST_F(SoftEdgeElementTest, NeutralSettingsHandOnTheInputTextureItself)
{
    SetWall(2, 1); // width 0: no overlap either
    Init();
    RunFrame();
    EXPECT_TRUE(element_.IsPassThrough());
    EXPECT_EQ(sink_->GetTexture(), picture_.get());
    EXPECT_EQ(element_.GetSoftEdgeSettings().columns, 2);
}

TEST_F(SoftEdgeElementTest, DegenerateAndHugeWallsAreClamped)
{
    SetWall(0, -3);
    Set(MasterControl::kSoftEdgeWidth, 1.0F);
    Init();
    RunFrame();
    EXPECT_EQ(element_.GetSoftEdgeSettings().columns, 1);
    EXPECT_EQ(element_.GetSoftEdgeSettings().rows, 1);
    EXPECT_EQ(sink_->GetTexture(), picture_.get());

    SetWall(100000, 100000);
    const std::vector<Bgra> pixels = RunFrame();
    EXPECT_EQ(element_.GetSoftEdgeSettings().columns, XevGlobalSoftEdgeKeyStoneElement::kMaxWallSide);
    EXPECT_EQ(element_.GetWarpMeshes().GetMeshCount(), 64 * 64);
    EXPECT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
}

TEST_F(SoftEdgeElementTest, VideoMappingOutputPassesThroughWhateverTheSettings)
{
    SetWall(2, 1);
    Set(MasterControl::kSoftEdgeWidth, 1.0F);
    Set(MasterControl::kKeystoneX1, 0.5F);
    Init(1);
    RunFrame();
    EXPECT_EQ(sink_->GetTexture(), picture_.get());
    // No settings were read.
    EXPECT_EQ(element_.GetSoftEdgeSettings().columns, 1);
    EXPECT_EQ(element_.GetGlobalRamp(), nullptr);
}

TEST_F(SoftEdgeElementTest, ATwoByOneWallOverlapsItsCellsAndFadesTheSeam)
{
    SetWall(2, 1);
    Set(MasterControl::kSoftEdgeWidth, 1.0F);
    Set(MasterControl::kSoftEdgeCurve, 1.0F);
    Init();
    const std::vector<Bgra> pixels = RunFrame();
    ASSERT_FALSE(element_.IsPassThrough());
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    for (const int x : {5, 20, 50, 60, 80, 95, 99, 100, 104, 120, 140, 160, 194}) {
        const double centre = (x + 0.5) / kWidth;
        const double fade = GlobalFade(centre);
        ExpectNear(At(pixels, x, kHeight / 2), 255.0 * ShownU(centre) * fade, 255.0 * fade, x);
    }
    // Both sides of the seam are dark and the picture part around u = 0.5
    // is shown twice, once by each cell.
    EXPECT_LE(At(pixels, 99, 0).g, 2);
    EXPECT_LE(At(pixels, 100, kHeight - 1).g, 2);
    // The global ramp: black at its dark end, white from its middle on.
    const PixelBuffer* ramp = element_.GetGlobalRamp();
    ASSERT_NE(ramp, nullptr);
    EXPECT_EQ(ZelTest::PixelOf(*ramp, 0, 0), (Bgra{0, 0, 0, 255}));
    EXPECT_EQ(ZelTest::PixelOf(*ramp, 256, 1), (Bgra{255, 255, 255, 255}));
    EXPECT_EQ(ZelTest::PixelOf(*ramp, 511, 0), (Bgra{255, 255, 255, 255}));
}

TEST_F(SoftEdgeElementTest, CustomEdgesLikeTheMasterDrawTheSameAndAWidthChangeComputesNoRamp)
{
    SetWall(2, 1);
    SoftEdgeSettingsRecord values;
    values.columns = 2;
    values.rows = 1;
    values.width = 1.0F;
    values.curve = 1.0F;
    CustomSoftEdgeSettings& custom = master_->GetCustomSoftEdgeSettings();
    custom.SetResolution(2, 1, &values);
    custom.SetUseCustomSettings(true);
    Init();
    std::vector<Bgra> pixels = RunFrame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    // The facing edges (cell 0 right, cell 1 left) have ramps; the others none.
    EXPECT_NE(element_.GetCustomRamp(0, SoftEdgeScreenOutput::kRight), nullptr);
    EXPECT_NE(element_.GetCustomRamp(1, SoftEdgeScreenOutput::kLeft), nullptr);
    EXPECT_EQ(element_.GetCustomRamp(0, SoftEdgeScreenOutput::kLeft), nullptr);
    EXPECT_EQ(element_.GetCustomRampComputations(), 2);
    for (const int x : {20, 80, 95, 104, 120, 160}) {
        const double centre = (x + 0.5) / kWidth;
        const double fade = GlobalFade(centre);
        ExpectNear(At(pixels, x, kHeight / 2), 255.0 * ShownU(centre) * fade, 255.0 * fade, x);
    }

    // Half the width on both facing edges: the cells move, no ramp is computed.
    {
        const auto lock = custom.Lock();
        custom.GetOutput(0)->edges[SoftEdgeScreenOutput::kRight].width = 0.5F;
        custom.GetOutput(1)->edges[SoftEdgeScreenOutput::kLeft].width = 0.5F;
    }
    pixels = RunFrame();
    EXPECT_EQ(element_.GetCustomRampComputations(), 2);
    // Each fade zone now spans 0.1125 of the target and the left cell shows
    // 0.5 / 0.8875 of the picture: x = 70 lies outside the zone, undimmed.
    const double scale = 1.0 - 2.0 * 0.1125 * 0.5;
    ExpectNear(At(pixels, 70, kHeight / 2), 255.0 * (70.5 / kWidth) / 0.5 * (0.5 / scale), 255.0, 70);
    EXPECT_LE(At(pixels, 99, kHeight / 2).g, 2);

    // A gamma change computes that one edge's ramp again.
    {
        const auto lock = custom.Lock();
        custom.GetOutput(1)->edges[SoftEdgeScreenOutput::kLeft].gamma = {1.0F, 1.0F, 1.0F};
    }
    RunFrame();
    EXPECT_EQ(element_.GetCustomRampComputations(), 3);
}

TEST_F(SoftEdgeElementTest, ACustomEdgeOnTheWallsBorderFadesAndIsMarkedToo)
{
    // One projector whose left edge is enabled: it fades although no
    // neighbour faces it.
    CustomSoftEdgeSettings& custom = master_->GetCustomSoftEdgeSettings();
    custom.SetResolution(1, 1, nullptr);
    {
        const auto lock = custom.Lock();
        SoftEdgeFade& left = custom.GetOutput(0)->edges[SoftEdgeScreenOutput::kLeft];
        left.enabled = true;
        left.width = 1.0F;
    }
    custom.SetUseCustomSettings(true);
    Init();
    std::vector<Bgra> pixels = RunFrame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_FALSE(element_.IsPassThrough());
    // Curve 1: the ramp rises over the first 0.225 of the target; the cell
    // shows the whole picture (no neighbour to overlap).
    for (const int x : {0, 20, 40, 100, 180}) {
        const double centre = (x + 0.5) / kWidth;
        const double fade = GlobalFade(0.5 + centre);
        ExpectNear(At(pixels, x, kHeight / 2), 255.0 * centre * fade, 255.0 * fade, x);
    }

    Set(MasterControl::kSoftEdgeSetup, 0.6F);
    pixels = RunFrame();
    // Its overlap mark stands 0.225 of the target inside the left border.
    EXPECT_EQ(At(pixels, 45, 10), (Bgra{0, 0, 255, 0}));
    EXPECT_EQ(At(pixels, 44, 10), (Bgra{255, 255, 255, 0}));
    EXPECT_EQ(At(pixels, 155, 10), (Bgra{255, 255, 255, 0}));
}

TEST_F(SoftEdgeElementTest, TheSetupLevelsShowTheChartTheGridAndTheOverlapMarks)
{
    SetWall(2, 1);
    Set(MasterControl::kSoftEdgeWidth, 1.0F);
    Init();

    Set(MasterControl::kSoftEdgeSetup, 0.2F);
    std::vector<Bgra> pixels = RunFrame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    // The chart passes the soft-edge stage too (the cells opaque): its top
    // band stays white away from the seam, which is dark (curve 0.5: the
    // ramp at 0.0056 is 0.038).
    EXPECT_EQ(At(pixels, 10, 0), (Bgra{255, 255, 255, 255}));
    EXPECT_LE(At(pixels, 100, 0).g, 12);

    Set(MasterControl::kSoftEdgeSetup, 0.6F);
    pixels = RunFrame();
    // White with red marks 2 pixels wide at x = 0.275 and 0.725 of the target.
    const Bgra white{255, 255, 255, 0};
    const Bgra red{0, 0, 255, 0};
    EXPECT_EQ(At(pixels, 30, 5), white);
    EXPECT_EQ(At(pixels, 55, 5), red);
    EXPECT_EQ(At(pixels, 56, 5), red);
    EXPECT_EQ(At(pixels, 57, 5), white);
    EXPECT_EQ(At(pixels, 145, 5), red);
    EXPECT_EQ(At(pixels, 100, 5), white);

    Set(MasterControl::kSoftEdgeSetup, 0.4F);
    Set(MasterControl::kSoftEdgeWidth, 0.0F);
    pixels = RunFrame();
    // The alignment grid: white with blue lines at every third of a column.
    const Bgra blue{255, 0, 0, 0};
    EXPECT_EQ(At(pixels, 50, 5), white);
    EXPECT_EQ(At(pixels, 33, 8), blue);
    EXPECT_EQ(At(pixels, 32, 8), blue);
    EXPECT_EQ(At(pixels, 66, 5), blue);
}

TEST_F(SoftEdgeElementTest, TheChartIsKeptForTheWallItWasBuiltForUntilUninit)
{
    SetWall(2, 1);
    Set(MasterControl::kSoftEdgeSetup, 0.2F);
    Init();
    const Bgra white{255, 255, 255, 0};
    const Bgra black{0, 0, 0, 0};
    std::vector<Bgra> pixels = RunFrame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    // The seam's lines in the top band: black at x = 0.5, red 30 pixels left,
    // blue 30 pixels right.
    EXPECT_EQ(At(pixels, 100, 0), black);
    EXPECT_EQ(At(pixels, 70, 0), (Bgra{0, 0, 255, 0}));
    EXPECT_EQ(At(pixels, 130, 0), (Bgra{255, 0, 0, 0}));
    EXPECT_EQ(At(pixels, 101, 0), white);

    SetWall(1, 1);
    pixels = RunFrame();
    EXPECT_EQ(At(pixels, 100, 0), black);

    renderer_->BeginFrame();
    element_.Uninit();
    renderer_->EndFrame();
    Init();
    pixels = RunFrame();
    EXPECT_EQ(At(pixels, 100, 0), white);
}

TEST_F(SoftEdgeElementTest, TheChartsRectanglesMarkEachSeam)
{
    const std::vector<SoftEdgeSetupPatterns::Rect> chart = SoftEdgeSetupPatterns::TestChart(3, 1, {300, 100});
    // Three bands, six lines per seam for two seams, 24 colour steps.
    ASSERT_EQ(chart.size(), 3U + 12U + 24U);
    EXPECT_FLOAT_EQ(chart[3].position.x, 1.0F / 3.0F - 0.1F);
    EXPECT_FLOAT_EQ(chart[5].position.x, 1.0F / 3.0F);
    EXPECT_FLOAT_EQ(chart[7].position.x, 1.0F / 3.0F + 0.1F);
    EXPECT_FLOAT_EQ(chart[7].colour.z, 1.0F);
    // The grey row steps from 0.75 down to 0.
    EXPECT_FLOAT_EQ(chart.back().colour.x, 0.0F);
    EXPECT_FLOAT_EQ(chart[chart.size() - 4].colour.y, 0.75F);
    // A second row of projectors adds side bands and six lines per row seam.
    EXPECT_EQ(SoftEdgeSetupPatterns::TestChart(3, 2, {300, 100}).size(), chart.size() + 2U + 6U);

    const auto grid = SoftEdgeSetupPatterns::AlignmentGrid(1, 1, {300, 100});
    // 4 vertical and 3 horizontal lines, 12 crossings of four sides each.
    ASSERT_EQ(grid.size(), 4U + 3U + 48U);
    EXPECT_FLOAT_EQ(grid[7].colour.x, 0.0F);  // crossing 0 black
    EXPECT_FLOAT_EQ(grid[11].colour.x, 1.0F); // crossing 1 red
}

TEST_F(SoftEdgeElementTest, TheTopLeftKeystoneCornerMovesHalfwayRight)
{
    Set(MasterControl::kKeystoneX1, 1.0F);
    Init();
    const std::vector<Bgra> pixels = RunFrame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    EXPECT_EQ(element_.GetAppliedKeystone()[0], 1.0F);
    // Top row: nothing left of the middle, the picture's right end stays.
    EXPECT_EQ(At(pixels, 10, 0), (Bgra{0, 0, 0, 0}));
    EXPECT_EQ(At(pixels, 90, 0), (Bgra{0, 0, 0, 0}));
    EXPECT_EQ(At(pixels, 199, 0).g, 255);
    EXPECT_GE(At(pixels, 199, 0).r, 250);
    // Bottom row: the whole picture.
    EXPECT_EQ(At(pixels, 10, kHeight - 1).g, 255);
    EXPECT_LE(At(pixels, 10, kHeight - 1).r, 20);
    // Back to 0: the input itself again.
    Set(MasterControl::kKeystoneX1, 0.0F);
    RunFrame();
    EXPECT_EQ(sink_->GetTexture(), picture_.get());
}

TEST_F(SoftEdgeElementTest, APerProjectorWarpGridMovesThePicture)
{
    GeometricCorrectionSettings& geometry = master_->GetGeometricCorrectionSettings();
    {
        const auto lock = geometry.Lock();
        geometry.SetOutputCount(1);
        GeometricCorrectionOutput& grid = *geometry.GetOutput(0);
        grid.SetType(GeometricCorrectionOutput::kLinear, true);
        // Squeezed into the left half.
        for (int32_t r = 0; r < grid.GetRowCount(); ++r) {
            for (int32_t c = 0; c < grid.GetColumnCount(); ++c) {
                grid.GetControlPoint(c, r)->pos_x *= 0.5F;
            }
        }
        grid.MarkChanged();
    }
    Init();
    std::vector<Bgra> pixels = RunFrame();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    ExpectNear(At(pixels, 50, 10), 255.0 * 2.0 * 50.5 / kWidth, 255.0, 50);
    EXPECT_EQ(At(pixels, 150, 10), (Bgra{0, 0, 0, 0}));

    // One change of the grid: only its mesh follows.
    {
        const auto lock = geometry.Lock();
        GeometricCorrectionOutput& grid = *geometry.GetOutput(0);
        for (int32_t r = 0; r < grid.GetRowCount(); ++r) {
            for (int32_t c = 0; c < grid.GetColumnCount(); ++c) {
                grid.GetControlPoint(c, r)->pos_x = grid.GetControlPoint(c, r)->tex_u;
            }
        }
        grid.MarkChanged();
    }
    pixels = RunFrame();
    ExpectNear(At(pixels, 150, 10), 255.0 * 150.5 / kWidth, 255.0, 150);
}

TEST(KeystonePositions, CornerDisplacementsSpreadBilinearly)
{
    // 2 x 2 cells over -1..1.
    std::vector<float> rest;
    for (int j = 0; j <= 2; ++j) {
        for (int i = 0; i <= 2; ++i) {
            rest.insert(rest.end(), {-1.0F + static_cast<float>(i), 1.0F - static_cast<float>(j), 0.0F});
        }
    }
    KeystoneCornerValues corners{};
    corners[0] = 1.0F; // top-left x
    corners[5] = 0.5F; // bottom-right y
    const std::vector<float> moved = ComputeKeystonePositions(rest, 2, corners, {});
    ASSERT_EQ(moved.size(), rest.size());
    EXPECT_FLOAT_EQ(moved[0], 0.0F);          // top-left x: halfway across
    EXPECT_FLOAT_EQ(moved[3], 0.5F);          // top middle: half of it
    EXPECT_FLOAT_EQ(moved[6], 1.0F);          // top-right stays
    EXPECT_FLOAT_EQ(moved[3 * 8 + 1], -0.5F); // bottom-right y moves up a quarter
    EXPECT_FLOAT_EQ(moved[3 * 6 + 1], -1.0F); // bottom-left stays
    EXPECT_FLOAT_EQ(moved[3 * 4], 0.25F);     // centre x: a quarter of top-left's
}

} // namespace

// The media-server graph with one layer showing a red picture, run into a
// 2 x 1 soft-edge wall on an off-screen renderer; GPU level 0, the blender's
// fixed-function draw, so that the picture reaches the wall without the
// blend programs.
class SoftEdgeWallGraphTest : public GraphRenderFixture<kWallWidth, 20> {
protected:
    // The main-out picture of one frame, top row first.
    std::vector<Bgra> MainOutTopFirst()
    {
        renderer_->BeginFrame();
        graph_->ProcessFrame();
        std::vector<Bgra> pixels = OffscreenGL::ReadTopFirst(*renderer_, graph_->GetMainOutTexture());
        pool_->Recycle();
        renderer_->EndFrame();
        return pixels;
    }
};

TEST_F(SoftEdgeWallGraphTest, TheMainOutputOfATwoByOneWallFadesAtTheSeam)
{
    Preferences::Record record = *Preferences::Instance()->GetSnapshot();
    record.softEdgeX = 2;
    record.softEdgeY = 1;
    Preferences::Instance()->SetSettings(record);
    MasterControl* master = MasterControl::Instance();
    master->GetVariable(MasterControl::kSoftEdgeWidth)->SetValue(1.0F);
    master->GetVariable(MasterControl::kSoftEdgeCurve)->SetValue(1.0F);
    Build(1);
    EngineTest::Show(*Project::Instance()->GetLayer(0), kRed);

    const std::vector<Bgra> pixels = MainOutTopFirst();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(kWidth * kHeight));
    for (const int x : {5, 50, 80, 99, 100, 120, 150, 194}) {
        const double fade = 255.0 * GlobalFade((x + 0.5) / kWidth);
        EXPECT_NEAR(At(pixels, x, kHeight / 2).r, fade, 3.0) << "x " << x;
        EXPECT_EQ(At(pixels, x, kHeight / 2).g, 0) << "x " << x;
    }
    // The master preview shows the picture before the wall's soft edges.
    EXPECT_NE(graph_->GetPreviewTexture(), graph_->GetMainOutTexture());
}
