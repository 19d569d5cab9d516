/*
 * Plays the part of the system's MIDI service from in-memory tables. The test describes objects
 * with Add or AddEndpoint, and the code under test then looks them up and opens ports through the
 * MidiEndpoints overrides. Play carries packets from a source to the readers of connected ports,
 * while Send records outgoing packets in sent. Objects and ports draw their refs from one counter.
 * The mutex covers the port tables, but not the object table or the endpoint lists, so these are
 * to be set up before other threads use them.
 */
#pragma once

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "SystemAdapters/Linux/Midi/MidiEndpoints.h"

// A MIDI system inside the test: objects with names, entities, devices and
// unique ids that the test describes, ports that record what is sent, and
// sources that deliver the packets the test plays into connected ports.
class InProcessMidiEndpoints final : public MidiEndpoints {
public:
    struct Object {
        MidiObjectType type = MidiObjectType::Other;
        // GetName answers nullopt for an object without a name as well as for an unknown ref.
        std::optional<std::string> name;
        MidiRef entity = 0;      // of an endpoint
        MidiRef device = 0;      // of an entity
        // 0 means no id; FindByUniqueId doesn't match it.
        int32_t uniqueId = 0;
        // nullopt stands for no connection data at all, as distinct from an empty list.
        std::optional<std::vector<uint8_t>> connections;
    };

    // The answer of CreateClient, which stores the name either way.
    bool clientWorks = true;
    std::string clientName;
    std::vector<MidiRef> sources;
    std::vector<MidiRef> destinations;
    // Sources that no port can connect to, as a device that is gone.
    std::set<MidiRef> refused;
    // What each output port sent, packet by packet, to which destination.
    std::vector<std::pair<MidiRef, MidiPacket>> sent;

    MidiRef Add(MidiObjectType type, std::optional<std::string> name, MidiRef entity = 0, MidiRef device = 0,
                int32_t uniqueId = 0)
    {
        const MidiRef ref = next_++;
        Object& object = objects_[ref];
        object.type = type;
        object.name = std::move(name);
        object.entity = entity;
        object.device = device;
        object.uniqueId = uniqueId;
        return ref;
    }
    // A device with one entity holding the endpoint; returns the endpoint.
    MidiRef AddEndpoint(MidiObjectType type, const std::string& endpointName, const std::string& deviceName)
    {
        // Built from the top down because each object stores the ref of its parent. On a fresh
        // instance the device gets 1, the entity 2 and the endpoint 3.
        const MidiRef device = Add(MidiObjectType::Device, deviceName);
        const MidiRef entity = Add(MidiObjectType::Entity, endpointName, 0, device);
        const MidiRef endpoint = Add(type, endpointName, entity);
        if (type == MidiObjectType::Source) {
            sources.push_back(endpoint);
        } else if (type == MidiObjectType::Destination) {
            // An endpoint of another type is still created, but appears in neither list.
            destinations.push_back(endpoint);
        }
        return endpoint;
    }
    // Throws std::out_of_range for an unknown ref, unlike the overrides built on Find, which
    // answer with nullopt or 0.
    Object& At(MidiRef ref) { return objects_.at(ref); }

    // Delivers to every input port connected to the source.
    void Play(MidiRef source, const MidiPacketList& packets)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto& [port, connected] : connections_) {
            if (connected == source) {
                // The reader runs on the caller's thread with mutex_ held. It must not create,
                // connect, dispose of or send through a port from ReadPackets, since the mutex
                // isn't recursive.
                readers_.at(port)->ReadPackets(packets);
            }
        }
    }
    std::size_t PortCount()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return portNames_.size();
    }
    std::vector<std::string> PortNames()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> names;
        // The map is ordered by ref and refs only grow, so the names come in order of creation.
        for (auto& [port, name] : portNames_) {
            names.push_back(name);
        }
        return names;
    }

    bool CreateClient(const std::string& name) override
    {
        clientName = name;
        return clientWorks;
    }
    int GetNumberOfSources() override { return static_cast<int>(sources.size()); }
    // An index outside the list throws std::out_of_range.
    MidiRef GetSource(int index) override { return sources.at(static_cast<std::size_t>(index)); }
    int GetNumberOfDestinations() override { return static_cast<int>(destinations.size()); }
    MidiRef GetDestination(int index) override { return destinations.at(static_cast<std::size_t>(index)); }
    std::optional<std::vector<uint8_t>> GetConnectionUniqueIds(MidiRef endpoint) override
    {
        return Find(endpoint) ? Find(endpoint)->connections : std::nullopt;
    }
    MidiRef FindByUniqueId(int32_t id, MidiObjectType& type) override
    {
        for (auto& [ref, object] : objects_) {
            // If several objects share an id, the lowest ref wins. Without a match, type keeps the
            // caller's value.
            if (object.uniqueId == id && id != 0) {
                type = object.type;
                return ref;
            }
        }
        return 0;
    }
    std::optional<std::string> GetName(MidiRef object) override
    {
        return Find(object) ? Find(object)->name : std::nullopt;
    }
    MidiRef GetEntity(MidiRef endpoint) override { return Find(endpoint) ? Find(endpoint)->entity : 0; }
    MidiRef GetDevice(MidiRef entity) override { return Find(entity) ? Find(entity)->device : 0; }
    int GetNumberOfEntities(MidiRef device) override
    {
        int count = 0;
        for (auto& [ref, object] : objects_) {
            // Entities point to their device, not the reverse, so counting scans all objects. A
            // device from AddEndpoint has 1 unless the test adds more.
            count += object.type == MidiObjectType::Entity && object.device == device ? 1 : 0;
        }
        return count;
    }
    MidiRef CreateInputPort(const std::string& name, MidiPacketReader* reader) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const MidiRef port = next_++;
        portNames_[port] = name;
        // The reader stays the caller's and has to live until DisposePort removes it here.
        readers_[port] = reader;
        return port;
    }
    MidiRef CreateOutputPort(const std::string& name) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const MidiRef port = next_++;
        portNames_[port] = name;
        return port;
    }
    bool ConnectSource(MidiRef port, MidiRef source) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (refused.count(source) != 0) {
            return false;
        }
        // A port holds one source: connecting it again replaces the earlier one. The port must
        // come from CreateInputPort, because Play looks up its reader with at(), which throws if
        // there is none.
        connections_[port] = source;
        return true;
    }
    void DisconnectSource(MidiRef port, MidiRef) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // With one source per port, the port alone identifies the connection.
        connections_.erase(port);
    }
    void DisposePort(MidiRef port) override
    {
        // Waits for a running Play to finish, so once this returns the reader gets no more packets
        // through this port.
        std::lock_guard<std::mutex> lock(mutex_);
        portNames_.erase(port);
        readers_.erase(port);
        connections_.erase(port);
    }
    bool Send(MidiRef port, MidiRef destination, const MidiPacketList& packets) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (portNames_.count(port) == 0) {
            return false;
        }
        for (const MidiPacket& packet : packets) {
            // A list of three packets becomes three entries with the same destination; the sending
            // port isn't recorded.
            sent.emplace_back(destination, packet);
        }
        return true;
    }

private:
    Object* Find(MidiRef ref)
    {
        auto found = objects_.find(ref);
        return found == objects_.end() ? nullptr : &found->second;
    }

    // Starts at 1 because 0 means "no object" in the answers and the Object fields.
    MidiRef next_ = 1;
    std::map<MidiRef, Object> objects_;
    std::mutex mutex_;
    std::map<MidiRef, std::string> portNames_;
    std::map<MidiRef, MidiPacketReader*> readers_;
    std::map<MidiRef, MidiRef> connections_;
};
