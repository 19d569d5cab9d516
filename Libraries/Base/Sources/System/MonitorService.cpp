/*
 * Looks up monitors in the service's own list, by name with fallbacks or by position.
 */
#include "System/MonitorService.h"

void MonitorService::FillDisplayProperties(DisplayProperties& /*properties*/, wxWindow* /*window*/) {}

Monitor* MonitorService::FindMonitor(const std::wstring& name)
{
    Monitor* fallback = nullptr;
    for (auto it = CreateIterator(); !it->IsDone(); it->Next()) {
        Monitor* monitor = it->Current();
        if (monitor->GetName() == name) {
            return monitor;
        }
        if (!monitor->GetDescription().fallbackExcluded) {
            // Overwritten on each pass, so the last permitted monitor wins.
            fallback = monitor;
        }
    }
    return fallback != nullptr ? fallback : GetLastMonitor();
}

Monitor* MonitorService::GetLastMonitor()
{
    T_SimpleListIterator<Monitor> it(*this, true);
    return it.IsDone() ? nullptr : it.Current();
}

Monitor* MonitorService::FindMonitorAt(int x, int y)
{
    for (auto it = CreateIterator(); !it->IsDone(); it->Next()) {
        const MonitorDescription& bounds = it->Current()->GetDescription();
        // The right and bottom edges are exclusive: a display at x 0 with width 1920 holds 1919
        // but not 1920, so a point on the border of two adjacent displays belongs to one.
        if (bounds.x <= x && x < bounds.x + bounds.width && bounds.y <= y && y < bounds.y + bounds.height) {
            return it->Current();
        }
    }
    return nullptr;
}
