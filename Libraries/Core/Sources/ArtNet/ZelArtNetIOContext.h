#pragma once

#include <memory>
#include <optional>
#include <thread>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/container/small_vector.hpp>

#include "ArtNet/ZelArtNetService.h"

namespace Zel {

// The I/O service of the Art-Net servers and the one thread that runs it.
// Owned by the service, which alone reaches the I/O service and the server
// list (under its own mutex).
class ArtNetService::IOContext {
public:
    using Servers = boost::container::small_vector<std::shared_ptr<ArtNetServer>, 2>;

    // Throws std::system_error ("thread constructor failed") when the worker
    // thread cannot be started.
    IOContext();
    // Shuts the servers down, lets the worker finish what is queued and joins it.
    ~IOContext();

    IOContext(const IOContext&) = delete;
    IOContext& operator=(const IOContext&) = delete;

    boost::asio::io_context& GetIOService() noexcept { return ioService_; }
    Servers& GetServers() noexcept { return servers_; }

private:
    using WorkGuard = boost::asio::executor_work_guard<boost::asio::io_context::executor_type>;

    void Run() noexcept;

    boost::asio::io_context ioService_;
    std::thread worker_;
    std::optional<WorkGuard> workGuard_;
    Servers servers_;
};

} // namespace Zel
