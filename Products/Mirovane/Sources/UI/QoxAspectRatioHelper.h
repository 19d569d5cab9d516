#pragma once

// Names a resolution by its familiar aspect-ratio fraction (4:3, 16:9 ...).
class QoxAspectRatioHelper {
public:
    // True and the fraction when the ratio lies in one of the known bands;
    // the outputs stay unchanged otherwise.
    static bool getAspectRatioFraction(unsigned width, unsigned height, unsigned& numerator, unsigned& denominator);
};
