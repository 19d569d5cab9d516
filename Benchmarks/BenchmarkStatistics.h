#pragma once

// Figures the benchmarks take from their samples.

#include <algorithm>
#include <cstddef>
#include <vector>

// The middle sample, or the mean of the two middle ones; 0 without samples.
inline double BenchmarkMedian(std::vector<double> samples)
{
    if (samples.empty()) {
        return 0.0;
    }
    const size_t middle = samples.size() / 2;
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(middle), samples.end());
    if (samples.size() % 2 != 0) {
        return samples[middle];
    }
    const double upper = samples[middle];
    const double lower = *std::max_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(middle));
    return (lower + upper) / 2.0;
}
