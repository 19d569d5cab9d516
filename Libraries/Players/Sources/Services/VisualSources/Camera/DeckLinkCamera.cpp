#include "Services/VisualSources/Camera/DeckLinkCamera.h"

#include "Log/ZelLog.h"

DeckLinkCamera::DeckLinkCamera(const wchar_t* name, DeckLinkAPI::IDeckLink* device)
    : Camera(name)
    , device_(device)
{
    input_ = DeckLinkAPI::Query<DeckLinkAPI::IDeckLinkInput>(device_.Get(), DeckLinkAPI::kInputId);
    if (!input_) {
        ZEL_LOG_INFO("DeckLink device %ls is no DeckLinkInput", GetCameraName().c_str());
    }
}

// The input goes before the card it belongs to.
DeckLinkCamera::~DeckLinkCamera()
{
    input_.Reset();
    device_.Reset();
}
