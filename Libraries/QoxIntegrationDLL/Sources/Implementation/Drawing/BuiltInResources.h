#pragma once

#include <cstddef>
#include <cstdint>

// The resources built into the integration library, which reads no toolkit
// resource files; written at build time from the drawing layer's own.
namespace QoxBuiltIn {

// The font description in the BMFont text format, lines ended by a line feed.
extern const char kFontDescription[];
// The font's one page: white pixels of four bytes (alpha 0 or 255), rows top
// first, run-length coded.
extern const uint32_t kFontPageWidth;
extern const uint32_t kFontPageHeight;
extern const uint8_t kFontPage[];
extern const size_t kFontPageSize;
// The effect document of the texture copy and final render passes.
extern const char kTextureMonitorDocument[];
// Square pictures of four-byte pixels, run-length coded: transparent black,
// and the test image shown instead with debug tools on.
extern const uint32_t kBlackImageSide;
extern const uint8_t kBlackImage[];
extern const size_t kBlackImageSize;
extern const uint32_t kDebugImageSide;
extern const uint8_t kDebugImage[];
extern const size_t kDebugImageSize;

} // namespace QoxBuiltIn
