#pragma once

#include <memory>

#include "System/MonitorService.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"

// The displays of the X server as the toolkit (XRandR) lists them, each named
// after the OpenGL renderer that draws on it. Needs the toolkit's user
// interface to be initialised.
class LinuxMonitorService final : public MonitorService {
public:
    bool Init() override;
    void Refresh() override;
    std::unique_ptr<DisplayProperties> GetDisplayProperties(wxWindow* window) override;
    void FillDisplayProperties(DisplayProperties& properties, wxWindow* window) override;

    // Bounds, refresh rate, main flag and name of the toolkit's display
    // displayIndex; the name is description.index + 1, a blank and the
    // renderer, vendor and version texts. Without OpenGL an empty name
    // becomes the index and kNoRendererName, and any other stays.
    static void DescribeDisplay(unsigned displayIndex, MonitorDescription& description);

    // "Monitor %ls, resolution: %d,%d,%dx%d@%dHz". The name is logged with
    // '?' for every character outside printable ASCII: the log formats with
    // the C library, which cannot write other characters in the "C" locale.
    static void LogDescription(const MonitorDescription& description);

    static constexpr const wchar_t* kNoRendererName = L"No OpenGL renderer";

private:
    struct WindowPlacement {
        wxWindow* view = nullptr;
        // The client area in screen coordinates.
        DisplayRect rectangle;
    };
    static WindowPlacement GetWindowPlacement(wxWindow* window);
    int RefreshRateAt(const DisplayRect& rectangle);
};
