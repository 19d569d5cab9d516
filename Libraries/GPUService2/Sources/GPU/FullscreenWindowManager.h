#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

#include "GPU/DisplaySettings.h"

namespace GPU {

class X11Connection;

// Opens the borderless full-screen windows of the enabled full-screen
// outputs, and hears Escape, close requests, exposures and their destruction
// by another client in them: no toolkit owns these windows, so their events
// come from the manager's own X connection, drained by PumpEvents on every
// frame.
class FullscreenWindowManager {
public:
    FullscreenWindowManager();
    ~FullscreenWindowManager();
    FullscreenWindowManager(const FullscreenWindowManager&) = delete;
    FullscreenWindowManager& operator=(const FullscreenWindowManager&) = delete;

    int32_t CreateFullScreenWindows(const GPULayout& layout, const DisplaySettings& settings,
                                    const ZEL_OUTPUTWINDOW_PROPS& properties, void* nativeParent);
    void RepositionFullscreenWindows(const GPULayout& layout, const DisplaySettings& settings);
    int32_t ResizeFullScreenWindow(DisplaySettingsOutput& output, int32_t width, int32_t height);
    void DestroyFullScreenWindows();

    void PumpEvents();
    // Whether leaving full screen was asked since the last call.
    bool TakeLeaveFullScreenRequest() { return leaveFullScreen_.exchange(false); }
    // Whether a window was exposed, mapped, resized or lost since the last
    // call: the X server then keeps nothing of what it showed there.
    bool TakeExposure() { return std::exchange(exposed_, false); }

private:
    static bool IsFullScreen(const DisplaySettingsOutput& output);

    ZEL_OUTPUTWINDOW_PROPS properties_;
    bool createdWindows_ = false;
    std::shared_ptr<X11Connection> connection_;
    std::atomic<bool> leaveFullScreen_{false};
    bool exposed_ = false;
};

} // namespace GPU
