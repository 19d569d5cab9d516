/*
 * Offers copying, scaling and format conversion between pixel buffers and toolkit images behind
 * the BlitterService interface. The class adds no data members, so what a call does follows from
 * its arguments.
 */
#pragma once

#include "System/BlitterService.h"

// The blitter on Linux: plain CPU loops over the buffers' rows.
class LinuxBlitterService final : public BlitterService {
public:
    void Blit(const PixelBuffer& source, PixelBuffer& destination) override;
    void BlitToWindow(const PixelBuffer& buffer, wxWindow* window) override;
    void ToImage(const PixelBuffer& source, wxImage& image) override;
    void FromImage(const wxImage& image, PixelBuffer& destination) override;
    // Moves four-byte pixels only; other buffers are left unchanged.
    void BlitRect(const PixelBuffer& source, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                  PixelBuffer& destination, int destinationX, int destinationY, int destinationWidth,
                  int destinationHeight) override;
};
