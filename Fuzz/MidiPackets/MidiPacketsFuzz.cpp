// What a MIDI source sends: a list of packets (each a length byte and its
// bytes in the input) handed to the input device's reader as the system's
// thread does, then decoded by a poll. SysEx messages may span packets.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "SystemAdapters/Linux/Midi/LinuxMidiDevice.h"
#include "SystemAdapters/Linux/Midi/MidiEndpoints.h"

namespace {

// A MIDI system with one source; it keeps the reader the device registers.
class OneSourceEndpoints final : public MidiEndpoints {
public:
    MidiPacketReader* reader = nullptr;

    bool CreateClient(const std::string&) override { return true; }
    int GetNumberOfSources() override { return 1; }
    MidiRef GetSource(int) override { return 1; }
    int GetNumberOfDestinations() override { return 0; }
    MidiRef GetDestination(int) override { return 0; }
    std::optional<std::vector<uint8_t>> GetConnectionUniqueIds(MidiRef) override { return std::nullopt; }
    MidiRef FindByUniqueId(int32_t, MidiObjectType&) override { return 0; }
    std::optional<std::string> GetName(MidiRef) override { return std::string("Fuzz"); }
    MidiRef GetEntity(MidiRef) override { return 0; }
    MidiRef GetDevice(MidiRef) override { return 0; }
    int GetNumberOfEntities(MidiRef) override { return 0; }
    MidiRef CreateInputPort(const std::string&, MidiPacketReader* packetReader) override
    {
        reader = packetReader;
        return 2;
    }
    MidiRef CreateOutputPort(const std::string&) override { return 0; }
    bool ConnectSource(MidiRef, MidiRef) override { return true; }
    void DisconnectSource(MidiRef, MidiRef) override {}
    void DisposePort(MidiRef) override { reader = nullptr; }
    bool Send(MidiRef, MidiRef, const MidiPacketList&) override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    MidiPacketList packets;
    for (std::size_t at = 0; at < size;) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        packets.emplace_back(data + at + 1, data + at + 1 + length);
        at += 1 + length;
    }
    OneSourceEndpoints endpoints;
    LinuxMidiDevice device(L"Fuzz", endpoints, 1);
    if (!device.Init() || !device.Start() || endpoints.reader == nullptr) {
        __builtin_trap();
    }
    endpoints.reader->ReadPackets(packets);
    device.Poll(1.0);
    device.Stop();
    return 0;
}
