#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/address_v4.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/steady_timer.hpp>

#include "ArtNet/ZelArtNetInput.h"
#include "ArtNet/ZelArtNetUniverses.h"

namespace Zel {

// One Art-Net node bound to one local address: a UDP socket and a poll timer
// on the service's I/O service. Handlers run on the service's worker thread;
// Init, Shutdown and SetInput may be called from any thread.
//
// Always owned by a shared pointer: pending handlers hold the server alive, so
// it must not outlive the I/O service it was made on.
class ArtNetServer : public std::enable_shared_from_this<ArtNetServer> {
public:
    using udp = boost::asio::ip::udp;

    static constexpr std::chrono::milliseconds kPollInterval{3000};
    // Larger than any Art-Net packet.
    static constexpr std::size_t kReceiveBufferSize = 2048;

    // shareAddress lets other programs bind the same address and port.
    ArtNetServer(boost::asio::io_context& ioService, const boost::asio::ip::address_v4& address,
                 std::uint16_t port, bool shareAddress);
    ~ArtNetServer();

    ArtNetServer(const ArtNetServer&) = delete;
    ArtNetServer& operator=(const ArtNetServer&) = delete;

    // Binds the socket, then starts receiving and the poll timer.
    // False (logged) when the socket cannot be opened or bound.
    bool Init();

    // Stops the server for good: no handler of it does any work afterwards.
    // Errors of the single steps are ignored.
    void Shutdown() noexcept;

    // Sends one datagram from the server's own socket (so from its port).
    // False when the server is stopped or the system refuses the send.
    bool SendTo(const udp::endpoint& destination, std::span<const std::uint8_t> datagram);

    void SetInput(const ArtNetInputSetup& input);
    ArtNetInputSetup GetInput() const;

    // The bound address and port (the port chosen by the system when 0 was
    // asked for); unspecified once shut down.
    udp::endpoint GetLocalEndpoint() const;
    const boost::asio::ip::address_v4 GetBindAddress() const { return bindEndpoint_.address().to_v4(); }
    bool IsStopped() const noexcept { return stopped_.load(); }
    // The DMX data of the universes the server's clients asked for.
    ArtNetUniverses& GetUniverses() noexcept { return universes_; }
    const ArtNetUniverses& GetUniverses() const noexcept { return universes_; }
    std::uint64_t GetReceivedCount() const noexcept { return receivedCount_.load(); }

private:
    // Both with mutex_ held.
    void StartReceive();
    void StartPollTimer();

    void OnReceive(const boost::system::error_code& error, std::size_t size);
    void OnPollTimer(const boost::system::error_code& error);

    // Counts every datagram and keeps the data of ArtDmx packets; the poll
    // replies come with the node's protocol, until then polling does nothing.
    void HandleDatagram(std::span<const std::uint8_t> datagram, const udp::endpoint& sender);
    void Poll();

    const udp::endpoint bindEndpoint_;
    const bool shareAddress_;

    // Guards every call on socket_ and timer_ and the input set-up: the
    // worker thread re-arms them while other threads shut them down.
    mutable std::mutex mutex_;
    udp::socket socket_;
    boost::asio::steady_timer timer_;
    ArtNetInputSetup input_;
    ArtNetUniverses universes_;

    std::atomic<bool> stopped_{false};
    std::atomic<std::uint64_t> receivedCount_{0};

    // Touched only by the pending receive and its handler.
    std::array<std::uint8_t, kReceiveBufferSize> buffer_{};
    udp::endpoint sender_;
};

} // namespace Zel
