/*
 * Builds the list of capture cards by walking the driver's iterator, at most 16 steps, and
 * wrapping each device that answers for the video input interface in a DeckLinkCamera. Initialize
 * drops the old list before filling a new one, so it can be run again, while Refresh leaves the
 * list as it is. Each device is held by a short-lived reference that either passes to its camera
 * or ends with the loop step.
 */
#include "Services/VisualSources/Camera/DeckLinkCameraEnumerator.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Log/ZelLog.h"
#include "Services/VisualSources/Camera/DeckLinkAPI.h"
#include "Services/VisualSources/Camera/DeckLinkCamera.h"
#include "System/WideText.h"

namespace {

constexpr int kDeviceSlots = 16;

// The card's model name; "Unknown DeckLink" when it tells none.
std::string ModelName(DeckLinkAPI::IDeckLink* device)
{
    const char* name = nullptr;
    if (device->GetModelName(&name) != DeckLinkAPI::S_OK || name == nullptr) {
        ZEL_LOG_INFO("Found DeckLink Camera Instance");
        ZEL_LOG_INFO("Put DeckLink Camera Name");
        return "Unknown DeckLink";
    }
    std::string model = name;
    // The string belongs to the caller, so it is copied first and then freed.
    std::free(const_cast<char*>(name));
    return model;
}

} // namespace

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
    DeckLinkAPI::Ref<DeckLinkAPI::IDeckLinkIterator> iterator = driver_.CreateIterator();
    // Without an iterator the list stays empty and the call still returns true.
    if (iterator) {
        ZEL_LOG_INFO("Created DeckLink Instance");
        for (int slot = 0; slot < kDeviceSlots; ++slot) {
            ZEL_LOG_INFO("Iterating DeckLink devices");
            DeckLinkAPI::Ref<DeckLinkAPI::IDeckLink> device;
            if (iterator->Next(device.Out()) != DeckLinkAPI::S_OK || !device) {
                break;
            }
            const std::string model = ModelName(device.Get());
            if (!DeckLinkAPI::Query<DeckLinkAPI::IDeckLinkInput>(device.Get(), DeckLinkAPI::kInputId)) {
                ZEL_LOG_INFO("DeckLink device %s is no DeckLinkInput", model.c_str());
                continue;
            }
            wchar_t number[8];
            // The number is the iterator position, skipped devices included: if slot 0 has no
            // input, the card in slot 1 still gets 01.
            std::swprintf(number, 8, L" %02d", slot);
            const std::wstring name = Utf8ToWide(model) + number;
            ZEL_LOG_INFO("inserting video input device: %ls", name.c_str());
            Add(new DeckLinkCamera(name.c_str(), device.Take()));
        }
    }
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
