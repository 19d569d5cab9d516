/*
 * Converts colours between HSV and RGB, either one at a time in floats or through lookup tables
 * filled with integer arithmetic. A table request goes through one shared template, which fills
 * the slot of the type code on the first request and returns the same pointer afterwards. The
 * fillers bring each index component to a common 0..256 scale, convert there and pack the result
 * into the type's bit fields. Tables stay in static arrays until FreeColorTables, which
 * invalidates the pointers handed out before it.
 */
#include "Generators/ColourCubeTables.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kTypes = 50;

// Tables are allocated with malloc, so they must be released with free and not with delete.
struct FreeDeleter {
    void operator()(uint32_t* table) const noexcept { std::free(table); }
};
using Table = std::unique_ptr<uint32_t, FreeDeleter>;
using Family = std::array<Table, kTypes>;

// The two families need separate slots because the same code means a different table in each; code
// 0, for one, is in both type lists.
Family& HSVToRGBFamily()
{
    static Family family;
    return family;
}

Family& RGBToHSVFamily()
{
    static Family family;
    return family;
}

// Bits of the red, green and blue fields, red highest.
struct RGBLayout {
    int red;
    int green;
    int blue;
    int Bits() const noexcept { return red + green + blue; }
};

// The index takes 3 * levelBits bits: 5 bits a component make 32768 entries, 8 bits make 16777216
// entries of four bytes, or 64 MiB.
struct HSVToRGBType {
    int type;
    int levelBits; // bits of each of h, s and v in the index
    RGBLayout entry;
};

struct RGBToHSVType {
    int type;
    RGBLayout index;
    int hsvBits;
};

constexpr RGBLayout k555{5, 5, 5};
constexpr RGBLayout k565{5, 6, 5};
constexpr RGBLayout k666{6, 6, 6};
constexpr RGBLayout k777{7, 7, 7};
constexpr RGBLayout k888{8, 8, 8};

constexpr HSVToRGBType kHSVToRGBTypes[] = {{0, 8, k555},  {1, 7, k555},  {2, 6, k555},  {3, 5, k555},
                                           {5, 5, k565},  {10, 8, k666}, {11, 7, k666}, {12, 6, k666},
                                           {13, 5, k666}, {31, 7, k888}, {32, 6, k888}, {33, 5, k888}};
constexpr RGBToHSVType kRGBToHSVTypes[] = {{0, k555, 8},  {1, k555, 7},  {2, k555, 6},  {3, k555, 5},  {5, k565, 5},
                                           {10, k666, 8}, {11, k666, 7}, {12, k666, 6}, {13, k666, 5}, {20, k777, 8},
                                           {21, k777, 7}, {22, k777, 6}, {33, k888, 5}};

// A quantised component of that many levels as 0..256.
int32_t Scaled(int32_t component, int32_t levels)
{
    // Dividing by levels - 1 lets the top level reach exactly 256: of 32 levels, 31 gives 256 and
    // 16 gives 132. There must be at least two levels.
    return component * 256 / (levels - 1);
}

// A 0..256 value in a field of that many bits.
uint32_t Packed(int32_t value, int bits)
{
    // 256 fills the field with ones and no more, so neighbouring fields stay intact: in 5 bits,
    // 256 gives 31 and 132 gives 15.
    return static_cast<uint32_t>((value * ((1 << bits) - 1)) >> 8);
}

uint32_t PackRGB(const RGBLayout& layout, int32_t red, int32_t green, int32_t blue)
{
    return Packed(red, layout.red) << (layout.green + layout.blue) | Packed(green, layout.green) << layout.blue |
           Packed(blue, layout.blue);
}

void FillHSVToRGB(uint32_t* table, const HSVToRGBType& type)
{
    const int b = type.levelBits;
    const int32_t levels = 1 << b;
    for (int32_t h = 0; h < levels; ++h) {
        // 92160 is 360 * 256, so w counts 60-degree sectors in steps of 1/256. With 32 levels, h =
        // 10 gives w = 495, which is sector 1 with f = 239.
        const int32_t w = h * 92160 / ((levels - 1) * 60);
        const int32_t sector = w >> 8;
        const int32_t f = w - sector * 256;
        for (int32_t s = 0; s < levels; ++s) {
            const int32_t sat = Scaled(s, levels);
            for (int32_t v = 0; v < levels; ++v) {
                const int32_t val = Scaled(v, levels);
                // Across a sector p stays at the lowest component, q falls and t rises with f;
                // each shift brings the product back to 0..256.
                const int32_t p = val * (256 - sat) >> 8;
                const int32_t q = val * (256 - (f * sat >> 8)) >> 8;
                const int32_t t = val * (256 - (sat * (256 - f) >> 8)) >> 8;
                int32_t rgb[3] = {val, val, val};
                if (s != 0) {
                    switch (sector) {
                    case 0: rgb[0] = val; rgb[1] = t; rgb[2] = p; break;
                    case 1: rgb[0] = q; rgb[1] = val; rgb[2] = p; break;
                    case 2: rgb[0] = p; rgb[1] = val; rgb[2] = t; break;
                    case 3: rgb[0] = p; rgb[1] = q; rgb[2] = val; break;
                    case 4: rgb[0] = t; rgb[1] = p; rgb[2] = val; break;
                    default: rgb[0] = val; rgb[1] = p; rgb[2] = q; break;
                    }
                }
                table[(h << (2 * b)) | (s << b) | v] = PackRGB(type.entry, rgb[0], rgb[1], rgb[2]);
            }
        }
    }
}

uint32_t ToHSV(int32_t red, int32_t green, int32_t blue, int bits)
{
    int32_t max = red;
    int32_t min = red;
    for (const int32_t c : {green, blue}) {
        max = c > max ? c : max;
        min = c < min ? c : min;
    }
    int32_t hue = 0;
    int32_t saturation = 0;
    // A grey has no hue and would divide by zero below, so it keeps hue and saturation 0.
    if (max != 0 && max != min) {
        const int32_t d = max - min;
        saturation = d * 256 / max;
        int32_t x = 0;
        if (red == max) {
            x = ((green - blue) * 256) / d;
        } else if (green == max) {
            x = ((blue - red) * 256) / d + 512;
        } else {
            x = ((red - green) * 256) / d + 1024;
        }
        // x counts 256 per 60 degrees and is negative only when red leads and blue exceeds green;
        // 92160, a full turn, brings that back into range. Pure blue gives x = 1024 and hue 61440,
        // which is 170 after the division by 360.
        hue = 60 * x + (x < 0 ? 92160 : 0);
    }
    return Packed(hue / 360, bits) << (2 * bits) | Packed(saturation, bits) << bits | Packed(max, bits);
}

void FillRGBToHSV(uint32_t* table, const RGBToHSVType& type)
{
    const RGBLayout& layout = type.index;
    const int32_t redLevels = 1 << layout.red;
    const int32_t greenLevels = 1 << layout.green;
    const int32_t blueLevels = 1 << layout.blue;
    for (int32_t r = 0; r < redLevels; ++r) {
        for (int32_t g = 0; g < greenLevels; ++g) {
            for (int32_t b = 0; b < blueLevels; ++b) {
                // Same field order as PackRGB, so a colour packed in this layout is itself the
                // index.
                const uint32_t index = static_cast<uint32_t>(r) << (layout.green + layout.blue) |
                                       static_cast<uint32_t>(g) << layout.blue | static_cast<uint32_t>(b);
                table[index] = ToHSV(Scaled(r, redLevels), Scaled(g, greenLevels), Scaled(b, blueLevels), type.hsvBits);
            }
        }
    }
}

template <typename TypeTable, typename Entries, typename Fill>
const uint32_t* Get(Family& family, const TypeTable& types, int type, Entries entries, Fill fill)
{
    if (type < 0 || type >= kTypes) {
        return nullptr;
    }
    Table& slot = family[static_cast<size_t>(type)];
    if (slot) {
        return slot.get();
    }
    for (const auto& known : types) {
        if (known.type == type) {
            const size_t count = size_t{1} << entries(known);
            // If the allocation fails the slot stays empty, so null is returned and the next
            // request tries again.
            slot.reset(static_cast<uint32_t*>(std::malloc(count * sizeof(uint32_t))));
            if (slot) {
                fill(slot.get(), known);
            }
            return slot.get();
        }
    }
    return nullptr;
}

} // namespace

const uint32_t* GetHSVToRGBTable(int type)
{
    return Get(HSVToRGBFamily(), kHSVToRGBTypes, type, [](const HSVToRGBType& t) { return 3 * t.levelBits; },
               FillHSVToRGB);
}

const uint32_t* GetRGBToHSVTable(int type)
{
    return Get(RGBToHSVFamily(), kRGBToHSVTypes, type, [](const RGBToHSVType& t) { return t.index.Bits(); },
               FillRGBToHSV);
}

void FreeColorTables()
{
    for (Family* family : {&HSVToRGBFamily(), &RGBToHSVFamily()}) {
        for (Table& table : *family) {
            table.reset();
        }
    }
}

void HSVToRGB(float hue, float saturation, float value, float* red, float* green, float* blue)
{
    // Without saturation the hue has no influence, so it is not even read.
    if (saturation == 0.0F) {
        *red = *green = *blue = value;
        return;
    }
    const float e = hue / 60.0F;
    const float i = std::floor(e);
    const float f = e - i;
    const float p = (1.0F - saturation) * value;
    const float q = (1.0F - f * saturation) * value;
    const float t = (1.0F - (1.0F - f) * saturation) * value;
    // Preset for the sector from 300 degrees, which no branch below tests. Hue 90 at full
    // saturation and value gives i = 1 and f = 0.5, hence 0.5, 1, 0.
    float rgb[3] = {value, p, q};
    if (i == 0.0F) {
        rgb[0] = value; rgb[1] = t; rgb[2] = p;
    } else if (i == 1.0F) {
        rgb[0] = q; rgb[1] = value; rgb[2] = p;
    } else if (i == 2.0F) {
        rgb[0] = p; rgb[1] = value; rgb[2] = t;
    } else if (i == 3.0F) {
        rgb[0] = p; rgb[1] = q; rgb[2] = value;
    } else if (i == 4.0F) {
        rgb[0] = t; rgb[1] = p; rgb[2] = value;
    }
    *red = rgb[0];
    *green = rgb[1];
    *blue = rgb[2];
}
