#include "ArtNet/ZelArtNetService.h"

#include <algorithm>
#include <utility>

#include "ArtNet/ZelArtNetIOContext.h"
#include "ArtNet/ZelArtNetServer.h"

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

} // namespace Zel
