/*
 * Keeps the set of servers in step with what clients and sends need. A change of clients or of the
 * listening address or port leads to RebuildServers, which works out the needed addresses, drops
 * other servers and starts missing ones. Readers get their frames from the server of their
 * address, and sends leave through a server of the same list. The service's mutex covers list,
 * clients and settings; a server's own mutex is taken after it, and taking them the other way
 * round could deadlock.
 */
#include "ArtNet/ZelArtNetService.h"

#include <algorithm>
#include <map>
#include <utility>

#include <boost/asio/ip/address.hpp>

#include "ArtNet/ZelArtNetClient.h"
#include "ArtNet/ZelArtNetIOContext.h"
#include "ArtNet/ZelArtNetServer.h"
#include "Log/ZelLog.h"

namespace Zel {

ArtNetService::ArtNetService(std::string longName, std::string shortName, bool allowMultipleApplications)
    : context_(std::make_unique<IOContext>())
    , longName_(std::move(longName))
    , shortName_(std::move(shortName))
    , allowMultipleApplications_(allowMultipleApplications)
{
}

ArtNetService::~ArtNetService()
{
    // The context is the first member and would otherwise go last, after the
    // mutex and the data its handlers may use.
    context_.reset();
}

bool ArtNetService::Rebind(const std::vector<boost::asio::ip::address_v4>& addresses, std::uint16_t port)
{
    std::lock_guard lock(mutex_);
    IOContext::Servers& servers = context_->GetServers();
    // Closed before the new ones bind, so they can take the same port.
    for (const auto& server : servers) {
        server->Shutdown();
    }
    servers.clear();

    // One address that fails does not stop the rest: the loop goes on and the result tells that
    // something is missing.
    bool allBound = true;
    for (const auto& address : addresses) {
        auto server = std::make_shared<ArtNetServer>(context_->GetIOService(), address, port,
                                                     allowMultipleApplications_);
        server->SetInput(input_);
        if (!server->Init()) {
            allBound = false;
            continue;
        }
        servers.push_back(std::move(server));
    }
    portState_.store(allBound ? kPortStateOpen : kPortStateFailed);
    return allBound;
}

void ArtNetService::SetupInput(std::uint8_t net, std::uint8_t subnet, std::size_t count,
                               const std::uint8_t* universes)
{
    ArtNetInputSetup input;
    input.net = net;
    input.subnet = subnet;
    // A null pointer gives a count of 0, so the copy below does not touch it. A count of 6 is cut
    // to 4, the size of the array.
    input.count = universes != nullptr ? std::min(count, ArtNetInputSetup::kMaxUniverses) : 0;
    std::copy_n(universes, input.count, input.universes.begin());

    std::lock_guard lock(mutex_);
    input_ = input;
    for (const auto& server : context_->GetServers()) {
        server->SetInput(input_);
    }
}

ArtNetInputSetup ArtNetService::GetInput() const
{
    std::lock_guard lock(mutex_);
    return input_;
}

std::vector<std::weak_ptr<ArtNetServer>> ArtNetService::GetServers() const
{
    std::lock_guard lock(mutex_);
    const IOContext::Servers& servers = context_->GetServers();
    return {servers.begin(), servers.end()};
}

void ArtNetService::SetListening(const boost::asio::ip::address_v4& allInterfaces, std::uint16_t port)
{
    std::lock_guard lock(mutex_);
    // Unchanged settings leave the running servers and their received data alone.
    if (allInterfaces == allInterfaces_ && port == port_) {
        return;
    }
    allInterfaces_ = allInterfaces;
    port_ = port;
    IOContext::Servers& servers = context_->GetServers();
    // RebuildServers compares addresses but not ports. After a change of port alone it would keep
    // the servers bound to the old one, so all are closed first.
    for (const auto& server : servers) {
        server->Shutdown();
    }
    servers.clear();
    RebuildServers();
}

boost::asio::ip::address_v4 ArtNetService::GetAllInterfacesAddress() const
{
    std::lock_guard lock(mutex_);
    return allInterfaces_;
}

std::uint16_t ArtNetService::GetPort() const
{
    std::lock_guard lock(mutex_);
    return port_;
}

bool ArtNetService::Send(const boost::asio::ip::address_v4& destination, std::span<const std::uint8_t> datagram)
{
    std::lock_guard lock(mutex_);
    const IOContext::Servers& servers = context_->GetServers();
    // Once: a port that cannot be bound is not tried again at every frame.
    if (!sending_) {
        // Set before the rebuild, which reads it to decide whether a server is needed without
        // clients. It is set even when servers exist, so that sends still have one after the last
        // client leaves.
        sending_ = true;
        if (servers.empty()) {
            RebuildServers();
        }
    }
    if (servers.empty()) {
        return false;
    }
    auto server = std::find_if(servers.begin(), servers.end(),
                               [&](const auto& candidate) { return candidate->GetBindAddress() == allInterfaces_; });
    // This refers to an entry of the list itself, so the mutex must stay held until the send is
    // over.
    const std::shared_ptr<ArtNetServer>& from = server != servers.end() ? *server : servers.front();
    return from->SendTo(ArtNetServer::udp::endpoint(destination, port_), datagram);
}

void ArtNetService::AddClient(ArtNetClient* client)
{
    std::lock_guard lock(mutex_);
    clients_.push_back(client);
    RebuildServers();
}

void ArtNetService::RemoveClient(ArtNetClient* client)
{
    std::lock_guard lock(mutex_);
    if (auto found = std::find(clients_.begin(), clients_.end(), client); found != clients_.end()) {
        clients_.erase(found);
    }
    // Runs after the client has left the list, so a server that it alone needed is shut down here
    // and universes it alone wanted are dropped from a shared one.
    RebuildServers();
}

boost::asio::ip::address_v4 ArtNetService::ServerAddressOf(const ArtNetClient& client) const
{
    if (client.GetAddress().empty()) {
        return allInterfaces_;
    }
    boost::system::error_code error;
    const boost::asio::ip::address_v4 address = boost::asio::ip::make_address_v4(client.GetAddress(), error);
    // Text that is no IPv4 address is treated like an empty one, so such clients share the server
    // of all interfaces.
    return error ? allInterfaces_ : address;
}

void ArtNetService::RebuildServers()
{
    // Keyed by address, so clients of the same address share one server and their universes gather
    // in one list. Overlapping clients put the same port address in twice.
    std::map<boost::asio::ip::address_v4, std::vector<std::uint16_t>> wanted;
    for (const ArtNetClient* client : clients_) {
        std::vector<std::uint16_t>& universes = wanted[ServerAddressOf(*client)];
        for (std::uint32_t i = 0; i < client->GetCount(); ++i) {
            // Added in 32 bits so that the sum cannot wrap round to low universes. With a first
            // address of 32766 and a count of 4, 32766 and 32767 are kept, 32768 and 32769
            // dropped.
            const std::uint32_t address = std::uint32_t{client->GetFirstPortAddress()} + i;
            if (address < ArtNetUniverses::kPortAddressCount) {
                universes.push_back(static_cast<std::uint16_t>(address));
            }
        }
    }
    // Sends need a server; one a client asked for serves them as well, and
    // a second one on the same port could not bind beside it.
    if (sending_ && wanted.empty()) {
        // Indexing alone creates the entry; its empty universe list is enough for the loop below
        // to make a server.
        wanted[allInterfaces_];
    }

    IOContext::Servers& servers = context_->GetServers();
    // Servers no longer needed close before new ones bind, since an old socket on the same port
    // could make the bind fail.
    for (auto it = servers.begin(); it != servers.end();) {
        if (wanted.count((*it)->GetBindAddress()) == 0) {
            (*it)->Shutdown();
            it = servers.erase(it);
        } else {
            ++it;
        }
    }
    bool allBound = true;
    for (const auto& [address, universes] : wanted) {
        auto existing = std::find_if(servers.begin(), servers.end(),
                                     [&address = address](const auto& server) {
                                         return server->GetBindAddress() == address;
                                     });
        if (existing != servers.end()) {
            (*existing)->GetUniverses().SetWanted(universes);
            // A server already running keeps its socket and just takes the new universe list.
            continue;
        }
        if (address == allInterfaces_) {
            ZEL_LOG_INFO("Creating new ALL server");
        } else {
            ZEL_LOG_INFO("Creating new server for %s", address.to_string().c_str());
        }
        auto server = std::make_shared<ArtNetServer>(context_->GetIOService(), address, port_,
                                                     allowMultipleApplications_);
        server->SetInput(input_);
        // Given before Init, because the worker thread may handle a datagram as soon as Init has
        // started the receive.
        server->GetUniverses().SetWanted(universes);
        if (!server->Init()) {
            allBound = false;
            // A server that failed is not listed, so the next rebuild tries its address again.
            continue;
        }
        servers.push_back(std::move(server));
    }
    // With nothing wanted the loop does not run and the state is open.
    portState_.store(allBound ? kPortStateOpen : kPortStateFailed);
}

void ArtNetService::CopyUniverses(const ArtNetClient& client, std::uint16_t first,
                                  std::span<std::array<std::uint8_t, 512>> frames) const
{
    std::lock_guard lock(mutex_);
    const boost::asio::ip::address_v4 address = ServerAddressOf(client);
    const IOContext::Servers& servers = context_->GetServers();
    auto server = std::find_if(servers.begin(), servers.end(),
                               [&](const auto& candidate) { return candidate->GetBindAddress() == address; });
    for (std::size_t i = 0; i < frames.size(); ++i) {
        // Summed in a wider type, so it cannot wrap. For a first address of 32767 and two frames,
        // frame 0 is copied and frame 1 zeroed. Without a server for the client's address, as
        // after a failed bind, all frames are zeroed.
        const std::size_t portAddress = std::size_t{first} + i;
        if (server == servers.end() || portAddress >= ArtNetUniverses::kPortAddressCount) {
            frames[i].fill(0);
        } else {
            (*server)->GetUniverses().Copy(static_cast<std::uint16_t>(portAddress), frames[i]);
        }
    }
}

} // namespace Zel
