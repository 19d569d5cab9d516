/*
 * Runs one UDP socket and one repeating timer through asio callbacks. Init opens, configures and
 * binds the socket, then starts both loops; a handler does its work without the mutex and takes it
 * afterwards to re-arm itself. The flag stopped_ ends both loops and is not cleared again, whether
 * Shutdown or a failed Init set it. Pending callbacks hold shared pointers, so the server lives at
 * least until they are gone.
 */
#include "ArtNet/ZelArtNetServer.h"

#include <exception>
#include <string>

#include <boost/asio/error.hpp>

#include "Log/ZelLog.h"

namespace Zel {

namespace {

// Runs one handler's work; what it throws is logged so the server keeps going.
template <typename Work>
void Guarded(Work&& work) noexcept
{
    try {
        work();
    } catch (const std::exception& e) {
        ZEL_LOG_ERROR("Exception [%s]", e.what());
    } catch (...) {
        ZEL_LOG_ERROR("Unknown exception");
    }
}

} // namespace

ArtNetServer::ArtNetServer(boost::asio::io_context& ioService, const boost::asio::ip::address_v4& address,
                           std::uint16_t port, bool shareAddress)
    : bindEndpoint_(address, port)
    , shareAddress_(shareAddress)
    , socket_(ioService)
    , timer_(ioService)
{
}

ArtNetServer::~ArtNetServer() = default;

bool ArtNetServer::Init()
{
    std::lock_guard lock(mutex_);
    const std::string where = bindEndpoint_.address().to_string() + ":" + std::to_string(bindEndpoint_.port());
    boost::system::error_code error;
    socket_.open(udp::v4(), error);
    // Address reuse must be set before the bind to count for it. A step runs only if the ones
    // before it succeeded, so the error logged below is the first one.
    if (!error && shareAddress_) {
        socket_.set_option(udp::socket::reuse_address(true), error);
    }
    if (!error) {
        // Outputs may go to a subnet's broadcast address.
        socket_.set_option(boost::asio::socket_base::broadcast(true), error);
    }
    if (!error) {
        socket_.bind(bindEndpoint_, error);
    }
    if (error) {
        ZEL_LOG_ERROR("Art-Net server cannot bind %s: %s", where.c_str(), error.message().c_str());
        boost::system::error_code ignored;
        socket_.close(ignored);
        stopped_.store(true);
        return false;
    }
    ZEL_LOG_INFO("Art-Net server bound to %s", where.c_str());
    // Both calls use shared_from_this, which throws unless a shared pointer already owns the
    // server, so the loops cannot start in the constructor.
    StartReceive();
    StartPollTimer();
    return true;
}

void ArtNetServer::Shutdown() noexcept
{
    // Set before waiting for the mutex, so a handler at work finds it when it comes to re-arm. If
    // that handler re-armed just before, the cancel and close below end the new operation.
    stopped_.store(true);
    std::lock_guard lock(mutex_);
    try {
        timer_.cancel();
    } catch (...) {
        // Nothing left to do for a timer that cannot be cancelled.
    }
    boost::system::error_code ignored;
    socket_.shutdown(udp::socket::shutdown_both, ignored);
    socket_.close(ignored);
}

bool ArtNetServer::SendTo(const udp::endpoint& destination, std::span<const std::uint8_t> datagram)
{
    std::lock_guard lock(mutex_);
    if (stopped_.load()) {
        return false;
    }
    boost::system::error_code error;
    const std::size_t sent =
        socket_.send_to(boost::asio::buffer(datagram.data(), datagram.size()), destination, 0, error);
    return !error && sent == datagram.size();
}

void ArtNetServer::SetInput(const ArtNetInputSetup& input)
{
    std::lock_guard lock(mutex_);
    input_ = input;
}

ArtNetInputSetup ArtNetServer::GetInput() const
{
    std::lock_guard lock(mutex_);
    return input_;
}

ArtNetServer::udp::endpoint ArtNetServer::GetLocalEndpoint() const
{
    std::lock_guard lock(mutex_);
    boost::system::error_code error;
    udp::endpoint endpoint = socket_.local_endpoint(error);
    return error ? udp::endpoint() : endpoint;
}

void ArtNetServer::StartReceive()
{
    // A single receive is pending at a time. The next one starts after the handler is done with
    // buffer_ and sender_, so neither is overwritten while being read.
    socket_.async_receive_from(boost::asio::buffer(buffer_), sender_,
                               [self = shared_from_this()](const boost::system::error_code& error, std::size_t size) {
                                   self->OnReceive(error, size);
                               });
}

void ArtNetServer::StartPollTimer()
{
    timer_.expires_after(kPollInterval);
    timer_.async_wait([self = shared_from_this()](const boost::system::error_code& error) {
        self->OnPollTimer(error);
    });
}

void ArtNetServer::OnReceive(const boost::system::error_code& error, std::size_t size)
{
    // Both tests are needed: a handler already queued with a good result when Shutdown comes
    // carries no abort error. Returning without re-arming ends the loop.
    if (stopped_.load() || error == boost::asio::error::operation_aborted) {
        return;
    }
    // Any other error is logged and the receive started again below, so one failed receive does
    // not silence the server.
    if (error) {
        ZEL_LOG_ERROR("Art-Net receive failed: %s", error.message().c_str());
    } else {
        Guarded([&] { HandleDatagram(std::span<const std::uint8_t>(buffer_.data(), size), sender_); });
    }
    std::lock_guard lock(mutex_);
    // Asked again under the mutex, since Shutdown may have run while the datagram was handled; a
    // receive must not be started on the closed socket.
    if (!stopped_.load()) {
        StartReceive();
    }
}

void ArtNetServer::OnPollTimer(const boost::system::error_code& error)
{
    if (stopped_.load() || error == boost::asio::error::operation_aborted) {
        return;
    }
    Guarded([&] { Poll(); });
    std::lock_guard lock(mutex_);
    if (!stopped_.load()) {
        StartPollTimer();
    }
}

void ArtNetServer::HandleDatagram(std::span<const std::uint8_t> datagram, const udp::endpoint&)
{
    std::uint16_t portAddress = 0;
    std::span<const std::uint8_t> data;
    if (DecodeArtDmx(datagram, portAddress, data)) {
        universes_.Store(portAddress, data);
    }
    receivedCount_.fetch_add(1);
}

void ArtNetServer::Poll() {}

} // namespace Zel
