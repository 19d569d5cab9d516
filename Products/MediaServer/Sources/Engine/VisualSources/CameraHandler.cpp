/*
 * Keeps the enumerators in the order they were added and forwards initialisation and refresh to
 * each in turn.
 */
#include "Engine/VisualSources/CameraHandler.h"

#include "Log/ZelLog.h"

CameraHandler::CameraHandler() = default;

CameraHandler::~CameraHandler() = default;

bool CameraHandler::InitEnumerators()
{
    ZEL_LOG_INFO("Camera Enumerators: %zu", enumerators_.size());
    bool ok = true;
    for (const std::unique_ptr<CameraEnumerator>& enumerator : enumerators_) {
        // Init stands on the left so that it still runs after an earlier failure; swapped, &&
        // would skip it.
        ok = enumerator->Init() && ok;
    }
    ZEL_LOG_INFO("Done Initializing cameras");
    return ok;
}

void CameraHandler::RefreshEnumerators()
{
    for (const std::unique_ptr<CameraEnumerator>& enumerator : enumerators_) {
        enumerator->Refresh();
    }
}

void CameraHandler::AddEnumerator(std::unique_ptr<CameraEnumerator> enumerator)
{
    // Dropping null here lets the loops above call through each pointer unchecked.
    if (enumerator != nullptr) {
        enumerators_.push_back(std::move(enumerator));
    }
}
