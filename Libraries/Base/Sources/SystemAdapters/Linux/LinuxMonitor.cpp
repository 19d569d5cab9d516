#include "SystemAdapters/Linux/LinuxMonitor.h"

#include <wx/display.h>
#include <wx/vidmode.h>

#include "Log/ZelLog.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"
#include "SystemAdapters/Linux/LinuxMonitorService.h"
#include "SystemAdapters/Linux/LinuxShieldWindow.h"

namespace {

LinuxDisplayMode ToDisplayMode(const wxVideoMode& mode)
{
    return {mode.GetWidth(), mode.GetHeight(), mode.GetDepth(), mode.GetRefresh()};
}

} // namespace

LinuxMonitor::LinuxMonitor(const MonitorDescription& description)
    : Monitor(description, std::make_unique<LinuxDisplayProperties>(description.refreshRate))
{
    const std::optional<unsigned> index = DisplayIndexFromMask(description_.displayMask);
    if (!index) {
        return;
    }
    const std::vector<LinuxDisplayMode> modes = ReadDisplayModes(wxDisplay(*index));
    for (const MonitorResolution& resolution : CollapseDisplayModes(modes)) {
        auto item = std::make_unique<MonitorResolution>(resolution);
        resolutions_.AddLast(item.get());
        item.release(); // the list owns its items
    }
}

LinuxMonitor::~LinuxMonitor() = default;

LinuxDisplayProperties& LinuxMonitor::Properties() const
{
    return static_cast<LinuxDisplayProperties&>(*properties_);
}

bool LinuxMonitor::Capture(const MonitorCaptureRequest& request)
{
    // No dock or menu bar to hide here: the shielding window stays above the
    // desktop's panels. The flag still pairs Capture with Release.
    if (request.hideDockAndMenuBar) {
        presentationChanged_ = true;
    }

    captured_ = false;
    if (request.capture) {
        // X has no exclusive capture: a connected display is simply taken.
        const int result = DisplayIndexFromMask(description_.displayMask) ? 0 : kNoDisplay;
        if (result == 0) {
            captured_ = true;
            ZEL_LOG_INFO("Capturing Display done");
        } else {
            ZEL_LOG_ERROR("Error Capturing Display %d", result);
        }
        SwitchMode(request);
        modeSwitched_ = true;
    }

    // The output's rectangle; the window covers the whole display (after a
    // mode switch, at its new size) when the output is fitted to it, else
    // the top-left request width x height of the display.
    const DisplayRect outputRectangle{0, 0, static_cast<int16_t>(request.height), static_cast<int16_t>(request.width)};
    DisplayRect shieldRectangle = outputRectangle;
    const std::optional<wxRect> geometry = DisplayGeometry();
    if (request.fitToScreen && geometry) {
        shieldRectangle = {0, 0, static_cast<int16_t>(geometry->height), static_cast<int16_t>(geometry->width)};
    }
    DropShieldWindow();
    shieldWindow_ = CreateShieldWindow(shieldRectangle, request.hidePointer);
    if (!shieldWindow_) {
        return true;
    }
    LinuxDisplayProperties& properties = Properties();
    properties.SetRectangle(outputRectangle);
    properties.windowWidth = shieldRectangle.right - shieldRectangle.left;
    properties.windowHeight = shieldRectangle.bottom - shieldRectangle.top;
    properties.nativeView = shieldWindow_->GetContentView();
    properties.fullScreen = true;
    propertiesOnShield_ = true;
    return true;
}

std::optional<wxRect> LinuxMonitor::DisplayGeometry() const
{
    const std::optional<unsigned> index = DisplayIndexFromMask(description_.displayMask);
    if (!index) {
        return std::nullopt;
    }
    return wxDisplay(*index).GetGeometry();
}

bool LinuxMonitor::Release()
{
    if (rememberedMode_) {
        const int result = SwitchBack(*rememberedMode_);
        if (result != 0) {
            ZEL_LOG_ERROR("Error %d switching back resolution", result);
        }
        // A captured display holds nothing on X that would need releasing.
    }

    DropShieldWindow();
    presentationChanged_ = false;
    Properties().fullScreen = false;

    if (modeSwitched_) {
        DescribeAgain();
        modeSwitched_ = false;
    }
    return true;
}

void LinuxMonitor::DropShieldWindow()
{
    shieldWindow_.reset();
    if (propertiesOnShield_) {
        // The view went with the window: never leave the properties pointing
        // at a destroyed window.
        Properties().nativeView = nullptr;
        Properties().windowWidth = 0;
        Properties().windowHeight = 0;
        propertiesOnShield_ = false;
    }
}

void LinuxMonitor::SwitchMode(const MonitorCaptureRequest& request)
{
    const std::optional<unsigned> index = DisplayIndexFromMask(description_.displayMask);
    if (!index) {
        return;
    }
    wxDisplay display(*index);
    rememberedMode_ = ToDisplayMode(display.GetCurrentMode());
    const std::vector<LinuxDisplayMode> modes = ReadDisplayModes(display);
    const std::optional<LinuxDisplayMode> mode = FindDisplayMode(modes, request.width, request.height);
    if (mode && display.ChangeMode(wxVideoMode(mode->width, mode->height, mode->bitsPerPixel, mode->refreshRate))) {
        DescribeAgain();
    }
}

int LinuxMonitor::SwitchBack(const LinuxDisplayMode& mode)
{
    const std::optional<unsigned> index = DisplayIndexFromMask(description_.displayMask);
    if (!index) {
        return kNoDisplay;
    }
    wxDisplay display(*index);
    const wxVideoMode remembered(mode.width, mode.height, mode.bitsPerPixel, mode.refreshRate);
    // Already there (also when the toolkit knows no current mode at all):
    // nothing to switch.
    if (display.GetCurrentMode() == remembered) {
        return 0;
    }
    // An unknown remembered mode means the display's original one.
    return display.ChangeMode(remembered.IsOk() ? remembered : wxDefaultVideoMode) ? 0 : -1;
}

void LinuxMonitor::DescribeAgain()
{
    if (const std::optional<unsigned> index = DisplayIndexFromMask(description_.displayMask)) {
        LinuxMonitorService::DescribeDisplay(*index, description_);
    }
}

std::unique_ptr<LinuxShieldWindow> LinuxMonitor::CreateShieldWindow(const DisplayRect& rectangle,
                                                                    bool hidePointer) const
{
    const std::optional<wxRect> geometry = DisplayGeometry();
    if (!geometry) {
        return nullptr;
    }
    const wxRect rect(geometry->x + rectangle.left, geometry->y + rectangle.top, rectangle.right - rectangle.left,
                      rectangle.bottom - rectangle.top);
    return std::make_unique<LinuxShieldWindow>(rect, hidePointer, wxDisplay::GetCount());
}
