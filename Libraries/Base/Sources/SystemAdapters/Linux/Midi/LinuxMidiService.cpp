/*
 * Builds the lists of MIDI inputs and outputs from the system's endpoints. The constructor asks
 * for a client and, only when it gets one, runs ListDevices, which names each endpoint through
 * DisplayName and wraps it in a device. DisplayName prefers the names of connected objects and
 * falls back on EndpointName. The devices keep a reference to the endpoints owned here, so they
 * must go first.
 */
#include "SystemAdapters/Linux/Midi/LinuxMidiService.h"

#include <map>

#include "SystemAdapters/Linux/Midi/LinuxMidiDevice.h"
#include "SystemAdapters/Linux/Midi/MidiNames.h"

LinuxMidiService::LinuxMidiService()
    : LinuxMidiService(CreateAlsaMidiEndpoints())
{
}

LinuxMidiService::LinuxMidiService(std::unique_ptr<MidiEndpoints> endpoints)
    : endpoints_(std::move(endpoints))
{
    hasClient_ = endpoints_ && endpoints_->CreateClient("Zelkor");
    if (hasClient_) {
        ListDevices();
    }
}

// Members are destroyed before the base class, so devices left for the base to release would
// dispose of their ports through endpoints that no longer exist.
LinuxMidiService::~LinuxMidiService()
{
    // The devices use the endpoints while they go.
    DeleteDevices();
}

void LinuxMidiService::ListDevices()
{
    // Every name gets a count, " 1" for the first endpoint that shows it.
    auto uniqueName = [this](MidiRef endpoint, std::map<std::wstring, int>& counts) {
        // Cut before counting, so long names that become equal by the cut still get different
        // numbers. Two sources called Piano become "Piano 1" and "Piano 2"; destinations count
        // separately.
        const std::wstring name = MidiWideName(MidiSystemName(DisplayName(endpoint)));
        return name + L" " + std::to_wstring(++counts[name]);
    };
    std::map<std::wstring, int> sourceCounts;
    for (int i = 0; i < endpoints_->GetNumberOfSources(); ++i) {
        const MidiRef source = endpoints_->GetSource(i);
        AddInput(std::make_unique<LinuxMidiDevice>(uniqueName(source, sourceCounts), *endpoints_, source));
    }
    std::map<std::wstring, int> destinationCounts;
    for (int i = 0; i < endpoints_->GetNumberOfDestinations(); ++i) {
        const MidiRef destination = endpoints_->GetDestination(i);
        AddOutput(std::make_unique<LinuxMidiOutDevice>(uniqueName(destination, destinationCounts), *endpoints_,
                                                       destination));
    }
}

std::string LinuxMidiService::DisplayName(MidiRef endpoint)
{
    std::string joined;
    if (const std::optional<std::vector<uint8_t>> ids = endpoints_->GetConnectionUniqueIds(endpoint)) {
        // The bytes 00 00 01 02 give the id 258. A remainder of fewer than four bytes is ignored.
        for (std::size_t at = 0; at + 4 <= ids->size(); at += 4) {
            const auto id = static_cast<int32_t>((uint32_t{(*ids)[at]} << 24) | (uint32_t{(*ids)[at + 1]} << 16) |
                                                 (uint32_t{(*ids)[at + 2]} << 8) | uint32_t{(*ids)[at + 3]});
            MidiObjectType type = MidiObjectType::Other;
            const MidiRef object = endpoints_->FindByUniqueId(id, type);
            if (object == 0) {
                continue;
            }
            std::string name;
            if (type == MidiObjectType::ExternalSource || type == MidiObjectType::ExternalDestination) {
                name = EndpointName(object, true);
            } else {
                name = endpoints_->GetName(object).value_or("");
            }
            if (!name.empty()) {
                joined += joined.empty() ? name : ", " + name;
            }
        }
    }
    return joined.empty() ? EndpointName(endpoint, false) : joined;
}

std::string LinuxMidiService::EndpointName(MidiRef endpoint, bool external)
{
    std::string name = endpoints_->GetName(endpoint).value_or("");
    const MidiRef entity = endpoints_->GetEntity(endpoint);
    if (entity == 0) {
        return name;
    }
    if (name.empty()) {
        name = endpoints_->GetName(entity).value_or("");
    }
    const MidiRef device = endpoints_->GetDevice(entity);
    if (device == 0) {
        return name;
    }
    const std::optional<std::string> deviceName = endpoints_->GetName(device);
    if (!deviceName) {
        return name;
    }
    // An external device with a single entity is named by the device alone.
    if (external && endpoints_->GetNumberOfEntities(device) < 2) {
        return *deviceName;
    }
    // Device "Synth" with endpoint "Port 1" gives "Synth Port 1"; when both are "Synth" the name
    // is not doubled.
    if (*deviceName != name) {
        name = name.empty() ? *deviceName : *deviceName + " " + name;
    }
    return name;
}
