#include "Services/VisualSources/Camera/DeckLinkCameraEnumerator.h"

#include "Log/ZelLog.h"

DeckLinkCameraEnumerator::~DeckLinkCameraEnumerator()
{
    ZEL_LOG_INFO("Shutting down DeckLink Camera Service");
    DeckLinkCameraEnumerator::ReleaseAll();
}

bool DeckLinkCameraEnumerator::Initialize()
{
    ZEL_LOG_INFO("Initializing DeckLink Camera Service");
    ReleaseAll();
    ZEL_LOG_INFO("Initializing DeckLink Camera Service");
    ZEL_LOG_INFO("Returning from intialize");
    return true;
}

bool DeckLinkCameraEnumerator::Refresh()
{
    ZEL_LOG_INFO("Refreshing DeckLink Camera Service");
    return true;
}

void DeckLinkCameraEnumerator::ReleaseAll()
{
    ZEL_LOG_INFO("Releasing DeckLink Camera Service");
    CameraEnumerator::ReleaseAll();
}
