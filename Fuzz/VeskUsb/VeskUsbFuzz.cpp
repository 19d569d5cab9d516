// What a Vesk USB-DMX widget sends on its serial port (a pseudo-terminal
// here): the input's first byte tells how many of the following bytes answer
// the parameter request of the start-up; the rest is sent once the reader
// asked for DMX input. A start-up still waiting once every byte was read is
// hung up on.
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "SystemAdapters/Linux/DMX/LinuxVeskUSBDevice.h"

namespace {

using Clock = std::chrono::steady_clock;

// The widget's side of the port. Every wait ends at the deadline or once the
// device gave up.
class Widget {
public:
    Widget(int master, int slave, const std::atomic<bool>& gaveUp)
        : master_(master)
        , slave_(slave)
        , gaveUp_(gaveUp)
    {
    }

    // Reads the device's requests until count bytes arrived in all.
    bool AwaitRequests(std::size_t count)
    {
        while (received_ < count) {
            if (!Going()) {
                return false;
            }
            pollfd request{master_, POLLIN, 0};
            if (::poll(&request, 1, 1) > 0) {
                char bytes[64];
                const ssize_t read = ::read(master_, bytes, sizeof bytes);
                if (read <= 0) {
                    return false;
                }
                received_ += static_cast<std::size_t>(read);
            }
        }
        return true;
    }

    // Sends the bytes and waits until the device read them all.
    bool Send(const std::uint8_t* data, std::size_t size)
    {
        std::size_t at = 0;
        while (at < size) {
            if (!Going()) {
                return false;
            }
            const ssize_t written = ::write(master_, data + at, size - at);
            if (written > 0) {
                at += static_cast<std::size_t>(written);
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        }
        for (;;) {
            int pending = 0;
            if (::ioctl(slave_, FIONREAD, &pending) != 0 || pending == 0) {
                return true;
            }
            if (!Going()) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    }

private:
    bool Going() const { return !gaveUp_ && Clock::now() < deadline_; }

    const int master_;
    const int slave_;
    const std::atomic<bool>& gaveUp_;
    const Clock::time_point deadline_ = Clock::now() + std::chrono::seconds(3);
    std::size_t received_ = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    const std::size_t first = std::min<std::size_t>(data[0], size - 1);
    const std::uint8_t* const answer = data + 1;
    const std::uint8_t* const frames = answer + first;
    const std::size_t framesSize = size - 1 - first;

    int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
        if (master >= 0) {
            ::close(master);
        }
        return 0;
    }
    const std::string port = ::ptsname(master);
    // Held open here so the widget can see what the device has not read yet.
    const int slave = ::open(port.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::fcntl(master, F_SETFL, O_NONBLOCK);

    std::atomic<bool> gaveUp{false};
    std::atomic<bool> initDone{false};
    std::atomic<bool> readerRuns{false};
    std::atomic<bool> sent{false};
    bool hungUp = false;
    std::thread widget([&] {
        Widget side(master, slave, gaveUp);
        // Stop and parameter requests, six bytes each, then the DMX input request.
        if (side.AwaitRequests(12) && side.Send(answer, first)) {
            // A device still waiting for bytes once all were read gets the
            // hang-up at once instead of its time-out.
            const Clock::time_point grace = Clock::now() + std::chrono::milliseconds(5);
            while (!initDone && Clock::now() < grace) {
                std::this_thread::yield();
            }
            if (!initDone) {
                ::close(master);
                hungUp = true;
            } else {
                while (!readerRuns && !gaveUp) {
                    std::this_thread::yield();
                }
                if (readerRuns && side.AwaitRequests(18)) {
                    side.Send(frames, framesSize);
                }
            }
        }
        sent = true;
    });

    {
        const std::wstring path(port.begin(), port.end());
        LinuxVeskUSBDevice device(L"Vesk USB-DMX " + path, path, L"Vesk USB-DMX");
        const bool initialised = device.Init();
        initDone = true;
        if (initialised && device.Start()) {
            readerRuns = true;
            while (!sent) {
                std::this_thread::yield();
            }
            // Stopped while the port is still up: the reader ends at its next wait.
            device.Stop();
        } else {
            gaveUp = true;
        }
        widget.join();
    }
    if (!hungUp) {
        ::close(master);
    }
    if (slave >= 0) {
        ::close(slave);
    }
    return 0;
}
