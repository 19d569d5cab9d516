#pragma once

#include <array>
#include <cstdint>

namespace Depotry {

// The media hub's HTTP server. So far it holds the server's identity: the
// request handlers and the push channel join it with the media hub server.
class DepotryHTTPServer {
public:
    using ServerId = std::array<std::uint8_t, 16>;
    static constexpr std::uint16_t kPort = 4567;

    // Draws a new random identifier.
    DepotryHTTPServer();

    DepotryHTTPServer(const DepotryHTTPServer&) = delete;
    DepotryHTTPServer& operator=(const DepotryHTTPServer&) = delete;

    // The same for the server's whole life; sent in the "X-Depotry-Server-Id"
    // header and in the discovery datagram.
    const ServerId& GetServerId() const noexcept { return serverId_; }

    void Start() noexcept { running_ = true; }
    void Stop() noexcept { running_ = false; }
    bool IsRunning() const noexcept { return running_; }

private:
    ServerId serverId_{};
    bool running_ = false;
};

} // namespace Depotry
