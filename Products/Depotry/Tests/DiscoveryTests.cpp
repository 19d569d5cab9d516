/*
 * Checks how the listener service turns discovery datagrams into events about servers and the
 * paths that lead to them. The first two tests build records byte by byte, send them from several
 * loopback addresses and call listServers() by hand, so each call is one counted poll;
 * DiscoveryRecorder turns the signals into short texts that are compared in order. The last test
 * starts two real media servers instead and lets the event loop drive the service.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "DepotryTestSupport.h"
#include "QtPrinting.h"
#include "Service/ServerListenerService.h"
#include "ZelConnect/ZelkorStreamerDiscovery.h"
#include "ZelTest/NetworkNamespacePair.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/UdpEndpoint.h"
#include "ZelTest/WaitUntil.h"

using namespace DepotryTest;
using ZelConnect::ZelkorStreamerDiscovery;

namespace {

ZelkorStreamerDiscovery::ServerId IdBytes(const QUuid& id)
{
    ZelkorStreamerDiscovery::ServerId bytes{};
    const QByteArray rfc = id.toRfc4122();
    // The copy takes as many bytes as ServerId holds, so that type must not be larger than the 16
    // bytes toRfc4122() returns.
    std::memcpy(bytes.data(), rfc.constData(), bytes.size());
    return bytes;
}

// A discovery record as a media server sends it, netmask 255.255.255.0.
std::vector<uint8_t> Record(const QUuid& id, const std::string& name, const char* netmask = "255.255.255.0")
{
    ZelkorStreamerDiscovery::Name field{};
    // The field starts zeroed, so a shorter name is padded with NULs. A name that fills the field
    // is cut there and has no terminator.
    std::memcpy(field.data(), name.data(), std::min(name.size(), field.size()));
    ZelkorStreamerDiscovery record = ZelkorStreamerDiscovery::Make(field, IdBytes(id));
    in_addr broadcast{};
    in_addr mask{};
    ::inet_pton(AF_INET, "127.255.255.255", &broadcast);
    ::inet_pton(AF_INET, netmask, &mask);
    record.SetDestination(broadcast, mask);
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// What the service told, in order.
struct DiscoveryRecorder {
    // The lambdas keep this object's address, so the recorder must stay alive for as long as the
    // service may emit.
    explicit DiscoveryRecorder(ServerListenerService& service)
    {
        using S = ServerListenerService;
        QObject::connect(&service, &S::addServer, [this](QUuid id, QHostAddress address, int netmask, QString name) {
            Add("add " + Id(id) + " " + address.toString().toStdString() + "/" + std::to_string(netmask) + " " +
                name.toStdString());
        });
        QObject::connect(&service, &S::addServerConnection, [this](QUuid id, QHostAddress address, int netmask) {
            Add("path " + Id(id) + " " + address.toString().toStdString() + "/" + std::to_string(netmask));
        });
        QObject::connect(&service, &S::removeServerConnection, [this](QUuid id, QHostAddress address, int netmask) {
            Add("lost path " + Id(id) + " " + address.toString().toStdString() + "/" + std::to_string(netmask));
        });
        QObject::connect(&service, &S::removeServer, [this](QUuid id) { Add("lost " + Id(id)); });
        QObject::connect(&service, &S::serverNameChanged,
                         [this](QUuid id, QString name) { Add("name " + Id(id) + " " + name.toStdString()); });
    }
    // The text form starts with a brace; skipping it and taking four digits gives "a111" for
    // first_.
    static std::string Id(const QUuid& id) { return id.toString().toStdString().substr(1, 4); }
    void Add(const std::string& event) { events.push_back(event); }
    // Taking also empties the list, so each check sees only what came since the one before.
    std::vector<std::string> Take() { return std::exchange(events, {}); }

    std::vector<std::string> events;
};

class DiscoveryTest : public testing::Test {
protected:
    void SetUp() override { EventLoopApplication(); }

    // A datagram from the address to the listener, there once this returns.
    void Send(const std::string& from, const std::vector<uint8_t>& datagram)
    {
        // The service reports the datagram's source as the path's address, so binding to another
        // loopback address is enough to play another server.
        ZelTest::UdpEndpoint sender(from, 0);
        ASSERT_TRUE(sender.IsBound());
        ASSERT_TRUE(sender.SendTo("127.0.0.1", 3001, datagram));
    }

    QUuid first_ = QUuid("{a1110000-0000-4000-8000-000000000001}");
    QUuid second_ = QUuid("{b2220000-0000-4000-8000-000000000002}");
};

} // namespace

TEST_F(DiscoveryTest, PathsNamesAndExpiryFollowWhatIsHeard)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ServerListenerService service(nullptr, false);
    DiscoveryRecorder recorder(service);

    // Twice from one address in one poll: the first counts.
    Send("127.0.0.2", Record(first_, "Stage left"));
    Send("127.0.0.2", Record(first_, "Other"));
    service.listServers(); // poll 1
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"add a111 127.0.0.2/24 Stage left"});

    // A known server heard from a new address gains a path, not a second entry. The name belongs
    // to the server, so the latest one replaces "Stage left" for both paths.
    Send("127.0.0.3", Record(first_, "Stage right", "255.255.0.0"));
    service.listServers(); // poll 2
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"path a111 127.0.0.3/16", "name a111 Stage right"}));

    // A known path with another prefix: stored silently.
    Send("127.0.0.3", Record(first_, "Stage right"));
    // Nothing is told here, but the prefix did change: the loss of this path is reported below
    // with /24, not /16.
    service.listServers(); // poll 3
    EXPECT_TRUE(recorder.Take().empty());

    // A path is dropped at the 121st poll after it was last heard: 1 + 121 = 122 for the first
    // address, 3 + 121 = 124 for the second. The server itself goes only with its last path, and
    // after it.
    for (int poll = 4; poll <= 121; ++poll) {
        service.listServers();
    }
    EXPECT_TRUE(recorder.Take().empty()) << "the path heard at poll 1 stays until poll 122";
    service.listServers(); // poll 122
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"lost path a111 127.0.0.2/24"});
    service.listServers(); // poll 123
    service.listServers(); // poll 124: 121 polls after the last
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"lost path a111 127.0.0.3/24", "lost a111"}));
}

TEST_F(DiscoveryTest, ShortUnterminatedJunkAndFloodingDatagramsAreBounded)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ServerListenerService service(nullptr, false);
    DiscoveryRecorder recorder(service);

    // Shorter than a record though it starts like one: ignored.
    std::vector<uint8_t> shortOne = Record(first_, "short");
    // One byte less than the 128 of a whole record.
    shortOne.resize(127);
    Send("127.0.0.2", shortOne);
    service.listServers();
    EXPECT_TRUE(recorder.Take().empty());

    // A record whose name block has no NUL: the name is read within its 96 bytes.
    std::vector<uint8_t> unterminated = Record(first_, "");
    // The 96 bytes from offset 32 also cover the netmask at 116 and half of the id at 120: 84 + 4
    // + 8 = 96. Filling them all leaves no NUL, yet the netmask must stay valid or the record
    // would be skipped.
    std::fill(unterminated.begin() + 32, unterminated.begin() + 116, 'n');
    std::fill(unterminated.begin() + 116, unterminated.begin() + 120, 0xFF); // netmask 255.255.255.255
    std::fill(unterminated.begin() + 120, unterminated.end(), 'n');
    Send("127.0.0.2", unterminated);
    service.listServers();
    // The id lies in two halves, at 24 and at 120. The fill has overwritten the second, so the
    // expected id is rebuilt from the bytes.
    const QUuid fromBytes = QUuid::fromRfc4122(QByteArray(reinterpret_cast<const char*>(unterminated.data() + 24), 8) +
                                               QByteArray(reinterpret_cast<const char*>(unterminated.data() + 120), 8));
    // The four 0xFF netmask bytes are not valid UTF-8, so each is read as the replacement
    // character, EF BF BD.
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"add " + DiscoveryRecorder::Id(fromBytes) + " 127.0.0.2/32 " +
                                                        std::string(84, 'n') + "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                                                        "\xEF\xBF\xBD" + std::string(8, 'n')});

    // Junk ends a poll's reading; what follows waits for the next.
    std::vector<uint8_t> junk = Record(second_, "junk");
    // One changed byte near the start is enough for the datagram not to count as a record.
    junk[3] = 2;
    Send("127.0.0.2", junk);
    Send("127.0.0.4", Record(second_, "after junk"));
    // A netmask that is no netmask: skipped.
    Send("127.0.0.5", Record(first_, "odd mask", "255.0.255.0"));
    service.listServers();
    EXPECT_TRUE(recorder.Take().empty());
    service.listServers();
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"add b222 127.0.0.4/24 after junk"});

    // A flood that lasts: each poll still returns, and the flooding server is heard.
    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::thread flood([&] {
        ZelTest::UdpEndpoint sender("127.0.0.6", 0);
        const std::vector<uint8_t> again = Record(second_, "after junk");
        while (!stop) {
            sender.SendTo("127.0.0.1", 3001, again);
            ++sent;
        }
    });
    // Waiting for 1000 datagrams makes sure the flood is under way before the first poll. A poll
    // that read until nothing was left might not return while the thread keeps sending.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return sent > 1000; }, 30s));
    for (int poll = 0; poll < 20; ++poll) {
        service.listServers();
    }
    stop = true;
    flood.join();
    EXPECT_EQ(recorder.Take(), std::vector<std::string>{"path b222 127.0.0.6/24"});
}

TEST_F(DiscoveryTest, TwoRealHubsAreHeardEachWithItsNameAndPrefix)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    DEPOTRY_TEST_NEEDS_DISPLAY();
    ZelTest::TempDir dir;
    TwoMediaServers servers(dir.path());
    ASSERT_TRUE(servers.Start());
    const ZelTest::NetworkNamespacePair& pair = servers.Pair();
    MediaServerProgram& near = servers.Near();
    MediaServerProgram& far = servers.Far();

    ServerListenerService service;
    std::map<std::string, std::pair<int, QString>> heard;
    QObject::connect(&service, &ServerListenerService::addServer,
                     [&](QUuid, QHostAddress address, int netmask, QString name) {
                         heard[address.toString().toStdString()] = {netmask, name};
                     });
    // No poll is called here: the service does its own while the event loop runs.
    ASSERT_TRUE(SpinUntil([&] { return heard.size() >= 2; }));
    ASSERT_EQ(heard.count(pair.NearAddress()), 1u);
    ASSERT_EQ(heard.count(pair.FarAddress()), 1u);
    for (const auto& [address, entry] : heard) {
        EXPECT_EQ(entry.first, 24) << address;
        EXPECT_TRUE(entry.second.startsWith("Zelkor Pravion")) << entry.second.toStdString();
    }
    // Quitting here checks the exit status, which the destructor would ignore.
    EXPECT_EQ(near.Quit(), 0);
    EXPECT_EQ(far.Quit(), 0);
}
