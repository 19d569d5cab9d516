#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>

#include "ZelConnect/ZelkorStreamerDiscovery.h"

namespace {

using ZelConnect::ZelkorStreamerDiscovery;

in_addr Address(const char* text)
{
    in_addr address{};
    EXPECT_EQ(::inet_pton(AF_INET, text, &address), 1) << text;
    return address;
}

std::array<std::uint8_t, 128> Bytes(const ZelkorStreamerDiscovery& message)
{
    std::array<std::uint8_t, 128> bytes{};
    std::memcpy(bytes.data(), &message, bytes.size());
    return bytes;
}

ZelkorStreamerDiscovery::Name NameOf(const std::string& text)
{
    ZelkorStreamerDiscovery::Name name{};
    std::memcpy(name.data(), text.data(), std::min(text.size(), name.size()));
    return name;
}

ZelkorStreamerDiscovery::ServerId CountingId()
{
    ZelkorStreamerDiscovery::ServerId id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        id[i] = static_cast<std::uint8_t>(i);
    }
    return id;
}

TEST(ZelkorStreamerDiscoveryTest, StageAToAClassCNetworkHasTheDocumentedBytes)
{
    ZelkorStreamerDiscovery message = ZelkorStreamerDiscovery::Make(NameOf("Stage A"), CountingId());
    message.SetDestination(Address("192.168.1.255"), Address("255.255.255.0"));

    std::array<std::uint8_t, 128> expected{};
    const std::array<std::uint8_t, 8> head = {
        0x00, 0x00, 0x00, 0x01, // message kind 1
        0x00, 0x00, 0x00, 0x80, // total length 128
    };
    std::copy(head.begin(), head.end(), expected.begin());
    // 8..23: reserved, zero
    const std::array<std::uint8_t, 8> idFirst = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}; // identifier 0..7
    std::copy(idFirst.begin(), idFirst.end(), expected.begin() + 24);
    const std::array<std::uint8_t, 7> name = {0x53, 0x74, 0x61, 0x67, 0x65, 0x20, 0x41}; // "Stage A", then 57 zeros
    std::copy(name.begin(), name.end(), expected.begin() + 32);
    const std::array<std::uint8_t, 32> tail = {
        0x00, 0x00, 0x00, 0x01, // 96: constant 1
        0xFF, 0x01, 0xA8, 0xC0, // 100: destination 192.168.1.255, bytes reversed
        0x00, 0x00, 0x0B, 0xBA, // 104: constant 3002
        0x00, 0x00, 0x00, 0x00, // 108: first record count
        0x00, 0x00, 0x00, 0x00, // 112: second record count
        0x00, 0xFF, 0xFF, 0xFF, // 116: netmask 255.255.255.0, bytes reversed
        0x08, 0x09, 0x0A, 0x0B, // 120: identifier 8..15
        0x0C, 0x0D, 0x0E, 0x0F,
    };
    std::copy(tail.begin(), tail.end(), expected.begin() + 96);

    EXPECT_EQ(Bytes(message), expected);
}

TEST(ZelkorStreamerDiscoveryTest, OnlyTheDestinationFieldsDifferBetweenCopies)
{
    ZelkorStreamerDiscovery first = ZelkorStreamerDiscovery::Make(NameOf("Stage A"), CountingId());
    ZelkorStreamerDiscovery second = first;
    first.SetDestination(Address("10.1.255.255"), Address("255.255.0.0"));
    second.SetDestination(Address("127.255.255.255"), Address("255.0.0.0"));

    const auto a = Bytes(first);
    const auto b = Bytes(second);
    for (std::size_t offset = 0; offset < a.size(); ++offset) {
        const bool destinationField = (offset >= 100 && offset < 104) || (offset >= 116 && offset < 120);
        if (!destinationField) {
            EXPECT_EQ(a[offset], b[offset]) << "offset " << offset;
        }
    }
    EXPECT_EQ((std::array<std::uint8_t, 4>{0xFF, 0xFF, 0x01, 0x0A}), first.destinationAddress);
    EXPECT_EQ((std::array<std::uint8_t, 4>{0x00, 0x00, 0xFF, 0xFF}), first.destinationNetmask);
    EXPECT_EQ((std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0x7F}), second.destinationAddress);
    EXPECT_EQ((std::array<std::uint8_t, 4>{0x00, 0x00, 0x00, 0xFF}), second.destinationNetmask);
}

} // namespace
