/*
 * Serves the D2XX calls from the kernel's serial ports. CreateDeviceInfoList stores a snapshot of
 * what the lister finds, and GetDeviceInfoDetail and Open take indexes into that snapshot, so a
 * listing has to come first. Open turns an entry into a raw, non-blocking descriptor filed under a
 * new handle, and the calls on an open port look that handle up. One mutex guards the snapshot and
 * the port table; Purge, Write and Read work on a copy of the port after releasing it, so a slow
 * transfer does not hold up other calls.
 */
#include "SystemAdapters/Linux/DMX/LinuxD2XX.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using Clock = std::chrono::steady_clock;

// Clamped at 0 because poll takes a negative time-out as "wait for ever". Part milliseconds are
// cut off: 0.4 ms left gives 0, and poll then returns at once.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

} // namespace

std::shared_ptr<D2XX> CreateD2XX()
{
    // The lambda supplies the default folder argument, which a plain pointer to the function would
    // not carry.
    return std::make_shared<LinuxD2XX>([] { return ListUsbSerialPorts(); });
}

LinuxD2XX::LinuxD2XX(Lister lister)
    : lister_(std::move(lister))
{
}

LinuxD2XX::~LinuxD2XX()
{
    // Closes the ports the caller left open. No lock is taken, so no other call may still be
    // running on this object.
    for (auto& [handle, port] : ports_) {
        ::close(port.fd);
    }
}

uint32_t LinuxD2XX::CreateDeviceInfoList(uint32_t& count)
{
    // The lister runs before the lock is taken, so a slow scan does not hold up calls on open
    // ports.
    std::vector<SerialPortInfo> listed = lister_();
    std::lock_guard<std::mutex> lock(mutex_);
    listed_ = std::move(listed);
    count = static_cast<uint32_t>(listed_.size());
    return D2XXStatus::kOk;
}

uint32_t LinuxD2XX::GetDeviceInfoDetail(uint32_t index, D2XXDeviceInfo& info)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (index >= listed_.size()) {
        return D2XXStatus::kDeviceNotFound;
    }
    const SerialPortInfo& port = listed_[index];
    // Clearing first provides the terminating zeros, since the copies stop one byte short of each
    // array. A 20-character serial in a 16-byte array, say, would keep 15 characters and the zero.
    info = D2XXDeviceInfo{};
    // Both texts keep their terminating zero.
    std::memcpy(info.serial.data(), port.serial.data(), std::min(port.serial.size(), info.serial.size() - 1));
    std::memcpy(info.description.data(), port.description.data(),
                std::min(port.description.size(), info.description.size() - 1));
    return D2XXStatus::kOk;
}

uint32_t LinuxD2XX::Open(int32_t index, D2XXHandle& handle)
{
    // 0 is what a failed call leaves behind; real handles start at 1.
    handle = 0;
    std::lock_guard<std::mutex> lock(mutex_);
    if (index < 0 || static_cast<std::size_t>(index) >= listed_.size()) {
        return D2XXStatus::kDeviceNotFound;
    }
    const std::string& path = listed_[static_cast<std::size_t>(index)].path;
    // O_NONBLOCK keeps the open from waiting for a carrier and lets Write and Read do their own
    // timing with poll. O_NOCTTY stops the port from becoming the controlling terminal, and
    // O_CLOEXEC keeps it out of programs started later.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return D2XXStatus::kDeviceNotOpened;
    }
    termios attributes{};
    if (::tcgetattr(fd, &attributes) != 0) {
        ::close(fd);
        return D2XXStatus::kDeviceNotOpened;
    }
    ::cfmakeraw(&attributes);
    // CLOCAL ignores the modem control lines and CREAD switches the receiver on. The line speed
    // stays as tcgetattr found it.
    attributes.c_cflag |= CLOCAL | CREAD;
    attributes.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
    attributes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    // With both at 0 a read returns at once, with 0 bytes when none are there. Read depends on
    // this and takes 0 as "wait", not as the end of the data.
    attributes.c_cc[VMIN] = 0;
    attributes.c_cc[VTIME] = 0;
    if (::tcsetattr(fd, TCSANOW, &attributes) != 0) {
        ::close(fd);
        return D2XXStatus::kDeviceNotOpened;
    }
    // Handles count up instead of being reused after Close, so a stale one fails the lookup rather
    // than reaching a newer port.
    handle = nextHandle_++;
    // Both time-outs start at 0, so until SetTimeouts is called, transfers move what they can at
    // once and do not wait.
    ports_[handle] = Port{fd, path, 0, 0};
    return D2XXStatus::kOk;
}

bool LinuxD2XX::Find(D2XXHandle handle, Port& port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = ports_.find(handle);
    if (found == ports_.end()) {
        return false;
    }
    // Because this is a copy, time-outs changed during a transfer take effect from the next call
    // on.
    port = found->second;
    return true;
}

uint32_t LinuxD2XX::Close(D2XXHandle handle)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = ports_.find(handle);
    if (found == ports_.end()) {
        return D2XXStatus::kInvalidHandle;
    }
    const int result = ::close(found->second.fd);
    // The entry goes even when close reports an error: Linux has released the descriptor by then,
    // and a second close could hit a number already given to another file.
    ports_.erase(found);
    return result == 0 ? D2XXStatus::kOk : D2XXStatus::kIoError;
}

uint32_t LinuxD2XX::Purge(D2XXHandle handle, uint32_t mask)
{
    Port port;
    if (!Find(handle, port)) {
        return D2XXStatus::kInvalidHandle;
    }
    const bool receive = (mask & kPurgeReceive) != 0;
    const bool transmit = (mask & kPurgeTransmit) != 0;
    if (!receive && !transmit) {
        return D2XXStatus::kInvalidParameter;
    }
    const int queue = receive && transmit ? TCIOFLUSH : (receive ? TCIFLUSH : TCOFLUSH);
    return ::tcflush(port.fd, queue) == 0 ? D2XXStatus::kOk : D2XXStatus::kIoError;
}

uint32_t LinuxD2XX::GetDriverVersion(D2XXHandle handle, uint32_t& version)
{
    Port port;
    if (!Find(handle, port)) {
        return D2XXStatus::kInvalidHandle;
    }
    version = 0x00010000; // this layer, 1.0.0
    return D2XXStatus::kOk;
}

uint32_t LinuxD2XX::GetLatencyTimer(D2XXHandle handle, uint8_t& milliseconds)
{
    Port port;
    if (!Find(handle, port)) {
        return D2XXStatus::kInvalidHandle;
    }
    // The USB serial driver shows it for the chips that have one.
    const std::filesystem::path name = std::filesystem::path(port.path).filename();
    // For "/dev/ttyUSB0" this is /sys/class/tty/ttyUSB0/device/latency_timer. A missing file, text
    // that is not a number and a value outside 0 to 255 all end as kNotSupported.
    std::ifstream in(std::filesystem::path("/sys/class/tty") / name / "device" / "latency_timer");
    int value = -1;
    if (!(in >> value) || value < 0 || value > 255) {
        return D2XXStatus::kNotSupported;
    }
    milliseconds = static_cast<uint8_t>(value);
    return D2XXStatus::kOk;
}

uint32_t LinuxD2XX::SetTimeouts(D2XXHandle handle, uint32_t readMs, uint32_t writeMs)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = ports_.find(handle);
    if (found == ports_.end()) {
        return D2XXStatus::kInvalidHandle;
    }
    // The cap of one minute also keeps the cast in range: 0xFFFFFFFF becomes 60000, not -1.
    found->second.readMs = static_cast<int>(std::min<uint32_t>(readMs, 60000));
    found->second.writeMs = static_cast<int>(std::min<uint32_t>(writeMs, 60000));
    return D2XXStatus::kOk;
}

uint32_t LinuxD2XX::Write(D2XXHandle handle, const void* bytes, uint32_t length, uint32_t& written)
{
    written = 0;
    Port port;
    if (!Find(handle, port)) {
        return D2XXStatus::kInvalidHandle;
    }
    // One deadline covers the whole call, however many pieces the driver takes. Running out of
    // time is not an error: if 300 of 512 bytes went out, the result is kOk with written at 300.
    const auto deadline = Clock::now() + std::chrono::milliseconds(port.writeMs);
    const auto* at = static_cast<const uint8_t*>(bytes);
    while (written < length) {
        // The write is tried before any waiting, so even a time-out of 0 sends what the driver
        // accepts at once.
        const ssize_t result = ::write(port.fd, at + written, length - written);
        if (result > 0) {
            written += static_cast<uint32_t>(result);
            continue;
        }
        if (result < 0 && errno != EAGAIN && errno != EINTR) {
            return D2XXStatus::kIoError;
        }
        pollfd ready{port.fd, POLLOUT, 0};
        const int waited = ::poll(&ready, 1, RemainingMs(deadline));
        if (waited == 0) {
            break; // time-out: fewer bytes written
        }
        if (waited < 0 && errno != EINTR) {
            return D2XXStatus::kIoError;
        }
    }
    return D2XXStatus::kOk;
}

uint32_t LinuxD2XX::Read(D2XXHandle handle, void* bytes, uint32_t length, uint32_t& read)
{
    read = 0;
    Port port;
    if (!Find(handle, port)) {
        return D2XXStatus::kInvalidHandle;
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(port.readMs);
    auto* at = static_cast<uint8_t*>(bytes);
    while (read < length) {
        const ssize_t result = ::read(port.fd, at + read, length - read);
        if (result > 0) {
            read += static_cast<uint32_t>(result);
            continue;
        }
        // A raw port without a minimum count reads 0 bytes when none are there.
        if (result < 0 && errno != EAGAIN && errno != EINTR) {
            return D2XXStatus::kIoError; // the device went away (EIO)
        }
        pollfd ready{port.fd, POLLIN, 0};
        const int waited = ::poll(&ready, 1, RemainingMs(deadline));
        if (waited == 0) {
            break; // time-out: what arrived so far
        }
        if (waited < 0 && errno != EINTR) {
            return D2XXStatus::kIoError;
        }
        // This test ends the loop for a port that hung up: its reads can go on giving 0 bytes
        // while poll returns at once, so the time-out would never be reached. A hang-up together
        // with POLLIN passes, so that bytes still waiting are read first.
        if ((ready.revents & (POLLERR | POLLNVAL)) != 0 ||
            ((ready.revents & POLLHUP) != 0 && (ready.revents & POLLIN) == 0)) {
            return D2XXStatus::kIoError;
        }
    }
    return D2XXStatus::kOk;
}
