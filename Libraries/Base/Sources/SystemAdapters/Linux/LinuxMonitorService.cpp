#include "SystemAdapters/Linux/LinuxMonitorService.h"

#include <string>

#include <gsl/gsl>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/window.h>

#include "Log/ZelLog.h"
#include "StringService/ZelStringService.h"
#include "SystemAdapters/Linux/LinuxDisplayModes.h"
#include "SystemAdapters/Linux/LinuxMonitor.h"
#include "SystemAdapters/Linux/LinuxOpenGLRenderer.h"

namespace {

std::wstring ToWide(const std::string& utf8)
{
    if (const auto& service = Zel::Singleton<Zel::StringService>::instance_) {
        return service->Convert(utf8);
    }
    return Zel::StringService().Convert(utf8);
}

std::wstring PrintableAscii(const std::wstring& text)
{
    std::wstring printable = text;
    for (wchar_t& c : printable) {
        if (c < L' ' || c > L'~') {
            c = L'?';
        }
    }
    return printable;
}

} // namespace

bool LinuxMonitorService::Init()
{
    ZEL_LOG_INFO("Initializing monitor service");
    // Before the toolkit has opened the X display there is no display list.
    if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
        ZEL_LOG_ERROR("The display list cannot be read without the user interface toolkit");
        return false;
    }
    const unsigned count = wxDisplay::GetCount();
    for (unsigned index = 0; index < count; ++index) {
        MonitorDescription description;
        description.index = static_cast<int>(index);
        DescribeDisplay(index, description);
        LogDescription(description);
        auto monitor = std::make_unique<LinuxMonitor>(description);
        AddLast(monitor.get());
        monitor.release(); // the list owns its monitors
    }
    return true;
}

void LinuxMonitorService::Refresh()
{
    Clear();
    Init();
}

void LinuxMonitorService::DescribeDisplay(unsigned displayIndex, MonitorDescription& description)
{
    const wxDisplay display(displayIndex);
    description.displayMask = DisplayMaskFromIndex(displayIndex);
    const wxRect bounds = display.GetGeometry();
    description.x = bounds.x;
    description.y = bounds.y;
    description.width = bounds.width;
    description.height = bounds.height;
    const wxVideoMode mode = display.GetCurrentMode();
    description.refreshRate = mode.IsOk() && mode.GetRefresh() > 0 ? mode.GetRefresh() : 0;
    description.isMain = display.IsPrimary();

    const std::wstring number = std::to_wstring(description.index + 1);
    if (const std::optional<std::string> renderer = DescribeOpenGLRenderer()) {
        description.name = number + L' ' + ToWide(*renderer);
    } else if (description.name.empty()) {
        description.name = number + L' ' + kNoRendererName;
    }
}

void LinuxMonitorService::LogDescription(const MonitorDescription& description)
{
    ZEL_LOG_INFO("Monitor %ls, resolution: %d,%d,%dx%d@%dHz", PrintableAscii(description.name).c_str(),
                 description.x, description.y, description.width, description.height, description.refreshRate);
}

LinuxMonitorService::WindowPlacement LinuxMonitorService::GetWindowPlacement(wxWindow* window)
{
    if (window == nullptr || window->GetHandle() == nullptr) {
        return {};
    }
    const wxPoint origin = window->ClientToScreen(wxPoint(0, 0));
    const wxSize size = window->GetClientSize();
    WindowPlacement placement;
    placement.view = window;
    placement.rectangle.top = gsl::narrow_cast<int16_t>(origin.y);
    placement.rectangle.left = gsl::narrow_cast<int16_t>(origin.x);
    placement.rectangle.bottom = gsl::narrow_cast<int16_t>(origin.y + size.GetHeight());
    placement.rectangle.right = gsl::narrow_cast<int16_t>(origin.x + size.GetWidth());
    return placement;
}

int LinuxMonitorService::RefreshRateAt(const DisplayRect& rectangle)
{
    const Monitor* monitor = FindMonitorAt(rectangle.left, rectangle.top);
    return monitor != nullptr ? monitor->GetDescription().refreshRate : 0;
}

std::unique_ptr<DisplayProperties> LinuxMonitorService::GetDisplayProperties(wxWindow* window)
{
    const WindowPlacement placement = GetWindowPlacement(window);
    if (placement.view == nullptr) {
        return std::make_unique<LinuxDisplayProperties>(60);
    }
    return std::make_unique<LinuxDisplayProperties>(placement.view, placement.rectangle,
                                                    RefreshRateAt(placement.rectangle));
}

void LinuxMonitorService::FillDisplayProperties(DisplayProperties& properties, wxWindow* window)
{
    auto* linuxProperties = dynamic_cast<LinuxDisplayProperties*>(&properties);
    if (linuxProperties == nullptr) {
        return;
    }
    const WindowPlacement placement = GetWindowPlacement(window);
    linuxProperties->nativeView = placement.view;
    linuxProperties->refreshRate = RefreshRateAt(placement.rectangle);
}
