/*
 * Fills the surface record from a window rectangle, a bare size or just a refresh rate, and lets
 * SetRectangle change the size later.
 */
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"

LinuxDisplayProperties::LinuxDisplayProperties(wxWindow* view, const DisplayRect& rect, int refresh)
    : width(rect.right - rect.left)
    , height(rect.bottom - rect.top)
    , nativeView(view)
    , rectangle(rect)
    , refreshRate(refresh)
{
}

// The rectangle is 1 x 1 whatever the surface size; the size is in width and height.
LinuxDisplayProperties::LinuxDisplayProperties(uint64_t context, int surfaceWidth, int surfaceHeight)
    : width(surfaceWidth)
    , height(surfaceHeight)
    , canvas(true)
    , rectangle{0, 0, 1, 1}
    , contextValue(context)
{
}

LinuxDisplayProperties::LinuxDisplayProperties(int refresh)
    : refreshRate(refresh)
{
}

void LinuxDisplayProperties::SetRectangle(const DisplayRect& rect)
{
    // Example: left 20, top 10, right 660, bottom 490 give 640 x 480 and the rectangle 0, 0 to
    // 640, 480.
    width = rect.right - rect.left;
    height = rect.bottom - rect.top;
    rectangle = rect;
    if (rectangle.right - rectangle.left == width) {
        rectangle.left = 0;
        rectangle.right = static_cast<int16_t>(width);
    }
    if (rectangle.bottom - rectangle.top == height) {
        rectangle.top = 0;
        rectangle.bottom = static_cast<int16_t>(height);
    }
}
