#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Services/VisualSources/MoviePlayers/NetscapePluginAPI.h"

class LinuxFlashThreadMessenger;

// The network streams of one movie: each "http:" request is fetched by
// libcurl on a thread of its own, and every call into the plug-in is handed
// to the plug-in thread. Transfers are bounded in protocol, time and size.
class FlashPlayerNetworkManager {
public:
    struct Limits {
        long connectTimeoutMilliseconds = 10000;
        long totalTimeoutMilliseconds = 300000;
        int64_t maxBytes = 256LL * 1024 * 1024;
    };

    explicit FlashPlayerNetworkManager(LinuxFlashThreadMessenger* messenger);
    // Ends every stream (ReleaseAll).
    ~FlashPlayerNetworkManager();

    FlashPlayerNetworkManager(const FlashPlayerNetworkManager&) = delete;
    FlashPlayerNetworkManager& operator=(const FlashPlayerNetworkManager&) = delete;

    void SetLimits(const Limits& limits) noexcept { limits_ = limits; }
    const Limits& GetLimits() const noexcept { return limits_; }

    // On the plug-in thread, inside the plug-in's request: false when the
    // plug-in refuses the stream or the transfer cannot be made.
    bool Start(NPP instance, const NPPluginFuncs& plugin, const char* url, void* notifyData);
    // On the plug-in thread: asks every stream thread to end and waits for
    // it; a stream ended so is finished with NPRES_USER_BREAK.
    void ReleaseAll();
    // Streams whose threads still run.
    size_t GetRunningCount() const;

private:
    class CurlStream;

    // Joins and frees the streams that have finished.
    void Reap();

    LinuxFlashThreadMessenger* messenger_;
    Limits limits_;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<CurlStream>> streams_;
};
