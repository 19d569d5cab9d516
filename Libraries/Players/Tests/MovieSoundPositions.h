#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ZelTest/TestMovies.h"

namespace PlayersTest {

// The pattern position of each stereo output frame, -1 where there is none.
inline std::vector<int64_t> Positions(const std::vector<int16_t>& samples)
{
    std::vector<int64_t> positions;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        positions.push_back(ZelTest::TestMovies::SoundPosition(samples[i], samples[i + 1]));
    }
    return positions;
}

// Whether every frame with a position is one below the frame before it;
// counts those frames into downwards.
inline testing::AssertionResult StepsDownwards(const std::vector<int64_t>& positions, int& downwards)
{
    for (std::size_t i = 1; i < positions.size(); ++i) {
        if (positions[i] >= 0 && positions[i - 1] >= 0) {
            if (positions[i] != positions[i - 1] - 1) {
                return testing::AssertionFailure() << "frame " << i << " at " << positions[i] << " after "
                                                   << positions[i - 1];
            }
            ++downwards;
        }
    }
    return testing::AssertionSuccess();
}

} // namespace PlayersTest
