#pragma once

#include <cstdint>
#include <string>

// What the monitor service knows of one display when the list is built (and
// again after each mode switch of that display).
struct MonitorDescription {
    // One bit per display of the platform's display list; the display is
    // found again from it.
    uint32_t displayMask = 0;
    // 0-based position of the display when the list was built.
    int index = 0;
    std::wstring name;
    // The display's rectangle in global display coordinates.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // Hz; 0 when the display reports none.
    int refreshRate = 0;
    bool isMain = false;
    // FindMonitor never falls back to a monitor that has this set.
    bool fallbackExcluded = false;
    // Above 1, the resolution texts get a third number.
    int spanCount = 0;
};
