#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "ZelConnect/BroadcastListener.h"
#include "ZelConnect/ZelkorStreamerDiscovery.h"
#include "ZelTest/FreePort.h"
#include "ZelTest/UdpEndpoint.h"
#include "ZelTest/WaitUntil.h"

using ZelConnect::BroadcastListener;
using ZelConnect::ServerReference;
using ZelConnect::ZelkorStreamerDiscovery;

namespace {

std::vector<uint8_t> Record(const std::string& name, uint8_t idByte)
{
    ZelkorStreamerDiscovery::Name field{};
    std::memcpy(field.data(), name.data(), name.size());
    ZelkorStreamerDiscovery::ServerId id{};
    for (size_t index = 0; index < id.size(); ++index) {
        id[index] = static_cast<uint8_t>(idByte + index);
    }
    ZelkorStreamerDiscovery record = ZelkorStreamerDiscovery::Make(field, id);
    in_addr broadcast{};
    in_addr mask{};
    ::inet_pton(AF_INET, "127.255.255.255", &broadcast);
    ::inet_pton(AF_INET, "255.0.0.0", &mask);
    record.SetDestination(broadcast, mask);
    std::vector<uint8_t> bytes(sizeof record);
    std::memcpy(bytes.data(), &record, sizeof record);
    return bytes;
}

// Receives until the socket is drained; the records heard.
std::vector<ServerReference> Poll(BroadcastListener& listener, int expectedDatagrams)
{
    int taken = 0;
    ZelTest::WaitUntil([&] {
        while (listener.processUDPMessages()) {
            ++taken;
        }
        return taken >= expectedDatagrams;
    });
    const ServerReference* records = nullptr;
    unsigned long count = 0;
    listener.getServers(records, count);
    return std::vector<ServerReference>(records, records + count);
}

} // namespace

TEST(BroadcastListener, KeepsTheFirstRecordOfEachSourceUpToTen)
{
    const uint16_t port = ZelTest::FreeLoopbackPort();
    BroadcastListener listener;
    ASSERT_TRUE(listener.init(port));

    ZelTest::UdpEndpoint first("127.0.0.2", 0);
    ASSERT_TRUE(first.SendTo("127.0.0.1", port, Record("Stage A", 0x10)));
    ASSERT_TRUE(first.SendTo("127.0.0.1", port, Record("Stage B", 0x20)));
    const std::vector<ServerReference> heard = Poll(listener, 2);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].source.sin_addr.s_addr, htonl(0x7F000002));
    EXPECT_STREQ(reinterpret_cast<const char*>(heard[0].nameBlock.data()), "Stage A");
    EXPECT_EQ(heard[0].serverId[0], 0x10);
    EXPECT_EQ(heard[0].serverId[15], 0x1F);
    // 255.0.0.0, stored least significant byte first, read big-endian.
    EXPECT_EQ(heard[0].netmask, 0x000000FFu);

    listener.clearServers();
    for (int source = 2; source < 14; ++source) {
        ZelTest::UdpEndpoint sender("127.0.0." + std::to_string(source), 0);
        ASSERT_TRUE(sender.SendTo("127.0.0.1", port, Record("Stage", static_cast<uint8_t>(source))));
    }
    const std::vector<ServerReference> crowded = Poll(listener, 12);
    ASSERT_EQ(crowded.size(), 10u);
    EXPECT_EQ(crowded[9].source.sin_addr.s_addr, htonl(0x7F00000B));
}

TEST(BroadcastListener, TakesOnlyWholeRecordsOfTheDiscoveryKind)
{
    const uint16_t port = ZelTest::FreeLoopbackPort();
    BroadcastListener listener;
    EXPECT_FALSE(listener.processUDPMessages()) << "no socket yet";
    ASSERT_TRUE(listener.init(port));
    ZelTest::UdpEndpoint sender("127.0.0.1", 0);
    std::vector<uint8_t> shortOne = Record("short", 1);
    shortOne.resize(ZelkorStreamerDiscovery::kSize - 1);
    std::vector<uint8_t> otherKind = Record("other", 1);
    otherKind[3] = 2;
    ASSERT_TRUE(sender.SendTo("127.0.0.1", port, shortOne));
    ASSERT_TRUE(sender.SendTo("127.0.0.1", port, otherKind));
    ASSERT_TRUE(sender.SendTo("127.0.0.1", port, Record("whole", 1)));
    // Had either been kept, the whole record from the same source would not be.
    const ServerReference* records = nullptr;
    unsigned long count = 0;
    ASSERT_TRUE(ZelTest::WaitUntil([&] {
        listener.processUDPMessages();
        listener.getServers(records, count);
        return count > 0;
    }));
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(reinterpret_cast<const char*>(records[0].nameBlock.data()), "whole");
}
