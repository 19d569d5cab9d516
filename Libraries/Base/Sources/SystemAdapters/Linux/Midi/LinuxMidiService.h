#pragma once

#include <memory>
#include <string>

#include "Services/Midi/MidiService.h"
#include "SystemAdapters/Linux/Midi/MidiEndpoints.h"

// The MIDI service over the system's MIDI endpoints (the ALSA sequencer
// unless others are given). Lists every source as an input and every
// destination as an output once, at construction, under names made unique
// with a count (" 1", " 2", ...). Changes of the MIDI set-up are not followed.
class LinuxMidiService final : public MidiService {
public:
    LinuxMidiService();
    explicit LinuxMidiService(std::unique_ptr<MidiEndpoints> endpoints);
    ~LinuxMidiService() override;

    // An endpoint's name for people: the names of what it is connected to,
    // else its own with its device's in front.
    std::string DisplayName(MidiRef endpoint);
    std::string EndpointName(MidiRef endpoint, bool external);

    MidiEndpoints& GetEndpoints() noexcept { return *endpoints_; }
    bool HasClient() const noexcept { return hasClient_; }

private:
    void ListDevices();

    std::unique_ptr<MidiEndpoints> endpoints_;
    bool hasClient_ = false;
};

// The ALSA sequencer's endpoints.
std::unique_ptr<MidiEndpoints> CreateAlsaMidiEndpoints();
