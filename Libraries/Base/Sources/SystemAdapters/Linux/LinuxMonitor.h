#pragma once

#include <memory>
#include <optional>

#include <wx/gdicmn.h>

#include "System/Monitor.h"
#include "SystemAdapters/Linux/LinuxDisplayModes.h"

class LinuxDisplayProperties;
class LinuxShieldWindow;
struct DisplayRect;

// A display of the X server as the toolkit lists it. X has no exclusive
// display capture: capturing a display switches its mode when asked and
// covers it, or its top-left output size, with a borderless black window
// above the others.
class LinuxMonitor final : public Monitor {
public:
    // Reads the display's resolutions; display properties from the refresh
    // rate alone.
    explicit LinuxMonitor(const MonitorDescription& description);
    // Takes the shielding window away; leaves the display's mode as it is.
    ~LinuxMonitor() override;

    bool Capture(const MonitorCaptureRequest& request) override;
    bool Release() override;

    // Result code of a display operation when the mask names no display.
    static constexpr int kNoDisplay = 1000;

private:
    LinuxDisplayProperties& Properties() const;
    // The display's rectangle in global coordinates, while it is connected.
    std::optional<wxRect> DisplayGeometry() const;
    void DropShieldWindow();
    void SwitchMode(const MonitorCaptureRequest& request);
    int SwitchBack(const LinuxDisplayMode& mode);
    void DescribeAgain();
    std::unique_ptr<LinuxShieldWindow> CreateShieldWindow(const DisplayRect& rectangle, bool hidePointer) const;

    std::unique_ptr<LinuxShieldWindow> shieldWindow_;
    // The mode before the last mode switch.
    std::optional<LinuxDisplayMode> rememberedMode_;
    bool captured_ = false;
    bool modeSwitched_ = false;
    bool presentationChanged_ = false;
    // The display properties point into the shielding window.
    bool propertiesOnShield_ = false;
};
