// Two protocol servers and three emulated controllers (one a configurable
// node) on loopback addresses of a private network namespace, each on the
// protocol's own ports.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <tuple>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "Quorl/CBitMap.h"
#include "Quorl/QuorlMapping.h"
#include "Quorl/QuorlServer.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/QuorlController.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/UdpEndpoint.h"
#include "ZelTest/WaitUntil.h"

namespace {

using namespace std::chrono_literals;
using ZelTest::QuorlController;

constexpr const char* kEditor = "127.0.0.1";
constexpr const char* kPlayer = "127.0.0.5";
const std::vector<std::string> kEveryone = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};

Quorl::QuorlSettings Settings(const std::string& name, const std::string& address)
{
    Quorl::QuorlSettings settings;
    settings.name = name;
    settings.address = address;
    settings.discoveryTargets = kEveryone;
    // A request goes out every 50 ms and a peer is dropped after 600 ms of silence, about twelve
    // rounds. Sleeps in the tests are chosen against these two values.
    settings.discoveryIntervalMs = 50;
    settings.peerTimeoutMs = 600;
    return settings;
}

// A 2 x 2 picture: one pixel a quadrant.
class Quadrants {
public:
    Quadrants()
        : bitmap_(2, 2, 24, true)
    {
        const uint8_t colours[12] = {230, 20, 20, 20, 200, 40, 30, 40, 220, 240, 240, 240};
        // Each row holds two pixels of three bytes; the second is copied to rowBytes, which may be
        // more than 6.
        std::copy_n(colours, 6, bitmap_.pixels());
        std::copy_n(colours + 6, 6, bitmap_.pixels() + bitmap_.rowBytes());
    }
    const CBitMap& Bitmap() const { return bitmap_; }

private:
    CBitMap bitmap_;
};

// A window covering the whole of a w x 1 output, centred at (x, y) canvas
// pixels, one canvas pixel a LED.
Quorl::QuorlSamplingWindow Place(uint32_t device, int output, int width, float x, float y, int rotation = 0)
{
    Quorl::QuorlSamplingWindow window;
    window.deviceId = static_cast<int32_t>(device);
    // The emulated controllers report manufacturer 7, and a window names its output by device,
    // manufacturer and output number together.
    window.manufacturerId = 7;
    window.output = output;
    window.pixelWidth = width;
    window.pixelHeight = 1;
    window.mapWidth = width * 256;
    window.mapHeight = 256;
    window.centreX = static_cast<int32_t>(x * 256);
    window.centreY = static_cast<int32_t>(y * 256);
    window.rotation = rotation;
    return window;
}

// The servers are members but stay idle until SetUpNetwork starts them. It is not gtest's SetUp,
// because a test must enter its private network first; tests that need other servers leave it out
// and make their own.
class QuorlServerTest : public testing::Test {
protected:
    void SetUpNetwork()
    {
        // Device 11 has two outputs, 12 and 13 have one each, and the last flag makes 13 the
        // configurable node.
        controllers_.push_back(std::make_unique<QuorlController>(QuorlController::Node("127.0.0.2", 11, {{4, 1}, {2, 1}})));
        controllers_.push_back(std::make_unique<QuorlController>(QuorlController::Node("127.0.0.3", 12, {{4, 1}})));
        controllers_.push_back(std::make_unique<QuorlController>(QuorlController::Node("127.0.0.4", 13, {{4, 1}}, true)));
        for (const auto& controller : controllers_) {
            ASSERT_TRUE(controller->IsBound());
        }
        ASSERT_TRUE(editor_.Init(Settings("Editor", kEditor)));
        ASSERT_TRUE(player_.Init(Settings("Player", kPlayer)));
        // Devices() has an entry for each output, not for each controller: 2 + 1 + 1 = 4. Waiting
        // for both servers to know everything lets the tests use indices such as server 0 at once.
        ASSERT_TRUE(ZelTest::WaitUntil([&] {
            return editor_.Devices().size() == 4 && player_.Devices().size() == 4 &&
                   editor_.Pool().getNumServers() == 1 && player_.Pool().getNumServers() == 1;
        }, 10s));
    }

    // An 8 x 2 canvas of the 2 x 2 quadrants: the first output's four LEDs
    // over the top row, the second controller's over the bottom row turned
    // half round.
    static Quorl::QuorlMapping Mapping()
    {
        Quorl::QuorlMapping mapping;
        mapping.canvasWidth = 8;
        mapping.canvasHeight = 2;
        // Each window spans x = 2 to 6, with LED middles at 2.5, 3.5, 4.5 and 5.5. The picture's
        // seam falls on canvas x = 4, so two LEDs show the left colour and two the right; the half
        // turn reverses that order for device 12.
        mapping.windows = {Place(11, 0, 4, 4, 0.5F), Place(12, 0, 4, 4, 1.5F, 180)};
        return mapping;
    }

    Quorl::QuorlServer editor_;
    Quorl::QuorlServer player_;
    std::vector<std::unique_ptr<QuorlController>> controllers_;
};

TEST_F(QuorlServerTest, DiscoveryFindsEveryOutputAndTheOtherServer)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    std::vector<Quorl::QuorlDeviceInfo> devices = editor_.Devices();
    // Sorted so that the indices below do not depend on which controller answered first: 11/0,
    // 11/1, 12/0, 13/0.
    std::sort(devices.begin(), devices.end(),
              [](const auto& a, const auto& b) { return std::tie(a.deviceId, a.output) < std::tie(b.deviceId, b.output); });
    ASSERT_EQ(devices.size(), 4u);
    EXPECT_EQ(devices[0].ip, "127.0.0.2");
    EXPECT_EQ(devices[0].productName, "Strip 11");
    EXPECT_EQ(devices[0].manufacturerName, "Zelkor");
    EXPECT_EQ(devices[0].manufacturerId, 7u);
    EXPECT_EQ(devices[1].output, 1u);
    EXPECT_EQ(devices[1].pixelWidth, 2u);
    EXPECT_EQ(devices[3].deviceId, 13u);
    EXPECT_TRUE(devices[3].configurable);
    EXPECT_FALSE(devices[0].configurable);
    EXPECT_EQ(editor_.Pool().getServer(0).name, "Player");
    EXPECT_EQ(editor_.Pool().getServer(0).address, kPlayer);
    EXPECT_EQ(player_.Pool().getServer(0).name, "Editor");
}

TEST_F(QuorlServerTest, PlacedOutputsReceiveTheirQuadrantsAndAFrameSync)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    player_.SetMapping(Mapping());
    const Quadrants picture;
    // Frames are sent anew on each try until both controllers have seen a sync, so the test does
    // not rest on the first one arriving. The player was never told to stream: it does so from the
    // start.
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        player_.SendFrame(picture.Bitmap());
        return controllers_[0]->Syncs() > 0 && controllers_[1]->Syncs() > 0;
    }, 10s, 50ms));
    // Top row: two LEDs top left, two top right. The bottom row starts with the white bottom right
    // because its window is turned half round.
    const std::vector<uint8_t> top = {230, 20, 20, 230, 20, 20, 20, 200, 40, 20, 200, 40};
    const std::vector<uint8_t> bottom = {240, 240, 240, 240, 240, 240, 30, 40, 220, 30, 40, 220};
    EXPECT_EQ(controllers_[0]->LastFrame(0), top);
    EXPECT_EQ(controllers_[1]->LastFrame(0), bottom);
    // Unplaced outputs get nothing.
    EXPECT_TRUE(controllers_[0]->LastFrame(1).empty());
    EXPECT_EQ(controllers_[2]->Frames(), 0);
    // A server that does not stream sends nothing.
    player_.SetStreaming(false);
    // The first wait lets frames already under way arrive before the count is taken; the second
    // gives a frame sent by mistake the time to show up.
    std::this_thread::sleep_for(200ms);
    const int before = controllers_[0]->Frames();
    EXPECT_EQ(player_.SendFrame(picture.Bitmap()), 0);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(controllers_[0]->Frames(), before);
}

TEST_F(QuorlServerTest, ASentMappingIsPlayedByTheOtherServer)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    std::atomic<int> mappings{0};
    // The comparison adds 1 for a mapping and 0 for other messages. The counter is atomic because
    // the notification may run on another thread than the one waiting.
    player_.Pool().addNotification([&](uint32_t type, const std::string&) { mappings += type == Quorl::kMapping; });
    editor_.SetMapping(Mapping());
    // The 0 passed in is the player's index in the editor's pool; the 0 returned means the message
    // was sent. That it arrived is seen only by the player's notification, so that is awaited
    // before the mappings are compared.
    EXPECT_EQ(editor_.Pool().sendMapping(editor_, 0), 0);
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return mappings.load() == 1; }, 10s));
    EXPECT_EQ(player_.GetMapping(), editor_.GetMapping());
    const Quadrants picture;
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        player_.SendFrame(picture.Bitmap());
        return controllers_[1]->Syncs() > 0;
    }, 10s, 50ms));
    // Device 12 gets the same bytes as when the player set this mapping itself, so the half turn
    // came through the message.
    EXPECT_EQ(controllers_[1]->LastFrame(0), (std::vector<uint8_t>{240, 240, 240, 240, 240, 240, 30, 40, 220, 30, 40, 220}));
}

// Two servers of one machine with the same settings (as the editor and the
// media server read one file): both start, each finds the controllers and
// the other, and the mapping and the streaming pass between them. Every
// address, and one address with only the controllers as targets.
class QuorlServersOnOneMachineTest : public testing::TestWithParam<std::tuple<const char*, bool>> {};

TEST_P(QuorlServersOnOneMachineTest, BothStartFindEachOtherAndTheControllersAndPassTheMapping)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const auto [address, broadcast] = GetParam();
    QuorlController controller(QuorlController::Node("127.0.0.2", 11, {{4, 1}}));
    ASSERT_TRUE(controller.IsBound());
    Quorl::QuorlSettings settings = Settings("", address);
    // The only target is the controller's address, which neither server uses. Without the
    // broadcast the servers must therefore find each other although no request is aimed at them.
    settings.discoveryTargets = {"127.0.0.2"};
    if (broadcast) {
        settings.discoveryTargets.push_back("255.255.255.255");
    }
    settings.name = "Pravion";
    Quorl::QuorlServer first;
    ASSERT_TRUE(first.Init(settings));
    // Only the name changes between the two starts; address, targets and times stay the same, as
    // with one shared settings file.
    settings.name = "QuorlNetMapper";
    Quorl::QuorlServer second;
    ASSERT_TRUE(second.Init(settings)) << "the second server on the machine starts too";
    // The first server holds the protocol's port, so the second has to listen on another.
    EXPECT_EQ(first.ListenPort(), Quorl::kServerPort);
    EXPECT_NE(second.ListenPort(), Quorl::kServerPort);
    ASSERT_TRUE(ZelTest::WaitUntil([&] {
        return first.Devices().size() == 1 && second.Devices().size() == 1 && first.Pool().getNumServers() == 1 &&
               second.Pool().getNumServers() == 1;
    }, 10s)) << first.Devices().size() << " " << second.Devices().size() << " " << first.Pool().getNumServers() << " "
             << second.Pool().getNumServers();
    EXPECT_EQ(first.Pool().getServer(0).name, "QuorlNetMapper");
    // The entry must carry the port the second really listens on, not the usual one, or messages
    // for it would end up at the first server itself.
    EXPECT_EQ(first.Pool().getServer(0).port, second.ListenPort());
    EXPECT_EQ(second.Pool().getServer(0).name, "Pravion");
    // Neither knows itself as another server.
    std::this_thread::sleep_for(300ms);
    // After 300 ms, about six more rounds, the count is still 1: a server's own requests, which
    // come from the same machine, must not add it to its own list.
    EXPECT_EQ(first.Pool().getNumServers(), 1);
    EXPECT_EQ(second.Pool().getNumServers(), 1);

    std::atomic<int> mappings{0};
    first.Pool().addNotification([&](uint32_t type, const std::string&) { mappings += type == Quorl::kMapping; });
    Quorl::QuorlMapping mapping;
    mapping.canvasWidth = 8;
    mapping.canvasHeight = 2;
    mapping.windows = {Place(11, 0, 4, 4, 0.5F)};
    // The mapping goes from the second server to the first, the one on the usual port; the
    // streaming then goes both ways, so the other port is reached as well.
    second.SetMapping(mapping);
    EXPECT_EQ(second.Pool().sendMapping(second, 0), 0);
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return mappings.load() == 1; }, 10s));
    EXPECT_EQ(first.GetMapping(), second.GetMapping());
    // The second takes the streaming back from the first and hands it over.
    EXPECT_EQ(first.Pool().sendStreamingState(first, 0, 1), 1);
    // A state of 1 sent to a peer starts the peer and stops the sender. Both flags are awaited
    // together, since they change on different servers.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return second.IsStreaming() && !first.IsStreaming(); }, 10s));
    EXPECT_EQ(second.Pool().sendStreamingState(second, 0, 1), 1);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return first.IsStreaming() && !second.IsStreaming(); }, 10s));
    const Quadrants picture;
    // The first server streams again after the second hand-over and plays the mapping it got from
    // the second; it never had one of its own.
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        first.SendFrame(picture.Bitmap());
        return controller.Syncs() > 0;
    }, 10s, 50ms));
    EXPECT_EQ(controller.LastFrame(0), (std::vector<uint8_t>{230, 20, 20, 230, 20, 20, 20, 200, 40, 20, 200, 40}));
}

// Each pair is the address both servers bind and whether the broadcast address is among the
// targets.
INSTANTIATE_TEST_SUITE_P(, QuorlServersOnOneMachineTest,
                         testing::Values(std::make_tuple("0.0.0.0", true), std::make_tuple("0.0.0.0", false),
                                         std::make_tuple("127.0.0.1", false)));

// A stand-in server that announces itself on the discovery port and takes
// connections on its server port without ever answering.
class MuteServer {
public:
    // The announced port is only a number in the request. With listen unset nothing takes
    // connections there, so a sender finds a closed port; with it set, the system completes
    // connections from the backlog although accept is never called, and the sender waits for an
    // answer that does not come.
    MuteServer(const std::string& address, uint16_t announcedPort, bool listen)
        : announce_(address, 3101)
        , address_(address)
        , port_(announcedPort)
    {
        if (listen) {
            listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in local = QuorlController::Endpoint(address, announcedPort);
            ::bind(listener_, reinterpret_cast<sockaddr*>(&local), sizeof local);
            ::listen(listener_, 4);
        }
    }
    ~MuteServer()
    {
        // -1 stands for never having listened.
        if (listener_ >= 0) {
            ::close(listener_);
        }
    }
    void Announce(const std::string& to)
    {
        std::vector<uint8_t> request;
        // The record is built by hand: 4 bytes of length, 4 of type, 4 of port and 32 of name make
        // 44, and type 1 is the discovery request.
        QuorlController::Put(request, 44);
        QuorlController::Put(request, 1);
        QuorlController::Put(request, port_);
        QuorlController::PutText(request, "Mute");
        announce_.SendTo(to, 3101, request);
    }
    // Sends raw bytes from the same discovery socket, so a test can pass garbled records as well.
    void Send(const std::string& to, const std::vector<uint8_t>& datagram) { announce_.SendTo(to, 3101, datagram); }

private:
    ZelTest::UdpEndpoint announce_;
    std::string address_;
    uint16_t port_;
    int listener_ = -1;
};

TEST_F(QuorlServerTest, ASecondSendWhileOneIsOpenAndAClosedPortFail)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    Quorl::QuorlServer editor;
    ASSERT_TRUE(editor.Init(Settings("Editor", kEditor)));
    MuteServer mute("127.0.0.6", 3100, true);
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        mute.Announce(kEditor);
        return editor.Pool().getNumServers() == 1;
    }, 10s, 50ms));
    // The first send succeeds and stays open, since the peer never answers. The second to the same
    // server is therefore refused with -2, and an index with no server gives -3.
    EXPECT_EQ(editor.Pool().sendMapping(editor, 0), 0);
    EXPECT_EQ(editor.Pool().sendMapping(editor, 0), -2);
    EXPECT_EQ(editor.Pool().sendMapping(editor, 5), -3);
    MuteServer closed("127.0.0.3", 3999, false);
    // Both announce on each try: the first would otherwise be dropped after 600 ms of silence, and
    // the indices below would shift.
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        closed.Announce(kEditor);
        mute.Announce(kEditor);
        return editor.Pool().getNumServers() == 2;
    }, 10s, 50ms));
    // The newcomer stands at index 1, after the one already known. A refused connection gives -3,
    // the same as an unknown index.
    EXPECT_EQ(editor.Pool().sendMapping(editor, 1), -3);
    // Here 0 means failure and 1 success, the reverse of what sendMapping's 0 says.
    EXPECT_EQ(editor.Pool().sendStreamingState(editor, 7, 1), 0);
}

// A server of this machine started again on another port (the media
// server's output does so while the editor holds the protocol's port) and
// gone before it knew the editor replaces its former entry, which answers no
// more: the mapping reaches the new one. Another address is another server.
TEST_F(QuorlServerTest, AServerOfThisMachineStartedAgainOnAnotherPortReplacesItsFormerEntry)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // Nothing is dropped for its silence while the test runs.
    Quorl::QuorlSettings settings = Settings("Editor", kEditor);
    // Longer than all the waits below together, so an entry can disappear only by being replaced,
    // not by timing out.
    settings.peerTimeoutMs = 60000;
    Quorl::QuorlServer editor;
    ASSERT_TRUE(editor.Init(settings));
    {
        // The block ends the first announcer before the next one is made on the same address and
        // discovery port.
        MuteServer gone("127.0.0.6", 3999, false);
        ASSERT_TRUE(ZelTest::WaitUntil([&] {
            gone.Announce(kEditor);
            return editor.Pool().getNumServers() == 1;
        }, 10s, 50ms));
    }
    MuteServer again("127.0.0.6", 3998, true);
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        // Same address, other port: the entry at index 0 must change its port in place, and the
        // count must stay at 1 instead of growing to 2.
        again.Announce(kEditor);
        return editor.Pool().getServer(0).port == 3998;
    }, 10s, 50ms));
    EXPECT_EQ(editor.Pool().getNumServers(), 1);
    // Only the new port has a listener, so a send that returns 0 shows the old port is no longer
    // used.
    EXPECT_EQ(editor.Pool().sendMapping(editor, 0), 0);
    // This one gives the same name, "Mute", but another address. It must be added beside the first
    // entry, which keeps port 3998.
    MuteServer elsewhere("127.0.0.7", 3997, false);
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        elsewhere.Announce(kEditor);
        return editor.Pool().getNumServers() == 2;
    }, 10s, 50ms));
    EXPECT_EQ(editor.Pool().getServer(0).port, 3998);
}

TEST_F(QuorlServerTest, TakingTheStreamingStopsTheOtherServerAndClosingIsAnnounced)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    std::atomic<int> states{0};
    std::atomic<int> closes{0};
    editor_.Pool().addNotification([&](uint32_t type, const std::string&) {
        states += type == Quorl::kSetState;
        closes += type == Quorl::kClose;
    });
    // Both flags are set against what is expected afterwards, so each server has to change for the
    // checks to pass.
    editor_.SetStreaming(true);
    player_.SetStreaming(false);
    EXPECT_EQ(editor_.Pool().sendStreamingState(editor_, 0, 1), 1);
    // The editor hears kSetState in reply to its own message. By then both servers must have
    // switched, so the flags are read without a further wait.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return states.load() == 1; }, 10s));
    EXPECT_TRUE(player_.IsStreaming());
    EXPECT_FALSE(editor_.IsStreaming());
    // A server that shuts down tells its peers with kClose. The editor must have removed it by the
    // time its notification has run, so the count is checked right after.
    player_.Shutdown();
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return closes.load() == 1; }, 10s));
    EXPECT_EQ(editor_.Pool().getNumServers(), 0);
}

TEST_F(QuorlServerTest, RefusedInputLeavesTheServerServing)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    MuteServer stranger("127.0.0.6", 3100, false);
    // Garbled: too short, a length that lies, an unknown type.
    stranger.Send(kPlayer, {1, 2, 3});
    // Claims 99 bytes in a datagram of 8, under the type of a discovery reply.
    stranger.Send(kPlayer, {0, 0, 0, 99, 0, 0, 0, 2});
    // A reply whose output count contradicts its length, and one with an
    // output of more than 65536 pixels.
    QuorlController::Config config = QuorlController::Node("127.0.0.6", 99, {{300, 300}});
    // 300 x 300 is 90000 pixels, over the bound of 65536. This controller only builds the reply;
    // the stranger sends it.
    QuorlController huge(config);
    std::vector<uint8_t> reply = huge.Reply();
    stranger.Send(kPlayer, reply);
    // The record ends with its one output, 8 bytes, and the count word stands before it. Byte size
    // - 9 is that word's lowest, so the reply now claims five outputs and holds one.
    reply[reply.size() - 9] = 5; // the output count
    stranger.Send(kPlayer, reply);
    // A 2 GB mapping message.
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to = QuorlController::Endpoint(kPlayer, 3100);
    ASSERT_EQ(::connect(socket, reinterpret_cast<sockaddr*>(&to), sizeof to), 0);
    std::vector<uint8_t> header;
    // 0x80000000 is 2 GB, far over the 16 MB bound, under type 1005, the mapping. Only these 8
    // bytes are sent, so the server has to refuse on the header alone, before making room for a
    // body.
    QuorlController::Put(header, 0x80000000u);
    QuorlController::Put(header, 1005);
    ASSERT_EQ(::send(socket, header.data(), header.size(), MSG_NOSIGNAL), 8);
    char byte = 0;
    // recv gives 0 when the other side has closed. A server waiting for the rest of the message
    // would leave this call hanging.
    EXPECT_EQ(::recv(socket, &byte, 1, 0), 0) << "the connection is closed at once";
    ::close(socket);
    std::this_thread::sleep_for(200ms);
    // Device 99 was in both bad replies, so its absence shows that neither was taken, not even in
    // part.
    for (const auto& device : player_.Devices()) {
        EXPECT_NE(device.deviceId, 99u);
    }
    // Serving goes on: a mapping is still taken and played.
    editor_.SetMapping(Mapping());
    // The same port that just refused a connection must take the next one.
    EXPECT_EQ(editor_.Pool().sendMapping(editor_, 0), 0);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return player_.GetMapping() == editor_.GetMapping(); }, 10s));
}

TEST_F(QuorlServerTest, AControllerThatCannotTakeAFrameMissesItAndTheOthersGoOn)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    // 256 x 256 is exactly the bound of 65536 pixels, so the output is still accepted. A frame for
    // it has 196608 bytes of pixels, enough for a few unread ones to fill the connection's
    // buffers.
    QuorlController big(QuorlController::Node("127.0.0.6", 31, {{256, 256}}));
    ASSERT_TRUE(big.IsBound());
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return player_.Devices().size() == 5; }, 10s));
    Quorl::QuorlMapping mapping = Mapping();
    // 256 x 256 LEDs over the whole 8 x 2 canvas.
    Quorl::QuorlSamplingWindow whole = Place(31, 0, 256, 4, 1);
    // Place makes a window one row high, so the height and both map sizes are set anew; the centre
    // (4, 1) is already the middle of the canvas.
    whole.pixelHeight = 256;
    whole.mapWidth = 8 * 256;
    whole.mapHeight = 2 * 256;
    mapping.windows.push_back(whole);
    player_.SetMapping(mapping);
    // Stalled before the first frame, so the 60 frames, nearly 12 MB for this output, pile up
    // unread.
    big.SetStalled(true);
    const Quadrants picture;
    constexpr int kFrames = 60;
    for (int i = 0; i < kFrames; ++i) {
        player_.SendFrame(picture.Bitmap());
        std::this_thread::sleep_for(5ms);
    }
    // Frames the stalled controller has no room for are dropped and counted; SendFrame must not
    // wait for it.
    EXPECT_GT(player_.MissedFrames(), 0u);
    // Exactly one sync for each frame sent: the stalled controller may cost the others neither a
    // frame nor its sync.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return controllers_[0]->Syncs() == kFrames; }, 10s))
        << controllers_[0]->Syncs();
    // Once it reads again, whole frames reach it: the stream was never cut.
    big.SetStalled(false);
    // A frame dropped halfway would leave the stream out of step and later records unreadable. A
    // full 196608-byte frame after the stall shows that frames were left out only as a whole.
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        player_.SendFrame(picture.Bitmap());
        return big.Syncs() > 0 && big.LastFrame(0).size() == 256u * 256u * 3u;
    }, 10s, 20ms));
    const std::vector<uint8_t> frame = big.LastFrame(0);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 3), (std::vector<uint8_t>{230, 20, 20}));
}

TEST_F(QuorlServerTest, SilentControllersAndServersAreDropped)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    controllers_[1]->SetSilent(true);
    // Device 12 has one output, so one entry goes once the 600 ms have passed. It comes back by
    // answering a later round, with nothing restarted.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return editor_.Devices().size() == 3; }, 10s));
    controllers_[1]->SetSilent(false);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return editor_.Devices().size() == 4; }, 10s));
    // Cleared while nobody answers (a reply would otherwise come in between), then found again.
    for (auto& controller : controllers_) {
        controller->SetSilent(true);
    }
    // A reply already on its way lands first.
    std::this_thread::sleep_for(500ms);
    // The 500 ms above are shorter than the 600 ms timeout, so it is this call that empties the
    // list and not the silence.
    editor_.ClearDevices();
    EXPECT_TRUE(editor_.Devices().empty());
    for (auto& controller : controllers_) {
        controller->SetSilent(false);
    }
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return editor_.Devices().size() == 4; }, 10s)) << "found again";
}

TEST_F(QuorlServerTest, NodeSettingsReachTheConfigurableNode)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    // The node's groups and formats come with its reply.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return editor_.Nodes().size() == 1; }, 10s));
    // Nodes() holds configurable controllers only, so device 13 is its sole entry.
    const Quorl::QuorlNodeInfo node = editor_.Nodes()[0];
    EXPECT_EQ(node.ip, "127.0.0.4");
    EXPECT_EQ(node.reply.groupSize, 2u);
    // One output in groups of two still needs a group of its own, the last being allowed to hold
    // fewer.
    ASSERT_EQ(node.reply.groups.size(), 1u);
    EXPECT_EQ(node.reply.groups[0].componentOrder, "RGB");
    ASSERT_EQ(node.reply.formats.size(), 3u);
    EXPECT_EQ(node.reply.formats[2], (Quorl::NodeFormat{5, "Clocked"}));
    Quorl::NodeSettings settings;
    settings.groups = {{5, "GRB"}};
    // Two lengths, though the node had one output so far. Its later replies list both, and the
    // editor's devices for it grow from one to two.
    settings.outputLengths = {6, 3};
    // Device 12 is known to the editor and answers discovery; it is refused only because its reply
    // does not call it configurable.
    EXPECT_FALSE(editor_.SendNodeSettings("127.0.0.3", 12, settings)) << "not a configurable node";
    EXPECT_TRUE(editor_.SendNodeSettings("127.0.0.4", 13, settings));
    // The editor's copy changes with the send, before the node can have answered, so a caller sees
    // its own settings straight away.
    EXPECT_EQ(editor_.Nodes()[0].reply.groups[0], (Quorl::NodeGroup{5, "GRB"})) << "taken at once";
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return controllers_[2]->OutputLengths() == std::vector<uint32_t>{6, 3}; }, 10s));
    EXPECT_EQ(controllers_[2]->Groups(), (std::vector<QuorlController::Group>{{5, "GRB"}}));
    // The node's next replies say the same.
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        // Counts the outputs of device 13 that have the new width, 6 for the first and 3 for the
        // second. Both must match in the same listing.
        int found = 0;
        for (const auto& device : editor_.Devices()) {
            found += device.deviceId == 13 && device.pixelWidth == (device.output == 0 ? 6u : 3u);
        }
        return found == 2;
    }, 10s));
    // Some six more rounds of replies, to see that none of them brings the old settings back.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(editor_.Nodes()[0].reply.groups[0], (Quorl::NodeGroup{5, "GRB"}));
}

// A node answers a request that reached it before new settings with what it
// had: such replies leave the settings sent shown, until a reply shows them;
// a node that never takes them is shown as it answers once it had time to.
TEST_F(QuorlServerTest, RepliesFromBeforeANodeTookItsSettingsLeaveThemShown)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return editor_.Nodes().size() == 1; }, 10s));
    QuorlController& node = *controllers_[2];
    // Both helpers ask the server afresh on each call, so they can be used while waiting for a
    // change.
    const auto shown = [&] { return editor_.Nodes()[0].reply.groups[0]; };
    const auto lengths = [&] {
        std::vector<uint32_t> widths;
        // Nodes() returns its list by value here, so the entry is kept in a named copy; a loop
        // straight over its outputs could run on a list already destroyed.
        const Quorl::QuorlNodeInfo info = editor_.Nodes()[0];
        for (const Quorl::ReplyOutput& output : info.reply.outputs) {
            widths.push_back(output.pixelWidth);
        }
        return widths;
    };
    // While held, the node goes on answering discovery but with its old settings, as if the new
    // ones had not reached it.
    node.HoldSettings(true);
    Quorl::NodeSettings settings;
    settings.groups = {{5, "GRB"}};
    settings.outputLengths = {7};
    ASSERT_TRUE(editor_.SendNodeSettings("127.0.0.4", 13, settings));
    // Ten discovery rounds of replies with the old settings.
    std::this_thread::sleep_for(500ms);
    // The old replies must change neither the groups nor the output lengths shown.
    EXPECT_EQ(shown(), (Quorl::NodeGroup{5, "GRB"}));
    EXPECT_EQ(lengths(), (std::vector<uint32_t>{7}));
    // Released, the node takes the settings and its replies agree with what is shown. From here on
    // the shown group is the node's own answer, which the next part falls back to.
    node.HoldSettings(false);
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(shown(), (Quorl::NodeGroup{5, "GRB"})) << "the node's own replies";

    // Never taken: the node's own, once it had the time.
    node.HoldSettings(true);
    settings.groups = {{1, "BGR"}};
    ASSERT_TRUE(editor_.SendNodeSettings("127.0.0.4", 13, settings));
    EXPECT_EQ(shown(), (Quorl::NodeGroup{1, "BGR"}));
    // The node still says 5, "GRB". The editor may show the unanswered 1, "BGR" only for a limited
    // time and must then return to the node's answer; how long that takes is left open within the
    // 10 s.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return shown() == Quorl::NodeGroup{5, "GRB"}; }, 10s, 20ms));
}

TEST(QuorlWireTest, NodeRecordsThatContradictThemselvesAreRefused)
{
    ZEL_TEST_IN_PRIVATE_NETWORK(); // the node binds its ports
    QuorlController node(QuorlController::Node("127.0.0.1", 13, {{3, 1}, {3, 1}, {3, 1}}, true));
    std::vector<uint8_t> reply = node.Reply();
    const auto decoded = Quorl::DecodeDiscoveryReply(reply);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->groups.size(), 2u) << "three outputs in groups of two";
    std::string why;
    // The format count, then the group size, made to lie.
    std::vector<uint8_t> lying = reply;
    // The offset of the format count: 8 of header, 16 for four words, 64 for two names, 28 for the
    // colour layout (a count and six codes), 4 for the output count, 3 * 8 for the outputs and 4
    // for the group size, 148 in all.
    const size_t formatsAt = 8 + 16 + 64 + 28 + 4 + 3 * 8 + 4;
    // Integers are big-endian, so the fourth byte is the lowest: the count goes from 3 to 4 while
    // the record holds three formats.
    lying[formatsAt + 3] = 4;
    EXPECT_FALSE(Quorl::DecodeDiscoveryReply(lying, &why));
    EXPECT_EQ(why, "a format count that does not match its length");
    lying = reply;
    // The byte before the format count is the lowest of the group size, which becomes 0. Outputs
    // cannot be split into groups of none.
    lying[formatsAt - 1] = 0;
    EXPECT_FALSE(Quorl::DecodeDiscoveryReply(lying, &why));
    lying = reply;
    // 36 bytes are one group, a format word and a 32-byte text. The length word is then set to the
    // shorter size, so the record agrees with its length and is refused for the missing group.
    lying.resize(lying.size() - 36);
    Quorl::StoreWord(lying.data(), static_cast<uint32_t>(lying.size()));
    EXPECT_FALSE(Quorl::DecodeDiscoveryReply(lying, &why)) << "a group short";
    // Settings: a group count past the bytes.
    Quorl::NodeSettings settings;
    settings.groups = {{1, "RGB"}};
    settings.outputLengths = {4};
    std::vector<uint8_t> message = Quorl::Encode(settings);
    const auto back = Quorl::DecodeNodeSettings(message);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->groups, settings.groups);
    // Byte 11 is the lowest of the word after the header, the group count. It now says two groups
    // where one was written.
    message[11] = 2;
    EXPECT_FALSE(Quorl::DecodeNodeSettings(message));
}

TEST(QuorlMappingFileTest, ASavedMappingLoadsAndSavesAgainByteForByte)
{
    ZelTest::TempDir dir;
    Quorl::QuorlMapping mapping;
    mapping.canvasWidth = 640;
    mapping.canvasHeight = 360;
    mapping.bilinear = 1;
    // Fractions, a negative turn, a flip and a second output are included so that a field lost or
    // rounded on the way would show in the comparisons.
    mapping.windows = {Place(11, 0, 170, 100.5F, 20, 33), Place(12, 1, 64, 300, 200, -90)};
    mapping.windows[1].horizontalFlip = 1;
    mapping.windows[1].segment = 2;
    // An unmapped segment keeps its window with no map size.
    mapping.windows.push_back(Place(12, 1, 30, 0, 0));
    mapping.windows.back().mapWidth = 0;
    mapping.windows.back().mapHeight = 0;
    mapping.windows.back().segment = 3;
    mapping.windows[0].templateId = 2;
    mapping.windows[0].templateX = 1;
    mapping.templates = {{2, 25600, 5120, 30, 4, 2, 1280, 768, 1, 0, 1, 0, 0},
                         {3, -256, 0, 0, 1, 1, 256, 256, 0, 2, 0, 1, 1}};
    mapping.divisors = {{12, 7, 4, 0}};
    // The fields were set directly, and the corners do not follow them on their own. They are
    // worked out here, after the last change, so that they match before the mapping is saved and
    // compared.
    for (auto& window : mapping.windows) {
        window.UpdateCorners();
    }
    // Into a library that has no folder for it yet, as a first mapping goes.
    const std::filesystem::path file = dir.path() / "QuorlNet" / "a.qrl";
    ASSERT_EQ(Quorl::WriteMappingFile(file, mapping), 0);
    const auto loaded = Quorl::ReadMappingFile(file);
    ASSERT_TRUE(loaded);
    // Saving what was loaded and comparing the bytes shows that reading loses nothing that writing
    // puts down. The comparison with the first mapping below also catches a field that is never
    // written at all.
    ASSERT_EQ(Quorl::WriteMappingFile(dir.path() / "b.qrl", *loaded), 0);
    EXPECT_EQ(ZelTest::ReadFileBytes(file), ZelTest::ReadFileBytes(dir.path() / "b.qrl"));
    EXPECT_EQ(loaded->canvasWidth, 640);
    EXPECT_EQ(loaded->windows[1].rotation, -90);
    EXPECT_EQ(loaded->windows[1].segment, 2);
    EXPECT_EQ(*loaded, mapping);
    // The message carries the same windows; templates and divisors stay
    // with the editor.
    const auto decoded = Quorl::DecodeMapping(Quorl::EncodeMapping(*loaded));
    ASSERT_TRUE(decoded);
    // The expected mapping is the loaded one without templates and divisors, so canvas size,
    // filter and windows must all survive the message.
    Quorl::QuorlMapping played = *loaded;
    played.templates.clear();
    played.divisors.clear();
    EXPECT_EQ(*decoded, played);
}

TEST(QuorlMappingFileTest, AnUnreadableFileIsKeptAsBad)
{
    ZelTest::TempDir dir;
    // In turn: no XML, another root element, a canvas of no width, a window and a template without
    // their other attributes, and a divisor with a count of 0.
    const std::vector<std::string> texts = {"not xml", "<Other/>", "<QuorlMapping width=\"0\" height=\"5\"/>",
                                            "<QuorlMapping width=\"5\" height=\"5\"><Window mapWidth=\"1\"/></QuorlMapping>",
                                            "<QuorlMapping width=\"5\" height=\"5\"><Template id=\"1\"/></QuorlMapping>",
                                            "<QuorlMapping width=\"5\" height=\"5\"><Divisor deviceId=\"1\" "
                                            "manufacturerId=\"7\" count=\"0\" horizontal=\"1\"/></QuorlMapping>"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The stream is a temporary and closes at the end of this statement, so the text is on
        // disk before the file is read.
        std::ofstream(dir.path() / "m.qrl") << text;
        EXPECT_FALSE(Quorl::ReadMappingFile(dir.path() / "m.qrl"));
        // The file is moved aside, not copied: its old name is free for a new mapping and its
        // content stays for whoever wants to look at it.
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "m.qrl"));
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "m.qrl.bad"));
        // Removed so that the next text's .bad file can only come from its own round.
        std::filesystem::remove(dir.path() / "m.qrl.bad");
    }
}

} // namespace
