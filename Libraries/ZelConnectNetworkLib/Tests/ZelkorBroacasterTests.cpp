#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "File/ZelUniqueFd.h"
#include "Log/ZelLog.h"
#include "ZelConnect/ZelkorBroacaster.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/NoFreeDescriptor.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WaitUntil.h"

namespace {

using ZelConnect::DiscoveryNetwork;
using ZelConnect::InterfaceAddress;
using ZelConnect::InterfaceAddressList;
using Zel::UniqueFd;
using ZelConnect::ZelkorBroacaster;
using Bytes = std::vector<std::uint8_t>;
using Quad = std::array<std::uint8_t, 4>;

constexpr int kWaitMilliseconds = 10000;

in_addr Address(const char* text)
{
    in_addr address{};
    EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
    return address;
}

// A UDP socket on an ephemeral port that the broadcaster is pointed at.
class Receiver {
public:
    struct Datagram {
        Bytes bytes;
        sockaddr_in from{};
    };

    explicit Receiver(const char* address)
        : socket_(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr = Address(address);
        socklen_t size = sizeof local;
        EXPECT_EQ(::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local), 0);
        EXPECT_EQ(::getsockname(socket_.get(), reinterpret_cast<sockaddr*>(&local), &size), 0);
        port_ = ntohs(local.sin_port);
    }

    std::uint16_t Port() const { return port_; }

    // The next datagram, or none when nothing came before the deadline.
    std::optional<Datagram> Receive(int timeoutMs = kWaitMilliseconds)
    {
        pollfd wait{socket_.get(), POLLIN, 0};
        if (::poll(&wait, 1, timeoutMs) != 1) {
            return std::nullopt;
        }
        Datagram datagram;
        datagram.bytes.resize(512);
        socklen_t size = sizeof datagram.from;
        const ssize_t received = ::recvfrom(socket_.get(), datagram.bytes.data(), datagram.bytes.size(), 0,
                                            reinterpret_cast<sockaddr*>(&datagram.from), &size);
        datagram.bytes.resize(received > 0 ? static_cast<std::size_t>(received) : 0);
        return datagram;
    }

    // Loopback delivers during the send: whatever was sent is queued by now.
    bool HasQueued() { return Receive(0).has_value(); }

private:
    UniqueFd socket_;
    std::uint16_t port_ = 0;
};

std::array<std::uint8_t, 16> CountingId()
{
    std::array<std::uint8_t, 16> id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        id[i] = static_cast<std::uint8_t>(i);
    }
    return id;
}

Bytes NameField(const std::string& text)
{
    Bytes field(64, 0);
    std::copy_n(text.begin(), std::min<std::size_t>(text.size(), field.size()), field.begin());
    return field;
}

// The datagram expected for one destination, field by field.
Bytes ExpectedDatagram(const Bytes& nameField, const std::array<std::uint8_t, 16>& id, Quad destination,
                       Quad netmask)
{
    Bytes bytes;
    const auto append = [&bytes](auto begin, auto end) { bytes.insert(bytes.end(), begin, end); };
    const auto appendQuad = [&](Quad quad) { append(quad.begin(), quad.end()); };
    appendQuad({0x00, 0x00, 0x00, 0x01});      // 0: message kind 1
    appendQuad({0x00, 0x00, 0x00, 0x80});      // 4: total length 128
    bytes.insert(bytes.end(), 16, 0x00);       // 8: reserved
    append(id.begin(), id.begin() + 8);        // 24: identifier bytes 0..7
    append(nameField.begin(), nameField.end()); // 32: name, 64 bytes
    appendQuad({0x00, 0x00, 0x00, 0x01});      // 96: constant 1
    appendQuad(destination);                   // 100: broadcast address, bytes reversed
    appendQuad({0x00, 0x00, 0x0B, 0xBA});      // 104: constant 3002
    appendQuad({0x00, 0x00, 0x00, 0x00});      // 108: first record count
    appendQuad({0x00, 0x00, 0x00, 0x00});      // 112: second record count
    appendQuad(netmask);                       // 116: netmask, bytes reversed
    append(id.begin() + 8, id.end());          // 120: identifier bytes 8..15
    return bytes;
}

constexpr Quad kLoopbackReversed = {0x01, 0x00, 0x00, 0x7F}; // 127.0.0.1
constexpr Quad kHostMaskReversed = {0xFF, 0xFF, 0xFF, 0xFF}; // 255.255.255.255

InterfaceAddress Entry(const char* address, const char* netmask, unsigned int flags = IFF_UP)
{
    InterfaceAddress entry;
    entry.flags = flags;
    entry.family = AF_INET;
    if (address != nullptr) {
        entry.address = Address(address);
    }
    if (netmask != nullptr) {
        entry.netmask = Address(netmask);
    }
    return entry;
}

// Only 127.0.0.1 is reached; the fallback is loopback too, so nothing leaves
// this machine whatever the broadcaster decides.
DiscoveryNetwork LoopbackNetwork(std::uint16_t port, InterfaceAddressList entries)
{
    DiscoveryNetwork network;
    network.interfaces = std::move(entries);
    network.fallbackHost = "127.0.0.1";
    network.port = port;
    return network;
}

Quad AddressField(const Bytes& datagram)
{
    return {datagram.at(100), datagram.at(101), datagram.at(102), datagram.at(103)};
}

class ZelkorBroacasterTest : public testing::Test {
protected:
    ZelTest::CapturedLog log_;
};

// ---- The datagram on the wire

TEST_F(ZelkorBroacasterTest, SendsTheDatagramToEachDestinationFromLoopback)
{
    Receiver receiver("127.0.0.1");
    ZelkorBroacaster broadcaster(LoopbackNetwork(receiver.Port(), {Entry("127.0.0.1", "255.255.255.255")}));
    const auto id = CountingId();
    broadcaster.Open("Stage A", id.data());
    broadcaster.BroadcastDiscoveryMessage();

    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->bytes, ExpectedDatagram(NameField("Stage A"), id, kLoopbackReversed, kHostMaskReversed));
    EXPECT_EQ(datagram->from.sin_addr.s_addr, Address("127.0.0.1").s_addr);
    EXPECT_NE(datagram->from.sin_port, 0);

    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] num_broadcast_ 1\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Broadcast discovery message to 1 address\n"), 1) << log;
}

TEST_F(ZelkorBroacasterTest, RepeatedBroadcastsAreByteIdenticalAndOnlyTheFirstIsAnnounced)
{
    Receiver receiver("127.0.0.1");
    ZelkorBroacaster broadcaster(LoopbackNetwork(receiver.Port(), {Entry("127.0.0.1", "255.255.255.255")}));
    const auto id = CountingId();
    broadcaster.Open("Stage A", id.data());

    std::vector<Bytes> datagrams;
    for (int tick = 0; tick < 3; ++tick) {
        broadcaster.BroadcastDiscoveryMessage();
        const auto datagram = receiver.Receive();
        ASSERT_TRUE(datagram) << "tick " << tick;
        datagrams.push_back(datagram->bytes);
    }
    EXPECT_EQ(datagrams[0].size(), 128u);
    EXPECT_EQ(datagrams[1], datagrams[0]);
    EXPECT_EQ(datagrams[2], datagrams[0]);

    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "Broadcast discovery message to"), 1) << log;
}

TEST_F(ZelkorBroacasterTest, NameIsZeroPaddedAndCutAtSixtyFourBytesWithoutTerminator)
{
    struct Case {
        const char* what;
        std::string name;
        Bytes field;
    };
    Bytes cutUtf8(63, 'a');
    cutUtf8.push_back(0xC3); // first byte of the two-byte "é"
    const std::vector<Case> cases = {
        {"empty", "", Bytes(64, 0)},
        {"exactly 64 bytes", std::string(64, 'N'), Bytes(64, 'N')},
        {"longer than 64 bytes", std::string(64, 'L') + "TAIL", Bytes(64, 'L')},
        {"cut inside a UTF-8 character", std::string(63, 'a') + "\xC3\xA9", cutUtf8},
    };
    const auto id = CountingId();
    for (const Case& test : cases) {
        Receiver receiver("127.0.0.1");
        ZelkorBroacaster broadcaster(LoopbackNetwork(receiver.Port(), {Entry("127.0.0.1", "255.255.255.255")}));
        broadcaster.Open(test.name.c_str(), id.data());
        broadcaster.BroadcastDiscoveryMessage();
        const auto datagram = receiver.Receive();
        ASSERT_TRUE(datagram) << test.what;
        EXPECT_EQ(datagram->bytes, ExpectedDatagram(test.field, id, kLoopbackReversed, kHostMaskReversed))
            << test.what;
    }
}

TEST_F(ZelkorBroacasterTest, NullIdentifierLeavesBothHalvesZero)
{
    Receiver receiver("127.0.0.1");
    ZelkorBroacaster broadcaster(LoopbackNetwork(receiver.Port(), {Entry("127.0.0.1", "255.255.255.255")}));
    broadcaster.Open("Stage A", nullptr);
    broadcaster.BroadcastDiscoveryMessage();

    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->bytes, ExpectedDatagram(NameField("Stage A"), {}, kLoopbackReversed, kHostMaskReversed));
}

// ---- Destinations (opening only: nothing is sent)

TEST_F(ZelkorBroacasterTest, UsesUpIpv4EntriesOutsideLoopbackInListOrderKeepingDuplicates)
{
    InterfaceAddress ipv6;
    ipv6.flags = IFF_UP;
    ipv6.family = AF_INET6;
    const InterfaceAddressList entries = {
        Entry("127.0.0.1", "255.0.0.0", IFF_UP | IFF_LOOPBACK), // loopback: not while others serve
        ipv6,                                                    // not IPv4
        Entry("10.0.0.1", "255.0.0.0", 0),                       // down
        Entry("192.168.1.20", nullptr),                          // no netmask
        Entry(nullptr, "255.255.255.0"),                         // no address
        Entry("192.168.1.20", "255.255.255.0"),
        Entry("10.1.2.3", "255.255.0.0"),
        Entry("192.168.1.20", "255.255.255.0"), // second address of the same network
    };
    ZelkorBroacaster broadcaster(LoopbackNetwork(9, entries));
    testing::internal::CaptureStdout();
    broadcaster.Open("Stage A", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "every line goes through the log";

    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Adding broadcast address 192.168.1.255\n"), 2) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Adding broadcast address 10.1.255.255\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "Adding broadcast address"), 3) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] num_broadcast_ 3\n"), 1) << log;
}

TEST_F(ZelkorBroacasterTest, FallsBackToTheFirstLoopbackAddressWhenNothingElseServes)
{
    const InterfaceAddressList entries = {
        Entry("10.0.0.1", "255.0.0.0", 0), // down
        Entry("127.0.0.1", "255.0.0.0", IFF_UP | IFF_LOOPBACK),
        Entry("127.0.0.2", "255.255.0.0", IFF_UP | IFF_LOOPBACK),
    };
    ZelkorBroacaster broadcaster(LoopbackNetwork(9, entries));
    testing::internal::CaptureStdout();
    broadcaster.Open("Stage A", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Adding broadcast address 127.255.255.255\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "Adding broadcast address"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] num_broadcast_ 1\n"), 1) << log;
}

TEST_F(ZelkorBroacasterTest, KeepsTheFirstThirtyTwoAddressesAndLogsEachFurtherOne)
{
    InterfaceAddressList entries;
    for (int n = 1; n <= 34; ++n) {
        const std::string address = "10.0.0." + std::to_string(n);
        entries.push_back(Entry(address.c_str(), "255.255.255.255"));
    }
    ZelkorBroacaster broadcaster(LoopbackNetwork(9, entries));
    testing::internal::CaptureStdout();
    broadcaster.Open("Stage A", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Adding broadcast address 10.0.0.32\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "Adding broadcast address"), 32) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] num_broadcast_ 32\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Failed to add broadcast address 10.0.0.33\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Failed to add broadcast address 10.0.0.34\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "Failed to add broadcast address"), 2) << log;
}

TEST_F(ZelkorBroacasterTest, ProductFallbackIsTheClassCBroadcastAddress)
{
    DiscoveryNetwork network; // product defaults, but no usable interface
    network.interfaces = InterfaceAddressList{Entry("10.0.0.1", "255.0.0.0", 0)};
    ZelkorBroacaster broadcaster(network);
    testing::internal::CaptureStdout();
    broadcaster.Open("Stage A", nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] num_broadcast_ 0\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Could not find local address, fall back to  ID 192.168.1.255\n"), 1)
        << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "error"), 0) << log;
    // Not broadcast: the fallback is a real network's address.
}

TEST_F(ZelkorBroacasterTest, FallbackDestinationCarriesAZeroNetmask)
{
    Receiver receiver("127.0.0.1");
    ZelkorBroacaster broadcaster(LoopbackNetwork(receiver.Port(), {}));
    const auto id = CountingId();
    broadcaster.Open("Stage A", id.data());
    broadcaster.BroadcastDiscoveryMessage();

    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->bytes, ExpectedDatagram(NameField("Stage A"), id, kLoopbackReversed, {0, 0, 0, 0}));
    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Could not find local address, fall back to  ID 127.0.0.1\n"), 1) << log;
}

// ---- Failures

TEST_F(ZelkorBroacasterTest, FailedSocketIsLoggedOnceAndLaterTicksStayQuiet)
{
    Receiver receiver("127.0.0.1");
    ZelkorBroacaster broadcaster(LoopbackNetwork(receiver.Port(), {Entry("127.0.0.1", "255.255.255.255")}));

    // The sanitizers need a free descriptor the first time they check an
    // object's type: let the log's threads write one line before the limit drops.
    ZEL_LOG_INFO("before the descriptor limit");
    ASSERT_TRUE(ZelTest::WaitUntil(
        [&] { return ZelTest::ReadFileText(log_.File()).find("before the descriptor limit") != std::string::npos; }));

    // With no free descriptor, socket() fails.
    ASSERT_TRUE(ZelTest::WithNoFreeDescriptor([&] { broadcaster.Open("Stage A", nullptr); }));

    for (int tick = 0; tick < 20; ++tick) {
        broadcaster.BroadcastDiscoveryMessage();
    }
    EXPECT_FALSE(receiver.HasQueued());

    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] socket ffffffffffffffff\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "Sendto"), 0) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "Broadcast discovery message"), 0) << log;
}

TEST_F(ZelkorBroacasterTest, ClosedBroadcasterSendsNothing)
{
    Receiver receiver("127.0.0.1");
    ZelkorBroacaster broadcaster(LoopbackNetwork(receiver.Port(), {Entry("127.0.0.1", "255.255.255.255")}));
    broadcaster.Open("Stage A", nullptr);
    broadcaster.BroadcastDiscoveryMessage();
    ASSERT_TRUE(receiver.Receive());

    broadcaster.Close();
    broadcaster.BroadcastDiscoveryMessage();
    broadcaster.Close();
    EXPECT_FALSE(receiver.HasQueued());
}

// ---- Inside a private network namespace with only loopback up

TEST_F(ZelkorBroacasterTest, OnlyLoopbackUpBroadcastsToTheLoopbackNetwork)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Receiver receiver("0.0.0.0");
    DiscoveryNetwork network; // the machine's own interface list
    network.port = receiver.Port();
    ZelkorBroacaster broadcaster(network);
    const auto id = CountingId();
    broadcaster.Open("Stage A", id.data());
    broadcaster.BroadcastDiscoveryMessage();

    const auto datagram = receiver.Receive();
    ASSERT_TRUE(datagram);
    EXPECT_EQ(datagram->bytes, ExpectedDatagram(NameField("Stage A"), id,
                                                {0xFF, 0xFF, 0xFF, 0x7F},  // 127.255.255.255
                                                {0x00, 0x00, 0x00, 0xFF})); // 255.0.0.0
    EXPECT_EQ(datagram->from.sin_addr.s_addr, Address("127.0.0.1").s_addr);
    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] num_broadcast_ 1\n"), 1) << log;
}

TEST_F(ZelkorBroacasterTest, UnreachableDestinationDoesNotStopTheLaterOnes)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Receiver receiver("0.0.0.0");
    const InterfaceAddressList entries = {
        Entry("127.0.0.1", "255.255.255.255"),
        Entry("10.1.2.3", "255.255.255.0"), // no route in this namespace
        Entry("127.0.0.2", "255.255.255.255"),
        Entry("127.0.0.3", "255.255.255.255"),
    };
    ZelkorBroacaster broadcaster(LoopbackNetwork(receiver.Port(), entries));
    broadcaster.Open("Stage A", nullptr);

    for (int tick = 0; tick < 2; ++tick) {
        broadcaster.BroadcastDiscoveryMessage();
        std::vector<Quad> reached;
        for (int copy = 0; copy < 3; ++copy) {
            const auto datagram = receiver.Receive();
            ASSERT_TRUE(datagram) << "tick " << tick << " copy " << copy;
            reached.push_back(AddressField(datagram->bytes));
        }
        EXPECT_EQ(reached, (std::vector<Quad>{{0x01, 0x00, 0x00, 0x7F},    // 127.0.0.1
                                              {0x02, 0x00, 0x00, 0x7F},    // 127.0.0.2
                                              {0x03, 0x00, 0x00, 0x7F}})); // 127.0.0.3
        EXPECT_FALSE(receiver.HasQueued());
    }
    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Sendto -1\n"), 2) << log;
}

TEST_F(ZelkorBroacasterTest, UnresolvableFallbackOpensNoSocketAndTicksStayQuiet)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    DiscoveryNetwork network;
    network.interfaces = InterfaceAddressList{};
    network.fallbackHost = "fallback.invalid";
    network.port = 9;
    ZelkorBroacaster broadcaster(network);
    broadcaster.Open("Stage A", nullptr);
    for (int tick = 0; tick < 5; ++tick) {
        broadcaster.BroadcastDiscoveryMessage();
    }

    const std::string log = log_.Text();
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] Unknown host\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] set broadcast address error -1\n"), 1) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "] socket "), 0) << log;
    EXPECT_EQ(ZelTest::CountOccurrences(log, "Sendto"), 0) << log;
}

} // namespace
