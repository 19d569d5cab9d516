#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace ZelTest {

// A pseudo-terminal standing in for a serial device: the code under test
// opens SlavePath(), the test plays the device on the master side. The test
// keeps the slave open as well, so that the master never sees a hang-up
// while the code closes and reopens the port. The master reads in packet
// mode, so the test also learns which pending bytes the code discarded
// (tcflush) on its side.
class PseudoTerminal {
public:
    // The discards reported by one read.
    struct Discards {
        bool input = false;  // what the device had sent and the code had not read
        bool output = false; // what the code had written and the device had not taken
    };

    PseudoTerminal()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
            throw std::runtime_error("no pseudo-terminal");
        }
        const int packet = 1;
        if (::ioctl(master_, TIOCPKT, &packet) != 0) {
            throw std::runtime_error("pseudo-terminal has no packet mode");
        }
        path_ = ::ptsname(master_);
        keeper_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (keeper_ < 0) {
            throw std::runtime_error("pseudo-terminal slave cannot be opened");
        }
        // Raw until the code under test sets its own mode: no echo of what the device sends.
        termios attributes{};
        ::tcgetattr(keeper_, &attributes);
        ::cfmakeraw(&attributes);
        ::tcsetattr(keeper_, TCSANOW, &attributes);
    }
    ~PseudoTerminal()
    {
        ::close(keeper_);
        ::close(master_);
    }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const std::string& SlavePath() const { return path_; }

    // The port's settings as the code under test left them.
    termios SlaveAttributes() const
    {
        termios attributes{};
        ::tcgetattr(keeper_, &attributes);
        return attributes;
    }

    void Write(const std::vector<uint8_t>& bytes)
    {
        std::size_t written = 0;
        while (written < bytes.size()) {
            const ssize_t result = ::write(master_, bytes.data() + written, bytes.size() - written);
            if (result <= 0) {
                throw std::runtime_error("pseudo-terminal write failed");
            }
            written += static_cast<std::size_t>(result);
        }
    }

    // What the code wrote, as far as it arrives before the wait ends; a read
    // that brings the code's discards instead fills them in, when asked.
    std::vector<uint8_t> Read(std::chrono::milliseconds wait, Discards* discards = nullptr)
    {
        std::vector<uint8_t> bytes;
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(wait.count())) == 1 && (ready.revents & POLLIN) != 0) {
            uint8_t buffer[1025];
            const ssize_t result = ::read(master_, buffer, sizeof buffer);
            // Packet mode: a first byte of 0 leads data, any other is a status alone.
            if (result > 1 && buffer[0] == TIOCPKT_DATA) {
                bytes.assign(buffer + 1, buffer + result);
            } else if (result == 1 && discards != nullptr) {
                discards->input = (buffer[0] & TIOCPKT_FLUSHREAD) != 0;
                discards->output = (buffer[0] & TIOCPKT_FLUSHWRITE) != 0;
            }
        }
        return bytes;
    }

private:
    int master_ = -1;
    int keeper_ = -1;
    std::string path_;
};

} // namespace ZelTest
