#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include <boost/filesystem/path.hpp>

#include "Image/ZelImage.h"

namespace Zel::FreeImage {

// Decodes an image file (its type read from its contents). Never throws:
// a file that is missing, not a regular file, wider or higher than 16,384
// pixels or cannot be decoded gives a 4 x 4 image, fully transparent (four
// bytes a pixel) when asked, else black (three bytes).
Image CreateBlackOnFailure(const boost::filesystem::path& path, bool transparentOnFailure);
// The same for bytes already read; the path names them in messages.
Image CreateBlackOnFailure(const uint8_t* bytes, size_t count, std::string_view path, bool transparentOnFailure);

} // namespace Zel::FreeImage
