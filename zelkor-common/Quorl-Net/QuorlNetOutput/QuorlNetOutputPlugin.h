#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>

#include "Quorl/QuorlServer.h"

namespace Zel {
class Log;
}

// The media server's LED-protocol output: a protocol server of its own that
// plays the mapping file, or the mapping another server hands it, into the
// controllers. The engine thread sends frames while the user-interface
// thread asks for the status.
namespace QuorlNet {

class OutputPlugin {
public:
    // Status bits.
    static constexpr int kRestartRequested = 1; // the mapping's canvas is not the one the host renders
    static constexpr int kNotStreaming = 2;     // another server streams, or this one does not

    OutputPlugin();
    ~OutputPlugin();
    OutputPlugin(const OutputPlugin&) = delete;
    OutputPlugin& operator=(const OutputPlugin&) = delete;

    // 0, or -1 when the server cannot start or the mapping cannot be read.
    int InitMapping(const std::filesystem::path& mappingFile);
    void CloseMapping();
    void Start();
    void Stop();
    int GetOutputWidth() const;
    int GetOutputHeight() const;
    void SendPixels(const uint8_t* rgb);
    int GetStatus() const;

private:
    bool StartServer();
    // Network thread: a mapping another server sent replaces the file, so
    // the engine's restart for its canvas plays it.
    void KeepReceivedMapping();

    mutable std::mutex mutex_;
    std::shared_ptr<Zel::Log> log_;
    std::unique_ptr<Quorl::QuorlServer> server_;
    std::filesystem::path mappingFile_;
    // The canvas the host renders: the mapping's when it was loaded.
    int32_t width_ = 0;
    int32_t height_ = 0;
    bool mapped_ = false;
    bool started_ = false;
};

} // namespace QuorlNet
