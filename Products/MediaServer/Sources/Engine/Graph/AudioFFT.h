#pragma once

// Discrete Fourier transform of numSamples points (a power of two, 2 or
// more), iterative radix 2. imagIn may be null for a real input. The forward
// transform is not scaled; the inverse one divides by numSamples. A size that
// is no power of two, or a missing array, is reported on the standard error
// stream and leaves the outputs untouched.
void fft_float(unsigned numSamples, bool inverse, const float* realIn, const float* imagIn, float* realOut,
               float* imagOut);
