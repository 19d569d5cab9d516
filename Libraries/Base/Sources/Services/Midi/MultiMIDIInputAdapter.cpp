/*
 * Joins the open MIDI inputs into one source. UpdateInputs opens and closes devices, GetChannel
 * makes one merger per address, and each links the new device or merger to its existing
 * counterparts. Raw messages arrive through OnMidiMessage inside a device's poll and go on to the
 * registered sniffers. Devices and mergers are called with the list locks released; updateMutex_
 * alone stays held while inputs open or close.
 */
#include "Services/Midi/MultiMIDIInputAdapter.h"

#include <algorithm>

#include "Services/Controllers/ControllerService.h"
#include "Services/Midi/MidiDevice.h"
#include "Services/Midi/MidiService.h"

namespace {

bool IsInactive(const MidiDevice& device, const std::vector<std::wstring>& inactiveInputs)
{
    return std::find(inactiveInputs.begin(), inactiveInputs.end(), device.GetDeviceName()) != inactiveInputs.end();
}

} // namespace

MultiMIDIInputAdapter::MultiMIDIInputAdapter()
    : ControllerSource(L"midi", L"all")
{
    SetOpen(true);
}

MultiMIDIInputAdapter::~MultiMIDIInputAdapter()
{
    SetOpen(false);
    // Only the devices that the MIDI service still holds: after the service
    // went there is nothing left to close.
    {
        const std::lock_guard<std::recursive_mutex> lock(listMutex_);
        const MidiService* service = MidiService::Get();
        openInputs_.erase(std::remove_if(openInputs_.begin(), openInputs_.end(),
                                         [&](MidiDevice* device) {
                                             // Compares addresses without touching the device,
                                             // since the pointer may outlive it. With no service
                                             // the whole list is dropped.
                                             return service == nullptr || !std::any_of(service->GetInputs().begin(), service->GetInputs().end(),
                                                                                      [&](const auto& input) { return input.get() == device; });
                                         }),
                          openInputs_.end());
    }
    CloseInputs();
}

bool MultiMIDIInputAdapter::Init()
{
    return true;
}

void MultiMIDIInputAdapter::UpdateInputs(const std::vector<std::wstring>& inactiveInputs)
{
    // Held for the whole update, so two callers cannot both find a device closed and start it
    // twice.
    const std::lock_guard<std::mutex> update(updateMutex_);
    MidiService* service = MidiService::Get();
    if (service == nullptr) {
        return;
    }
    for (const auto& input : service->GetInputs()) {
        MidiDevice* device = input.get();
        const bool inactive = IsInactive(*device, inactiveInputs);
        bool open = false;
        {
            const std::lock_guard<std::recursive_mutex> lock(listMutex_);
            open = std::find(openInputs_.begin(), openInputs_.end(), device) != openInputs_.end();
        }
        if (!inactive && !open) {
            // A device that fails here or in Start is not listed, so the next update tries it
            // again.
            if (!device->Init()) {
                continue;
            }
            if (!device->Start()) {
                device->Uninit();
                continue;
            }
            std::vector<ChannelMergerAdapter*> mergers;
            {
                const std::lock_guard<std::recursive_mutex> lock(listMutex_);
                // Listing the device and copying the mergers under one lock pairs with GetChannel,
                // which adds its merger and copies the inputs under the same lock. Whichever comes
                // second sees the other and makes the link, so no pair is missed.
                openInputs_.push_back(device);
                mergers = Mergers();
            }
            // Asked of the device outside the list lock.
            for (ChannelMergerAdapter* merger : mergers) {
                merger->AddInput(device->GetChannel(merger->GetName()));
            }
        } else if (inactive && open) {
            Close(device);
        }
    }
}

// The caller must hold updateMutex_, which is not recursive and so must not be taken here.
void MultiMIDIInputAdapter::Close(MidiDevice* device)
{
    device->Stop();
    device->Uninit();
    std::vector<ChannelMergerAdapter*> mergers;
    {
        const std::lock_guard<std::recursive_mutex> lock(listMutex_);
        openInputs_.erase(std::remove(openInputs_.begin(), openInputs_.end(), device), openInputs_.end());
        mergers = Mergers();
    }
    for (ChannelMergerAdapter* merger : mergers) {
        // The device keeps one channel per address, so asking again yields the very channel that
        // was added on opening.
        merger->RemoveInput(device->GetChannel(merger->GetName()));
    }
}

std::vector<ChannelMergerAdapter*> MultiMIDIInputAdapter::Mergers() const
{
    std::vector<ChannelMergerAdapter*> mergers;
    mergers.reserve(mergers_.size());
    for (const auto& merger : mergers_) {
        mergers.push_back(merger.get());
    }
    return mergers;
}

void MultiMIDIInputAdapter::CloseInputs()
{
    const std::lock_guard<std::mutex> update(updateMutex_);
    {
        const std::lock_guard<std::mutex> lock(snifferMutex_);
        sniffers_.clear();
    }
    // Walks a copy, because Close erases from openInputs_.
    for (MidiDevice* device : GetOpenInputs()) {
        device->RemoveSniffer(this);
        Close(device);
    }
}

Channel* MultiMIDIInputAdapter::GetChannel(std::wstring_view rest)
{
    std::vector<MidiDevice*> inputs;
    ChannelMergerAdapter* merger = nullptr;
    {
        const std::lock_guard<std::recursive_mutex> lock(listMutex_);
        for (const auto& existing : mergers_) {
            // Addresses are compared as whole text, and a known one returns its existing merger.
            if (existing->GetName() == rest) {
                return existing.get();
            }
        }
        mergers_.push_back(std::make_unique<ChannelMergerAdapter>(rest));
        merger = mergers_.back().get();
        inputs.assign(openInputs_.begin(), openInputs_.end());
    }
    for (MidiDevice* device : inputs) {
        merger->AddInput(device->GetChannel(rest));
    }
    // Returned even with no input open; UpdateInputs links devices that open later.
    return merger;
}

void MultiMIDIInputAdapter::Poll(double /*time*/) {}

std::vector<MidiDevice*> MultiMIDIInputAdapter::GetOpenInputs() const
{
    const std::lock_guard<std::recursive_mutex> lock(listMutex_);
    return std::vector<MidiDevice*>(openInputs_.begin(), openInputs_.end());
}

void MultiMIDIInputAdapter::AddSniffer(MidiSniffer* sniffer)
{
    bool first = false;
    {
        const std::lock_guard<std::mutex> lock(snifferMutex_);
        first = sniffers_.empty();
        sniffers_.push_back(sniffer);
    }
    // Only the step from empty to one sniffer registers with the devices. It happens after
    // snifferMutex_ is released: a polling device holds its own lock and waits for snifferMutex_
    // in OnMidiMessage, so calling it with that lock held could block both threads.
    if (first) {
        for (MidiDevice* device : GetOpenInputs()) {
            device->AddSniffer(this);
        }
    }
}

void MultiMIDIInputAdapter::RemoveSniffer(MidiSniffer* sniffer)
{
    // A device's poll tells sniffers from a copy of the list: waiting for
    // the poll means a removed sniffer is not called again and may go.
    std::unique_lock<std::recursive_mutex> hold;
    // Taken before snifferMutex_ and kept until return; without a controller service the lock
    // stays empty.
    if (const ControllerService* service = ControllerService::Existing()) {
        hold = service->HoldPolls();
    }
    bool last = false;
    {
        const std::lock_guard<std::mutex> lock(snifferMutex_);
        const auto found = std::find(sniffers_.begin(), sniffers_.end(), sniffer);
        if (found == sniffers_.end()) {
            // An unknown sniffer must leave the devices alone, as others may still be listening.
            return;
        }
        sniffers_.erase(found);
        last = sniffers_.empty();
    }
    if (last) {
        for (MidiDevice* device : GetOpenInputs()) {
            device->RemoveSniffer(this);
        }
    }
}

void MultiMIDIInputAdapter::OnMidiMessage(const uint8_t* message)
{
    boost::container::small_vector<MidiSniffer*, 4> sniffers;
    {
        const std::lock_guard<std::mutex> lock(snifferMutex_);
        // Copied so that a sniffer may add or remove sniffers from inside its call; snifferMutex_
        // is not recursive and would block it.
        sniffers = sniffers_;
    }
    for (MidiSniffer* sniffer : sniffers) {
        sniffer->OnMidiMessage(message);
    }
}
