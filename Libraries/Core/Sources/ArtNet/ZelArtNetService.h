#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <array>
#include <mutex>
#include <string>
#include <vector>

#include <boost/asio/ip/address_v4.hpp>

#include "ArtNet/ZelArtNetInput.h"

namespace Zel {

class ArtNetClient;
class ArtNetServer;

// The process's Art-Net node: one server per bound local address, all running
// on the I/O context's worker thread. Created once by the media server and
// shared with the LED output plug-ins, which use it from their own threads.
class ArtNetService {
public:
    class IOContext;

    static constexpr std::uint16_t kDefaultPort = 6454;

    // Port state: the Art-Net port opened on every address asked for, or not.
    static constexpr std::uint32_t kPortStateOpen = 0;
    static constexpr std::uint32_t kPortStateFailed = 1;

    // Starts the worker thread; throws std::system_error when it cannot.
    ArtNetService(std::string longName, std::string shortName, bool allowMultipleApplications);
    // Shuts the servers down and joins the worker thread before any other
    // member goes, so no handler can see a half-destroyed service.
    virtual ~ArtNetService();

    ArtNetService(const ArtNetService&) = delete;
    ArtNetService& operator=(const ArtNetService&) = delete;

    // Shuts every current server down, then binds one server per address on
    // the port (0.0.0.0 for every interface). Whether every address bound;
    // those that did not are logged and left out.
    bool Rebind(const std::vector<boost::asio::ip::address_v4>& addresses, std::uint16_t port = kDefaultPort);

    // Where the servers listen: the address that stands for all interfaces
    // (0.0.0.0 unless set) and the port. Rebuilds the clients' servers.
    void SetListening(const boost::asio::ip::address_v4& allInterfaces, std::uint16_t port);
    boost::asio::ip::address_v4 GetAllInterfacesAddress() const;
    std::uint16_t GetPort() const;

    // Keeps the first four of count universe bytes with net and subnet and
    // hands the set-up to every running server and to those bound later.
    void SetupInput(std::uint8_t net, std::uint8_t subnet, std::size_t count, const std::uint8_t* universes);
    ArtNetInputSetup GetInput() const;

    // Sends one datagram to the destination (a node or a subnet broadcast,
    // on the service's port) from a running server, the one of all
    // interfaces when there is one; without any, the first send makes that
    // one. So outputs leave from the one Art-Net port. False when no server
    // could be bound or the send failed.
    //
    // Virtual, as are the client calls: a plug-in carrying its own copy of
    // this code still runs the host's, so nothing the service keeps was made
    // by code that can be unloaded.
    virtual bool Send(const boost::asio::ip::address_v4& destination, std::span<const std::uint8_t> datagram);

    // The running servers, without sharing ownership: a server must not
    // outlive the service.
    std::vector<std::weak_ptr<ArtNetServer>> GetServers() const;

    const std::string& GetLongName() const noexcept { return longName_; }
    const std::string& GetShortName() const noexcept { return shortName_; }
    bool AllowsMultipleApplications() const noexcept { return allowMultipleApplications_; }
    std::uint32_t GetPortState() const noexcept { return portState_.load(); }

private:
    friend class ArtNetClient;

    virtual void AddClient(ArtNetClient* client);
    virtual void RemoveClient(ArtNetClient* client);
    virtual void CopyUniverses(const ArtNetClient& client, std::uint16_t first,
                               std::span<std::array<std::uint8_t, 512>> frames) const;
    // With mutex_ held: one server per address the clients need, each told
    // which universes to keep; servers nobody needs are shut down.
    void RebuildServers();
    boost::asio::ip::address_v4 ServerAddressOf(const ArtNetClient& client) const;

    std::unique_ptr<IOContext> context_;

    const std::string longName_;
    const std::string shortName_;
    const bool allowMultipleApplications_;

    // Guards the server list and the input set-up.
    mutable std::mutex mutex_;
    ArtNetInputSetup input_;
    std::vector<ArtNetClient*> clients_;
    boost::asio::ip::address_v4 allInterfaces_ = boost::asio::ip::address_v4::any();
    std::uint16_t port_ = kDefaultPort;
    // Set by the first Send: while no client needs a server, the one of all
    // interfaces is kept for the sends.
    bool sending_ = false;
    std::atomic<std::uint32_t> portState_{kPortStateOpen};
};

} // namespace Zel
