/*
 * Combines a universe's picture bytes with a console's, channel by channel, and writes the result
 * over the picture. The object remembers the previous inputs for kLatest, so each universe needs
 * its own merger.
 */
#include "StrandelMerge.h"

#include <algorithm>

namespace Strandel {

void UniverseMerger::Merge(MergeMode mode, uint8_t intensity, const Bytes& console, Bytes& picture,
                           std::size_t count) noexcept
{
    count = std::min(count, kChannels);
    for (std::size_t i = 0; i < count; ++i) {
        const int p = picture[i];
        // Intensity scales the console before any mode sees it, rounding down: 200 at intensity
        // 128 gives 100.
        const int d = console[i] * intensity / 255;
        int out = p;
        switch (mode) {
        case MergeMode::kPicture:
        case MergeMode::kNothing:
            break;
        case MergeMode::kHighest:
            out = std::max(p, d);
            break;
        case MergeMode::kLowest:
            out = std::min(p, d);
            break;
        case MergeMode::kLatest:
            // The side whose byte moved since the last frame wins; with both
            // moving the console does, as an operator's hand would.
            if (d != lastConsole_[i]) {
                consoleWins_[i] = true;
            } else if (p != lastPicture_[i]) {
                consoleWins_[i] = false;
            }
            out = consoleWins_[i] ? d : p;
            break;
        case MergeMode::kProduct:
            out = p * d / 255;
            break;
        case MergeMode::kAdd:
            out = std::min(255, p + d);
            break;
        case MergeMode::kPictureMinusConsole:
            out = std::max(0, p - d);
            break;
        case MergeMode::kConsoleMinusPicture:
            out = std::max(0, d - p);
            break;
        case MergeMode::kZeros:
            out = 0;
            break;
        }
        // Kept in every mode, so a switch to kLatest compares with the frame just before. The
        // inputs are stored, not the result; the console's is the scaled one, so a change of
        // intensity can count as a console move.
        lastPicture_[i] = static_cast<uint8_t>(p);
        lastConsole_[i] = static_cast<uint8_t>(d);
        picture[i] = static_cast<uint8_t>(out);
    }
}

} // namespace Strandel
