/*
 * Turns queued three-byte MIDI messages into channel values. PushMessage stores messages under the
 * queue's own lock; Poll takes the whole batch, runs each message through Decode and then shows it
 * to the sniffers. Decode writes to the omni table and to the table of the message's MIDI channel,
 * but only where GetChannel has already made a channel; empty slots are skipped. Notes and
 * controllers notify while decoding, aftertouch and pitch bend at the end of the poll. Where both
 * locks are needed, mutex_ is taken before queueMutex_.
 */
#include "Services/Midi/MidiDevice.h"

#include <algorithm>
#include <optional>

#include "Services/Controllers/AddressNumber.h"
#include "Services/Midi/MidiSniffer.h"

namespace {

// The encoding a controller type's third character selects.
CcEncoding EncodingOf(std::wstring_view type)
{
    // Plain "cc" has two characters and so no mark to read.
    if (type.size() < 3) {
        return CcEncoding::Absolute;
    }
    switch (type[2]) {
    case L'|':
        return CcEncoding::FourteenBit;
    // Both marks decode alike; GetChannel additionally turns wrapping on for '*'.
    case L'+':
    case L'*':
        return CcEncoding::TwosComplement;
    case L'-':
        return CcEncoding::SignedBit;
    case L'_':
        return CcEncoding::SignedBitInverted;
    case L'=':
        return CcEncoding::BinaryOffset;
    default:
        return CcEncoding::Absolute;
    }
}

// Creates the channel on the first request and returns the same one afterwards, still under its
// first name. Slots are not emptied again, so the pointer stays valid as long as the device.
MidiChannel* Made(std::unique_ptr<MidiChannel>& slot, std::wstring_view name)
{
    if (!slot) {
        slot = std::make_unique<MidiChannel>(name);
    }
    return slot.get();
}

} // namespace

MidiDevice::MidiDevice(std::wstring_view name)
    : ControllerSource(L"midi", name)
{
    // With poll times from 0 up, -1 lies more than 0.2 in the past, so activity reads 0 until a
    // first message arrives.
    channelEventTime_.fill(-1.0);
}

MidiDevice::~MidiDevice()
{
    SetOpen(false);
}

Channel* MidiDevice::GetChannel(std::wstring_view rest)
{
    const std::size_t colon = rest.find(L':');
    if (colon == std::wstring_view::npos) {
        return nullptr;
    }
    const std::wstring_view channelField = rest.substr(0, colon);
    const std::wstring_view afterChannel = rest.substr(colon + 1);
    const std::size_t typeEnd = afterChannel.find(L':');
    const std::wstring_view type = afterChannel.substr(0, typeEnd);
    // Without a second colon the type text itself goes to the number reader. Its result must still
    // pass the range check below, although pb, cat and activity do not use it as an index.
    const std::wstring_view numberText =
        typeEnd == std::wstring_view::npos ? afterChannel : afterChannel.substr(typeEnd + 1);

    // -1 stands for omni and can come only from that word, since a negative number in the address
    // is refused.
    std::optional<int32_t> midiChannel = -1;
    if (channelField != L"omni") {
        midiChannel = ReadAddressNumber(channelField);
        if (!midiChannel || *midiChannel < 0 || *midiChannel >= kChannels) {
            return nullptr;
        }
    }
    const std::optional<int32_t> number = ReadAddressNumber(numberText);
    if (!number || *number < 0 || *number >= kNumbers) {
        return nullptr;
    }

    std::lock_guard<std::recursive_mutex> lock(mutex_);
    Channels& channels = *midiChannel < 0 ? omni_ : channels_[static_cast<std::size_t>(*midiChannel)];
    const auto n = static_cast<std::size_t>(*number);
    if (type.substr(0, 2) == L"cc") {
        // The slot depends on the number alone, so requests that differ only in the encoding mark
        // share one channel, and the latest request sets its encoding.
        MidiChannel* channel = Made(channels.controllers[n], rest);
        channel->SetId(1);
        channel->SetEncoding(EncodingOf(type));
        // Wraps for "cc*" and for a type with any fourth character, such as "cc+x"; "cc+" alone
        // does not wrap.
        channel->SetWrap(type.size() > 3 || (type.size() == 3 && type[2] == L'*'));
        channel->SetFourteenBit(type.size() >= 3 && type[2] == L'|');
        return channel;
    }
    if (type == L"note" || type == L"note+") {
        // Toggle is decided by the request that creates the note; a later "note" or "note+" gets
        // the channel as it is.
        const bool created = !channels.notes[n];
        MidiChannel* channel = Made(channels.notes[n], rest);
        if (created && type == L"note+") {
            channel->SetToggle(true);
        }
        return channel;
    }
    if (type == L"at") {
        return Made(channels.polyAftertouch[n], rest);
    }
    if (type == L"pb") {
        return Made(channels.pitchBend, rest);
    }
    if (type == L"cat") {
        return Made(channels.channelAftertouch, rest);
    }
    if (type == L"activity") {
        return Made(channels.activity, rest);
    }
    return nullptr;
}

void MidiDevice::PushMessage(const Event& event)
{
    std::lock_guard<std::mutex> lock(queueMutex_);
    queue_.push_back(event);
}

void MidiDevice::DeliverSysEx(const uint8_t* bytes, int32_t length)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Iterates over a copy, because a receptor may remove itself during the call; the recursive
    // mutex lets it do so on this thread.
    for (MidiReceptor* receptor : std::vector<MidiReceptor*>(receptors_)) {
        receptor->OnSysEx(bytes, length);
    }
}

void MidiDevice::AddSniffer(MidiSniffer* sniffer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    sniffers_.push_back(sniffer);
}

// Takes out one entry, so a sniffer added twice stays registered once; an unknown pointer changes
// nothing. Called from another thread, it waits for a running poll to end.
void MidiDevice::RemoveSniffer(MidiSniffer* sniffer)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (auto at = std::find(sniffers_.begin(), sniffers_.end(), sniffer); at != sniffers_.end()) {
        sniffers_.erase(at);
    }
}

void MidiDevice::AddReceptor(MidiReceptor* receptor)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    receptors_.push_back(receptor);
}

void MidiDevice::RemoveReceptor(MidiReceptor* receptor)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (auto at = std::find(receptors_.begin(), receptors_.end(), receptor); at != receptors_.end()) {
        receptors_.erase(at);
    }
}

void MidiDevice::Poll(double time)
{
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // Disabling stops only the decoding; the notifications below still run, and activity falls
    // back to 0.
    if (enabled_) {
        std::deque<Event> events;
        {
            std::lock_guard<std::mutex> queueLock(queueMutex_);
            // Swapping keeps the queue lock short, so the input thread does not wait for decoding
            // or observers. Messages pushed from here on belong to the next poll.
            events.swap(queue_);
        }
        for (const Event& event : events) {
            Decode(event, time);
            // A sniffer may leave from inside its call.
            for (MidiSniffer* sniffer : std::vector<MidiSniffer*>(sniffers_)) {
                sniffer->OnMidiMessage(event.data());
            }
        }
    }

    Notify(omni_);
    NotifyActivity(omni_.activity.get(), time, lastEventTime_);
    for (std::size_t c = 0; c < channels_.size(); ++c) {
        Notify(channels_[c]);
        NotifyActivity(channels_[c].activity.get(), time, channelEventTime_[c]);
    }
}

void MidiDevice::Decode(const Event& event, double time)
{
    const uint8_t status = event[0];
    const auto c = static_cast<std::size_t>(status & 0x0F);
    // 0xF8 is the timing clock, which repeats steadily and would otherwise hold activity at 1. The
    // stamp is the poll's time, not the arrival time.
    if (status != 0xF8) {
        lastEventTime_ = time;
        channelEventTime_[c] = time;
    }
    Channels& channel = channels_[c];
    // The mask keeps the number within the 128 table entries even for a stray byte above 127.
    const int d1 = event[1] & 0x7F;
    const int d2 = event[2] & 0x7F;
    const auto n = static_cast<std::size_t>(d1);
    switch (status & 0xF0) {
    case 0x80:
        NoteOff(omni_.notes[n].get());
        NoteOff(channel.notes[n].get());
        break;
    case 0x90:
        NoteOn(omni_.notes[n].get(), d2);
        NoteOn(channel.notes[n].get(), d2);
        break;
    case 0xA0:
        for (MidiChannel* at : {omni_.polyAftertouch[n].get(), channel.polyAftertouch[n].get()}) {
            if (at != nullptr) {
                // With 256 steps the divisor is 256 / 2 - 1 = 127, so pressure 127 gives 1.0 and 0
                // gives 0.0.
                at->SetValue(true, static_cast<float>(d2) / static_cast<float>(at->GetSteps() / 2 - 1));
            }
        }
        break;
    case 0xB0:
        ControlChange(omni_, d1, event[2], false);
        ControlChange(channel, d1, event[2], true);
        break;
    case 0xD0:
        for (MidiChannel* at : {omni_.channelAftertouch.get(), channel.channelAftertouch.get()}) {
            if (at != nullptr) {
                at->SetValue(true, static_cast<float>(d1) / static_cast<float>(at->GetSteps() / 2 - 1));
            }
        }
        break;
    // The second data byte counts 127-fold: 127, 127 gives 16129 + 127 = 16256 and so 1.0, while
    // 64, 0 gives 8128 / 16256 = 0.5.
    case 0xE0: {
        // The data bytes as received: 64, 0 is exactly the middle.
        const float value = static_cast<float>(event[2] * 127 + event[1]) / 16256.0f;
        for (MidiChannel* bend : {omni_.pitchBend.get(), channel.pitchBend.get()}) {
            if (bend != nullptr) {
                bend->SetValue(true, value);
            }
        }
        break;
    }
    default: // program change, system messages and stray data bytes
        break;
    }
}

// Finds the channel a controller message belongs to. A 14-bit channel n takes its high half from
// controller n and its low half from n + 32: with 7 set to 14 bits, controller 39 changes the low
// half of channel 7, and a channel made for 39 itself is passed over.
void MidiDevice::ControlChange(Channels& channels, int controller, uint8_t value, bool setId)
{
    MidiChannel* chosen = nullptr;
    bool highHalf = false;
    if (controller >= 32) {
        MidiChannel* partner = channels.controllers[static_cast<std::size_t>(controller - 32)].get();
        if (partner != nullptr && partner->IsFourteenBit()) {
            chosen = partner;
        }
    }
    if (chosen == nullptr) {
        chosen = channels.controllers[static_cast<std::size_t>(controller)].get();
        highHalf = chosen != nullptr && chosen->IsFourteenBit();
    }
    if (chosen == nullptr) {
        return;
    }
    if (setId) {
        chosen->SetId(1);
    }
    chosen->ApplyControlChange(value, highHalf);
}

void MidiDevice::NoteOff(MidiChannel* note)
{
    if (note == nullptr) {
        return;
    }
    note->SetId(0);
    if (!note->IsToggle()) {
        note->SetValue(true, 0.0f);
    }
    // Notified at once rather than at the end of the poll, so that a press and a release in the
    // same batch do not cancel out unseen.
    note->NotifyIfChanged();
}

void MidiDevice::NoteOn(MidiChannel* note, int velocity)
{
    if (note == nullptr) {
        return;
    }
    note->SetId(0);
    // Velocity 0 is MIDI's other form of note off. A toggle ignores it like any release and flips
    // on presses only: 0 to 1, then 1 to 0. Other notes go to 1.0 whatever the velocity.
    if (velocity > 0) {
        note->SetValue(true, note->IsToggle() ? (note->GetValue() > 0.5f ? 0.0f : 1.0f) : 1.0f);
    } else if (!note->IsToggle()) {
        note->SetValue(true, 0.0f);
    }
    note->NotifyIfChanged();
}

// Leaves out the activity channel, which depends on the time and goes through NotifyActivity.
void MidiDevice::Notify(Channels& channels)
{
    for (std::size_t n = 0; n < kNumbers; ++n) {
        for (MidiChannel* channel : {channels.controllers[n].get(), channels.notes[n].get()}) {
            if (channel != nullptr) {
                channel->NotifyIfChanged();
            }
        }
    }
    for (const std::unique_ptr<MidiChannel>& at : channels.polyAftertouch) {
        if (at) {
            at->NotifyIfChanged();
        }
    }
    for (MidiChannel* channel : {channels.pitchBend.get(), channels.channelAftertouch.get()}) {
        if (channel != nullptr) {
            channel->NotifyIfChanged();
        }
    }
}

void MidiDevice::NotifyActivity(MidiChannel* activity, double time, double lastEvent)
{
    if (activity == nullptr) {
        return;
    }
    activity->NotifyIfChanged();
    // 1 until more than 0.2 has passed since the last message: stamped at 5.0, it is still 1 at
    // 5.1 and 0 at 5.3.
    const float target = time - lastEvent > 0.2 ? 0.0f : 1.0f;
    if (target != activity->GetValue()) {
        activity->SetValue(true, target);
        activity->NotifyIfChanged();
    }
}
