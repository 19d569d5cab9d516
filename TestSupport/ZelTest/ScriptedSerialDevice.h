#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ZelTest/PseudoTerminal.h"

namespace ZelTest {

using Bytes = std::vector<uint8_t>;

inline Bytes Joined(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// A serial device played by the test on a pseudo-terminal: a thread notes
// every byte the code sends and hands what it has not taken yet to the
// script, which removes the whole requests it answers.
class ScriptedSerialDevice {
public:
    using Script = std::function<void(Bytes& pending, ScriptedSerialDevice& device)>;

    // A discard of pending bytes the code asked of its port, and how many
    // bytes the device had received when it learnt of it.
    struct Discard {
        std::size_t received = 0;
        PseudoTerminal::Discards what;
    };

    explicit ScriptedSerialDevice(Script script)
        : script_(std::move(script))
        , thread_([this] { Run(); })
    {
    }
    ~ScriptedSerialDevice()
    {
        stop_ = true;
        thread_.join();
    }
    ScriptedSerialDevice(const ScriptedSerialDevice&) = delete;
    ScriptedSerialDevice& operator=(const ScriptedSerialDevice&) = delete;

    const std::string& Path() const { return terminal_.SlavePath(); }
    termios Attributes() const { return terminal_.SlaveAttributes(); }
    Bytes Received()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    std::vector<Discard> Discards()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return discards_;
    }
    void Send(const Bytes& bytes) { terminal_.Write(bytes); }

private:
    void Run()
    {
        Bytes pending;
        while (!stop_) {
            PseudoTerminal::Discards discards;
            const Bytes bytes = terminal_.Read(std::chrono::milliseconds(5), &discards);
            pending.insert(pending.end(), bytes.begin(), bytes.end());
            {
                std::lock_guard<std::mutex> lock(mutex_);
                received_.insert(received_.end(), bytes.begin(), bytes.end());
                if (discards.input || discards.output) {
                    discards_.push_back({received_.size(), discards});
                }
            }
            script_(pending, *this);
        }
    }

    PseudoTerminal terminal_;
    Script script_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    Bytes received_;
    std::vector<Discard> discards_;
    std::thread thread_;
};

} // namespace ZelTest
