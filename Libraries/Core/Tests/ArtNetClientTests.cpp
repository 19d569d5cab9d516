/*
 * Sends Art-Net datagrams over loopback UDP to a service's server and checks what a client then
 * reads back as universe frames. The fixture owns the service and a sending socket. Constructing a
 * client is what brings a server into being, so a test makes its client before its first send.
 * Sending waits until the server's received count has risen, which lets the test read right
 * afterwards without racing the server. Other tests cover server sharing, text limits and the end
 * of the address range.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "ArtNet/ZelArtNetClient.h"
#include "ArtNet/ZelArtNetServer.h"
#include "ArtNet/ZelArtNetService.h"
#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/WaitUntil.h"

namespace {

using boost::asio::ip::udp;
using Frame = Zel::ArtNetUniverses::Frame;
const boost::asio::ip::address_v4 kLoopback = boost::asio::ip::address_v4::loopback();

class ArtNetClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        service_ = std::make_shared<Zel::ArtNetService>("Zelkor Test", "Test", false);
        // All interfaces means loopback here; the system picks the port.
        service_->SetListening(kLoopback, 0);
        socket_.open(udp::v4());
    }

    // Null until a client has made the service create a server, so a caller has to check before
    // using it.
    std::shared_ptr<Zel::ArtNetServer> Server() const
    {
        const auto servers = service_->GetServers();
        return servers.empty() ? nullptr : servers.front().lock();
    }

    // Sends and waits until the server has handled the datagram.
    void Send(const std::vector<std::uint8_t>& datagram)
    {
        const std::shared_ptr<Zel::ArtNetServer> server = Server();
        ASSERT_NE(server, nullptr);
        // Taken before the send: read afterwards, the count could already include this datagram
        // and the wait would run out.
        const std::uint64_t before = server->GetReceivedCount();
        socket_.send_to(boost::asio::buffer(datagram), udp::endpoint(kLoopback, server->GetLocalEndpoint().port()));
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return server->GetReceivedCount() > before; }));
    }

    static std::vector<Frame> Read(const Zel::ArtNetClient& client, std::uint16_t first, std::size_t count)
    {
        std::vector<Frame> frames(count);
        // A fill that is neither zero nor test data, so a zero frame in the result proves that the
        // client wrote the zeros itself.
        for (Frame& frame : frames) {
            frame.fill(0xEE);
        }
        client.GetUniverseData(first, frames);
        return frames;
    }

    ZelTest::CapturedLog log_;
    std::shared_ptr<Zel::ArtNetService> service_;
    boost::asio::io_context io_;
    // Declared after io_ so that it is destroyed first, as a socket must not outlive its context.
    udp::socket socket_{io_};
};

TEST_F(ArtNetClientTest, ArtDmxFillsTheUniverseOfItsPortAddressAndZeroesTheRest)
{
    Zel::ArtNetClient client(service_, "", "", 0x0123, 2, "Pravion");
    EXPECT_TRUE(Read(client, 0x0123, 2)[0] == Frame{}); // nothing yet: zeros

    // The high byte 0x01 and low byte 0x24 join to 0x0124, the second of the two universes from
    // 0x0123, so the data has to show up in frames[1].
    Send(ArtNetTest::ArtDmx(0x01, 0x24, {10, 20, 30, 40})); // port address 0x124
    const std::vector<Frame> frames = Read(client, 0x0123, 2);
    EXPECT_TRUE(frames[0] == Frame{});
    Frame expected{};
    expected[0] = 10;
    expected[1] = 20;
    expected[2] = 30;
    expected[3] = 40;
    EXPECT_TRUE(frames[1] == expected);

    // The last packet wins, and a shorter one clears the channels after it.
    Send(ArtNetTest::ArtDmx(0x01, 0x24, {7, 8}));
    expected = Frame{};
    expected[0] = 7;
    expected[1] = 8;
    EXPECT_TRUE(Read(client, 0x0124, 1)[0] == expected);
}

TEST_F(ArtNetClientTest, TheLengthFieldAndWhatArrivedBoundTheData)
{
    Zel::ArtNetClient client(service_, "", "", 0, 1, "Pravion");
    // Four data bytes are sent but the length field says 2, so channels 3 and 4 must stay zero.
    Send(ArtNetTest::ArtDmx(0, 0, {1, 2, 3, 4}, 2)); // length says 2
    Frame expected{};
    expected[0] = 1;
    expected[1] = 2;
    EXPECT_TRUE(Read(client, 0, 1)[0] == expected);
    Send(ArtNetTest::ArtDmx(0, 0, {5, 6, 7}, 512)); // only 3 arrived
    expected[0] = 5;
    expected[1] = 6;
    expected[2] = 7;
    EXPECT_TRUE(Read(client, 0, 1)[0] == expected);
    // More data than a frame holds must fill the frame and lose the surplus.
    std::vector<std::uint8_t> tooLong(600, 9);
    Send(ArtNetTest::ArtDmx(0, 0, tooLong, 600));
    Frame full;
    full.fill(9);
    EXPECT_TRUE(Read(client, 0, 1)[0] == full);
}

TEST_F(ArtNetClientTest, OnlyAskedForUniversesAndOnlyArtDmxAreKept)
{
    Zel::ArtNetClient client(service_, "", "", 5, 1, "Pravion");
    Send(ArtNetTest::ArtDmx(0x00, 0x06, {99})); // universe 6: nobody asked
    EXPECT_TRUE(Read(client, 5, 1)[0] == Frame{});
    // 0x80 without its top bit is 0, so the address is again 5.
    Send(ArtNetTest::ArtDmx(0x80, 0x05, {98})); // the Net byte's top bit is not part of the address
    EXPECT_EQ(Read(client, 5, 1)[0][0], 98);
    Send(ArtNetTest::ArtPoll());
    // Later rejects carry other values or none, so 98 still being there shows that nothing was
    // stored. Sending still returns for them, because the server counts rejected datagrams too.
    std::vector<std::uint8_t> wrongId = ArtNetTest::ArtDmx(0, 0x05, {97});
    wrongId[0] = 'a';
    Send(wrongId);
    Send({'A', 'r', 't'}); // too short for any header
    EXPECT_EQ(Read(client, 5, 1)[0][0], 98);

    Zel::ArtNetClient other(service_, "", "", 6, 1, "Other");
    EXPECT_TRUE(Read(other, 6, 1)[0] == Frame{}); // what came before the request is not kept
    Send(ArtNetTest::ArtDmx(0x00, 0x05, {96}));
    EXPECT_EQ(Read(client, 5, 1)[0][0], 96);
}

TEST_F(ArtNetClientTest, ClientsShareTheServerOfTheirAddressWhichGoesWithTheLast)
{
    {
        Zel::ArtNetClient first(service_, "", "", 0, 1, "Pravion");
        // Text that does not parse as an address ends up at the same server as empty text.
        Zel::ArtNetClient second(service_, "not an address", "", 1, 1, "Other");
        EXPECT_EQ(service_->GetServers().size(), 1u);
        EXPECT_EQ(Server()->GetLocalEndpoint().address(), kLoopback);
    }
    EXPECT_TRUE(service_->GetServers().empty());
    const std::string text = log_.Text();
    EXPECT_NE(text.find("Creating new ALL server"), std::string::npos);
    // The first and last match are the same, so the line was logged once for both clients.
    EXPECT_EQ(text.find("Creating new ALL server"), text.rfind("Creating new ALL server"));
}

TEST_F(ArtNetClientTest, LongTextsAreCutAndTheNameBetweenCharacters)
{
    // 47 bytes and a two-byte character.
    Zel::ArtNetClient client(service_, "127.0.0.1:65535:more", "", 0, 1, std::string(47, 'n') + "\xC3\xA9");
    // The address is cut to 16 bytes, here after the second colon. The name has 47 + 2 = 49 bytes,
    // and a cut at 48 would leave half a character, so the whole last character goes.
    EXPECT_EQ(client.GetAddress(), "127.0.0.1:65535:");
    EXPECT_EQ(client.GetName(), std::string(47, 'n'));
}

TEST_F(ArtNetClientTest, PortAddressesEndWithTheFifteenBitSpace)
{
    // The second universe would be 0x8000, which needs a sixteenth bit. It reads as zeros rather
    // than failing the request.
    Zel::ArtNetClient client(service_, "", "", 0x7FFF, 2, "Pravion");
    Send(ArtNetTest::ArtDmx(0x7F, 0xFF, {1}));
    const std::vector<Frame> frames = Read(client, 0x7FFF, 2);
    EXPECT_EQ(frames[0][0], 1);
    EXPECT_TRUE(frames[1] == Frame{});
}

} // namespace
