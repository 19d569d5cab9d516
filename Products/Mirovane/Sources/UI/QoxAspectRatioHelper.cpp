/*
 * Matches a width-to-height quotient against a fixed table of narrow bands and hands back the
 * fraction of the first band that holds it.
 */
#include "UI/QoxAspectRatioHelper.h"

namespace {

struct Band {
    float lower;
    float upper;
    unsigned numerator;
    unsigned denominator;
};

// Each fraction's value +- 0.0001, tried in this order; both ends belong.
constexpr Band kBands[] = {
    {1.333233f, 1.333433f, 4, 3}, {1.777678f, 1.777878f, 16, 9}, {1.4999f, 1.5001f, 3, 2},
    {1.2499f, 1.2501f, 5, 4},     {1.5999f, 1.6001f, 8, 5},      {1.666567f, 1.666767f, 5, 3},
    {1.5624f, 1.5626f, 25, 16},
};

} // namespace

bool QoxAspectRatioHelper::getAspectRatioFraction(unsigned width, unsigned height, unsigned& numerator,
                                                  unsigned& denominator)
{
    // Rejected before the division; a zero width passes but gives 0, which lies in no band.
    if (height == 0)
        return false;
    const float ratio = static_cast<float>(width) / static_cast<float>(height);
    // 1920 x 1080 gives 1.77778 and yields 16:9, while 1366 x 768 gives 1.77865 and matches
    // nothing.
    for (const Band& band : kBands) {
        if (band.lower <= ratio && ratio <= band.upper) {
            numerator = band.numerator;
            denominator = band.denominator;
            return true;
        }
    }
    return false;
}
