/*
 * Runs the Linux datagram sockets against the real network stack and judges them by return values,
 * received bytes and log text. The fixture makes sockets through the service, mostly on loopback
 * with a port chosen by the system, and reads that port back from the descriptor. Byte order
 * differs between the interfaces: DatagramAddress holds address and port in host order, while
 * CreateSocketOnAddress, the interface list and the text conversions use network order for
 * addresses. The multicast and broadcast tests ask for a private network, where loopback is the
 * sole interface.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <wx/init.h>
#include <wx/sckaddr.h>

#include "Pointers/ZelSingleton.h"
#include "StringService/ZelStringService.h"
#include "System/DatagramSocketService.h"
#include "System/NetworkInterfaces.h"
#include "SystemAdapters/Linux/LinuxDatagramSocket.h"
#include "SystemAdapters/Linux/LinuxDatagramSocketService.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/NoFreeDescriptor.h"
#include "ZelTest/PrivateNetwork.h"

namespace {

constexpr uint32_t kLoopback = 0x7F000001; // 127.0.0.1, host order
constexpr uint32_t kShowControlGroup = 0xE00000B4; // 224.0.0.180, host order
// Upper limit for waiting on one datagram. It costs time only when a datagram fails to arrive.
constexpr int kWaitMilliseconds = 5000;

// The service needs the toolkit; the log and the string service are read back.
class DatagramSocketTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Comes first so that the string service is already there when the socket service is
        // constructed.
        Zel::Singleton<Zel::StringService>::Create();
        service_ = std::make_unique<LinuxDatagramSocketService>();
    }
    void TearDown() override
    {
        // Drops the instance so that the next test begins with a string service of its own.
        Zel::Singleton<Zel::StringService>::instance_.reset();
    }

    // Port 0 lets the system choose; LocalPort then tells which one it was. The check is EXPECT
    // because gtest's ASSERT macros cannot be used in a function that returns a value.
    std::unique_ptr<DatagramSocket> OpenOnLoopback(uint16_t port = 0)
    {
        auto socket = service_->CreateSocketOnAddress(port, htonl(kLoopback));
        EXPECT_TRUE(socket->IsOpen());
        return socket;
    }

    // Gives the raw descriptor for direct system calls. For another kind of socket it is -1, on
    // which those calls fail without touching a foreign descriptor.
    static int Descriptor(const DatagramSocket& socket)
    {
        const auto* adapter = dynamic_cast<const LinuxDatagramSocket*>(&socket);
        return adapter != nullptr ? adapter->GetDescriptor() : -1;
    }

    static uint16_t LocalPort(const DatagramSocket& socket)
    {
        sockaddr_in local{};
        socklen_t size = sizeof local;
        if (::getsockname(Descriptor(socket), reinterpret_cast<sockaddr*>(&local), &size) != 0) {
            ADD_FAILURE() << "getsockname failed";
            return 0;
        }
        return ntohs(local.sin_port);
    }

    static bool WaitReadable(const DatagramSocket& socket)
    {
        pollfd entry{Descriptor(socket), POLLIN, 0};
        // poll also returns 1 when there is just an error on the descriptor, so POLLIN is checked
        // separately.
        return ::poll(&entry, 1, kWaitMilliseconds) == 1 && (entry.revents & POLLIN) != 0;
    }

    // Waits for one datagram and returns its bytes (cut to capacity).
    static std::string Receive(DatagramSocket& socket, DatagramAddress& from, size_t capacity = 2048)
    {
        // ReceiveFrom does not wait by itself but reports size 0 when nothing is there, so reading
        // at once could miss a datagram still on its way.
        if (!WaitReadable(socket)) {
            ADD_FAILURE() << "no datagram within " << kWaitMilliseconds << " ms";
            return {};
        }
        std::vector<char> buffer(capacity);
        // Goes in as the capacity of the buffer and comes back as the number of bytes received.
        size_t size = buffer.size();
        EXPECT_TRUE(socket.ReceiveFrom(from, buffer.data(), size));
        return std::string(buffer.data(), size);
    }

    // Takes address and port in host order, so kLoopback is passed without htonl, unlike in
    // OpenOnLoopback.
    static bool Send(DatagramSocket& socket, uint32_t address, uint16_t port, const std::string& text)
    {
        return socket.SendTo(DatagramAddress{DatagramAddress::kFamilyIpv4, address, port}, text.data(), text.size());
    }

    wxInitializer toolkit_;
    ZelTest::CapturedLog log_;
    // Declared last and therefore destroyed first, while the log and the toolkit still exist.
    std::unique_ptr<DatagramSocketService> service_;
};

TEST_F(DatagramSocketTest, UnicastOnLoopbackNamesTheSenderSoTheReceiverCanReply)
{
    auto receiver = OpenOnLoopback();
    auto sender = OpenOnLoopback();
    const uint16_t senderPort = LocalPort(*sender);

    ASSERT_TRUE(Send(*sender, kLoopback, LocalPort(*receiver), "cue 1"));
    DatagramAddress from{0, 0, 0};
    EXPECT_EQ(Receive(*receiver, from), "cue 1");
    EXPECT_EQ(from.family, DatagramAddress::kFamilyIpv4);
    EXPECT_EQ(from.address, kLoopback);
    EXPECT_EQ(from.port, senderPort);

    const std::string answer = "ack";
    // The sender's address goes back in unchanged, which works because receiving and sending share
    // the same byte order.
    ASSERT_TRUE(receiver->SendTo(from, answer.data(), answer.size()));
    DatagramAddress back;
    EXPECT_EQ(Receive(*sender, back), answer);
    EXPECT_EQ(back.port, LocalPort(*receiver));
}

TEST_F(DatagramSocketTest, NothingPendingGivesSizeZeroAtOnce)
{
    auto socket = OpenOnLoopback();
    char buffer[64];
    size_t size = sizeof buffer;
    // Arbitrary marks: with nothing pending the call succeeds with size 0 and must leave the
    // sender as it was.
    DatagramAddress from{7, 8, 9};
    EXPECT_TRUE(socket->ReceiveFrom(from, buffer, size));
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(from.family, 7);
    EXPECT_EQ(from.address, 8u);
}

TEST_F(DatagramSocketTest, DatagramLargerThanTheBufferIsCutAndTheRestLost)
{
    auto receiver = OpenOnLoopback();
    auto sender = OpenOnLoopback();
    std::string payload(100, '\0');
    for (size_t i = 0; i < payload.size(); ++i) {
        // Each byte differs from the others, so a wrong piece of the payload would be noticed, not
        // just a wrong length.
        payload[i] = static_cast<char>(i);
    }
    ASSERT_TRUE(Send(*sender, kLoopback, LocalPort(*receiver), payload));
    ASSERT_TRUE(Send(*sender, kLoopback, LocalPort(*receiver), "next"));

    DatagramAddress from;
    // Takes 10 of the 100 bytes. The other 90 are dropped with the datagram, so the next read
    // returns the following one and not the remainder.
    EXPECT_EQ(Receive(*receiver, from, 10), payload.substr(0, 10));
    EXPECT_EQ(Receive(*receiver, from), "next");
}

TEST_F(DatagramSocketTest, EmptyDatagramIsSentAndReadAsSizeZero)
{
    auto receiver = OpenOnLoopback();
    auto sender = OpenOnLoopback();
    // A null pointer is allowed when the size is 0.
    ASSERT_TRUE(sender->SendTo(DatagramAddress{DatagramAddress::kFamilyIpv4, kLoopback, LocalPort(*receiver)},
                               nullptr, 0));
    DatagramAddress from;
    // Size 0 alone could also mean that nothing was pending. Receive has first waited for the
    // socket to become readable, so here it stands for a real datagram.
    EXPECT_EQ(Receive(*receiver, from), "");
    // The empty datagram was taken: the next one is what arrives next.
    ASSERT_TRUE(Send(*sender, kLoopback, LocalPort(*receiver), "after"));
    EXPECT_EQ(Receive(*receiver, from), "after");
}

TEST_F(DatagramSocketTest, TwoSocketsBindTheSamePort)
{
    auto first = service_->CreateSocket(0);
    ASSERT_TRUE(first->IsOpen());
    // Binding a port that is already in use works only if both sockets ask for address reuse.
    auto second = service_->CreateSocket(LocalPort(*first));
    EXPECT_TRUE(second->IsOpen());
    EXPECT_EQ(LocalPort(*second), LocalPort(*first));
}

TEST_F(DatagramSocketTest, FailedBindLeavesTheSocketMadeButNotOpen)
{
    // A socket without address reuse holds the port, so ours cannot bind it.
    const int holder = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(holder, 0);
    // Zeroed, so the port is 0 and the system picks one; getsockname then fills in the number that
    // our socket will try to take.
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(kLoopback);
    socklen_t size = sizeof local;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&local), &size), 0);

    auto socket = service_->CreateSocketOnAddress(ntohs(local.sin_port), htonl(kLoopback));
    EXPECT_FALSE(socket->IsOpen());
    // The failed bind does not close the descriptor, so IsOpen and a valid descriptor are two
    // separate things.
    EXPECT_GE(Descriptor(*socket), 0);
    ::close(holder);
}

TEST_F(DatagramSocketTest, SocketWithoutDescriptorReportsEveryOperationAsFailed)
{
    // The sanitizer's type check needs descriptors the first time it meets
    // the class, so it meets it here, before descriptors run out.
    const auto warmUp = service_->CreateSocket(0);
    ASSERT_TRUE(warmUp->IsOpen());
    std::unique_ptr<DatagramSocket> socket;
    // The socket is made while no descriptor can be had, so it exists as an object with a negative
    // descriptor. The calls below run after descriptors are available again.
    ASSERT_TRUE(ZelTest::WithNoFreeDescriptor([&] { socket = service_->CreateSocket(0); }));

    EXPECT_LT(Descriptor(*socket), 0);
    EXPECT_FALSE(socket->IsOpen());
    EXPECT_FALSE(Send(*socket, kLoopback, 9, "x"));
    EXPECT_FALSE(socket->Broadcast(9, "x", 1));
    char buffer[16];
    size_t size = sizeof buffer;
    DatagramAddress from;
    EXPECT_FALSE(socket->ReceiveFrom(from, buffer, size));
    // A failed receive leaves the size alone, unlike an empty one, which sets it to 0.
    EXPECT_EQ(size, sizeof buffer);
    EXPECT_FALSE(socket->JoinMulticastGroup(kShowControlGroup));

    const std::string log = log_.Text();
    // Error 9 is EBADF, the answer to a call on an invalid descriptor. Both messages are expected,
    // so a TTL that cannot be set does not keep the join from being tried.
    EXPECT_NE(log.find("Error in OSXDatagramSocket: could not set TTL (error 9)"), std::string::npos) << log;
    EXPECT_NE(log.find("Error in OSXDatagramSocket: could not set IP_ADD_MEMBERSHIP (error 9)"), std::string::npos)
        << log;
}

TEST_F(DatagramSocketTest, JoiningAnAddressThatIsNoGroupFailsAndIsLogged)
{
    auto socket = OpenOnLoopback();
    EXPECT_FALSE(socket->JoinMulticastGroup(kLoopback));
    const std::string log = log_.Text();
    EXPECT_EQ(log.find("could not set TTL"), std::string::npos) << log;
    EXPECT_NE(log.find("Error in OSXDatagramSocket: could not set IP_ADD_MEMBERSHIP (error 22)"), std::string::npos)
        << log;
}

TEST_F(DatagramSocketTest, ToolkitAddressesSendAndNameTheSenderHost)
{
    auto receiver = OpenOnLoopback();
    auto sender = OpenOnLoopback();
    wxIPV4address to;
    ASSERT_TRUE(to.Hostname("127.0.0.1"));
    // The toolkit address takes the port in host order, as LocalPort returns it.
    ASSERT_TRUE(to.Service(LocalPort(*receiver)));
    const std::string text = "through the toolkit";
    ASSERT_TRUE(sender->SendToAddress(to, text.data(), text.size()));

    ASSERT_TRUE(WaitReadable(*receiver));
    char buffer[64];
    size_t size = sizeof buffer;
    wxIPV4address from;
    ASSERT_TRUE(receiver->ReceiveFromAddress(from, buffer, size));
    EXPECT_EQ(std::string(buffer, size), text);
    EXPECT_EQ(from.IPAddress(), "127.0.0.1");
}

TEST_F(DatagramSocketTest, UnsetToolkitAddressIsNotSentAnywhere)
{
    auto sender = OpenOnLoopback();
    wxIPV4address unset;
    EXPECT_FALSE(sender->SendToAddress(unset, "x", 1));
}

TEST_F(DatagramSocketTest, InterfaceListHoldsLoopbackWithItsAddressAndMask)
{
    const NetworkInterfaceList interfaces = GetNetworkInterfaces();
    const auto loopback = std::find_if(interfaces.begin(), interfaces.end(),
                                       [](const NetworkInterface& entry) { return entry.adapterName == L"lo"; });
    // Has to be an ASSERT, since the lines below dereference the iterator. The entry is searched
    // by name because the machine may have other interfaces.
    ASSERT_NE(loopback, interfaces.end());
    EXPECT_EQ(loopback->address, htonl(kLoopback));
    EXPECT_EQ(loopback->netmask, htonl(0xFF000000));
    const std::string log = log_.Text();
    EXPECT_NE(log.find("Adding local address 127.0.0.1 with mask 255.0.0.0 from adapter lo"), std::string::npos)
        << log;
}

TEST_F(DatagramSocketTest, PrivateNetworkListsOnlyLoopback)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const NetworkInterfaceList interfaces = GetNetworkInterfaces();
    // Stops the test before interfaces[0] is read from an empty list.
    ASSERT_EQ(interfaces.size(), 1u);
    EXPECT_EQ(interfaces[0].adapterName, L"lo");
    EXPECT_EQ(Ipv4ToString(interfaces[0].address), "127.0.0.1");
    EXPECT_EQ(Ipv4ToString(interfaces[0].netmask), "255.0.0.0");
}

TEST_F(DatagramSocketTest, PrivateNetworkMulticastReachesEveryMemberOnThePort)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    auto member = service_->CreateSocket(0);
    ASSERT_TRUE(member->IsOpen());
    const uint16_t port = LocalPort(*member);
    // Shares the port of the first member, so that one datagram to the group concerns both
    // sockets.
    auto secondMember = service_->CreateSocket(port);
    ASSERT_TRUE(secondMember->IsOpen());
    // Both have to join before the datagram is sent; a later member would not receive it.
    ASSERT_TRUE(member->JoinMulticastGroup(kShowControlGroup));
    ASSERT_TRUE(secondMember->JoinMulticastGroup(kShowControlGroup));

    int ttl = 0;
    socklen_t ttlSize = sizeof ttl;
    ASSERT_EQ(::getsockopt(Descriptor(*member), IPPROTO_IP, IP_MULTICAST_TTL, &ttl, &ttlSize), 0);
    // Read after the join, which is the step that sets the TTL and logs a failure to do so.
    EXPECT_EQ(ttl, 127);

    auto sender = service_->CreateSocket(0);
    // The sender has not joined the group; membership matters for receiving, not for sending.
    ASSERT_TRUE(Send(*sender, kShowControlGroup, port, "PINF"));
    DatagramAddress from;
    EXPECT_EQ(Receive(*member, from), "PINF");
    EXPECT_EQ(from.address, kLoopback);
    EXPECT_EQ(from.port, LocalPort(*sender));
    // Each member gets a copy of its own, so the read by the first has not used it up.
    EXPECT_EQ(Receive(*secondMember, from), "PINF");
    EXPECT_EQ(log_.Text().find("Error in"), std::string::npos);
}

TEST_F(DatagramSocketTest, PrivateNetworkBroadcastReachesThePort)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    auto receiver = service_->CreateSocket(0);
    ASSERT_TRUE(receiver->IsOpen());
    auto sender = service_->CreateSocket(0);
    const std::string text = "ArtPoll";
    // Broadcast takes just a port and no address; the receiver is bound to all addresses and so
    // gets it.
    ASSERT_TRUE(sender->Broadcast(LocalPort(*receiver), text.data(), text.size()));
    DatagramAddress from;
    EXPECT_EQ(Receive(*receiver, from), text);
    EXPECT_EQ(from.address, kLoopback);
}

struct AddressTextCase {
    std::string text;
    bool accepted;
    uint32_t address; // host order, when accepted
};

class StringToIpv4Test : public testing::TestWithParam<AddressTextCase> {};

TEST_P(StringToIpv4Test, AcceptsOnlyDottedQuads)
{
    const AddressTextCase& c = GetParam();
    // A mark that shows whether the output was written: a refused text must leave the variable as
    // it was.
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    uint32_t address = kUntouched;
    EXPECT_EQ(StringToIpv4(c.text, address), c.accepted);
    EXPECT_EQ(address, c.accepted ? htonl(c.address) : kUntouched);
    if (c.accepted) {
        // Converting back gives the same text, which holds because the accepted texts in the table
        // are written without leading zeros.
        EXPECT_EQ(Ipv4ToString(address), c.text);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, StringToIpv4Test,
                         testing::Values(AddressTextCase{"127.0.0.1", true, 0x7F000001},
                                         AddressTextCase{"192.168.1.20", true, 0xC0A80114},
                                         AddressTextCase{"0.0.0.0", true, 0},
                                         AddressTextCase{"255.255.255.255", true, 0xFFFFFFFF},
                                         AddressTextCase{"256.1.1.1", false, 0},
                                         AddressTextCase{"1.2.3", false, 0},
                                         AddressTextCase{"1.2.3.4.5", false, 0},
                                         AddressTextCase{"localhost", false, 0},
                                         AddressTextCase{"", false, 0},
                                         AddressTextCase{" 1.2.3.4", false, 0},
                                         AddressTextCase{std::string("1.2.3.4\0" "9", 9), false, 0},
                                         AddressTextCase{"1.2.3.4 and some more text", false, 0}));

TEST(Ipv4ToStringTest, FirstAddressByteInMemoryIsTheFirstNumber)
{
    const uint8_t bytes[4] = {10, 20, 30, 40};
    uint32_t address = 0;
    // Copies the bytes in memory order, so the test holds on machines of either byte order. On a
    // little-endian one the number is 0x281E140A, yet the text must still begin with 10.
    std::copy(bytes, bytes + 4, reinterpret_cast<uint8_t*>(&address));
    EXPECT_EQ(Ipv4ToString(address), "10.20.30.40");
}

} // namespace
