#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Pointers/T_Installable.h"
#include "System/Observer.h"
#include "ZelConnect/ZelkorBroacaster.h"

namespace Depotry {
class DepotryHTTPServer;
}

// Where the media hub server listens: every interface on the port that the
// media-hub clients expect, unless the settings say otherwise.
struct DepotryServerSettings {
    std::string address = "0.0.0.0";
    std::uint16_t port = 4567;
};

// The media hub server behind the bridge: its HTTP server (a new one for
// every start, fed with the library's listing) and the discovery broadcaster
// that lets clients find it.
class DepotryServerImpl : public Observer {
public:
    DepotryServerImpl(ZelConnect::DiscoveryNetwork network, DepotryServerSettings settings);
    ~DepotryServerImpl() override;

    DepotryServerImpl(const DepotryServerImpl&) = delete;
    DepotryServerImpl& operator=(const DepotryServerImpl&) = delete;

    // False when the server could not listen or the library has no listing yet.
    bool Start();
    void Stop();
    bool IsRunning() const noexcept { return running_; }
    // Replaces the broadcaster by a new one opened with the name and the
    // HTTP server's identifier.
    void RestartDiscovery(const std::string& utf8Name);
    void Broadcast();
    bool HasBroadcaster() const noexcept { return broadcaster_ != nullptr; }
    const std::shared_ptr<Depotry::DepotryHTTPServer>& GetHTTPServer() const noexcept { return server_; }

protected:
    // The library changed: hand its listing to the server.
    void Update(Observable* source, ObservableData* data) override;

private:
    std::shared_ptr<Depotry::DepotryHTTPServer> MakeServer() const;

    ZelConnect::DiscoveryNetwork network_;
    DepotryServerSettings settings_;
    std::shared_ptr<Depotry::DepotryHTTPServer> server_;
    std::unique_ptr<ZelConnect::ZelkorBroacaster> broadcaster_;
    bool running_ = false;
    bool stopped_ = false;
    bool observing_ = false;
};

// The media server's bridge to the media hub server, installed at start-up.
// Everything runs on the user-interface thread.
class DepotryServer : public T_Installable<DepotryServer> {
public:
    // network: where discovery goes; the product keeps the machine's networks.
    explicit DepotryServer(ZelConnect::DiscoveryNetwork network = {}, DepotryServerSettings settings = {});
    ~DepotryServer() override;

    DepotryServer(const DepotryServer&) = delete;
    DepotryServer& operator=(const DepotryServer&) = delete;

    bool Start();
    void Stop();
    bool IsRunning() const;
    void RestartDiscovery(const std::string& utf8Name);
    // One discovery datagram to every network; nothing before discovery starts.
    void Broadcast();
    bool HasBroadcaster() const noexcept { return impl_->HasBroadcaster(); }
    const std::shared_ptr<Depotry::DepotryHTTPServer>& GetHTTPServer() const noexcept { return impl_->GetHTTPServer(); }

private:
    std::unique_ptr<DepotryServerImpl> impl_;
};
