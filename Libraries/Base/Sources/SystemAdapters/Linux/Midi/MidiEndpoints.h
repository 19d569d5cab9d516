#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the MIDI service needs of the system's MIDI layer: a client, its
// sources and destinations with their names, the entity and device each
// belongs to, unique ids, ports and packet lists. The ALSA sequencer in the
// product; tests put an in-process system in its place.

// An object of the MIDI system; 0 is none.
using MidiRef = uint32_t;

enum class MidiObjectType { Other, Device, Entity, Source, Destination, ExternalSource, ExternalDestination };

// One packet: the bytes of one or more messages, or a part of a SysEx message.
using MidiPacket = std::vector<uint8_t>;
using MidiPacketList = std::vector<MidiPacket>;

// Receives what a source sends to an input port, on the system's own thread.
class MidiPacketReader {
public:
    virtual ~MidiPacketReader() = default;
    virtual void ReadPackets(const MidiPacketList& packets) = 0;
};

class MidiEndpoints {
public:
    virtual ~MidiEndpoints() = default;

    // The program's client; false when the system has none to give.
    virtual bool CreateClient(const std::string& name) = 0;

    virtual int GetNumberOfSources() = 0;
    virtual MidiRef GetSource(int index) = 0;
    virtual int GetNumberOfDestinations() = 0;
    virtual MidiRef GetDestination(int index) = 0;

    // The unique ids of what an endpoint is connected to, 32-bit big-endian
    // one after another; none when the endpoint has no such property.
    virtual std::optional<std::vector<uint8_t>> GetConnectionUniqueIds(MidiRef endpoint) = 0;
    virtual MidiRef FindByUniqueId(int32_t id, MidiObjectType& type) = 0;
    // UTF-8; none when the object has no name.
    virtual std::optional<std::string> GetName(MidiRef object) = 0;
    virtual MidiRef GetEntity(MidiRef endpoint) = 0;
    virtual MidiRef GetDevice(MidiRef entity) = 0;
    virtual int GetNumberOfEntities(MidiRef device) = 0;

    // Ports of the client; 0 when the port cannot be made. Once DisposePort
    // returns, the reader is not called again.
    virtual MidiRef CreateInputPort(const std::string& name, MidiPacketReader* reader) = 0;
    virtual MidiRef CreateOutputPort(const std::string& name) = 0;
    virtual bool ConnectSource(MidiRef port, MidiRef source) = 0;
    virtual void DisconnectSource(MidiRef port, MidiRef source) = 0;
    virtual void DisposePort(MidiRef port) = 0;
    // Sends now; whether the system took every packet.
    virtual bool Send(MidiRef port, MidiRef destination, const MidiPacketList& packets) = 0;
};
