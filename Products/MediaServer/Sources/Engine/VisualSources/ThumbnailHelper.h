#pragma once

#include <string>

// Where the thumbnail cache keeps the picture of a library file.
namespace ThumbnailHelper {

// The file's directory, "/.", the first three characters of its name and
// "_thumbnail.png"; empty (and logged) for a name of three characters or fewer.
std::wstring GetThumbnailPath(const std::wstring& filePath);

} // namespace ThumbnailHelper
