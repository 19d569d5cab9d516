/*
 * Draws a picture of four coloured quarters through one mapping element and reads the result back
 * pixel by pixel. The fixture starts the element at level 2; a test then sets layer parameters,
 * calls Frame with an input texture and looks at the returned pointer or its pixels. Getting the
 * input pointer itself back means the element drew nothing, so comparing pointers is the test for
 * pass-through. The depth rule is checked on its own, without the fixture.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Engine/Graph/XevMappingElement.h"
#include "LayerLookGLTestSupport.h"
#include "Renderer/GPUSurface.h"
#include "Renderer/Mesh.h"

namespace {

class XevMappingElementTest : public LayerLookGLTest {
protected:
    void SetUp() override
    {
        LayerLookGLTest::SetUp();
        SetLevel(2);
        // The shared resources are set up before Init and released after the element's Uninit;
        // keep the two orders mirrored. A failed ASSERT here makes gtest skip the test body.
        ASSERT_TRUE(XevMappingElement::InitSharedResources(renderer_.get()));
        Wire(element_);
        ASSERT_TRUE(element_.Init(context_));
        ASSERT_TRUE(element_.Start(0.0));
    }

    void UninitElement() override
    {
        element_.Uninit();
        XevMappingElement::ReleaseSharedResources();
    }

    // Takes the address of recordPointer_, not its value, so a test can set the pointer to null
    // and back and the element sees the change in the next frame.
    XevMappingElement element_{&layer_, 3, &recordPointer_};
};

TEST_F(XevMappingElementTest, NeutralOrInvisibleLayersPassTheVeryInputTexture)
{
    EXPECT_EQ(element_.GetName(), "XevMappingElement 3");
    GPU_OLD::Texture2D* picture = Quarters();
    EXPECT_EQ(Frame(element_, picture), picture);
    EXPECT_TRUE(element_.IsPassThrough());

    // Transparency 0 passes whatever else is set.
    Set(Layer::kPositionX, 0.9F);
    Set(Layer::kShape, 48.0F / 255.0F);
    Set(Layer::kKeystoneX1, 0.3F);
    layer_.SetTransparency(0.0F);
    EXPECT_EQ(Frame(element_, picture), picture);

    // Without an output record nothing is drawn either.
    layer_.SetTransparency(1.0F);
    recordPointer_ = nullptr;
    EXPECT_EQ(Frame(element_, picture), picture);
    recordPointer_ = &record_;
    GPU_OLD::Texture2D* drawn = Frame(element_, picture);
    ASSERT_NE(drawn, nullptr);
    EXPECT_NE(drawn, picture);
    EXPECT_EQ(drawn->GetWidth(), kSide);
    // No input: nothing goes on.
    EXPECT_EQ(Frame(element_, nullptr), nullptr);
    // An output of no pixels draws nothing and passes the picture.
    record_.size = {0, 0};
    EXPECT_EQ(Frame(element_, picture), picture);
}

struct PlacementCase {
    std::string name;
    std::vector<std::pair<Layer::Parameter, float>> settings;
    // (x, y) from the top-left and the colour expected there.
    std::vector<std::pair<std::pair<int, int>, Pixel>> expected;
    uint8_t level = 2;
};

TEST_F(XevMappingElementTest, PlacementParametersMoveTurnScaleKeystoneAndTileThePicture)
{
    // Red, green, blue and white are the quarters, row by row from the top left, on 16 x 16
    // pixels. A value of 0.5 means no shift and no turn: position 0.75 shifts by 8 pixels, so the
    // red of (4, 4) lands on (12, 4). Tiling 0.1 repeats the picture after 8 pixels, so (10, 10)
    // is red like (2, 2), whereas at level 1 it is the white of the single picture.
    const std::vector<PlacementCase> cases = {
        {"moved right by half", {{Layer::kPositionX, 0.75F}},
         {{{4, 4}, kClear}, {{12, 4}, kRed}, {{12, 12}, kBlue}}},
        {"moved down by half", {{Layer::kPositionY, 0.75F}},
         {{{4, 4}, kClear}, {{4, 12}, kRed}, {{12, 12}, kGreen}}},
        {"a quarter turn clockwise", {{Layer::kRotationZ, 0.75F}},
         {{{12, 4}, kRed}, {{12, 12}, kGreen}, {{4, 12}, kWhite}, {{4, 4}, kBlue}}},
        {"half a turn about x", {{Layer::kRotationX, 1.0F}},
         {{{4, 12}, kRed}, {{4, 4}, kBlue}, {{12, 4}, kWhite}}},
        {"half a turn about y", {{Layer::kRotationY, 1.0F}},
         {{{12, 4}, kRed}, {{4, 4}, kGreen}, {{4, 12}, kWhite}}},
        {"half size", {{Layer::kSizeX, 0.5F}, {Layer::kSizeY, 0.5F}},
         {{{1, 1}, kClear}, {{14, 14}, kClear}, {{5, 5}, kRed}, {{10, 5}, kGreen}, {{5, 10}, kBlue},
          {{10, 10}, kWhite}}},
        {"half size across only", {{Layer::kSizeX, 0.5F}},
         {{{1, 8}, kClear}, {{5, 1}, kRed}, {{10, 14}, kWhite}}},
        // The top-left corner pulled right by a quarter of the width: the
        // picture follows it (warp) or stays and is cut (crop).
        {"keystone warp", {{Layer::kKeystoneX1, 0.5F}}, {{{1, 0}, kClear}, {{9, 0}, kRed}, {{9, 15}, kWhite}}},
        {"keystone crop", {{Layer::kKeystoneX1, 0.5F}, {Layer::kKeystoneMode, 1.0F}},
         {{{1, 0}, kClear}, {{9, 0}, kGreen}, {{9, 15}, kWhite}}},
        {"keystone bottom-right corner raised", {{Layer::kKeystoneY4, 0.5F}},
         {{{15, 15}, kClear}, {{0, 15}, kBlue}, {{15, 0}, kGreen}}},
        {"tiled twice", {{Layer::kTiling, 0.1F}},
         {{{2, 2}, kRed}, {{6, 2}, kGreen}, {{10, 2}, kRed}, {{6, 6}, kWhite}, {{10, 10}, kRed}, {{14, 14}, kWhite}}},
        {"no tiling below level 2", {{Layer::kTiling, 0.1F}}, {{{2, 2}, kRed}, {{10, 10}, kWhite}}, 1},
        // A cube of edge 1.5 x (0.4 + 0.8) / 2: its front face reaches from
        // pixel 4 to 11 and shows the whole picture, lit face on.
        {"cube of the mean size", {{Layer::kShape, 48.0F / 255.0F}, {Layer::kSizeX, 0.4F}, {Layer::kSizeY, 0.8F}},
         {{{3, 8}, kClear}, {{12, 8}, kClear}, {{8, 3}, kClear}, {{5, 5}, kRed}, {{10, 5}, kGreen}, {{5, 10}, kBlue},
          {{10, 10}, kWhite}}},
        {"far behind", {{Layer::kPositionZ, 1.0F}}, {{{2, 2}, kClear}, {{13, 13}, kClear}, {{8, 2}, kClear}}},
    };
    GPU_OLD::Texture2D* picture = Quarters();
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        EngineTest::SetNeutralLook(layer_);
        // These rows go back to 0 so that no case inherits a value from the one before; rotation
        // mode 0 is the one that reads the parameter as an angle. A new case that sets a row reset
        // neither here nor by the neutral look needs that row added.
        for (const Layer::Parameter row :
             {Layer::kRotationXMode, Layer::kRotationYMode, Layer::kRotationZMode, Layer::kShape, Layer::kTiling,
              Layer::kKeystoneMode, Layer::kKeystoneX1, Layer::kKeystoneY4}) {
            Set(row, 0.0F);
        }
        for (const auto& [row, value] : c.settings) {
            Set(row, value);
        }
        SetLevel(c.level);
        GPU_OLD::Texture2D* drawn = Frame(element_, picture);
        ASSERT_NE(drawn, picture);
        const std::vector<Pixel> pixels = ReadAll(drawn);
        for (const auto& [where, colour] : c.expected) {
            EXPECT_EQ(At(pixels, where.first, where.second), colour) << "at " << where.first << ", " << where.second;
        }
    }
}

TEST_F(XevMappingElementTest, ASphereIsDrawnLitInTheMiddle)
{
    Set(Layer::kShape, 80.0F / 255.0F);
    const std::vector<Pixel> pixels = ReadAll(Frame(element_, Picture({1.0F, 1.0F, 1.0F, 1.0F})));
    EXPECT_EQ(At(pixels, 1, 1), kClear);
    EXPECT_EQ(At(pixels, 14, 14), kClear);
    // Face on to the light the picture keeps its colour.
    EXPECT_EQ(At(pixels, 8, 8), kWhite);
}

TEST_F(XevMappingElementTest, SpinTurnsFiveHalfTurnsASecondAndWrapsOnce)
{
    Set(Layer::kRotationZMode, 1.0F);
    Set(Layer::kRotationZ, 1.0F);
    GPU_OLD::Texture2D* picture = Quarters();
    // The element was started at 0.0, so this frame adds 0.1 s x 5 = 0.5 half turns.
    Frame(element_, picture, 0.1);
    EXPECT_FALSE(element_.IsPassThrough());
    EXPECT_NEAR(element_.GetAngles()[2], 0.5F, 1e-5F);
    // Half a half turn: the quarter turn clockwise.
    const std::vector<Pixel> pixels = ReadAll(sink_->GetTexture());
    EXPECT_EQ(At(pixels, 12, 4), kRed);
    EXPECT_EQ(At(pixels, 4, 4), kBlue);
    Frame(element_, picture, 0.2);
    EXPECT_NEAR(element_.GetAngles()[2], 1.0F, 1e-5F);
    Frame(element_, picture, 0.3);
    // 1.0 + 0.5 goes past the end and wraps to exactly -1.0. The excess is dropped; carrying it
    // over would give -0.5.
    EXPECT_FLOAT_EQ(element_.GetAngles()[2], -1.0F);
    // Back in angle mode the parameter is the angle again.
    Set(Layer::kRotationZMode, 0.0F);
    Set(Layer::kRotationZ, 0.5F);
    EXPECT_EQ(Frame(element_, picture, 0.4), picture);
}

TEST_F(XevMappingElementTest, TheKeystoneGridIsUploadedOnlyWhenACornerOrTheModeChanges)
{
    GPU_OLD::Texture2D* picture = Quarters();
    Set(Layer::kKeystoneX2, 0.25F);
    Frame(element_, picture);
    Frame(element_, picture);
    // The count runs on over the whole test. Here the second frame, with the same corner, has
    // added nothing.
    EXPECT_EQ(element_.GetGridUploads(), 1);
    Set(Layer::kKeystoneMode, 1.0F);
    Frame(element_, picture);
    EXPECT_EQ(element_.GetGridUploads(), 2);
    Set(Layer::kKeystoneY3, 0.1F);
    Frame(element_, picture);
    Frame(element_, picture);
    EXPECT_EQ(element_.GetGridUploads(), 3);
    // Corner 2 acts on the bottom-left vertex of the grid.
    GPU_OLD::Mesh* mesh = element_.GetKeystoneGrid()->GetMesh();
    // A vertex has 3 floats and a grid row 31 vertices, so this skips 30 rows, 2790 floats, to the
    // first vertex of row 30. Its x is -1 + 0.25 = -0.75; y stays at -1 because Y2 was not set.
    const float* bottomLeft = mesh->GetPositions() + 3 * (30 * 31);
    EXPECT_FLOAT_EQ(bottomLeft[0], -0.75F);
    EXPECT_FLOAT_EQ(bottomLeft[1], -1.0F);
}

TEST(XevMappingDepthTest, TheDepthRuleRecedesFastBehind)
{
    EXPECT_FLOAT_EQ(XevMappingElement::Depth(1.0F, 2.4F), 2.4F);
    // In front the depth is the product of the two arguments: 0.5 x 1.6 = 0.8.
    EXPECT_FLOAT_EQ(XevMappingElement::Depth(0.5F, 1.6F), 0.8F);
    EXPECT_FLOAT_EQ(XevMappingElement::Depth(-1.0F, 2.4F), -24.0F);
    EXPECT_FLOAT_EQ(XevMappingElement::Depth(-1.0F, 1.6F), -24.0F);
    // This is -2 - 0.9 = -2.9, a small part of the -24 reached at -1, where the second argument no
    // longer matters.
    EXPECT_FLOAT_EQ(XevMappingElement::Depth(-0.5F, 2.4F), 0.25F * (1.0F - 9.0F) - 2.4F * 0.5F * 0.75F);
}

} // namespace
