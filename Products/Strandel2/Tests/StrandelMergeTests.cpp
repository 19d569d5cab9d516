/*
 * Checks UniverseMerger's arithmetic, its memory and its channel limit. MergeOne reduces a merge
 * to a single channel, so the first two tests can be written as tables of picture byte, console
 * byte and expected result. The arithmetic cases each get a new merger, while the latest-mode
 * steps share one because its memory is what they test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "StrandelMerge.h"

namespace {

using Strandel::MergeMode;
using Strandel::UniverseMerger;

// One channel's merge: the picture's byte p and the console's d.
uint8_t MergeOne(UniverseMerger& merger, MergeMode mode, uint8_t intensity, uint8_t p, uint8_t d)
{
    UniverseMerger::Bytes console{};
    UniverseMerger::Bytes picture{};
    console[0] = d;
    picture[0] = p;
    // Merge overwrites the picture's bytes, so the result is read back from there.
    merger.Merge(mode, intensity, console, picture, 1);
    return picture[0];
}

TEST(StrandelMergeTest, EveryModeHasItsArithmetic)
{
    struct Case {
        MergeMode mode;
        uint8_t intensity;
        uint8_t p;
        uint8_t d;
        uint8_t sent;
    };
    // Products are divided by 255: 128 x 128 / 255 = 64.25, sent as 64. Sums stop at 255 (200 +
    // 100) and differences at 0 (20 - 100).
    const std::vector<Case> cases = {
        {MergeMode::kPicture, 255, 40, 200, 40},
        {MergeMode::kHighest, 255, 40, 200, 200},
        {MergeMode::kHighest, 255, 240, 200, 240},
        {MergeMode::kLowest, 255, 40, 200, 40},
        {MergeMode::kProduct, 255, 128, 128, 64},
        {MergeMode::kProduct, 255, 255, 77, 77},
        {MergeMode::kAdd, 255, 200, 100, 255},
        {MergeMode::kAdd, 255, 20, 100, 120},
        {MergeMode::kPictureMinusConsole, 255, 20, 100, 0},
        {MergeMode::kPictureMinusConsole, 255, 120, 100, 20},
        {MergeMode::kConsoleMinusPicture, 255, 20, 100, 80},
        {MergeMode::kConsoleMinusPicture, 255, 120, 100, 0},
        {MergeMode::kZeros, 255, 120, 100, 0},
        // The console scaled by intensity / 255 first: 200 x 51 / 255 = 40.
        {MergeMode::kHighest, 51, 30, 200, 40},
        {MergeMode::kAdd, 0, 30, 200, 30},
        {MergeMode::kProduct, 128, 255, 255, 128},
    };
    for (const Case& test : cases) {
        UniverseMerger merger;
        EXPECT_EQ(MergeOne(merger, test.mode, test.intensity, test.p, test.d), test.sent)
            << "mode " << static_cast<int>(test.mode) << " intensity " << int(test.intensity) << " p " << int(test.p)
            << " d " << int(test.d);
    }
}

TEST(StrandelMergeTest, TheLatestModeSendsWhicheverSideChangedLast)
{
    UniverseMerger merger;
    struct Step {
        uint8_t p;
        uint8_t d;
        uint8_t sent;
    };
    // The console starts at 0 like the remembered bytes: the picture leads
    // until the console moves, then the console until the picture moves.
    const std::vector<Step> steps = {
        {10, 0, 10}, {20, 0, 20}, {20, 90, 90}, {20, 90, 90}, {30, 90, 30}, {30, 90, 30}, {30, 80, 80},
        {40, 70, 70}, // both moved: the console's hand wins
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(MergeOne(merger, MergeMode::kLatest, 255, steps[i].p, steps[i].d), steps[i].sent) << "step " << i;
    }
}

TEST(StrandelMergeTest, OnlyTheCountGivenIsMerged)
{
    UniverseMerger merger;
    UniverseMerger::Bytes console{};
    console.fill(100);
    UniverseMerger::Bytes picture{};
    picture.fill(7);
    // Channel 3 is the last of the four and becomes 0; channel 4 keeps its 7.
    merger.Merge(MergeMode::kZeros, 255, console, picture, 4);
    EXPECT_EQ(picture[3], 0);
    EXPECT_EQ(picture[4], 7);
    // A count far above the 512 channels must be cut to the array's size, with the last channel
    // still merged: the higher of 7 and 100.
    merger.Merge(MergeMode::kHighest, 255, console, picture, 100000);
    EXPECT_EQ(picture[511], 100);
}

} // namespace
