/*
 * Turns the toolkit's video modes into the resolution list and mode lookups that monitors need,
 * and converts between display indexes and one-bit masks. ReadDisplayModes supplies the plain
 * records that the two search functions work on, so those need no display themselves.
 */
#include "SystemAdapters/Linux/LinuxDisplayModes.h"

#include <bit>

#include <wx/display.h>

bool IsTrueColourMode(const LinuxDisplayMode& mode)
{
    return mode.bitsPerPixel >= 24;
}

// Example: 1920 x 1080 at 60 Hz and at 50 Hz, then 1280 x 720, give two entries. Skipped modes do
// not change the size compared with.
std::vector<MonitorResolution> CollapseDisplayModes(std::span<const LinuxDisplayMode> modes)
{
    std::vector<MonitorResolution> resolutions;
    MonitorResolution last;
    for (const LinuxDisplayMode& mode : modes) {
        if (!IsTrueColourMode(mode)) {
            continue;
        }
        if (mode.width != last.width || mode.height != last.height) {
            last = {mode.width, mode.height};
            resolutions.push_back(last);
        }
    }
    return resolutions;
}

std::optional<LinuxDisplayMode> FindDisplayMode(std::span<const LinuxDisplayMode> modes, int width, int height)
{
    for (const LinuxDisplayMode& mode : modes) {
        if (IsTrueColourMode(mode) && mode.width == width && mode.height == height) {
            return mode;
        }
    }
    return std::nullopt;
}

std::vector<LinuxDisplayMode> ReadDisplayModes(const wxDisplay& display)
{
    const wxArrayVideoModes listed = display.GetModes();
    std::vector<LinuxDisplayMode> modes;
    modes.reserve(listed.GetCount());
    for (size_t i = 0; i < listed.GetCount(); ++i) {
        const wxVideoMode& mode = listed[i];
        modes.push_back({mode.GetWidth(), mode.GetHeight(), mode.GetDepth(), mode.GetRefresh()});
    }
    return modes;
}

uint32_t DisplayMaskFromIndex(unsigned index)
{
    // Shifting by 32 or more is undefined; the 0 returned instead is refused by
    // DisplayIndexFromMask.
    return index < 32 ? uint32_t{1} << index : 0;
}

std::optional<unsigned> DisplayIndexFromMask(uint32_t mask)
{
    // Example: mask 4 has one bit and gives index 2; 0 and 6 give nothing.
    if (std::popcount(mask) != 1) {
        return std::nullopt;
    }
    const auto index = static_cast<unsigned>(std::countr_zero(mask));
    if (index >= wxDisplay::GetCount()) {
        return std::nullopt;
    }
    return index;
}
