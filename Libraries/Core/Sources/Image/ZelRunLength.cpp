/*
 * Expands run-length coded pixels in a single pass, with one cursor in the input and one in the
 * output. Each copy is bounded by what remains on both sides, so cut input yields a shorter
 * result, and output bytes past the returned count stay untouched.
 */
#include "Image/ZelRunLength.h"

#include <algorithm>
#include <cstring>

namespace Zel {

size_t DecodeRunLength(std::span<const uint8_t> input, size_t bytesPerPixel, std::span<uint8_t> output)
{
    size_t in = 0;
    size_t out = 0;
    while (in < input.size() && out < output.size()) {
        const uint8_t control = input[in++];
        if (control < 128) {
            // Literal pixels, cut at whichever end comes first.
            const size_t bytes = std::min({size_t{control} * bytesPerPixel, input.size() - in, output.size() - out});
            std::memcpy(output.data() + out, input.data() + in, bytes);
            in += bytes;
            out += bytes;
            continue;
        }
        // A run whose pixel is incomplete writes nothing.
        if (input.size() - in < bytesPerPixel) {
            break;
        }
        const uint8_t* pixel = input.data() + in;
        in += bytesPerPixel;
        // Control 131 writes its pixel three times, for i from 128 to 130.
        for (size_t i = 128; i < control && out < output.size(); ++i) {
            const size_t bytes = std::min(bytesPerPixel, output.size() - out);
            std::memcpy(output.data() + out, pixel, bytes);
            out += bytes;
        }
    }
    return out;
}

} // namespace Zel
