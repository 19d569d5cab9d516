#pragma once

#include <X11/Xlib.h>

#include "Renderer/platform_specific/OGL/GLContext.h"

namespace GPU_OLD {

// The refresh of the screen a window shows on, as the X server's current
// mode states it: two ticks one refresh period apart. A mode without a rate
// (virtual servers) gives none.
class XRandRTickSource final : public RefreshTickSource {
public:
    XRandRTickSource(Display* display, Window window);

    void Start(Tick tick) override;
    void Stop() override {}

private:
    Display* display_;
    Window window_;
};

} // namespace GPU_OLD
