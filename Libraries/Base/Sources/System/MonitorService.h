#pragma once

#include <memory>
#include <string>

#include "Pointers/T_Installable.h"
#include "System/DisplayProperties.h"
#include "System/Monitor.h"
#include "System/T_SimpleList.h"

class wxWindow;

// The installed list of the connected displays, one Monitor each, built once
// at start-up and again only by Refresh. Used on the user-interface thread;
// the list does not lock.
class MonitorService : public T_Installable<MonitorService>, public T_SimpleList<Monitor> {
public:
    MonitorService()
        : T_SimpleList<Monitor>(true, false)
    {
    }
    ~MonitorService() override = default;

    // Builds the monitor list; false only when the displays cannot be read.
    virtual bool Init() = 0;
    // Deletes the monitors and builds the list again.
    virtual void Refresh() = 0;
    // The drawing surface of the window (which may be null), owned by the caller.
    virtual std::unique_ptr<DisplayProperties> GetDisplayProperties(wxWindow* window) = 0;
    // Points existing properties at the window and its display's refresh rate.
    virtual void FillDisplayProperties(DisplayProperties& properties, wxWindow* window);

    // The monitor of that exact name; else the last monitor that may be a
    // fallback, else the last monitor, else null. Not owned.
    Monitor* FindMonitor(const std::wstring& name);
    Monitor* GetLastMonitor();

protected:
    // The first monitor whose bounds contain the point, or null.
    Monitor* FindMonitorAt(int x, int y);
};
