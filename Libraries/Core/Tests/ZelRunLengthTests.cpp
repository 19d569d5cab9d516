/*
 * Runs DecodeRunLength over a table of short inputs and compares the count it returns and the
 * whole output buffer with what each case expects.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Image/ZelRunLength.h"

namespace {

// A control byte precedes pixel data: 2 copies the next two pixels, while 130 repeats the next
// pixel 130 - 128 = 2 times.
struct RunLengthCase {
    std::string name;
    std::vector<uint8_t> input;
    size_t outputSize;
    std::vector<uint8_t> expected; // the whole output, unwritten bytes left 0xEE
    // Counts bytes, not pixels: a literal run cut off inside its second pixel gives 3.
    size_t written;
};

// Two-byte pixels keep the cases short.
const std::vector<RunLengthCase> kCases = {
    {"literals then a repeat", {2, 1, 2, 3, 4, 130, 5, 6}, 8, {1, 2, 3, 4, 5, 6, 5, 6}, 8},
    {"control 128 repeats nothing and consumes its pixel", {128, 9, 9, 1, 7, 8}, 2, {7, 8}, 2},
    {"stops when the output is full", {131, 1, 2, 1, 3, 4}, 4, {1, 2, 1, 2}, 4},
    {"stops at the end of its input in a literal run", {3, 1, 2, 3}, 6, {1, 2, 3, 0xEE, 0xEE, 0xEE}, 3},
    {"stops at the end of its input before a repeated pixel", {2, 1, 2, 3, 4, 140, 5}, 6,
     {1, 2, 3, 4, 0xEE, 0xEE}, 4},
    {"an empty input writes nothing", {}, 2, {0xEE, 0xEE}, 0},
};

TEST(ZelRunLength, DecodesTheTableOfCases)
{
    for (const RunLengthCase& c : kCases) {
        std::vector<uint8_t> output(c.outputSize, 0xEE);
        EXPECT_EQ(Zel::DecodeRunLength(c.input, 2, output), c.written) << c.name;
        EXPECT_EQ(output, c.expected) << c.name;
    }
}

} // namespace
