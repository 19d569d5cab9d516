/*
 * Runs the Art-Net I/O context and service against real loopback sockets, checking threading,
 * shutdown order, port sharing, sending and input setup. Most tests let the system pick a port by
 * asking for 0 and then read the real one from the server's endpoint. Servers are watched through
 * weak pointers, so a test can tell when the service and its queued handlers have let go of them.
 * Plain test sockets act as senders, as other programs holding a port, and as successors that
 * prove a port is free again.
 */
#include <gtest/gtest.h>

#include <poll.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>

#include "ArtNet/ZelArtNetClient.h"
#include "ArtNet/ZelArtNetIOContext.h"
#include "ArtNet/ZelArtNetServer.h"
#include "ArtNet/ZelArtNetService.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/UdpEndpoint.h"
#include "ZelTest/WaitUntil.h"

namespace {

using boost::asio::ip::udp;
using Zel::ArtNetClient;
using Zel::ArtNetInputSetup;
using Zel::ArtNetServer;
using Zel::ArtNetService;

const boost::asio::ip::address_v4 kLoopback = boost::asio::ip::address_v4::loopback();

// A plain socket on the test's thread, to send to the servers and to take
// over their ports once they are closed.
class TestSocket {
public:
    // Opened but not bound, so that Bind can still set its option first. A socket that just sends
    // gets a port from the system at its first send.
    TestSocket() : socket_(io_) { socket_.open(udp::v4()); }

    // Throws when the port is still taken.
    void Bind(std::uint16_t port, bool reuseAddress = false)
    {
        // Has to come before bind to have an effect. Sharing needs the option on both sockets, so
        // passing false here keeps the port exclusive whatever the other side does.
        socket_.set_option(udp::socket::reuse_address(reuseAddress));
        socket_.bind(udp::endpoint(kLoopback, port));
    }

    std::uint16_t Port() const { return socket_.local_endpoint().port(); }

    void SendTo(std::uint16_t port, const std::string& text = "datagram")
    {
        socket_.send_to(boost::asio::buffer(text), udp::endpoint(kLoopback, port));
    }

    // The next datagram's text, or nothing after the deadline.
    std::string Receive(int timeoutMs = 10000)
    {
        // The receive below blocks, so the poll puts a limit on the wait: a lost datagram gives an
        // empty string instead of a hung test.
        pollfd fd{socket_.native_handle(), POLLIN, 0};
        if (::poll(&fd, 1, timeoutMs) != 1) {
            return {};
        }
        std::array<char, 256> buffer{};
        udp::endpoint sender;
        // The receive call returns the byte count, which becomes the string's length. A datagram
        // over 256 bytes would be cut.
        return std::string(buffer.data(), socket_.receive_from(boost::asio::buffer(buffer), sender));
    }

private:
    boost::asio::io_context io_;
    // Declared after io_ so that it is closed before the context it belongs to is destroyed.
    udp::socket socket_;
};

// The server must still be alive and bound, so a test reads the port before it lets the server go.
std::uint16_t PortOf(const std::weak_ptr<ArtNetServer>& server)
{
    return server.lock()->GetLocalEndpoint().port();
}

// Sends until the server has counted one more datagram: loopback does not
// drop, but the wait must not depend on it.
bool DeliverTo(TestSocket& sender, const std::shared_ptr<ArtNetServer>& server)
{
    // The count has to be read before the send, or a fast server could count the datagram first
    // and the wait would see no change.
    const std::uint64_t before = server->GetReceivedCount();
    const std::uint16_t port = server->GetLocalEndpoint().port();
    sender.SendTo(port);
    return ZelTest::WaitUntil([&] { return server->GetReceivedCount() > before; });
}

class ArtNetTest : public ::testing::Test {
protected:
    // As a fixture member it outlives the locals of a test body, so it also captures what services
    // and contexts log while they are destroyed.
    ZelTest::CapturedLog log_;
};

// ---- I/O context

using ArtNetIOContextTest = ArtNetTest;

TEST_F(ArtNetIOContextTest, IdleContextRunsHandlersOnItsOwnThreadAndEndsAtDestruction)
{
    auto context = std::make_unique<ArtNetService::IOContext>();
    std::atomic<bool> ran{false};
    std::thread::id handlerThread;
    boost::asio::post(context->GetIOService(), [&] {
        // Written before the atomic flag is set, so once the wait has seen the flag the test may
        // read this plain variable.
        handlerThread = std::this_thread::get_id();
        ran = true;
    });
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return ran.load(); }));
    EXPECT_NE(handlerThread, std::this_thread::get_id());

    // With nothing queued, only the work guard keeps the loop alive.
    context.reset();
}

TEST_F(ArtNetIOContextTest, ExceptionEscapingAHandlerIsLoggedAndTheThreadGoesOn)
{
    ArtNetService::IOContext context;
    std::atomic<bool> ranAfter{false};
    boost::asio::post(context.GetIOService(), [] { throw std::runtime_error("socket gone"); });
    // An int is not a std::exception and has no message, so it takes the path that logs an unknown
    // exception. The third handler runs only if the loop was entered again after both throws.
    boost::asio::post(context.GetIOService(), [] { throw 42; });
    boost::asio::post(context.GetIOService(), [&] { ranAfter = true; });
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return ranAfter.load(); }));

    const std::string log = log_.Text();
    EXPECT_NE(log.find("] Exception [socket gone]\n"), std::string::npos) << log;
    EXPECT_NE(log.find("] Unknown exception\n"), std::string::npos) << log;
}

TEST_F(ArtNetIOContextTest, DestructionWhileReceivingClosesTheServerAndReleasesIt)
{
    auto context = std::make_unique<ArtNetService::IOContext>();
    auto server = std::make_shared<ArtNetServer>(context->GetIOService(), kLoopback, 0, false);
    ASSERT_TRUE(server->Init());
    // Being in this list is what makes the context close the server when it is destroyed.
    context->GetServers().push_back(server);
    TestSocket sender;
    ASSERT_TRUE(DeliverTo(sender, server));

    // Read while the server is open, because the endpoint is gone after the context's destruction.
    const std::uint16_t port = server->GetLocalEndpoint().port();
    std::weak_ptr<ArtNetServer> watched = server;
    // The test gives up its own reference first; otherwise the weak pointer below could not expire
    // even if the context released everything.
    server.reset();
    context.reset();

    // No handler is left holding the server, and its port is free again.
    EXPECT_TRUE(watched.expired());
    TestSocket successor;
    ASSERT_NO_THROW(successor.Bind(port));
    sender.SendTo(port, "after");
    EXPECT_EQ(successor.Receive(), "after");
}

TEST_F(ArtNetIOContextTest, ServerIsShutDownBeforeItsQueuedHandlersRun)
{
    auto context = std::make_unique<ArtNetService::IOContext>();
    auto server = std::make_shared<ArtNetServer>(context->GetIOService(), kLoopback, 0, false);
    ASSERT_TRUE(server->Init());
    context->GetServers().push_back(server);

    // Hold the worker so the datagram's handler is still queued when the
    // context goes: it must then find the server stopped and do nothing.
    std::atomic<bool> release{false};
    // Set from inside the handler, so the test knows that the worker is occupied before it sends.
    // Without it the datagram could be handled before the worker is held.
    std::atomic<bool> holding{false};
    boost::asio::post(context->GetIOService(), [&] {
        holding = true;
        ZelTest::WaitUntil([&] { return release.load(); });
    });
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return holding.load(); }));
    TestSocket sender;
    sender.SendTo(server->GetLocalEndpoint().port());
    // A server must not outlive the I/O service: watch it without owning it.
    const std::weak_ptr<ArtNetServer> watched = server;
    server.reset();

    // Destruction runs on a thread of its own because this thread has to look at the server midway
    // and then release the held worker.
    std::thread destroyer([&] { context.reset(); });
    // The result is kept and checked later instead of asserted here: leaving the test now would
    // destroy a joinable thread, which ends the program. Stopped with a count of 0 means that the
    // shutdown came before the queued receive handler.
    const bool stoppedUnreceived = ZelTest::WaitUntil([&] {
        const auto alive = watched.lock();
        return alive && alive->IsStopped() && alive->GetReceivedCount() == 0;
    });
    // Must come before the join, since the destruction being joined waits for the worker that this
    // flag holds.
    release = true;
    destroyer.join();

    EXPECT_TRUE(stoppedUnreceived);
    EXPECT_TRUE(watched.expired());
}

// ---- Service

class ArtNetServiceTest : public ArtNetTest {
protected:
    // The new service has no server yet. One appears through Rebind, a client or the first send.
    std::unique_ptr<ArtNetService> MakeService(bool allowMultiple = false)
    {
        return std::make_unique<ArtNetService>("ZelkorPravion", "#0001 [0001] Theater", allowMultiple);
    }
};

TEST_F(ArtNetServiceTest, KeepsItsIdentity)
{
    auto service = MakeService(true);
    EXPECT_EQ(service->GetLongName(), "ZelkorPravion");
    EXPECT_EQ(service->GetShortName(), "#0001 [0001] Theater");
    EXPECT_TRUE(service->AllowsMultipleApplications());
    EXPECT_TRUE(service->GetServers().empty());
    EXPECT_EQ(service->GetPortState(), ArtNetService::kPortStateOpen);
}

TEST_F(ArtNetServiceTest, SendsLeaveFromTheServiceOwnPortAndShareItsServerWithTheClients)
{
    // A fixed port is needed here instead of 0, because the node has to listen on the same number
    // at another loopback address.
    auto service = MakeService();
    const std::uint16_t port = ZelTest::FreeLoopbackPort();
    service->SetListening(kLoopback, port);
    ASSERT_TRUE(service->GetServers().empty());
    // A node on another loopback address at the Art-Net port.
    ZelTest::UdpEndpoint node("127.0.0.2", port);
    ASSERT_TRUE(node.IsBound());

    const std::vector<std::uint8_t> datagram = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50};
    const auto destination = boost::asio::ip::make_address_v4("127.0.0.2");
    ASSERT_TRUE(service->Send(destination, datagram));
    std::uint16_t senderPort = 0;
    EXPECT_EQ(node.Receive(std::chrono::seconds(5), &senderPort), datagram);
    EXPECT_EQ(senderPort, port) << "from the one Art-Net socket, not one of its own";
    ASSERT_EQ(service->GetServers().size(), 1u);
    // A weak pointer, so that it identifies the server for the comparison below without keeping it
    // alive.
    const auto sender = service->GetServers().front();

    // A client of all interfaces reads through the same server, which stays
    // for the sends when the client goes.
    {
        // The client wants shared ownership but the service belongs to a unique_ptr, so the
        // deleter does nothing. The client must therefore be gone before the service is.
        ArtNetClient client(std::shared_ptr<ArtNetService>(service.get(), [](ArtNetService*) {}), "", "", 1, 1,
                            "Pravion");
        ASSERT_EQ(service->GetServers().size(), 1u);
        EXPECT_EQ(service->GetServers().front().lock(), sender.lock());
    }
    ASSERT_EQ(service->GetServers().size(), 1u);
    EXPECT_TRUE(service->Send(destination, datagram));
    EXPECT_EQ(node.Receive(std::chrono::seconds(5), &senderPort), datagram);
    EXPECT_EQ(senderPort, port);
}

TEST_F(ArtNetServiceTest, SendsUseTheServerOfAClientsAddressRatherThanBindAnotherOnItsPort)
{
    auto service = MakeService();
    const std::uint16_t port = ZelTest::FreeLoopbackPort();
    service->SetListening(boost::asio::ip::address_v4::any(), port);
    ArtNetClient client(std::shared_ptr<ArtNetService>(service.get(), [](ArtNetService*) {}), "127.0.0.1", "", 0, 1,
                        "Pravion");
    ASSERT_EQ(service->GetServers().size(), 1u);
    ZelTest::UdpEndpoint node("127.0.0.2", port);
    ASSERT_TRUE(node.IsBound());

    const std::vector<std::uint8_t> datagram = {'A', 'r', 't', '-', 'N', 'e', 't', 0, 0x00, 0x50};
    EXPECT_TRUE(service->Send(boost::asio::ip::make_address_v4("127.0.0.2"), datagram));
    std::uint16_t senderPort = 0;
    EXPECT_EQ(node.Receive(std::chrono::seconds(5), &senderPort), datagram);
    EXPECT_EQ(senderPort, port);
    // No server of all interfaces was tried beside it: that bind fails and marks the port.
    EXPECT_EQ(service->GetServers().size(), 1u);
    EXPECT_EQ(service->GetPortState(), ArtNetService::kPortStateOpen);

    // Nor at the rebuilds after the sends began: a client coming and going,
    // as when the DMX input is opened again or an output reloads.
    {
        // Another universe at the same address, so its arrival and departure change what is wanted
        // without calling for a second server.
        ArtNetClient again(std::shared_ptr<ArtNetService>(service.get(), [](ArtNetService*) {}), "127.0.0.1", "", 2,
                           1, "Pravion");
        EXPECT_EQ(service->GetServers().size(), 1u);
        EXPECT_EQ(service->GetPortState(), ArtNetService::kPortStateOpen);
    }
    EXPECT_EQ(service->GetServers().size(), 1u);
    EXPECT_EQ(service->GetPortState(), ArtNetService::kPortStateOpen);
    EXPECT_TRUE(service->Send(boost::asio::ip::make_address_v4("127.0.0.2"), datagram));
    EXPECT_EQ(node.Receive(std::chrono::seconds(5), &senderPort), datagram);
    EXPECT_EQ(senderPort, port);
}

TEST_F(ArtNetServiceTest, ASendThatCannotBindItsServerFails)
{
    auto service = MakeService();
    TestSocket holder;
    // Takes a port chosen by the system without allowing reuse, so the service's own bind to it
    // must fail.
    holder.Bind(0);
    service->SetListening(kLoopback, holder.Port());
    // A server is created on demand by the send, so the bind failure surfaces as the send's result
    // and in the port state.
    EXPECT_FALSE(service->Send(boost::asio::ip::make_address_v4("127.0.0.2"), std::vector<std::uint8_t>{1, 2}));
    EXPECT_EQ(service->GetPortState(), ArtNetService::kPortStateFailed);
}

TEST_F(ArtNetServiceTest, RebindBindsOneReceivingServerPerAddress)
{
    auto service = MakeService();
    // The same address twice is not merged. With port 0 each server gets its own port, which lets
    // both bind without sharing.
    ASSERT_TRUE(service->Rebind({kLoopback, kLoopback}, 0));
    const auto servers = service->GetServers();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_NE(PortOf(servers[0]), 0);
    EXPECT_NE(PortOf(servers[0]), PortOf(servers[1]));

    TestSocket sender;
    for (const auto& server : servers) {
        EXPECT_TRUE(DeliverTo(sender, server.lock()));
    }
}

TEST_F(ArtNetServiceTest, RebindClosesOldServersSoTheirPortNoLongerReachesThem)
{
    auto service = MakeService();
    ASSERT_TRUE(service->Rebind({kLoopback}, 0));
    const std::weak_ptr<ArtNetServer> old = service->GetServers().at(0);
    const std::uint16_t oldPort = PortOf(old);
    // Keeps the old server alive across the rebind so its state can still be inspected. It also
    // keeps its memory from being reused, so comparing pointers below really tells the servers
    // apart.
    std::shared_ptr<ArtNetServer> oldServer = old.lock();

    ASSERT_TRUE(service->Rebind({kLoopback}, 0));
    EXPECT_TRUE(oldServer->IsStopped());
    EXPECT_NE(service->GetServers().at(0).lock(), oldServer);

    TestSocket successor;
    ASSERT_NO_THROW(successor.Bind(oldPort));
    TestSocket sender;
    sender.SendTo(oldPort, "to the old port");
    EXPECT_EQ(successor.Receive(), "to the old port");
    // The datagram went to the successor alone; the stopped server has counted nothing.
    EXPECT_EQ(oldServer->GetReceivedCount(), 0u);

    oldServer.reset();
    // Its aborted handlers run on the worker and let go of it.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return old.expired(); }));
}

TEST_F(ArtNetServiceTest, RebindOnTheSamePortWorksBecauseTheOldSocketClosesFirst)
{
    auto service = MakeService();
    ASSERT_TRUE(service->Rebind({kLoopback}, 0));
    // From here on the port is a fixed number. Sharing is off, so the second bind can succeed only
    // after the old socket has been closed.
    const std::uint16_t port = PortOf(service->GetServers().at(0));

    ASSERT_TRUE(service->Rebind({kLoopback}, port));
    const auto servers = service->GetServers();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(PortOf(servers[0]), port);
    TestSocket sender;
    EXPECT_TRUE(DeliverTo(sender, servers[0].lock()));
}

TEST_F(ArtNetServiceTest, RebindWithNoAddressLeavesNoServer)
{
    auto service = MakeService();
    ASSERT_TRUE(service->Rebind({kLoopback}, 0));
    const std::weak_ptr<ArtNetServer> old = service->GetServers().at(0);

    // An empty list counts as success: there is nothing to bind, and the previous servers still
    // have to go.
    EXPECT_TRUE(service->Rebind({}, 0));
    EXPECT_TRUE(service->GetServers().empty());
    // Needs a wait, because the service lives on and its worker still has to run the old server's
    // aborted handlers.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return old.expired(); }));
}

// One combination of sharing settings. The last field is the expected result: whether the service
// can bind a port that another socket already holds.
struct TakenPortCase {
    const char* name;
    bool allowMultiple;
    bool otherProgramShares;
    bool binds;
};

class ArtNetTakenPortTest : public ArtNetServiceTest, public ::testing::WithParamInterface<TakenPortCase> {};

TEST_P(ArtNetTakenPortTest, PortTakenByAnotherProgram)
{
    const TakenPortCase& c = GetParam();
    TestSocket other;
    other.Bind(0, c.otherProgramShares);
    auto service = MakeService(c.allowMultiple);

    // Two servers are asked for on one taken port, and the outcome is all or nothing: 2 when
    // sharing works, and 0 rather than a partial set when a bind fails.
    EXPECT_EQ(service->Rebind({kLoopback, kLoopback}, other.Port()), c.binds);
    // Both servers share with each other only when sharing is allowed.
    EXPECT_EQ(service->GetServers().size(), c.binds ? 2u : 0u);
    EXPECT_EQ(service->GetPortState(), c.binds ? ArtNetService::kPortStateOpen : ArtNetService::kPortStateFailed);

    // A later free port clears the failure.
    ASSERT_TRUE(service->Rebind({kLoopback}, 0));
    EXPECT_EQ(service->GetPortState(), ArtNetService::kPortStateOpen);

    // Destroyed before the log is read, so that messages from its shutdown are included.
    service.reset();
    const std::string log = log_.Text();
    // Compares two booleans, so it checks both directions: the message must appear when binding
    // fails and must be absent when it succeeds.
    EXPECT_EQ(log.find("Art-Net server cannot bind 127.0.0.1:" + std::to_string(other.Port())) != std::string::npos,
              !c.binds)
        << log;
}

// Sharing works only when both sides allow it: true with true binds, while true with false fails
// just like false with false.
INSTANTIATE_TEST_SUITE_P(, ArtNetTakenPortTest,
                         ::testing::Values(TakenPortCase{"Exclusive", false, false, false},
                                           TakenPortCase{"SharedByBoth", true, true, true},
                                           TakenPortCase{"OtherIsExclusive", true, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The expected net and subnet are also the values passed in, so what a case really tests is the
// universe count and the bytes that are kept.
struct InputCase {
    const char* name;
    std::vector<std::uint8_t> universes;
    ArtNetInputSetup expected;
};

class ArtNetInputTest : public ArtNetServiceTest, public ::testing::WithParamInterface<InputCase> {};

TEST_P(ArtNetInputTest, InputSetupReachesEveryRunningServerAndLaterOnes)
{
    const InputCase& c = GetParam();
    auto service = MakeService();
    ASSERT_TRUE(service->Rebind({kLoopback, kLoopback}, 0));

    // For the empty case the count is 0 and the data pointer may be null, which must be accepted.
    service->SetupInput(c.expected.net, c.expected.subnet, c.universes.size(), c.universes.data());
    EXPECT_EQ(service->GetInput(), c.expected);
    for (const auto& server : service->GetServers()) {
        EXPECT_EQ(server.lock()->GetInput(), c.expected);
    }

    // The new server was created after the setup, so it can have the input only if the service
    // stored it and passes it on.
    ASSERT_TRUE(service->Rebind({kLoopback}, 0));
    EXPECT_EQ(service->GetServers().at(0).lock()->GetInput(), c.expected);
}

// At most four universes are kept and free places are zero: {7, 2} becomes count 2 with {7, 2, 0,
// 0}, and six bytes from 9 down to 4 become count 4 with {9, 8, 7, 6}.
INSTANTIATE_TEST_SUITE_P(
    , ArtNetInputTest,
    ::testing::Values(InputCase{"None", {}, {0, 3, 0, {0, 0, 0, 0}}},
                      InputCase{"Two", {7, 2}, {0, 3, 2, {7, 2, 0, 0}}},
                      InputCase{"Four", {1, 2, 3, 4}, {1, 15, 4, {1, 2, 3, 4}}},
                      InputCase{"SixKeepsFirstFour", {9, 8, 7, 6, 5, 4}, {0, 0, 4, {9, 8, 7, 6}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ArtNetServiceTest, InputSetupWithoutUniverseBytesKeepsNone)
{
    auto service = MakeService();
    // The count says 3 but there are no bytes to read, so the stored count must drop to 0 while
    // net 0 and subnet 2 are still taken.
    service->SetupInput(0, 2, 3, nullptr);
    EXPECT_EQ(service->GetInput(), (ArtNetInputSetup{0, 2, 0, {0, 0, 0, 0}}));
}

TEST_F(ArtNetServiceTest, DestructionShutsServersDownAndFreesTheirPorts)
{
    auto service = MakeService();
    ASSERT_TRUE(service->Rebind({kLoopback, kLoopback}, 0));
    std::vector<std::uint16_t> ports;
    const auto servers = service->GetServers();
    // The ports are collected now, because the servers no longer exist after the reset.
    for (const auto& server : servers) {
        ports.push_back(PortOf(server));
    }

    service.reset();
    // Checked without waiting, unlike after a rebind: by the time the destructor returns, no
    // handler may be left holding a server.
    for (const auto& server : servers) {
        EXPECT_TRUE(server.expired());
    }
    for (const std::uint16_t port : ports) {
        TestSocket successor;
        EXPECT_NO_THROW(successor.Bind(port));
    }
}

// Three threads use the service at once: one rebinds, one changes the input and one sends to
// whatever servers it finds. The end state must be consistent.
TEST_F(ArtNetServiceTest, RebindAndInputSetupFromOtherThreadsWhileDatagramsArrive)
{
    auto service = MakeService();
    ASSERT_TRUE(service->Rebind({kLoopback}, 0));
    std::atomic<bool> done{false};

    std::thread flooder([&] {
        TestSocket sender;
        while (!done.load()) {
            for (const auto& server : service->GetServers()) {
                // The list is a snapshot of weak pointers, so a rebind may drop a server between
                // reading the list and using it.
                if (auto alive = server.lock()) {
                    const std::uint16_t port = alive->GetLocalEndpoint().port();
                    // A server that is already closed but still referenced may report port 0,
                    // which is no destination.
                    if (port != 0) {
                        sender.SendTo(port);
                    }
                }
            }
        }
    });
    std::thread configurer([&] {
        // The last round has i = 199, so it leaves subnet 199 % 16 = 7 and universes {199, 200}.
        // The modulo keeps the subnet within 0 to 15.
        for (std::uint8_t i = 0; i < 200; ++i) {
            const std::uint8_t universes[] = {i, static_cast<std::uint8_t>(i + 1)};
            service->SetupInput(0, i % 16, 2, universes);
        }
    });
    for (int i = 0; i < 50; ++i) {
        ASSERT_TRUE(service->Rebind({kLoopback, kLoopback}, 0));
    }
    // The configurer is joined before the input is read, so the last setup is final. The flooder
    // runs until told to stop and therefore covers all the rebinds.
    configurer.join();
    done = true;
    flooder.join();

    const ArtNetInputSetup last = service->GetInput();
    EXPECT_EQ(last.universes[0], 199);
    // Servers made during the race must not be stuck with an earlier setup, whichever of rebind
    // and setup came last.
    for (const auto& server : service->GetServers()) {
        EXPECT_EQ(server.lock()->GetInput(), last);
    }
}

} // namespace
