/*
 * Keeps the owning lists of MIDI inputs and outputs and looks inputs up by name. Null devices are
 * refused, and duplicates are judged by address, so two inputs may share a name; FindInput then
 * returns the earlier one.
 */
#include "Services/Midi/MidiService.h"

#include <algorithm>

MidiService::~MidiService()
{
    DeleteDevices();
}

void MidiService::DeleteDevices()
{
    // Clearing again is harmless, so a derived destructor may call this before the base one does.
    inputs_.clear();
    outputs_.clear();
}

bool MidiService::AddInput(std::unique_ptr<MidiDevice> device)
{
    if (!device || std::any_of(inputs_.begin(), inputs_.end(), [&](const auto& d) { return d == device; })) {
        return false;
    }
    inputs_.push_back(std::move(device));
    return true;
}

bool MidiService::AddOutput(std::unique_ptr<MidiOutDevice> device)
{
    if (!device || std::any_of(outputs_.begin(), outputs_.end(), [&](const auto& d) { return d == device; })) {
        return false;
    }
    outputs_.push_back(std::move(device));
    return true;
}

MidiDevice* MidiService::FindInput(std::wstring_view name) const
{
    for (const auto& input : inputs_) {
        if (input->GetDeviceName() == name) {
            return input.get();
        }
    }
    return nullptr;
}
