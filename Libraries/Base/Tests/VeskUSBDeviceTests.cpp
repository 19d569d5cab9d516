/*
 * Drives the Vesk USB-DMX device class against a simulated widget on a pseudo-terminal. The device
 * runs through Init, Start, Stop and Uninit, while the widget parses the bytes it receives,
 * replies to the parameter request and notes whether DMX input is wanted. Tests compare the exact
 * request bytes, the serial settings and the values that frames leave in the controller channels.
 * Frames are sent only after the widget has seen the input request, which tests await through
 * Streaming.
 */
#include <gtest/gtest.h>

#include <termios.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Services/Controllers/ControllerService.h"
#include "SystemAdapters/Linux/DMX/LinuxVeskUSBDevice.h"
#include "SystemAdapters/Linux/DMX/LinuxVeskUSBService.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/PollUntil.h"
#include "ZelTest/ScriptedSerialDevice.h"
#include "ZelTest/WaitUntil.h"

namespace {

using ZelTest::Bytes;
using ZelTest::Joined;
using ZelTest::PollUntil;
using namespace std::chrono_literals;

// A packet as the widget's protocol lays it out, checksums computed here.
Bytes Packet(uint8_t type, const Bytes& payload)
{
    // Start byte, type, then the payload length with the low byte first: 512 bytes give 0x00,
    // 0x02.
    Bytes packet = {0xA5, type, static_cast<uint8_t>(payload.size() & 0xFF), static_cast<uint8_t>(payload.size() >> 8)};
    packet.push_back(static_cast<uint8_t>(packet[0] + packet[1] + packet[2] + packet[3])); // header sum
    packet.insert(packet.end(), payload.begin(), payload.end());
    // This sum runs over the header sum too. For type 4 without payload the header gives A5 + 04 =
    // A9, and the packet gives A9 + A9 = 152 hexadecimal, of which 52 is kept.
    uint8_t sum = 0;
    for (uint8_t byte : packet) {
        sum = static_cast<uint8_t>(sum + byte);
    }
    packet.push_back(sum); // packet sum
    return packet;
}

// Literal bytes, so comparisons with them do not depend on Packet being right.
const Bytes kDmxStop = {0xA5, 0x08, 0x00, 0x00, 0xAD, 0x5A};
const Bytes kGetParams = {0xA5, 0x14, 0x00, 0x00, 0xB9, 0x72};
const Bytes kDmxIn = {0xA5, 0x04, 0x00, 0x00, 0xA9, 0x52};

// A Vesk widget on a pseudo-terminal: answers the parameter request and
// follows the DMX input requests.
class VeskWidget {
public:
    explicit VeskWidget(Bytes parameters = {3, 7, 1, 0x34, 0x12})
        : parameters_(std::move(parameters))
    {
    }

    const std::string& Path() const { return device_.Path(); }
    termios Attributes() const { return device_.Attributes(); }
    Bytes Received() { return device_.Received(); }
    std::vector<ZelTest::ScriptedSerialDevice::Discard> Discards() { return device_.Discards(); }
    bool Streaming() const { return streaming_; }
    void Send(const Bytes& bytes) { device_.Send(bytes); }

private:
    void Answer(Bytes& pending, ZelTest::ScriptedSerialDevice& device)
    {
        // Six bytes are the smallest packet: five of header and one final sum. An incomplete
        // packet stays in pending until more bytes arrive.
        while (pending.size() >= 6 && pending[0] == 0xA5) {
            const std::size_t length = pending[2] | (pending[3] << 8);
            if (pending.size() < length + 6) {
                return;
            }
            const uint8_t type = pending[1];
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(length) + 6);
            // These types are decimal: 20 is the 0x14 of kGetParams, and its reply is type 21, or
            // 0x15.
            if (type == 20) {
                device.Send(Packet(21, parameters_));
            } else if (type == 4) {
                streaming_ = true;
            } else if (type == 8) {
                streaming_ = false;
            }
        }
    }

    const Bytes parameters_;
    // Atomic because the device's handler changes it while a test polls it.
    std::atomic<bool> streaming_{false};
    // Declared last so that the members used by the handler exist before the device can call it,
    // and are destroyed after the device.
    ZelTest::ScriptedSerialDevice device_{[this](Bytes& pending, ZelTest::ScriptedSerialDevice& device) {
        Answer(pending, device);
    }};
};

std::wstring Wide(const std::string& text)
{
    // Widens character by character, which is enough for ASCII text such as a terminal path.
    return std::wstring(text.begin(), text.end());
}

TEST(VeskUSBDevice, ThePacketForDmxInputHasItsPublishedSums)
{
    const std::string packet = LinuxVeskUSBDevice::BuildPacket(LinuxVeskUSBDevice::kPacketDmxIn, nullptr, 0);
    EXPECT_EQ(Bytes(packet.begin(), packet.end()), kDmxIn);
}

TEST(VeskUSBDevice, InitSetsThePortTo57600EightNoneOneRawAndReadsTheParameters)
{
    VeskWidget widget;
    // Read before Init changes the port, for the comparison after Uninit. The temporary lives
    // until the end of the statement, so taking its address for this call is valid.
    const speed_t before = cfgetospeed(&static_cast<const termios&>(widget.Attributes()));
    LinuxVeskUSBDevice device(L"Vesk USB-DMX " + Wide(widget.Path()), Wide(widget.Path()), L"Vesk USB-DMX");
    ASSERT_TRUE(device.Init());
    EXPECT_EQ(device.GetInterfaceKind(), 2);
    EXPECT_EQ(device.GetWidgetParameters(), (VeskUSBDevice::WidgetParameters{3, 7, 1, 0x34, 0x12}));
    // The stop request goes out ahead of the parameter request, so a widget still streaming is
    // silenced before its reply is awaited.
    EXPECT_EQ(widget.Received(), Joined({kDmxStop, kGetParams}));

    const termios attributes = widget.Attributes();
    EXPECT_EQ(cfgetispeed(&attributes), B57600);
    EXPECT_EQ(cfgetospeed(&attributes), B57600);
    EXPECT_EQ(attributes.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    // No parity, one stop bit and no hardware flow control.
    EXPECT_EQ(attributes.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(attributes.c_cflag & CLOCAL, 0u);
    EXPECT_NE(attributes.c_cflag & CREAD, 0u);
    EXPECT_EQ(attributes.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(attributes.c_iflag & (IXON | IXOFF | IXANY | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(attributes.c_oflag & OPOST, 0u);
    // With these two values a read on the port waits until at least one byte is there, without a
    // timer.
    EXPECT_EQ(attributes.c_cc[VMIN], 1);
    EXPECT_EQ(attributes.c_cc[VTIME], 0);

    device.Uninit();
    const termios restored = widget.Attributes();
    EXPECT_EQ(cfgetospeed(&restored), before);
}

TEST(VeskUSBDevice, FramesFillUniverseZeroAndAShortFrameLeavesTheRest)
{
    VeskWidget widget;
    LinuxVeskUSBDevice device(L"Vesk USB-DMX " + Wide(widget.Path()), Wide(widget.Path()), L"Vesk USB-DMX");
    ASSERT_TRUE(device.Init());
    ASSERT_TRUE(device.Start());
    // The last number of the path is the channel, counted from 1, so channel 512 is payload index
    // 511.
    Channel* first = ControllerService::Instance()->GetChannel(L"dmx:0:0:1");
    Channel* last = ControllerService::Instance()->GetChannel(L"dmx:0:0:512");
    Channel* c24 = ControllerService::Instance()->GetChannel(L"dmx:0:0:24");
    Channel* c25 = ControllerService::Instance()->GetChannel(L"dmx:0:0:25");
    ASSERT_TRUE(first && last && c24 && c25);
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return widget.Streaming(); }));

    // Channel values are the byte divided by 255: 51 gives 0.2 and 255 gives 1.0.
    Bytes frame(512, 51);
    frame[511] = 255;
    // Noise, then a start byte followed by another type, then the frame.
    widget.Send(Joined({{0x00, 0x13, 0xA5, 0x15}, Packet(5, frame)}));
    EXPECT_TRUE(PollUntil(last, 1.0f));
    EXPECT_EQ(first->GetValue(), 0.2f);

    // Channels 1 to 24 move to 102 / 255 = 0.4, while channel 25 keeps the 0.2 of the full frame.
    widget.Send(Packet(5, Bytes(24, 102)));
    EXPECT_TRUE(PollUntil(c24, 0.4f));
    EXPECT_EQ(first->GetValue(), 0.4f);
    EXPECT_EQ(c25->GetValue(), 0.2f);

    device.Stop();
    EXPECT_FALSE(device.IsOpen());
    // Waits because the widget may receive the last request a moment after Stop has returned.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return widget.Received() == Joined({kDmxStop, kGetParams, kDmxIn, kDmxStop}); }));
    device.Uninit();
}

// Bytes a former session left unsent must not reach the widget ahead of a
// request; a discard that came after a request was written could lose it.
TEST(VeskUSBDevice, PendingOutputIsDiscardedBeforeTheFirstRequestOfInitAndOfTheReader)
{
    VeskWidget widget;
    LinuxVeskUSBDevice device(L"Vesk USB-DMX " + Wide(widget.Path()), Wide(widget.Path()), L"Vesk USB-DMX");
    ASSERT_TRUE(device.Init());
    ASSERT_TRUE(device.Start());
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return widget.Streaming(); }));
    device.Stop();
    device.Uninit();
    // The whole exchange must have arrived before the discards are read, or the list might be
    // incomplete.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return widget.Received() == Joined({kDmxStop, kGetParams, kDmxIn, kDmxStop}); }));

    // Where the widget had received that many bytes when it learnt of each discard of output.
    std::vector<std::size_t> outputDiscards;
    for (const ZelTest::ScriptedSerialDevice::Discard& discard : widget.Discards()) {
        if (discard.what.output) {
            outputDiscards.push_back(discard.received);
        }
    }
    // The first discard comes at 0 bytes, ahead of Init's stop request. The second comes at 6 + 6
    // = 12 bytes, ahead of the reader's input request.
    EXPECT_EQ(outputDiscards, (std::vector<std::size_t>{0, kDmxStop.size() + kGetParams.size()}));
}

TEST(VeskUSBDevice, FramesWithWrongSumsAreDropped)
{
    ZelTest::CapturedLog log;
    VeskWidget widget;
    LinuxVeskUSBDevice device(L"Vesk USB-DMX " + Wide(widget.Path()), Wide(widget.Path()), L"Vesk USB-DMX");
    ASSERT_TRUE(device.Init());
    ASSERT_TRUE(device.Start());
    Channel* first = ControllerService::Instance()->GetChannel(L"dmx:0:0:1");
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return widget.Streaming(); }));

    Bytes badHeader = Packet(5, {200});
    // Flipping one bit of the header sum is enough to make it differ from the computed one.
    badHeader[4] ^= 1;
    Bytes badPacket = Packet(5, {201});
    badPacket.back() ^= 1;
    // The good frame comes last, so once its value shows, the two bad ones have been dealt with.
    // They carry 200 and 201, which could not give 0.2.
    widget.Send(Joined({badHeader, badPacket, Packet(5, {51})}));
    EXPECT_TRUE(PollUntil(first, 0.2f));
    device.Stop();
    device.Uninit();
    const std::string text = log.Text();
    EXPECT_NE(text.find("Vesk DMX-USB: CRC Header error in VeskUSB"), std::string::npos);
    EXPECT_NE(text.find("Vesk DMX-USB: CRC error in VeskUSB"), std::string::npos);
}

TEST(VeskUSBDevice, AParameterReplyOfTheWrongSizeFailsInit)
{
    ZelTest::CapturedLog log;
    // Four bytes where five are expected. Packet still gives the reply correct sums, so the size
    // alone is at fault.
    VeskWidget widget({1, 2, 3, 4});
    LinuxVeskUSBDevice device(L"Vesk USB-DMX " + Wide(widget.Path()), Wide(widget.Path()), L"Vesk USB-DMX");
    EXPECT_FALSE(device.Init());
    EXPECT_NE(log.Text().find("The parameter structure size is not valid."), std::string::npos);
}

TEST(VeskUSBService, PortsThatAreNotUsbSerialConvertersAreNeverOpened)
{
    VeskWidget widget;
    LinuxVeskUSBService service([&] { return std::vector<SerialPortInfo>{{widget.Path(), "USB-DMX", ""}}; });
    // A scan that finds no device still returns true.
    ASSERT_TRUE(service.ScanDevices(L"Vesk USB-DMX"));
    EXPECT_TRUE(service.GetDevices().empty());
    // A live widget sits behind the offered path, so a request sent by an attempted Init would
    // show up here.
    EXPECT_TRUE(widget.Received().empty());
}

} // namespace
