/*
 * Checks how a requested picture size is reduced to what the renderer, the setup data and the
 * texture limit allow. The tests set limits through the shared preferences and setup objects, then
 * pass sizes through a sizer and compare the results. TearDown deletes these shared objects so
 * that limits do not carry over into the next test.
 */
#include <gtest/gtest.h>

#include <utility>

#include "Application/XevVisualSizer.h"
#include "Engine/GPUEnginePreferencesService.h"
#include "ModelServicesFixture.h"
#include "System/SetupData.h"

namespace {

using Size = std::pair<int32_t, int32_t>;

// AdjustSize changes both numbers in place, so this works on a copy and returns it for comparison.
Size Adjusted(VisualSizer& sizer, Size size)
{
    sizer.AdjustSize(size.first, size.second);
    return size;
}

class VisualSizerTest : public ModelServicesTest {
protected:
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        ASSERT_TRUE(SetupData::GetInstance()->SetApplicationTitle(L"Sizer Test"));
        gpu_ = GPUEnginePreferencesService::Instance();
        gpu_->SetMaxTextureSize(4096);
    }
    void TearDown() override
    {
        delete XevVisualSizer::Existing();
        delete GPUEnginePreferencesService::Existing();
        delete SetupData::Existing();
        ModelServicesTest::TearDown();
    }
    GPUEnginePreferencesService* gpu_ = nullptr;
};

TEST_F(VisualSizerTest, FlashRendersAtTheRendererSizeWithinItsMaxima)
{
    FlashSizer flash;
    EXPECT_EQ(flash.GetMaxWidth(), 1920);
    EXPECT_EQ(flash.GetMaxHeight(), 1080);
    // Oversized renders shrink in proportion: 2000 x 1000 becomes 1920 x 960. A scaled width of
    // 1003 * 0.54 = 541.62 comes out as 540, while 1918 fits and stays as it is. The requested 7 x
    // 7 has no influence.
    const std::pair<Size, Size> cases[] = {
        {{3840, 2160}, {1920, 1080}}, {{2000, 1000}, {1920, 960}}, {{1000, 2000}, {540, 1080}},
        {{1918, 1000}, {1918, 1000}}, {{1003, 2000}, {540, 1080}},
    };
    for (const auto& [render, expected] : cases) {
        gpu_->SetSettings(render.first, render.second);
        EXPECT_EQ(Adjusted(flash, {7, 7}), expected) << render.first << "x" << render.second;
    }
}

TEST_F(VisualSizerTest, FlashMaximaComeFromTheSetupAndMissingOnesAreStored)
{
    SetupData* setup = SetupData::GetInstance();
    // A stored 0 is raised to the lowest width, 8, whereas the absent height is filled in with
    // 1080 and written back.
    ASSERT_TRUE(setup->SetInt(L"MAXFLASHWIDTH_V5", 0));
    FlashSizer flash;
    EXPECT_EQ(flash.GetMaxWidth(), 8);
    int stored = 0;
    EXPECT_TRUE(setup->GetInt(L"MAXFLASHHEIGHT_V5", stored));
    EXPECT_EQ(stored, 1080);
    gpu_->SetSettings(100, 50);
    // 100 x 50 scaled to a width of 8 gives 50 * 8 / 100 = 4.
    EXPECT_EQ(Adjusted(flash, {1, 1}), Size(8, 4));
}

TEST_F(VisualSizerTest, TheOtherSizersKeepToTheirLimits)
{
    XevVisualSizer* sizers = XevVisualSizer::Instance();
    gpu_->SetSettings(1280, 720);
    // Each side is cut by itself here, without keeping the proportions.
    EXPECT_EQ(Adjusted(*sizers->GetSizer(4), {4096, 1024}), Size(1920, 1024));
    EXPECT_EQ(Adjusted(*sizers->GetSizer(4), {8000, 100}), Size(1920, 100));
    // Only the texture limit of 4096 from SetUp applies.
    EXPECT_EQ(Adjusted(*sizers->GetSizer(1), {8000, 3000}), Size(4096, 3000));
    EXPECT_EQ(sizers->GetSizer(1), sizers->GetSizer(2));
    // The width is cut to the renderer's 1280; the height of 500 is below 720 and stays.
    EXPECT_EQ(Adjusted(*sizers->GetSizer(0), {2000, 500}), Size(1280, 500));
    gpu_->SetLimitVisualSize(false);
    EXPECT_EQ(Adjusted(*sizers->GetSizer(0), {2000, 500}), Size(2000, 500));
    EXPECT_NE(dynamic_cast<FlashSizer*>(sizers->GetSizer(3)), nullptr);
    EXPECT_EQ(sizers->GetSizer(5), nullptr);
    XevSnapshotSizer snapshot;
    EXPECT_EQ(Adjusted(snapshot, {1, 2}), Size(260, 196));
}

} // namespace
