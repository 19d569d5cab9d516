/*
 * Checks that TimeText reads loosely typed durations, turns them into milliseconds and formats
 * them in a normal form, and that milliseconds split into fields and join again without loss.
 */
#include <gtest/gtest.h>

#include <string>

#include "UIBase/Widgets/TimeText.h"

namespace {

TEST(TimeText, LooseFormsReadAsTheirTime)
{
    struct Case {
        const char* text;
        int64_t milliseconds;
        const char* shown;
    };
    // Pieces between dots fill the fields from the right, starting with milliseconds: "2.5" is 2 s
    // and 5 ms, not two and a half seconds. In "1.2.3.4.5" the first piece is dropped, leaving
    // 7200000 + 180000 + 4000 + 5. Text without a usable number gives 0, and hours are not carried
    // into days.
    const Case cases[] = {
        {"90000", 90000, "1m 30s"},
        {"1.30.500", 90500, "1m 30s 500ms"},
        {"2.5", 2005, "2s 5ms"},
        {"1.2.3.4.5", 7384005, "2h 3m 4s 5ms"}, // only the last four pieces
        {"..7", 7, "7ms"},
        {"1m 30s", 90000, "1m 30s"},
        {"1 m 30 s", 90000, "1m 30s"},
        {"30s 1m", 90000, "1m 30s"},
        {"1 5s", 0, "0s"},
        {"2ms", 2, "2ms"},
        {"3h", 10800000, "3h"},
        {"", 0, "0s"},
        {"soon", 0, "0s"},
        {"75m", 4500000, "1h 15m"},
        {"1500ms 59s", 60500, "1m 500ms"}, // carried: milliseconds, then seconds
        // Long durations do not overflow.
        {"1000h", 3600000000, "1000h"},
    };
    for (const Case& entry : cases) {
        const TimeText time = TimeText::Parse(entry.text);
        EXPECT_EQ(time.ToMilliseconds(), entry.milliseconds) << entry.text;
        EXPECT_EQ(time.Format(), entry.shown) << entry.text;
    }
}

TEST(TimeText, MillisecondsSplitIntoFieldsAndBack)
{
    const int64_t value = 3600000 + 2 * 60000 + 3 * 1000 + 4;
    const TimeText time = TimeText::FromMilliseconds(value);
    EXPECT_EQ(time.Format(), "1h 2m 3s 4ms");
    EXPECT_EQ(time.ToMilliseconds(), value);
    EXPECT_EQ(TimeText::FromMilliseconds(0).Format(), "0s");
    EXPECT_EQ(TimeText::FromMilliseconds(90000).Format(), "1m 30s");
    // Five thousand million does not fit 32 bits, so this fails if any step narrows the value.
    EXPECT_EQ(TimeText::FromMilliseconds(5000000000).ToMilliseconds(), 5000000000);
}

} // namespace
