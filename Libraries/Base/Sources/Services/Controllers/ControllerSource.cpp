/*
 * Ties a source's lifetime to the controller service: construction registers it, and destruction
 * removes it only if the service still exists.
 */
#include "Services/Controllers/ControllerSource.h"

#include "Services/Controllers/ControllerService.h"

ControllerSource::ControllerSource(std::wstring_view kind, std::wstring_view deviceName)
    : kind_(kind)
    , deviceName_(deviceName)
{
    ControllerService::Instance()->Register(this);
}

ControllerSource::~ControllerSource()
{
    if (ControllerService* service = ControllerService::Existing()) {
        service->Unregister(this);
    }
}

void ControllerSource::SetOpen(bool open)
{
    if (ControllerService* service = ControllerService::Existing()) {
        // The service polls under this same mutex; as it is recursive, a source may also open or
        // close from inside its own Poll.
        const std::lock_guard<std::recursive_mutex> lock(service->SourcesMutex());
        open_.store(open, std::memory_order_release);
        return;
    }
    open_.store(open, std::memory_order_release);
}
