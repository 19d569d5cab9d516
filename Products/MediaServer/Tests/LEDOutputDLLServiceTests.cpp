#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "Engine/LED/LEDOutputDLLService.h"
#include "ZelTest/CapturedLog.h"

namespace {

TEST(LEDOutputDLLServiceTest, MergerModesComeFromBandsOfSixteenSteps)
{
    struct Case {
        int step;
        int mode;
    };
    for (const Case& test : {Case{0, 0}, Case{15, 0}, Case{16, 1}, Case{31, 1}, Case{32, 2}, Case{112, 7}, Case{127, 7},
                             Case{128, 8}, Case{239, 8}, Case{240, 9}, Case{255, 9}}) {
        EXPECT_EQ(LEDOutputDLLService::MergerModeFromValue(static_cast<float>(test.step) / 255.0f), test.mode)
            << test.step;
    }
    EXPECT_EQ(LEDOutputDLLService::MergerModeFromValue(-0.5f), 9);
    EXPECT_EQ(LEDOutputDLLService::MergerModeFromValue(std::numeric_limits<float>::quiet_NaN()), 9);
}

TEST(LEDOutputDLLServiceTest, EachModeGoesBackToAValueInsideItsBand)
{
    for (int mode = 0; mode <= 9; ++mode) {
        EXPECT_EQ(LEDOutputDLLService::MergerModeFromValue(LEDOutputDLLService::MergerModeToValue(mode)), mode);
    }
    ZelTest::CapturedLog log;
    EXPECT_FLOAT_EQ(LEDOutputDLLService::MergerModeToValue(10), 247.0f / 255.0f);
    EXPECT_NE(log.Text().find("Invalid Strandel merger mode"), std::string::npos);
}

} // namespace
