/*
 * Exchanges framed packets with a DMX widget over a serial port and turns its input frames into
 * channel data. Init opens the port, stops any input under way and accepts the widget only if it
 * answers a parameter request with a reply of the expected size. Start launches a reader thread
 * that copies received frames into buffer_, and Poll takes them from there under the same mutex.
 * Stop raises stopRequest_ and joins the thread, which Uninit needs done before it closes the
 * port. Sending and receiving take no lock, so Init has to be finished before the reader runs.
 */
#include "SystemAdapters/Linux/DMX/LinuxVeskUSBDevice.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>

#include "File/ZelFileName.h"
#include "Log/ZelLog.h"
#include "System/WideText.h"

namespace {

constexpr uint8_t kStartByte = 0xA5;
// The number of empty reads one ReceivePacket call may make. Each is followed by a sleep of 1 ms,
// so about a second of silence ends the call; all bytes of the packet share the same budget.
constexpr int kReadBudget = 1000;
// After the port failed at once (an unplugged widget), before the next try.
constexpr auto kPauseAfterPortError = std::chrono::milliseconds(20);


} // namespace

LinuxVeskUSBDevice::LinuxVeskUSBDevice(std::wstring_view name, std::wstring_view portPath,
                                       std::wstring_view productName)
    : VeskUSBDevice(name, portPath)
    , productName_(productName)
{
}

LinuxVeskUSBDevice::~LinuxVeskUSBDevice()
{
    // Uninit still stops the reader although the open flag is already down, because it tests
    // joinable() as well. Destroying a std::thread that was not joined would end the program.
    SetOpen(false);
    Uninit();
}

std::string LinuxVeskUSBDevice::PortText() const
{
    return Zel::FileNameBytes(portPath_);
}

void LinuxVeskUSBDevice::Poll(double time)
{
    std::array<uint8_t, kChannelsPerUniverse> bytes;
    {
        // The copy keeps the lock short, so the reader does not wait while the base class handles
        // the data. Without a new frame the last one is passed on again.
        std::lock_guard<std::mutex> lock(bufferMutex_);
        bytes = buffer_;
    }
    SetUniverseData(0, bytes.data(), kChannelsPerUniverse);
    DMXDevice::Poll(time);
}

// Both sums are plain byte sums modulo 256. Type 20 without payload gives A5 14 00 00 B9 72: A5 +
// 14 is B9, and adding the header sum B9 once more gives 172, cut to 72.
std::string LinuxVeskUSBDevice::BuildPacket(uint8_t type, const uint8_t* payload, uint16_t length)
{
    std::string packet;
    packet.reserve(std::size_t{length} + 6);
    packet.push_back(static_cast<char>(kStartByte));
    packet.push_back(static_cast<char>(type));
    packet.push_back(static_cast<char>(length & 0xFF));
    packet.push_back(static_cast<char>(length >> 8));
    uint8_t sum = 0;
    for (char c : packet) {
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    }
    packet.push_back(static_cast<char>(sum));
    if (length > 0) {
        packet.append(reinterpret_cast<const char*>(payload), length);
    }
    // Starts over and covers the whole packet so far, the header sum included; ReceivePacket has
    // to add up the same bytes.
    sum = 0;
    for (char c : packet) {
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    }
    packet.push_back(static_cast<char>(sum));
    return packet;
}

int LinuxVeskUSBDevice::ConfigurePort()
{
    const std::string product = WideToUtf8(productName_);
    if (::fcntl(port_, F_SETFL, 0) == -1) {
        ZEL_LOG_INFO("%s: fcntl failed", product.c_str());
        return -1;
    }
    // Saved before anything is changed, so that Uninit can put the port back as it was found.
    if (::tcgetattr(port_, &savedAttributes_) == -1) {
        ZEL_LOG_INFO("%s: getting tty attributes failed: %s", product.c_str(), std::strerror(errno));
        return -1;
    }
    // Built from zero instead of from the saved attributes, so no setting of an earlier user of
    // the port carries over.
    termios attributes{};
    attributes.c_cflag = CREAD | CLOCAL;
    ::cfmakeraw(&attributes);
    attributes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    attributes.c_cflag |= CS8 | CREAD | CLOCAL;
    attributes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With a minimum of 1, a non-blocking read of an empty port fails with EAGAIN instead of
    // returning 0. ReadByte relies on that: it takes 0 as a failed port.
    attributes.c_cc[VMIN] = 1;
    attributes.c_cc[VTIME] = 0;
    if (::cfsetospeed(&attributes, B57600) == -1) {
        ZEL_LOG_INFO("%s: cfsetospeed failed: %s", product.c_str(), std::strerror(errno));
        return -1;
    }
    if (::cfsetispeed(&attributes, B57600) == -1) {
        ZEL_LOG_INFO("%s: cfsetispeed failed: %s", product.c_str(), std::strerror(errno));
        return -1;
    }
    if (::tcsetattr(port_, TCSANOW, &attributes) == -1) {
        ZEL_LOG_INFO("%s: Error setting tty attributes", product.c_str());
        return -1;
    }
    return ::fcntl(port_, F_SETFL, O_NONBLOCK) == -1 ? -1 : 0;
}

int LinuxVeskUSBDevice::SendPacket(uint8_t type, const uint8_t* payload, uint16_t length)
{
    const std::string packet = BuildPacket(type, payload, length);
    // Blocking mode lets the write wait for room for the whole packet. The flag belongs to the
    // open port, not to this call, so a read on another thread would block meanwhile as well.
    const bool blocking = ::fcntl(port_, F_SETFL, 0) != -1;
    const ssize_t written = blocking ? ::write(port_, packet.data(), packet.size()) : -1;
    // Sent means on the wire: a later discard of pending output cannot take it back.
    const bool drained = blocking && ::tcdrain(port_) == 0;
    // Restored even after a failed write, because ReceivePacket can count its budget and notice a
    // stop only while reads do not block.
    const bool nonBlocking = ::fcntl(port_, F_SETFL, O_NONBLOCK) != -1;
    return drained && nonBlocking && written == static_cast<ssize_t>(packet.size()) ? 0 : -1;
}

int LinuxVeskUSBDevice::ReadByte(uint8_t& byte)
{
    const ssize_t result = ::read(port_, &byte, 1);
    if (result == 1) {
        return 1;
    }
    if (result < 0 && (errno == EAGAIN || errno == EINTR)) {
        return 0;
    }
    return -1;
}

// Looks for a start byte followed by the wanted type, checks the header sum before trusting the
// length, then reads the payload and checks the packet sum. The caller's buffer is written only
// once everything matched; on failure length stays 0.
int LinuxVeskUSBDevice::ReceivePacket(uint8_t type, uint8_t* buffer, uint16_t capacity, uint16_t& length)
{
    length = 0;
    int budget = kReadBudget;
    // One byte, waiting while none is there; -1 when the port failed, -3
    // when the wait ran out or a stop was asked for.
    auto next = [&](uint8_t& byte) {
        for (;;) {
            const int result = ReadByte(byte);
            if (result != 0) {
                return result;
            }
            // Only an empty read costs budget or looks at the stop flag; while bytes keep coming
            // they are read without a pause.
            if (--budget <= 0 || stopRequest_) {
                return -3;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };

    uint8_t byte = 0;
    bool haveStart = false;
    for (;;) {
        if (!haveStart) {
            const int found = next(byte);
            // Only a failure while looking for the start byte gives -2, on which ReaderMain
            // pauses. The same failure inside a packet gives -1.
            if (found == -1) {
                return -2;
            }
            if (found == -3) {
                ZEL_LOG_INFO("Vesk USB-DMX device: could not read a frame start byte, port: %s", PortText().c_str());
                return -1;
            }
            if (byte != kStartByte) {
                continue;
            }
        }
        if (next(byte) != 1) {
            return -1;
        }
        // With type 5 wanted, the bytes 12 A5 A5 05 go like this: 12 is skipped, the first A5 is a
        // start, the second is no match but is kept as a new start, and 05 matches. A chance match
        // inside the data of a skipped packet still has to get past the header sum.
        if (byte == type) {
            break;
        }
        // Another type: a start byte here begins the next packet.
        haveStart = byte == kStartByte;
    }
    uint8_t low = 0;
    uint8_t high = 0;
    uint8_t headerSum = 0;
    if (next(low) != 1 || next(high) != 1 || next(headerSum) != 1) {
        return -1;
    }
    if (headerSum != static_cast<uint8_t>(kStartByte + type + low + high)) {
        ZEL_LOG_INFO("Vesk DMX-USB: CRC Header error in VeskUSB");
        return -1;
    }
    const uint16_t payloadLength = static_cast<uint16_t>(low | (high << 8));
    // Keeps the final copy inside the caller's buffer. The payload stays unread, and the next call
    // skips through it in search of a start byte.
    if (payloadLength > capacity) {
        return -1;
    }
    uint8_t sum = static_cast<uint8_t>(kStartByte + type + low + high + headerSum);
    // Large enough for any 16-bit length, so the index needs no further check.
    std::array<uint8_t, 0x10000> payload;
    for (uint16_t i = 0; i < payloadLength; ++i) {
        if (next(payload[i]) != 1) {
            return -1;
        }
        sum = static_cast<uint8_t>(sum + payload[i]);
    }
    uint8_t packetSum = 0;
    if (next(packetSum) != 1) {
        return -1;
    }
    if (packetSum != sum) {
        ZEL_LOG_INFO("Vesk DMX-USB: CRC error in VeskUSB");
        return -1;
    }
    std::memcpy(buffer, payload.data(), payloadLength);
    length = payloadLength;
    return 0;
}

void LinuxVeskUSBDevice::ClosePort()
{
    if (port_ >= 0) {
        ::close(port_);
        port_ = -1;
    }
}

bool LinuxVeskUSBDevice::Init()
{
    if (initialised_) {
        return true;
    }
    const std::string product = WideToUtf8(productName_);
    const std::string path = PortText();
    try {
        port_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (port_ < 0) {
            port_ = -1;
            return false;
        }
        if (ConfigurePort() != 0) {
            ClosePort();
            return false;
        }
        // What a former session left unsent never reaches the widget, nor
        // does stale input pass for a reply.
        ::tcflush(port_, TCIOFLUSH);
        // A failure here is only logged; the parameter request that follows decides whether a
        // widget is there.
        if (SendPacket(kPacketDmxStop, nullptr, 0) != 0) {
            ZEL_LOG_INFO("Error sending PACKET_DMXSTOP to %s on \"%s\".", product.c_str(), path.c_str());
        }
        // The stop request is all the output there is now, and it has been
        // sent: a discard of output could only lose it where the port cannot
        // tell sent from taken (a pseudo-terminal). Frames the widget sent
        // before it stopped go.
        ::tcflush(port_, TCIFLUSH);
        if (SendPacket(kPacketGetParams, nullptr, 0) != 0) {
            ZEL_LOG_INFO("Error sending data to %s on \"%s\".", product.c_str(), path.c_str());
            ClosePort();
            return false;
        }
        uint16_t length = 0;
        if (ReceivePacket(kPacketParams, parameters_.data(), static_cast<uint16_t>(parameters_.size()), length) != 0) {
            ZEL_LOG_INFO("Error receiving data to %s on \"%s\".", product.c_str(), path.c_str());
            ClosePort();
            return false;
        }
        // ReceivePacket refuses only a payload that is too long, so a shorter one has to be caught
        // here.
        if (length != parameters_.size()) {
            ZEL_LOG_INFO("Error receiving widget parameters to %s on \"%s\". The parameter structure size is not valid.",
                         product.c_str(), path.c_str());
            ClosePort();
            return false;
        }
        ZEL_LOG_INFO("%s on port %s information:", product.c_str(), path.c_str());
        ZEL_LOG_INFO("  HARDWARE VERSION: %d", parameters_[0]);
        ZEL_LOG_INFO("  SOFTWARE VERSION: %d", parameters_[1]);
        ZEL_LOG_INFO("  EEPROM VERSION: %d", parameters_[2]);
        ZEL_LOG_INFO("  CODE LO: %d", parameters_[3]);
        ZEL_LOG_INFO("  CODE HI: %d", parameters_[4]);
        initialised_ = true;
        return true;
    } catch (const std::exception&) {
        ZEL_LOG_INFO("Exception catched initializing %s on VCP port \"%s\"", product.c_str(), path.c_str());
        ClosePort();
        return false;
    }
}

void LinuxVeskUSBDevice::Uninit()
{
    // The reader uses the port up to its last action, sending the stop packet, so it must be
    // joined before the port is closed.
    if (IsOpen() || reader_.joinable()) {
        Stop();
    }
    if (initialised_ && port_ >= 0) {
        if (::tcsetattr(port_, TCSAFLUSH, &savedAttributes_) == -1) {
            ZEL_LOG_INFO("OSXVeskUSBDevice: tcsetattr failed in Close");
        }
        ClosePort();
    }
    initialised_ = false;
}

bool LinuxVeskUSBDevice::Start()
{
    if (reader_.joinable()) {
        return true;
    }
    // Lowered before the thread exists; a flag left up by an earlier Stop would end the reader's
    // loop at once.
    stopRequest_ = false;
    try {
        reader_ = std::thread([this] { ReaderMain(); });
    } catch (const std::system_error&) {
        return false;
    }
    SetOpen(true);
    return true;
}

void LinuxVeskUSBDevice::Stop()
{
    SetOpen(false);
    // Must come before the join, since the reader leaves its loop only when it sees this flag.
    stopRequest_ = true;
    if (reader_.joinable()) {
        reader_.join();
    }
}

void LinuxVeskUSBDevice::ReaderMain()
{
    const std::string product = WideToUtf8(productName_);
    const std::string path = PortText();
    ::tcflush(port_, TCIOFLUSH);
    if (SendPacket(kPacketDmxIn, nullptr, 0) != 0) {
        ZEL_LOG_INFO("Error sending PACKET_DMXIN to %s on \"%s\".", product.c_str(), path.c_str());
    }
    std::array<uint8_t, kChannelsPerUniverse> frame{};
    while (!stopRequest_) {
        uint16_t length = 0;
        const int result = ReceivePacket(kPacketDmxInData, frame.data(), kChannelsPerUniverse, length);
        if (result == 0) {
            std::lock_guard<std::mutex> lock(bufferMutex_);
            // A frame shorter than the universe replaces only the first channels: with a length of
            // 24, channels from index 24 on keep their earlier values.
            std::copy_n(frame.begin(), length, buffer_.begin());
        } else if (result == -2) {
            std::this_thread::sleep_for(kPauseAfterPortError);
        } else if (!stopRequest_) {
            ZEL_LOG_INFO("Error receiving PACKET_DMXINDATA to %s on \"%s\".", product.c_str(), path.c_str());
        }
    }
    // Sent on every way out of the loop, so the widget is asked to stop even after receive errors.
    if (SendPacket(kPacketDmxStop, nullptr, 0) != 0) {
        ZEL_LOG_INFO("Error sending PACKET_DMXSTOP to %s on \"%s\".", product.c_str(), path.c_str());
    }
}
