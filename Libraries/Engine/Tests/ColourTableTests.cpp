/*
 * Checks the lookup tables that convert packed HSV to packed RGB and back, and the conversion of a
 * single colour. A type number selects a table's layout; a table is built on first request and
 * shared until FreeColorTables, which runs after each test so that none inherits another's tables.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Generators/ColourCubeTables.h"

namespace {

class ColourTableTest : public testing::Test {
protected:
    void TearDown() override { FreeColorTables(); }
};

uint32_t HSVIndex(uint32_t h, uint32_t s, uint32_t v, int bits)
{
    // Hue is in the high bits and value in the low ones: 0, 31, 31 in 5 bits is index 1023, and
    // 21, 63, 63 in 6 bits is 90111. A component must fit in its bits or it spills into the next.
    return h << (2 * bits) | s << bits | v;
}

TEST_F(ColourTableTest, HSVToRGBEntriesOfTheEdgeCases)
{
    struct Case {
        int type;
        uint32_t h;
        uint32_t s;
        uint32_t v;
        int bits;
        uint32_t rgb;
    };
    // The highest hue index stands for 360 degrees, so the step is 360 / 63 in 6 bits and index 21
    // is exactly 120 degrees.
    const Case cases[] = {
        {33, 0, 31, 31, 5, 0xFF0000},  // pure red, 8:8:8
        {33, 31, 31, 31, 5, 0xFF00FF}, // hue index 31 is 360 degrees: magenta, not red
        {33, 0, 0, 31, 5, 0xFFFFFF},   // no saturation: grey at full value
        {33, 0, 0, 0, 5, 0x000000},
        {3, 0, 31, 31, 5, 0x7C00},     // 5:5:5 red bits 10 to 14
        {5, 0, 31, 31, 5, 0xF800},     // 5:6:5 red bits 11 to 15
        {13, 0, 31, 31, 5, 0x3F000},   // 6:6:6 red bits 12 to 17
        {32, 21, 63, 63, 6, 0x00FF00}, // 120 degrees of 64 levels: green
    };
    for (const Case& c : cases) {
        const uint32_t* table = GetHSVToRGBTable(c.type);
        ASSERT_NE(table, nullptr) << c.type;
        EXPECT_EQ(table[HSVIndex(c.h, c.s, c.v, c.bits)], c.rgb) << "type " << c.type << " h " << c.h;
    }
}

TEST_F(ColourTableTest, RGBToHSVEntriesOfTheEdgeCases)
{
    struct Case {
        int type;
        uint32_t index;
        uint32_t hsv;
    };
    // Type 0 takes a 5:5:5 index and gives 8 bits per component, hue highest. Types 3, 5 and 33
    // give 5 bits each, from 5:5:5, 5:6:5 and 8:8:8 indices.
    const Case cases[] = {
        {0, 31u << 10 | 31u << 5 | 31u, 0x0000FF},          // white: value 255, no saturation, hue 0
        {0, 31u << 5, 84u << 16 | 255u << 8 | 255u},         // green: hue (85 x 255) >> 8
        {0, 31u << 10, 0u << 16 | 255u << 8 | 255u},         // red: hue 0
        {0, 31u, 169u << 16 | 255u << 8 | 255u},             // blue: hue 240 degrees
        {0, 0u, 0u},                                         // black
        {3, 31u << 10 | 31u << 5 | 31u, 0x1F},               // white in 5 bits
        {5, 63u << 5, 10u << 10 | 31u << 5 | 31u},           // 5:6:5 green of 64 levels
        {33, 255u << 16 | 255u << 8, 5u << 10 | 31u << 5 | 31u}, // yellow, 60 degrees, 5 bits
    };
    for (const Case& c : cases) {
        const uint32_t* table = GetRGBToHSVTable(c.type);
        ASSERT_NE(table, nullptr) << c.type;
        EXPECT_EQ(table[c.index], c.hsv) << "type " << c.type << " index " << c.index;
    }
}

TEST_F(ColourTableTest, TablesAreBuiltOnceUntilFreedAndOnlyForTheirTypes)
{
    const uint32_t* first = GetHSVToRGBTable(33);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetHSVToRGBTable(33), first);
    const uint32_t* hsv = GetRGBToHSVTable(0);
    EXPECT_EQ(GetRGBToHSVTable(0), hsv);
    FreeColorTables();
    // The earlier pointers dangle after the free. The new table is judged by its content, since an
    // allocator may hand out the same address again.
    const uint32_t* again = GetHSVToRGBTable(33);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again[HSVIndex(0, 31, 31, 5)], 0xFF0000U);
    // The two directions refuse different types, so each has its own list, with negative and too
    // large numbers in both.
    for (int type : {4, 6, 9, 14, 30, 34, 49, -1, 50, 1000}) {
        EXPECT_EQ(GetHSVToRGBTable(type), nullptr) << type;
    }
    for (int type : {4, 6, 14, 23, 30, 31, 49, -5, 50}) {
        EXPECT_EQ(GetRGBToHSVTable(type), nullptr) << type;
    }
}

TEST_F(ColourTableTest, HSVToRGBConvertsOneColour)
{
    struct Case {
        float h;
        float s;
        float v;
        float r;
        float g;
        float b;
    };
    // At 360 degrees the sector is 6, past the last, and takes the last rule with fraction 0: red
    // 1, green 0, blue 1.
    const Case cases[] = {
        {0.0F, 1.0F, 1.0F, 1.0F, 0.0F, 0.0F},   {120.0F, 1.0F, 1.0F, 0.0F, 1.0F, 0.0F},
        {240.0F, 1.0F, 0.5F, 0.0F, 0.0F, 0.5F}, {360.0F, 1.0F, 1.0F, 1.0F, 0.0F, 1.0F}, // not red
        {30.0F, 0.0F, 0.7F, 0.7F, 0.7F, 0.7F},  {300.0F, 0.5F, 1.0F, 1.0F, 0.5F, 1.0F},
        {-30.0F, 1.0F, 1.0F, 1.0F, 0.0F, 0.5F}, // a negative sector takes the last rule
    };
    for (const Case& c : cases) {
        // Starting at -1, outside the range of results, makes an output left unwritten fail.
        float r = -1.0F;
        float g = -1.0F;
        float b = -1.0F;
        HSVToRGB(c.h, c.s, c.v, &r, &g, &b);
        EXPECT_NEAR(r, c.r, 1e-6) << c.h;
        EXPECT_NEAR(g, c.g, 1e-6) << c.h;
        EXPECT_NEAR(b, c.b, 1e-6) << c.h;
    }
}

} // namespace
