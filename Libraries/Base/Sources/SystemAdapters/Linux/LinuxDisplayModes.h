#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "System/MonitorResolution.h"

class wxDisplay;

// One video mode as the toolkit lists it for a display.
struct LinuxDisplayMode {
    int width = 0;
    int height = 0;
    // The X visual depth; 0 when unknown.
    int bitsPerPixel = 0;
    int refreshRate = 0;
};

// True-colour modes only. X reports the 32-bit pixel format as depth 24, so
// 24 counts as a 32-bit mode here.
bool IsTrueColourMode(const LinuxDisplayMode& mode);

// The resolutions a monitor offers: the true-colour modes in the order given,
// each size kept unless it repeats the size kept just before it (the first is
// compared with 0 x 0). Sizes that come back later are listed again.
std::vector<MonitorResolution> CollapseDisplayModes(std::span<const LinuxDisplayMode> modes);

// The first true-colour mode of exactly that size, if any.
std::optional<LinuxDisplayMode> FindDisplayMode(std::span<const LinuxDisplayMode> modes, int width, int height);

// The modes the toolkit lists for the display, in its order.
std::vector<LinuxDisplayMode> ReadDisplayModes(const wxDisplay& display);

// Displays are numbered as the toolkit lists them; a mask holds one bit.
uint32_t DisplayMaskFromIndex(unsigned index);
// The toolkit's index of the display, when it is still connected.
std::optional<unsigned> DisplayIndexFromMask(uint32_t mask);
