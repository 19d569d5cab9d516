/*
 * Computes a discrete Fourier transform in the caller's output arrays. The input is first copied
 * into bit-reversed order; passes over blocks of 2, 4, 8 and so on up to the full length then
 * combine pairs of values in place. The helpers supply the bit count, the reversed index and the
 * null check, and all checks run before the first write.
 */
#include "Engine/Graph/AudioFFT.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

unsigned BitsNeeded(unsigned n)
{
    unsigned bits = 0;
    // Ends at the exponent of a power of two: 8 gives 3, 1024 gives 10.
    while ((1u << bits) < n) {
        ++bits;
    }
    return bits;
}

// Moves the lowest bit out of index and into reversed, once per bit: with 3 bits, index 3 (011)
// becomes 6 (110).
unsigned ReverseBits(unsigned index, unsigned bits)
{
    unsigned reversed = 0;
    for (unsigned i = 0; i < bits; ++i) {
        reversed = (reversed << 1) | (index & 1u);
        index >>= 1;
    }
    return reversed;
}

bool Present(const void* array, const char* name)
{
    if (array == nullptr) {
        std::fprintf(stderr, "Error in fft_float():  %s == NULL\n", name);
        return false;
    }
    return true;
}

} // namespace

void fft_float(unsigned numSamples, bool inverse, const float* realIn, const float* imagIn, float* realOut,
               float* imagOut)
{
    if (numSamples < 2 || !std::has_single_bit(numSamples)) {
        std::fprintf(stderr, "Error in fft():  NumSamples=%u is not power of two\n", numSamples);
        return;
    }
    if (!Present(realIn, "RealIn") || !Present(realOut, "RealOut") || !Present(imagOut, "ImagOut")) {
        return;
    }

    const unsigned bits = BitsNeeded(numSamples);
    // Input and output must be different arrays: writing to the reversed position would overwrite
    // samples not yet read.
    for (unsigned i = 0; i < numSamples; ++i) {
        const unsigned j = ReverseBits(i, bits);
        realOut[j] = realIn[i];
        imagOut[j] = imagIn != nullptr ? imagIn[i] : 0.0f;
    }

    // The direction changes only the sign of the angle; the passes below are the same for both.
    const double turn = inverse ? -2.0 * std::numbers::pi : 2.0 * std::numbers::pi;
    unsigned blockEnd = 1;
    for (unsigned blockSize = 2; blockSize <= numSamples; blockSize <<= 1) {
        // The twiddle factors of one block by the recurrence
        // x(k) = 2 cos(d) x(k - 1) - x(k - 2), seeded with the two angles
        // before the first.
        const double delta = turn / blockSize;
        // With these seeds the first step of the recurrence gives 2 cos(d) cos(d) - cos(2d) = 1
        // for the real part and 0 for the imaginary one, so each block starts with the factor 1.
        const double sin2 = std::sin(-2.0 * delta);
        const double sin1 = std::sin(-delta);
        const double cos2 = std::cos(-2.0 * delta);
        const double cos1 = std::cos(-delta);
        const double w = 2.0 * cos1;

        for (unsigned i = 0; i < numSamples; i += blockSize) {
            double realPrev2 = cos2;
            double realPrev1 = cos1;
            double imagPrev2 = sin2;
            double imagPrev1 = sin1;
            // blockEnd is half the block size, so j walks the first half while k is its partner in
            // the second.
            for (unsigned j = i, n = 0; n < blockEnd; ++j, ++n) {
                const double realTwiddle = w * realPrev1 - realPrev2;
                realPrev2 = realPrev1;
                realPrev1 = realTwiddle;
                const double imagTwiddle = w * imagPrev1 - imagPrev2;
                imagPrev2 = imagPrev1;
                imagPrev1 = imagTwiddle;

                const unsigned k = j + blockEnd;
                const double realProduct = realTwiddle * realOut[k] - imagTwiddle * imagOut[k];
                const double imagProduct = realTwiddle * imagOut[k] + imagTwiddle * realOut[k];
                // The second half is written first because it needs the old value at j; the
                // products were taken before either place changed.
                realOut[k] = static_cast<float>(realOut[j] - realProduct);
                imagOut[k] = static_cast<float>(imagOut[j] - imagProduct);
                realOut[j] = static_cast<float>(realOut[j] + realProduct);
                imagOut[j] = static_cast<float>(imagOut[j] + imagProduct);
            }
        }
        blockEnd = blockSize;
    }

    // Dividing here makes a forward transform followed by an inverse one return the original
    // values, up to rounding.
    if (inverse) {
        const auto scale = static_cast<float>(numSamples);
        for (unsigned i = 0; i < numSamples; ++i) {
            realOut[i] /= scale;
            imagOut[i] /= scale;
        }
    }
}
