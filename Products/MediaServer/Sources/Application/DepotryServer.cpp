#include "Application/DepotryServer.h"

#include <stdexcept>
#include <utility>

#include "Depotry/DepotryHTTPServer.h"
#include "Log/ZelLog.h"
#include "Model/MediaLibrary.h"
#include "Pointers/ZelSingleton.h"

namespace {

// The folders and slots that clients may name.
constexpr Depotry::DepotryHTTPServer::FolderRanges kFolderRanges = {0, 240, 242, 242, 249, 253, 255, 255};

} // namespace

DepotryServerImpl::DepotryServerImpl(ZelConnect::DiscoveryNetwork network, DepotryServerSettings settings)
    : network_(std::move(network))
    , settings_(std::move(settings))
    , server_(MakeServer())
{
}

DepotryServerImpl::~DepotryServerImpl()
{
    Stop();
}

std::shared_ptr<Depotry::DepotryHTTPServer> DepotryServerImpl::MakeServer() const
{
    const std::string uri = "http://" + settings_.address + ":" + std::to_string(settings_.port) + "/depotry";
    return std::make_shared<Depotry::DepotryHTTPServer>(uri, kFolderRanges, 1, 255);
}

bool DepotryServerImpl::Start()
{
    if (running_) {
        return true;
    }
    if (stopped_) {
        server_ = MakeServer();
        stopped_ = false;
    }
    std::string hash;
    std::string listing;
    const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_;
    if (library) {
        hash = library->GetListingHash();
        listing = library->GetListing();
        try {
            library->AddObserver(this);
            observing_ = true;
        } catch (const std::length_error&) {
            ZEL_LOG_ERROR("The media library has an observer already");
        }
    }
    // False also for an empty listing; the server listens all the same.
    const bool started = server_->Start(hash, listing);
    running_ = true;
    return started;
}

void DepotryServerImpl::Stop()
{
    if (!running_) {
        return;
    }
    if (observing_) {
        if (const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_) {
            library->RemoveObserver(this);
        }
        observing_ = false;
    }
    server_->Stop();
    running_ = false;
    stopped_ = true;
}

void DepotryServerImpl::Update(Observable*, ObservableData*)
{
    if (const std::shared_ptr<MediaLibrary> library = Zel::Singleton<MediaLibrary>::instance_) {
        server_->UpdateLibrary(library->GetListingHash(), library->GetListing());
    }
}

void DepotryServerImpl::RestartDiscovery(const std::string& utf8Name)
{
    broadcaster_.reset();
    broadcaster_ = std::make_unique<ZelConnect::ZelkorBroacaster>(network_);
    const Depotry::DepotryHTTPServer::ServerId id = server_->GetServerId();
    broadcaster_->Open(utf8Name.c_str(), id.data());
}

void DepotryServerImpl::Broadcast()
{
    if (broadcaster_) {
        broadcaster_->BroadcastDiscoveryMessage();
    }
}

DepotryServer::DepotryServer(ZelConnect::DiscoveryNetwork network, DepotryServerSettings settings)
    : impl_(std::make_unique<DepotryServerImpl>(std::move(network), std::move(settings)))
{
}

DepotryServer::~DepotryServer() = default;

bool DepotryServer::Start()
{
    return impl_->Start();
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
