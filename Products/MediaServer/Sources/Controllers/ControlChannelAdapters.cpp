/*
 * Turns a binding record into a bound channel: each SetMapping drops the old channel, checks the
 * record, builds an address or key name from it and binds to the channel the service returns. Only
 * the MIDI adapter keeps its record, because it scales each incoming value with it.
 */
#include "Controllers/ControlChannelAdapters.h"

#include <algorithm>
#include <string>

#include "Model/Preferences.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/DMX/DMXDevice.h"
#include "Services/DMX/DMXService.h"
#include "Services/Keyboard/KeyboardService.h"
#include "System/WideText.h"

void KeyboardControlChannelAdapter::SetMapping(const KeyboardMapping& mapping)
{
    Unbind();
    if (!mapping.IsValid() || !mapping.active) {
        return;
    }
    Bind(KeyboardService::Instance()->GetChannel(Utf8ToWide(mapping.key)), mapping.latch);
}

void DMXControlChannelAdapter::SetMapping(const DmxMapping& mapping)
{
    Unbind();
    if (!mapping.IsValid() || !mapping.active) {
        return;
    }
    int32_t universe = 0;
    if (const DMXService* service = DMXService::Existing()) {
        if (const DMXDevice* device = service->FindDevice(Preferences::Instance()->GetDmxInterface())) {
            universe = device->GetFirstUniverse();
        }
    }
    // Built from numbers: the stored text is never used as a format.
    const std::wstring address = L"dmx:0:" + std::to_wstring(universe) + L":" + std::to_wstring(mapping.dmxChannel);
    Bind(ControllerService::Instance()->GetChannel(address), mapping.latch);
}

void MidiControlChannelAdapter::SetMapping(const MidiMapping& mapping)
{
    Unbind();
    // Stored before the check, so GetMapping also returns a refused binding, and before Bind, so
    // values from the new channel meet the new range.
    mapping_ = mapping;
    if (!mapping.IsValid() || !mapping.active) {
        return;
    }
    Bind(ControllerService::Instance()->GetChannel(Utf8ToWide(mapping.BuildChannelName())), mapping.latch);
}

void MidiControlChannelAdapter::SetValueFromSource(float value)
{
    const float scaled = std::clamp(value * mapping_.sensitivity, 0.0f, 1.0f);
    // Min 0.2, max 0.8, sensitivity 2 and value 0.25 give scaled 0.5 and result 0.5.
    SetValue(true, mapping_.min + (mapping_.max - mapping_.min) * scaled);
}
