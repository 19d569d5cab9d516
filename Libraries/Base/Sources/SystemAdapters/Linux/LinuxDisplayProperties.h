#pragma once

#include <cstdint>

#include "System/DisplayProperties.h"

class wxWindow;

// A surface rectangle in pixels, screen or window coordinates.
struct DisplayRect {
    int16_t top = 0;
    int16_t left = 0;
    int16_t bottom = 0;
    int16_t right = 0;
};

// The drawing surface of a toolkit window (or of a given size) for the GPU
// layer. A plain record: the GPU layer reads and sets the fields.
class LinuxDisplayProperties final : public DisplayProperties {
public:
    // A window's surface: the size follows the rectangle.
    LinuxDisplayProperties(wxWindow* view, const DisplayRect& rectangle, int refreshRate);
    // A surface of a given size without a window.
    LinuxDisplayProperties(uint64_t contextValue, int width, int height);
    // No surface yet, only the display's refresh rate.
    explicit LinuxDisplayProperties(int refreshRate);

    // Takes the size from the rectangle and keeps it moved to the origin.
    void SetRectangle(const DisplayRect& rectangle);

    int width = 0;
    int height = 0;
    // True while the surface is a capturing monitor's shielding window.
    bool fullScreen = false;
    bool canvas = false;
    // Meaning given by the GPU layer; set as stated, not read here.
    bool extraFlag = false;
    int extraValue = 0;
    // The render engine stores one of its preferences here.
    int setting = 1;
    // The window to draw into, or null.
    wxWindow* nativeView = nullptr;
    // The size of that window when the picture of width x height is scaled
    // to fill it (an output fitted to its display); 0 when the window has
    // the picture's size.
    int windowWidth = 0;
    int windowHeight = 0;
    DisplayRect rectangle;
    int refreshRate = 0;
    uint64_t contextValue = 0;
};
