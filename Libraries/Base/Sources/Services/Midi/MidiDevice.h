#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "Services/Controllers/ControllerSource.h"
#include "Services/Midi/MidiChannel.h"

class MidiSniffer;
class MidiReceptor;

// One MIDI input as a controller source of kind "midi". The platform input
// queues three-byte messages from its own thread; once per engine frame the
// poll decodes them into the channels somebody asked for, per MIDI channel
// and for "omni" (any MIDI channel), and notifies what changed.
//
// Addresses (after "midi:<device>:"): "<channel>:<type>[:<number>]" with the
// channel "omni" or 0..15 and the types cc (with an encoding mark), note,
// note+ (toggle), at, pb, cat and activity.
class MidiDevice : public ControllerSource {
public:
    using Event = std::array<uint8_t, 3>;

    explicit MidiDevice(std::wstring_view name);
    ~MidiDevice() override;

    Channel* GetChannel(std::wstring_view rest) override;
    void Poll(double time) override;

    // Attach to the platform input; true on success.
    virtual bool Init() = 0;
    virtual void Uninit() = 0;
    // Prepare for input and open the source.
    virtual bool Start() = 0;
    virtual void Stop() = 0;

    bool IsEnabled() const noexcept { return enabled_; }
    // Events stay queued while the device is disabled.
    void SetEnabled(bool enabled) noexcept { enabled_ = enabled; }

    // From the platform input thread.
    void PushMessage(const Event& event);
    // Hands a complete SysEx message to every receptor.
    void DeliverSysEx(const uint8_t* bytes, int32_t length);

    void AddSniffer(MidiSniffer* sniffer);
    void RemoveSniffer(MidiSniffer* sniffer);
    void AddReceptor(MidiReceptor* receptor);
    void RemoveReceptor(MidiReceptor* receptor);

private:
    static constexpr int kChannels = 16;
    static constexpr int kNumbers = 128;
    using Table = std::array<std::unique_ptr<MidiChannel>, kNumbers>;

    // The channels of one MIDI channel, or of omni.
    struct Channels {
        Table controllers;
        Table notes;
        Table polyAftertouch;
        std::unique_ptr<MidiChannel> pitchBend;
        std::unique_ptr<MidiChannel> channelAftertouch;
        std::unique_ptr<MidiChannel> activity;
    };

    void Decode(const Event& event, double time);
    static void ControlChange(Channels& channels, int controller, uint8_t value, bool setId);
    static void NoteOff(MidiChannel* note);
    static void NoteOn(MidiChannel* note, int velocity);
    static void Notify(Channels& channels);
    static void NotifyActivity(MidiChannel* activity, double time, double lastEvent);

    std::atomic<bool> enabled_{true};

    // Guards the tables, the event times and the lists; held for a whole
    // poll, observers included, so that they may ask for channels again.
    std::recursive_mutex mutex_;
    double lastEventTime_ = -1.0;
    std::array<double, kChannels> channelEventTime_;
    Channels omni_;
    std::array<Channels, kChannels> channels_;
    std::vector<MidiSniffer*> sniffers_;
    std::vector<MidiReceptor*> receptors_;

    // The input thread only appends here.
    std::mutex queueMutex_;
    std::deque<Event> queue_;
};
