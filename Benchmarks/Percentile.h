#pragma once

// Figures the benchmarks take from their measured values.

#include <algorithm>
#include <cstddef>
#include <vector>

// The p-th share (0..1) of the measured values; 0 for none.
inline double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size())));
    return values[at];
}

// The middle value, or the mean of the two middle ones; 0 for none.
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
