/*
 * Reads the current refresh rate through XRandR and hands out two computed ticks before Start
 * returns, without waiting for a real refresh.
 */
#include "Renderer/platform_specific/OGL/Linux/LinuxRefreshTicks.h"

#include <X11/extensions/Xrandr.h>

#include "System/TimeService.h"

namespace GPU_OLD {

XRandRTickSource::XRandRTickSource(Display* display, Window window)
    : display_(display)
    , window_(window)
{
}

void XRandRTickSource::Start(Tick tick)
{
    int eventBase = 0;
    int errorBase = 0;
    if (!XRRQueryExtension(display_, &eventBase, &errorBase)) {
        return;
    }
    XRRScreenConfiguration* configuration = XRRGetScreenInfo(display_, window_);
    if (configuration == nullptr) {
        return;
    }
    const short rate = XRRConfigCurrentRate(configuration);
    XRRFreeScreenConfigInfo(configuration);
    if (rate <= 0) {
        return;
    }
    const double now = TimeService::Instance()->GetElapsedSeconds();
    tick(now);
    // At a rate of 60 the second tick lies about 0.0167 s after the first; 1.0 keeps the division
    // from truncating to 0.
    tick(now + 1.0 / rate);
}

} // namespace GPU_OLD
