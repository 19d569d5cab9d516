/*
 * Checks that the time service reports seconds elapsed on the installed millisecond counter, and
 * that the wxWidgets counter runs from program start. Both the service and the counter are
 * process-wide, so the fixture drops them after each test. A test installs a counter first and
 * rebuilds the service second, because the service takes its starting point from whatever counter
 * it finds when built.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <wx/time.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "System/SysTime.h"
#include "System/TimeService.h"
#include "SystemAdapters/WXW/WXWSysTime.h"

namespace {

// A millisecond counter the test sets.
class FakeSysTime final : public SysTime {
public:
    int64_t GetMilliseconds() override { return now; }
    std::atomic<int64_t> now{0};
};

class TimeServiceTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // The service goes before the counter, so no service built on this test's counter is left
        // for the next test.
        delete TimeService::Instance();
        SysTime::Release();
    }

    // A time service built now, as the application object builds it.
    static TimeService* Rebuild()
    {
        // Deleting the current instance makes the next Instance call build a new one with a new
        // starting point. Pointers from an earlier call dangle afterwards.
        delete TimeService::Instance();
        return TimeService::Instance();
    }
};

// When this process started, in wall-clock milliseconds; the boot time is
// given in whole seconds, so it may be up to a second early.
int64_t ProcessStartMilliseconds()
{
    std::ifstream statFile("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
    // The second field is the program name in parentheses, which may itself hold spaces or
    // parentheses. Searching for the last one and skipping two characters lands on field 3.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    // Counting starts at 3 because two fields were cut off. The loop ends with field 22, the start
    // time in clock ticks since boot.
    for (int index = 3; index <= 22 && fields >> field; ++index) {
    }
    const int64_t ticksSinceBoot = std::stoll(field);

    std::ifstream system("/proc/stat");
    std::string key;
    int64_t bootSeconds = 0;
    while (system >> key) {
        if (key == "btime") {
            system >> bootSeconds;
            break;
        }
    }
    // Multiplying before dividing keeps the milliseconds: 12345 ticks at 100 per second give
    // 123450.
    return bootSeconds * 1000 + ticksSinceBoot * 1000 / sysconf(_SC_CLK_TCK);
}

} // namespace

TEST_F(TimeServiceTest, ElapsedSecondsAreMillisecondsSinceTheServiceWasBuilt)
{
    struct Case {
        const char* name;
        bool installedAtBuild;
        int64_t atBuild;
        int64_t atRead;
        bool installedAtRead;
        double expected;
    };
    const Case cases[] = {
        {"QuarterSecond", true, 1000, 1250, true, 0.25},
        {"SameMoment", true, 5000, 5000, true, 0.0},
        {"OneMillisecond", true, 0, 1, true, 0.001},
        {"Minutes", true, 123456, 123456 + 600000, true, 600.0},
        // The counter follows the wall clock, so setting it back shows.
        {"ClockSetBack", true, 10000, 9000, true, -1.0},
        {"NoSysTimeAtBuild", false, 0, 2500, true, 2.5},
        {"NoSysTimeAtRead", true, 1000, 4000, false, 0.0},
    };
    for (const Case& c : cases) {
        auto clock = std::make_shared<FakeSysTime>();
        clock->now = c.atBuild;
        // Without a counter at build time the starting point is 0, so a later reading of 2500
        // gives 2.5 seconds.
        SysTime::Install(c.installedAtBuild ? clock : nullptr);
        const TimeService* service = Rebuild();

        clock->now = c.atRead;
        SysTime::Install(c.installedAtRead ? clock : nullptr);
        EXPECT_DOUBLE_EQ(service->GetElapsedSeconds(), c.expected) << c.name;
    }
}

TEST_F(TimeServiceTest, SysTimeCountsWallClockMillisecondsSinceTheProgramLoaded)
{
    WXWSysTime time;
    const int64_t firstWall = wxGetUTCTimeMillis().GetValue();
    const int64_t first = time.GetMilliseconds();
    const int64_t firstWallAfter = wxGetUTCTimeMillis().GetValue();
    // The origin lies between the two wall readings around the first one.
    const int64_t earliestEpoch = firstWall - first;
    // With the origin bracketed by these two values, a reading taken between two wall times must
    // lie between before - latestEpoch and after - earliestEpoch.
    const int64_t latestEpoch = firstWallAfter - first;
    EXPECT_GE(first, 0);
    EXPECT_GE(earliestEpoch, ProcessStartMilliseconds() - 1000);
    EXPECT_LE(latestEpoch, firstWallAfter);

    // Later readings keep the same origin (to the millisecond of the readings).
    for (int i = 0; i < 1000; ++i) {
        const int64_t before = wxGetUTCTimeMillis().GetValue();
        const int64_t reading = time.GetMilliseconds();
        const int64_t after = wxGetUTCTimeMillis().GetValue();
        ASSERT_GE(reading, before - latestEpoch);
        ASSERT_LE(reading, after - earliestEpoch);
    }
}

TEST_F(TimeServiceTest, ServiceOnTheProgramClockStartsAtZero)
{
    SysTime::Install(std::make_shared<WXWSysTime>());
    const int64_t built = SysTime::Get()->GetMilliseconds();
    const TimeService* service = Rebuild();
    const double elapsed = service->GetElapsedSeconds();
    const int64_t read = SysTime::Get()->GetMilliseconds();
    EXPECT_GE(elapsed, 0.0);
    // The outer readings enclose both the build and the query, so their difference is an upper
    // bound.
    EXPECT_LE(elapsed, static_cast<double>(read - built) / 1000.0);
    SysTime::Release();
    EXPECT_EQ(service->GetElapsedSeconds(), 0.0);
}
