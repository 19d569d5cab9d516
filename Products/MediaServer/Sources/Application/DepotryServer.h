#pragma once

#include <memory>
#include <string>

#include "Pointers/T_Installable.h"
#include "ZelConnect/ZelkorBroacaster.h"

namespace Depotry {
class DepotryHTTPServer;
}

// The media hub server behind the bridge: its HTTP server and the discovery
// broadcaster that lets clients find it.
class DepotryServerImpl {
public:
    explicit DepotryServerImpl(ZelConnect::DiscoveryNetwork network);
    ~DepotryServerImpl();

    DepotryServerImpl(const DepotryServerImpl&) = delete;
    DepotryServerImpl& operator=(const DepotryServerImpl&) = delete;

    void Start();
    void Stop();
    bool IsRunning() const;
    // Replaces the broadcaster by a new one opened with the name and the
    // HTTP server's identifier.
    void RestartDiscovery(const std::string& utf8Name);
    void Broadcast();
    bool HasBroadcaster() const noexcept { return broadcaster_ != nullptr; }

private:
    ZelConnect::DiscoveryNetwork network_;
    std::unique_ptr<Depotry::DepotryHTTPServer> server_;
    std::unique_ptr<ZelConnect::ZelkorBroacaster> broadcaster_;
};

// The media server's bridge to the media hub server, installed at start-up.
// Everything runs on the user-interface thread.
class DepotryServer : public T_Installable<DepotryServer> {
public:
    // network: where discovery goes; the product keeps the machine's networks.
    explicit DepotryServer(ZelConnect::DiscoveryNetwork network = {});
    ~DepotryServer() override;

    DepotryServer(const DepotryServer&) = delete;
    DepotryServer& operator=(const DepotryServer&) = delete;

    void Start();
    void Stop();
    bool IsRunning() const;
    void RestartDiscovery(const std::string& utf8Name);
    // One discovery datagram to every network; nothing before discovery starts.
    void Broadcast();
    bool HasBroadcaster() const noexcept { return impl_->HasBroadcaster(); }

private:
    std::unique_ptr<DepotryServerImpl> impl_;
};
