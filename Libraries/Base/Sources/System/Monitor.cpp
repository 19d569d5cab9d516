/*
 * Keeps a copy of a display's description, with three fields reset whatever the caller's record
 * held.
 */
#include "System/Monitor.h"

#include <utility>

Monitor::Monitor(const MonitorDescription& description, std::unique_ptr<DisplayProperties> properties)
    : description_(description)
    , properties_(std::move(properties))
{
    description_.isMain = false;
    description_.fallbackExcluded = false;
    description_.spanCount = 0;
}
