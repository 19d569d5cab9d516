#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <boost/container/small_vector.hpp>

#include "Services/Controllers/ChannelMergerAdapter.h"
#include "Services/Controllers/ControllerSource.h"
#include "Services/Midi/MidiSniffer.h"
#include "System/T_Singleton.h"

class MidiDevice;

// Every MIDI input merged into the controller source "midi:all": it opens
// the inputs of the MIDI service that are not marked inactive and closes the
// marked ones, answers each device-relative address with one channel that
// follows that address on every open input (the input that spoke last wins),
// and hands every raw message of the open inputs to its own sniffers.
//
// Lists change on the user-interface thread; the merged channels and the
// sniffers are told on the engine thread, inside the devices' polls. The
// sniffer list has a lock of its own, and devices are never called with a
// list lock held, so a device's poll (holding the device's lock) and a
// registration (taking the list's) cannot wait for each other.
class MultiMIDIInputAdapter : public T_Singleton<MultiMIDIInputAdapter>, public ControllerSource, public MidiSniffer {
public:
    ~MultiMIDIInputAdapter() override;

    bool Init();
    // Opens every input of the MIDI service whose name is not in the list
    // and closes the open ones that are; the merged channels follow.
    void UpdateInputs(const std::vector<std::wstring>& inactiveInputs);
    // Closes every input it opened and lets go of their channels; for the
    // shutdown, before the MIDI service and its devices go.
    void CloseInputs();

    // The merged channel of a device-relative address ("omni:cc:7"), made on
    // the first request, also while no open input understands it.
    Channel* GetChannel(std::wstring_view rest) override;
    // Nothing: the devices are polled as sources of their own.
    void Poll(double time) override;

    // Not owned. The open inputs are sniffed while the list is not empty; an
    // input opened meanwhile is sniffed once the list empties and fills again.
    void AddSniffer(MidiSniffer* sniffer);
    void RemoveSniffer(MidiSniffer* sniffer);

    std::vector<MidiDevice*> GetOpenInputs() const;

protected:
    // From a device's poll: every sniffer is told, outside the lock.
    void OnMidiMessage(const uint8_t* message) override;

private:
    friend class T_Singleton<MultiMIDIInputAdapter>;
    MultiMIDIInputAdapter();

    void Close(MidiDevice* device);
    // With the list lock held: the mergers made so far (they live as long as the adapter).
    std::vector<ChannelMergerAdapter*> Mergers() const;

    // Serialises the changes of the open inputs (user-interface thread);
    // devices and mergers are called outside the list lock.
    std::mutex updateMutex_;
    // Guards the open inputs and the mergers.
    mutable std::recursive_mutex listMutex_;
    boost::container::small_vector<MidiDevice*, 4> openInputs_;
    std::vector<std::unique_ptr<ChannelMergerAdapter>> mergers_;

    std::mutex snifferMutex_;
    boost::container::small_vector<MidiSniffer*, 4> sniffers_;
};
