#pragma once

#include "Pointers/T_Installable.h"

class PixelBuffer;
class wxImage;
class wxWindow;

// Copies pixel buffers into each other with format conversion and
// nearest-neighbour scaling, and moves pixels to and from toolkit images.
// Stateless: calls on distinct buffers may run on any threads at once.
// Nothing reports failure; what cannot be done leaves the destination as it was.
class BlitterService : public T_Installable<BlitterService> {
public:
    ~BlitterService() override = default;

    // Fills destination from source, converting the format and scaling to the
    // destination's size.
    virtual void Blit(const PixelBuffer& source, PixelBuffer& destination) = 0;
    // Asks the window for its size and draws nothing.
    virtual void BlitToWindow(const PixelBuffer& buffer, wxWindow* window) = 0;
    // Fills the image, created by the caller with the wanted size, from the buffer.
    virtual void ToImage(const PixelBuffer& source, wxImage& image) = 0;
    // Fills the buffer from the image, scaled to the buffer's size.
    virtual void FromImage(const wxImage& image, PixelBuffer& destination) = 0;
    // Copies a rectangle of 4-byte pixels into another, scaled by nearest
    // neighbour; pixels outside either buffer are skipped.
    virtual void BlitRect(const PixelBuffer& source, int sourceX, int sourceY, int sourceWidth, int sourceHeight,
                          PixelBuffer& destination, int destinationX, int destinationY, int destinationWidth,
                          int destinationHeight) = 0;
};
