#pragma once

#include <string>

// One display mode a monitor offers, as the preferences list it.
struct MonitorResolution {
    int width = 0;
    int height = 0;

    // "%dx%d", or "%dx%dx%d" with the span count when that is above 1.
    static std::wstring ToText(const MonitorResolution& resolution, int spanCount);
};
