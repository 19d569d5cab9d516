#include "ArtNet/ZelArtNetIOContext.h"

#include <pthread.h>

#include <exception>
#include <system_error>

#include "ArtNet/ZelArtNetServer.h"
#include "Log/ZelLog.h"

namespace Zel {

ArtNetService::IOContext::IOContext()
    : workGuard_(boost::asio::make_work_guard(ioService_))
{
    // Started only now: the guard must exist before the run loop looks for work.
    try {
        worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        throw std::system_error(e.code(), "thread constructor failed");
    }
}

ArtNetService::IOContext::~IOContext()
{
    for (const auto& server : servers_) {
        server->Shutdown();
    }
    servers_.clear();
    // The aborted handlers of the servers still run before the loop returns;
    // they hold the last references to their servers.
    workGuard_.reset();
    worker_.join();
}

void ArtNetService::IOContext::Run() noexcept
{
    // Named so that tools and measurements can tell the network thread apart.
    pthread_setname_np(pthread_self(), "ArtNet");
    for (;;) {
        try {
            boost::system::error_code error;
            ioService_.run(error);
            if (error) {
                ZEL_LOG_ERROR("%s", error.message().c_str());
            }
            return;
        } catch (const std::exception& e) {
            ZEL_LOG_ERROR("Exception [%s]", e.what());
        } catch (...) {
            ZEL_LOG_ERROR("Unknown exception");
        }
    }
}

} // namespace Zel
