#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "UI/XevForcedCrash.h"

namespace {

class XevForcedCrashTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(XevForcedCrashTest, EachValueEndsTheProcessItsWay)
{
    EXPECT_EXIT(CarryOutForcedCrash(1), testing::KilledBySignal(SIGILL), "");
    EXPECT_EXIT(CarryOutForcedCrash(2), testing::KilledBySignal(SIGABRT), "");
    EXPECT_EXIT(CarryOutForcedCrash(3), testing::KilledBySignal(SIGABRT), "std::bad_alloc");
    EXPECT_EXIT(CarryOutForcedCrash(4), testing::KilledBySignal(SIGABRT), "XevForcedException.*\n.*Crash");
}

TEST_F(XevForcedCrashTest, OtherValuesReturn)
{
    // Each in a child of its own: the child must get back here and exit 0.
    for (int32_t value : {0, -1, 5, 1000}) {
        SCOPED_TRACE(value);
        EXPECT_EXIT(
            {
                CarryOutForcedCrash(value);
                std::exit(0);
            },
            testing::ExitedWithCode(0), "");
    }
}

TEST(XevForcedException, CarriesNameAndReason)
{
    const XevForcedException exception;
    EXPECT_STREQ(exception.GetName(), "BAADF00D");
    EXPECT_STREQ(exception.what(), "Crash");
}

} // namespace
