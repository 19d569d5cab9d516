#pragma once

#include <memory>

class Path;
class PixelBuffer;

// The picture laid behind snapshots with transparency, tiled from the top left.
namespace AlphaBackground {

// A format-3 copy of the resource bitmap; null when it cannot be loaded.
std::shared_ptr<PixelBuffer> LoadAlphaBackground(const Path& path);
// The background start-up loaded; null until then.
std::shared_ptr<PixelBuffer> GetShared();
void SetShared(std::shared_ptr<PixelBuffer> background);

// Blends the picture's colours over the background by its alpha, keeping
// its alpha; false (picture untouched) without a background or for a
// picture of another format than 3.
bool CompositeOverAlphaBackground(const PixelBuffer* background, PixelBuffer& picture);

} // namespace AlphaBackground
