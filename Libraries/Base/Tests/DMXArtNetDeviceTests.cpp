/*
 * Drives a DMXArtNetDevice over real loopback UDP. Tests start the device with a range of
 * universes, look channels up under dmx:0 addresses, send an ArtDmx datagram to the service's
 * server and call ControllerService's Update. The datagram alone moves no channel; values change
 * in the Update, as byte / 255, and a channel that has had no level reads -1. Other tests cover
 * refused ranges, restarts, overlap checks and the parsing of interface addresses.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>

#include "ArtNet/ZelArtNetServer.h"
#include "ArtNet/ZelArtNetService.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/DMX/DMXArtNetDevice.h"
#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/ChannelValueRecorder.h"
#include "ZelTest/WaitUntil.h"

namespace {

using boost::asio::ip::udp;
const boost::asio::ip::address_v4 kLoopback = boost::asio::ip::address_v4::loopback();

class DMXArtNetDeviceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // With port 0 the system chooses a free port, so tests do not collide with a running
        // Art-Net program; Send reads the port back from the server.
        service_->SetListening(kLoopback, 0);
        // The device gets the fixture's own service before any Start, so the server it causes to
        // open is the one Send finds.
        device_.UseService(service_);
        socket_.open(udp::v4());
    }
    // Runs even when an assertion ended the test early, so the device does not stay open in the
    // shared ControllerService and become dmx:0 for the next test.
    void TearDown() override { device_.Stop(); }

    // Applies the settings before starting, since a running device goes on with the range it was
    // started with. Returns false when the range is refused.
    bool Start(int32_t subnet, int32_t universe, int32_t count)
    {
        device_.SetSubnet(subnet);
        device_.SetUniverseRange(universe, count);
        return device_.Start();
    }

    // Sends to the service's server and waits until it has taken the datagram.
    void Send(const std::vector<std::uint8_t>& datagram)
    {
        const auto servers = service_->GetServers();
        ASSERT_EQ(servers.size(), 1u);
        const std::shared_ptr<Zel::ArtNetServer> server = servers.front().lock();
        // The count must be read before sending. Read afterwards, it could already include this
        // datagram, and the wait would run out.
        const std::uint64_t before = server->GetReceivedCount();
        socket_.send_to(boost::asio::buffer(datagram), udp::endpoint(kLoopback, server->GetLocalEndpoint().port()));
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return server->GetReceivedCount() > before; }));
    }

    static Channel* At(const wchar_t* address) { return ControllerService::Instance()->GetChannel(address); }

    std::shared_ptr<Zel::ArtNetService> service_ = std::make_shared<Zel::ArtNetService>("Zelkor Test", "Test", false);
    DMXArtNetDevice device_{L"ArtNet", 0, 0, 1};
    boost::asio::io_context io_;
    // Built from io_, so it has to be declared after it; members are destroyed in reverse, which
    // closes the socket while its context still exists.
    udp::socket socket_{io_};
};

TEST_F(DMXArtNetDeviceTest, ADatagramChangesItsChannelsInTheNextPollAndOnlyChangesNotify)
{
    ASSERT_TRUE(Start(2, 3, 2)); // port addresses 35 and 36 fill universes 3 and 4
    Channel* first = At(L"dmx:0:3:1");
    Channel* second = At(L"dmx:0:3:2");
    Channel* other = At(L"dmx:0:4:5");
    ASSERT_TRUE(first && second && other);
    ZelTest::ChannelValueRecorder firstSeen;
    ZelTest::ChannelValueRecorder secondSeen;
    first->AddObserver(&firstSeen);
    second->AddObserver(&secondSeen);

    Send(ArtNetTest::ArtDmx(0x00, 0x23, {255, 51, 0})); // Sub-Net 2, Universe 3
    EXPECT_EQ(first->GetValue(), -1.0f);                  // not before the poll
    ControllerService::Instance()->Update(0.0);
    // 255 / 255 gives 1.0 and 51 / 255 gives 0.2. Each recorder holds one value, so the poll
    // notified each channel once.
    EXPECT_EQ(firstSeen.values, (std::vector<float>{1.0f}));
    EXPECT_EQ(secondSeen.values, (std::vector<float>{0.2f}));
    EXPECT_EQ(other->GetValue(), -1.0f);
    // Asking also clears the answer, which is why the same question right after it gives false.
    EXPECT_TRUE(device_.HasChangedUniverse());
    // Asked again without a new change: the universe stands still.
    EXPECT_FALSE(device_.HasChangedUniverse());

    Send(ArtNetTest::ArtDmx(0x00, 0x23, {255, 102, 0}));
    ControllerService::Instance()->Update(0.02);
    // The first channel stays at 255 and is not notified again; the second goes from 51 to 102,
    // which is 0.4.
    EXPECT_EQ(firstSeen.values.size(), 1u);
    EXPECT_EQ(secondSeen.values, (std::vector<float>{0.2f, 0.4f}));
    EXPECT_TRUE(device_.HasChangedUniverse());
    // The same levels again reach no channel.
    Send(ArtNetTest::ArtDmx(0x00, 0x23, {255, 102, 0}));
    ControllerService::Instance()->Update(0.04);
    EXPECT_EQ(secondSeen.values.size(), 2u);
    EXPECT_FALSE(device_.HasChangedUniverse());
    // The recorders are locals of this test while the channels live on in the fixture's device, so
    // they must be taken off before they are destroyed.
    first->RemoveObserver(&firstSeen);
    second->RemoveObserver(&secondSeen);
}

// One row: the settings of the device, the Net and Sub-Uni bytes of the datagram, and the channel
// address that must receive it. Both sides name the same port address: subnet * 16 + universe
// equals net * 256 + subUni for the first universe of the range.
struct RangeCase {
    int32_t subnet;
    int32_t universe;
    int32_t count;
    uint8_t net;
    uint8_t subUni;
    const wchar_t* reached;
};

class DMXArtNetRangeTest : public DMXArtNetDeviceTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(DMXArtNetRangeTest, UniversesFollowSubnetUniverseAndCount)
{
    const RangeCase& c = GetParam();
    ASSERT_TRUE(Start(c.subnet, c.universe, c.count));
    Channel* channel = At(c.reached);
    ASSERT_NE(channel, nullptr);
    // The level sits in the eighth byte, which is why the addresses in the table end in channel 8.
    Send(ArtNetTest::ArtDmx(c.net, c.subUni, {0, 0, 0, 0, 0, 0, 0, 255}));
    ControllerService::Instance()->Update(0.0);
    EXPECT_EQ(channel->GetValue(), 1.0f);
}

// Subnet 1, universe 15 starts at 1 * 16 + 15 = 31 = 0x1F, and a count of 2 adds 32 = 0x20. In
// channel addresses that second universe is 16, counting on past 15 and not starting again at 0.
// Subnet 16 gives 256, which is Net 1 with Sub-Uni 0.
INSTANTIATE_TEST_SUITE_P(Ranges, DMXArtNetRangeTest,
                         testing::Values(RangeCase{0, 0, 1, 0x00, 0x00, L"dmx:0:0:8"},
                                         RangeCase{1, 15, 2, 0x00, 0x1F, L"dmx:0:15:8"},
                                         RangeCase{1, 15, 2, 0x00, 0x20, L"dmx:0:16:8"},
                                         RangeCase{2, 3, 2, 0x00, 0x24, L"dmx:0:4:8"},
                                         RangeCase{16, 0, 1, 0x01, 0x00, L"dmx:0:0:8"})); // Net 1

TEST_F(DMXArtNetDeviceTest, ZerosLeaveChannelsUnsetUntilSomeByteOfTheUniverseIsNotZero)
{
    ASSERT_TRUE(Start(0, 0, 1));
    Channel* zero = At(L"dmx:0:0:1");
    Send(ArtNetTest::ArtDmx(0, 0, {0, 0, 0}));
    ControllerService::Instance()->Update(0.0);
    EXPECT_EQ(zero->GetValue(), -1.0f);
    // The 9 in the third byte changes the universe, and that delivers the 0 of channel 1 as well,
    // although its own byte is the same as before.
    Send(ArtNetTest::ArtDmx(0, 0, {0, 0, 9}));
    ControllerService::Instance()->Update(0.0);
    EXPECT_EQ(zero->GetValue(), 0.0f);
    // Asked for after its universe last changed: unset until the next change.
    Channel* late = At(L"dmx:0:0:2");
    ControllerService::Instance()->Update(0.0);
    EXPECT_EQ(late->GetValue(), -1.0f);
}

TEST_F(DMXArtNetDeviceTest, CountsOutsideZeroToSixtyFourAndRangesPastTheAddressSpaceRefuseToStart)
{
    EXPECT_FALSE(Start(0, 0, 65));
    EXPECT_FALSE(device_.IsOpen());
    EXPECT_FALSE(Start(0, 0, -1));
    // 2047 * 16 + 15 = 32767 is the highest 15-bit port address. With a count of 1 the same start
    // succeeds below.
    EXPECT_FALSE(Start(2047, 15, 2)); // 32767 and one more
    EXPECT_FALSE(Start(-1, 0, 1));
    // A refused start must not leave a server behind.
    EXPECT_TRUE(service_->GetServers().empty());
    EXPECT_TRUE(Start(2047, 15, 1));
    // The device is still running from the line above; starting it again with other settings works
    // without a Stop.
    EXPECT_TRUE(Start(0, 0, 64));
    EXPECT_TRUE(Start(0, 0, 0)); // registers, delivers nothing
    EXPECT_TRUE(device_.IsOpen());
    device_.Stop();
    EXPECT_FALSE(device_.IsOpen());
    EXPECT_TRUE(service_->GetServers().empty()); // the client went with the stop
}

TEST_F(DMXArtNetDeviceTest, SettingsChangedWhileRunningTakeEffectAtTheNextStart)
{
    ASSERT_TRUE(Start(0, 0, 1));
    Channel* before = At(L"dmx:0:0:1");
    device_.SetSubnet(0);
    device_.SetUniverseRange(5, 1);
    // Still goes to universe 0 and is received, because the range set above waits for the next
    // start.
    Send(ArtNetTest::ArtDmx(0, 0x00, {255}));
    ControllerService::Instance()->Update(0.0);
    EXPECT_EQ(before->GetValue(), 1.0f);

    device_.Stop();
    ASSERT_TRUE(device_.Start());
    Channel* after = At(L"dmx:0:5:1");
    Send(ArtNetTest::ArtDmx(0, 0x05, {51}));
    ControllerService::Instance()->Update(0.0);
    EXPECT_EQ(after->GetValue(), 0.2f);
    EXPECT_EQ(before->GetValue(), 1.0f); // kept while stopped and after
}

TEST_F(DMXArtNetDeviceTest, OverlapsUniversesOfItsRange)
{
    // The range is 2 * 16 + 3 = 35 up to 36. The device is not started here, so the check works
    // from the settings alone; 34 and 37 are the neighbours just outside.
    device_.SetSubnet(2);
    device_.SetUniverseRange(3, 2);
    EXPECT_TRUE(device_.OverlapsUniverses({36}));
    EXPECT_TRUE(device_.OverlapsUniverses({1, 35}));
    EXPECT_FALSE(device_.OverlapsUniverses({34}));
    EXPECT_FALSE(device_.OverlapsUniverses({37}));
    EXPECT_FALSE(device_.OverlapsUniverses({}));
}

TEST(DMXArtNetDevice, OnlyDottedAddressesNameAnInterface)
{
    EXPECT_EQ(DMXArtNetDevice::ClientAddress(L"192.168.1.20"), "192.168.1.20");
    EXPECT_EQ(DMXArtNetDevice::ClientAddress(L"localhost"), "");
    // Common parsers such as inet_aton take three numbers as a valid address; here four are
    // required, and other text gives an empty string.
    EXPECT_EQ(DMXArtNetDevice::ClientAddress(L"1.2.3"), "");
    EXPECT_EQ(DMXArtNetDevice::ClientAddress(L""), "");
    EXPECT_EQ(DMXArtNetDevice::ClientAddress(L"ALL"), "");
}

} // namespace
