#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Zel {

// Decodes run-length coded pixels into the output, which the caller sizes to
// the image: a control byte n below 128 is followed by n literal pixels, one
// of 128 or more by one pixel repeated n - 128 times (128 repeats none but
// still consumes its pixel). Stops when the output is full or the input
// ends; answers the bytes written.
size_t DecodeRunLength(std::span<const uint8_t> input, size_t bytesPerPixel, std::span<uint8_t> output);

} // namespace Zel
