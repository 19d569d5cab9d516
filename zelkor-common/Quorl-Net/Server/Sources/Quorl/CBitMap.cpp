/*
 * Sets a bitmap's size and row bytes, then points it at zeroed pixels of its own or at pixels the
 * caller keeps.
 */
#include "Quorl/CBitMap.h"

#include <algorithm>

CBitMap::CBitMap(int width, int height, int bitsPerPixel, bool allocate)
    : width_(std::max(width, 0))
    , height_(std::max(height, 0))
    , bitsPerPixel_(bitsPerPixel)
    , rowBytes_(width_ * bitsPerPixel / 8)
{
    if (allocate) {
        owned_ = std::make_unique<uint8_t[]>(static_cast<size_t>(rowBytes_) * static_cast<size_t>(height_));
        pixels_ = owned_.get();
    }
}

void CBitMap::setBitMapPtr(uint8_t* pixels)
{
    owned_.reset();
    pixels_ = pixels;
}
