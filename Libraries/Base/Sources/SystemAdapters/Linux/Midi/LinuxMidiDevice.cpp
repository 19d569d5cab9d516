/*
 * Carries MIDI both ways between device objects and the ports of MidiEndpoints. For input, Init
 * makes and connects a port, after which the system's thread calls ReadPackets; it splits short
 * messages itself and leaves SysEx packets to ReadSysEx, which collects them across calls. Start
 * resets that collector from outside, hence the mutex. For output, the public send methods each
 * build one packet for Send, which drops it unless Init has made a port.
 */
#include "SystemAdapters/Linux/Midi/LinuxMidiDevice.h"

#include <algorithm>
#include <cstring>

#include "Log/ZelLog.h"
#include "SystemAdapters/Linux/Midi/MidiNames.h"

LinuxMidiDevice::LinuxMidiDevice(std::wstring_view name, MidiEndpoints& endpoints, MidiRef source)
    : MidiDevice(name)
    , endpoints_(endpoints)
    , source_(source)
{
}

LinuxMidiDevice::~LinuxMidiDevice()
{
    // Closed first, then the port is disposed of: once Uninit returns, no ReadPackets call can
    // reach the object being destroyed.
    SetOpen(false);
    Uninit();
}

bool LinuxMidiDevice::Init()
{
    if (port_ != 0) {
        return true;
    }
    port_ = endpoints_.CreateInputPort(MidiSystemName(GetDeviceName() + L"port"), this);
    if (port_ == 0) {
        return false;
    }
    if (!endpoints_.ConnectSource(port_, source_)) {
        // The port stays until Uninit, as after a successful connection.
        ZEL_LOG_ERROR("MIDI input %s cannot be connected", MidiSystemName(GetDeviceName()).c_str());
        return false;
    }
    return true;
}

void LinuxMidiDevice::Uninit()
{
    if (port_ == 0) {
        return;
    }
    endpoints_.DisconnectSource(port_, source_);
    endpoints_.DisposePort(port_);
    port_ = 0;
}

bool LinuxMidiDevice::Start()
{
    {
        // A message left half collected must not be joined to bytes that arrive after the start,
        // so the reset is finished before the device opens.
        std::lock_guard<std::mutex> lock(sysExMutex_);
        sysExLength_ = 0;
        inSysEx_ = false;
        droppingSysEx_ = false;
    }
    SetOpen(true);
    return true;
}

void LinuxMidiDevice::Stop()
{
    SetOpen(false);
}

void LinuxMidiDevice::ReadPackets(const MidiPacketList& packets)
{
    for (const MidiPacket& packet : packets) {
        if (packet.empty()) {
            continue;
        }
        bool sysEx = false;
        {
            // The lock ends with this block because ReadSysEx takes the same mutex, which is not
            // recursive.
            std::lock_guard<std::mutex> lock(sysExMutex_);
            sysEx = inSysEx_ || packet[0] == 0xF0;
        }
        if (sysEx) {
            ReadSysEx(packet);
            continue;
        }
        // Two bytes are padded: C0 05 becomes C0 05 00. Six bytes give two events, five give none.
        const std::size_t size = packet.size();
        if (size == 2) {
            PushMessage({packet[0], packet[1], 0});
        } else if (size % 3 == 0) {
            for (std::size_t i = 0; i < size; i += 3) {
                PushMessage({packet[i], packet[i + 1], packet[i + 2]});
            }
        }
        // Other lengths (a lone real-time byte, mixed messages) are dropped.
    }
}

void LinuxMidiDevice::ReadSysEx(const MidiPacket& packet)
{
    std::array<uint8_t, kMaxSysEx + 1> message{};
    int32_t length = 0;
    {
        std::lock_guard<std::mutex> lock(sysExMutex_);
        // A start byte begins afresh, even when the previous message never ended or was being
        // dropped.
        if (packet[0] == 0xF0) {
            inSysEx_ = true;
            droppingSysEx_ = false;
            sysExLength_ = 0;
        }
        if (droppingSysEx_) {
            // Resynchronise at the end byte of the message that did not fit.
            if (std::find(packet.begin(), packet.end(), 0xF7) != packet.end()) {
                inSysEx_ = false;
                droppingSysEx_ = false;
            }
            return;
        }
        // With 250 bytes held, a packet of 5 still fits, while one of 6 drops the whole message.
        if (sysExLength_ + static_cast<int32_t>(packet.size()) > kMaxSysEx) {
            ZEL_LOG_ERROR("MIDI input %s: SysEx message longer than %d bytes dropped",
                          MidiSystemName(GetDeviceName()).c_str(), kMaxSysEx);
            droppingSysEx_ = true;
            sysExLength_ = 0;
            if (std::find(packet.begin() + 1, packet.end(), 0xF7) != packet.end()) {
                inSysEx_ = false;
                droppingSysEx_ = false;
            }
            return;
        }
        std::memcpy(sysEx_.data() + sysExLength_, packet.data(), packet.size());
        sysExLength_ += static_cast<int32_t>(packet.size());
        // Until the last byte held is 0xF7 the message waits for more packets. The index cannot be
        // negative, as ReadPackets skips empty packets.
        if (sysEx_[static_cast<std::size_t>(sysExLength_ - 1)] != 0xF7) {
            return;
        }
        inSysEx_ = false;
        length = sysExLength_;
        // Copied out so that DeliverSysEx runs without the lock and neither Start nor a later
        // packet can change the bytes meanwhile.
        std::memcpy(message.data(), sysEx_.data(), static_cast<std::size_t>(length));
    }
    DeliverSysEx(message.data(), length);
}

LinuxMidiOutDevice::LinuxMidiOutDevice(std::wstring_view name, MidiEndpoints& endpoints, MidiRef destination)
    : MidiOutDevice(name)
    , endpoints_(endpoints)
    , destination_(destination)
{
}

LinuxMidiOutDevice::~LinuxMidiOutDevice()
{
    Uninit();
}

bool LinuxMidiOutDevice::Init()
{
    if (port_ == 0) {
        port_ = endpoints_.CreateOutputPort(MidiSystemName(GetName() + L"port"));
    }
    return port_ != 0;
}

void LinuxMidiOutDevice::Uninit()
{
    if (port_ != 0) {
        endpoints_.DisposePort(port_);
        port_ = 0;
    }
}

void LinuxMidiOutDevice::Send(MidiPacket packet)
{
    if (port_ != 0) {
        endpoints_.Send(port_, destination_, MidiPacketList{std::move(packet)});
    }
}

void LinuxMidiOutDevice::SendShort(uint8_t status, uint8_t data1, uint8_t data2)
{
    Send({status, data1, data2});
}

void LinuxMidiOutDevice::SendSysEx(uint32_t headerValue, uint8_t headerByte, const uint8_t* data, int32_t length)
{
    constexpr int32_t kFraming = 7; // 0xF0, four header bytes, the header byte, 0xF7
    if (data == nullptr || length < 1 || length + kFraming > kMaxPacketBytes) {
        return;
    }
    MidiPacket packet;
    packet.reserve(static_cast<std::size_t>(length + kFraming));
    packet.push_back(0xF0);
    // Lowest byte first: 0x04030201 goes out as 01 02 03 04.
    for (int shift = 0; shift < 32; shift += 8) {
        packet.push_back(static_cast<uint8_t>(headerValue >> shift));
    }
    packet.push_back(headerByte);
    packet.insert(packet.end(), data, data + length);
    packet.push_back(0xF7);
    Send(std::move(packet));
}

void LinuxMidiOutDevice::SendRaw(const uint8_t* bytes, int32_t length)
{
    if (bytes == nullptr || length < 1 || length > kMaxPacketBytes) {
        return;
    }
    // The bytes go out as given, without the framing SendSysEx adds.
    Send(MidiPacket(bytes, bytes + length));
}
