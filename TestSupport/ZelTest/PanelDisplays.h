#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GPU/Service/DisplayProvider.h"

namespace ZelTest {

// Full-HD panels "Panel <id>" side by side, one 60 Hz mode each, shown by
// the scripted provider in place of what it showed before.
inline void ShowPanels(GPU::ScriptedDisplayProvider& provider, const std::vector<uint32_t>& ids)
{
    std::vector<GPU::ProvidedDisplay> displays;
    for (const uint32_t id : ids) {
        GPU::ProvidedDisplay display;
        display.identifier = id;
        display.x = static_cast<int32_t>(id - 1) * 1920;
        display.width = 1920;
        display.height = 1080;
        display.refreshRate = 60;
        display.name = "Panel " + std::to_string(id);
        displays.push_back(display);
        provider.SetModes(id, {{1920, 1080, 60}});
    }
    provider.SetDisplays(displays);
}

} // namespace ZelTest
