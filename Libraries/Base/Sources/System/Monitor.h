#pragma once

#include <memory>
#include <string>

#include "System/DisplayProperties.h"
#include "System/MonitorDescription.h"
#include "System/MonitorResolution.h"
#include "System/T_SimpleList.h"

// How the render engine wants a display for its full-screen output.
struct MonitorCaptureRequest {
    // The engine passes 0; nothing reads it.
    int reserved = 0;
    int width = 0;
    int height = 0;
    // Take the display exclusively and switch it to width x height.
    bool capture = false;
    // The window covers the whole display and the output of width x height
    // is scaled to fill it; otherwise the window has the output's size.
    bool fitToScreen = false;
    bool hideDockAndMenuBar = false;
    bool hidePointer = false;
    // The monitor's own flag, passed along; read by no operation here.
    bool fallbackExcluded = false;
};

// One display: its description, the display properties of its full-screen
// surface and the resolutions it offers. Capture and Release alternate.
class Monitor {
public:
    // Keeps a copy of the description without the main flag, the
    // fallback-excluded flag and the span count.
    Monitor(const MonitorDescription& description, std::unique_ptr<DisplayProperties> properties);
    virtual ~Monitor() = default;

    Monitor(const Monitor&) = delete;
    Monitor& operator=(const Monitor&) = delete;

    // Both always answer true: failures are logged, never reported.
    virtual bool Capture(const MonitorCaptureRequest& request) = 0;
    virtual bool Release() = 0;

    const MonitorDescription& GetDescription() const { return description_; }
    const std::wstring& GetName() const { return description_.name; }
    DisplayProperties* GetDisplayProperties() const { return properties_.get(); }
    T_SimpleList<MonitorResolution>& GetResolutions() { return resolutions_; }

protected:
    MonitorDescription description_;
    std::unique_ptr<DisplayProperties> properties_;
    T_SimpleList<MonitorResolution> resolutions_{true, false};
};
