#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Model/ControlMapping.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/DMX/DMXService.h"
#include "Services/Midi/MultiMIDIInputAdapter.h"
#include "SystemAdapters/Linux/Midi/LinuxMidiService.h"
#include "ZelTest/InProcessMidiEndpoints.h"
#include "ZelTest/TestDMXDevice.h"

// The control inputs as the simple-mode edition starts them: one MIDI
// controller "Pad" on an in-process MIDI system opened by the merged input,
// two DMX inputs ("Console" with universe 0, "Desk" with universe 3) and the
// keyboard. Values reach the channels at the next Frame.
class TestControlInputs {
public:
    TestControlInputs()
    {
        pad_ = system_.AddEndpoint(MidiObjectType::Source, "Pad", "Pad");
        MidiService::Install(std::make_shared<LinuxMidiService>(std::move(owned_)));
        MultiMIDIInputAdapter::Instance()->UpdateInputs({});
        for (const wchar_t* name : {L"Console", L"Desk"}) {
            auto device = std::make_unique<ZelTest::TestDMXDevice>(name);
            devices_.push_back(device.get());
            DMXService::Instance()->AddDevice(std::move(device));
        }
        devices_[1]->SetUniverses(3, 1);
    }
    ~TestControlInputs()
    {
        MultiMIDIInputAdapter::Instance()->CloseInputs();
        MidiService::Release();
    }
    TestControlInputs(const TestControlInputs&) = delete;
    TestControlInputs& operator=(const TestControlInputs&) = delete;

    static void Frame() { ControllerService::Instance()->Update(1.0); }
    void Play(const MidiPacketList& packets) { system_.Play(pad_, packets); }
    void PlayController(uint8_t number, uint8_t value) { Play({{0xB2, number, value}}); }
    // A level of the console's universe 0, from the next frame on.
    void SetDmxLevel(int32_t channel, uint8_t level) { devices_[0]->SetLevel(0, channel, level); }

    InProcessMidiEndpoints& System() { return system_; }
    MidiRef Pad() const { return pad_; }
    ZelTest::TestDMXDevice& Device(std::size_t index) { return *devices_[index]; }

private:
    std::unique_ptr<InProcessMidiEndpoints> owned_ = std::make_unique<InProcessMidiEndpoints>();
    InProcessMidiEndpoints& system_ = *owned_;
    MidiRef pad_ = 0;
    std::vector<ZelTest::TestDMXDevice*> devices_;
};

inline MidiMapping ParsedMidi(const char* text)
{
    MidiMapping mapping;
    EXPECT_TRUE(mapping.ParseChannelName(text)) << text;
    return mapping;
}
