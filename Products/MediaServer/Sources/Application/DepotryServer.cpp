#include "Application/DepotryServer.h"

#include <utility>

#include "Depotry/DepotryHTTPServer.h"

DepotryServerImpl::DepotryServerImpl(ZelConnect::DiscoveryNetwork network)
    : network_(std::move(network))
    , server_(std::make_unique<Depotry::DepotryHTTPServer>())
{
}

DepotryServerImpl::~DepotryServerImpl() = default;

void DepotryServerImpl::Start()
{
    server_->Start();
}

void DepotryServerImpl::Stop()
{
    server_->Stop();
}

bool DepotryServerImpl::IsRunning() const
{
    return server_->IsRunning();
}

void DepotryServerImpl::RestartDiscovery(const std::string& utf8Name)
{
    broadcaster_.reset();
    broadcaster_ = std::make_unique<ZelConnect::ZelkorBroacaster>(network_);
    broadcaster_->Open(utf8Name.c_str(), server_->GetServerId().data());
}

void DepotryServerImpl::Broadcast()
{
    if (broadcaster_) {
        broadcaster_->BroadcastDiscoveryMessage();
    }
}

DepotryServer::DepotryServer(ZelConnect::DiscoveryNetwork network)
    : impl_(std::make_unique<DepotryServerImpl>(std::move(network)))
{
}

DepotryServer::~DepotryServer() = default;

void DepotryServer::Start()
{
    impl_->Start();
}

void DepotryServer::Stop()
{
    impl_->Stop();
}

bool DepotryServer::IsRunning() const
{
    return impl_->IsRunning();
}

void DepotryServer::RestartDiscovery(const std::string& utf8Name)
{
    impl_->RestartDiscovery(utf8Name);
}

void DepotryServer::Broadcast()
{
    impl_->Broadcast();
}
