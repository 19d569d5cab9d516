/*
 * Runs the Enttec Pro service and device against a scripted widget on a pseudo-terminal, so that
 * real bytes travel both ways without hardware. A scan opens the matching ports and asks each
 * widget for its parameters and serial number; a started device then switches the widget to
 * reporting changes and turns its messages into channel values. The tests compare the bytes the
 * widget received and the values that reach the channels. Since bytes arrive with a delay, they
 * wait for a condition before they compare. The last test replaces the port with a driver whose
 * reads fail, to measure the pause between retries.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Services/Controllers/ControllerService.h"
#include "SystemAdapters/Linux/DMX/LinuxD2XX.h"
#include "SystemAdapters/WXW/DMX/WXWEnttecProD2XXService.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/OpenD2XX.h"
#include "ZelTest/PollUntil.h"
#include "ZelTest/ScriptedSerialDevice.h"
#include "ZelTest/WaitUntil.h"

namespace {

using ZelTest::Bytes;
using ZelTest::Joined;
using ZelTest::PollUntil;
using namespace std::chrono_literals;

// An Enttec widget on a pseudo-terminal: answers the parameter and serial
// number requests and follows the reporting mode it is asked for.
class ScriptedWidget {
public:
    explicit ScriptedWidget(bool answers = true)
        : answers_(answers)
    {
    }

    const std::string& Path() const { return device_.Path(); }
    Bytes Received() { return device_.Received(); }
    bool Reporting() const { return reportingChanges_; }
    void Send(const Bytes& bytes) { device_.Send(bytes); }

private:
    // Whole requests: 7E, label, length low and high, data, E7.
    void Answer(Bytes& pending, ZelTest::ScriptedSerialDevice& device)
    {
        // One chunk may hold several requests, so the loop goes on until the buffer runs short.
        // Five bytes are the smallest whole request: four of header and the closing E7, with no
        // data.
        while (pending.size() >= 5 && pending[0] == 0x7E) {
            // The low byte comes first: 02 00 gives 2, and the whole request then takes 2 + 5 = 7
            // bytes.
            const std::size_t length = pending[2] | (pending[3] << 8);
            // An incomplete request stays in the buffer until the rest has arrived.
            if (pending.size() < length + 5) {
                return;
            }
            const uint8_t label = pending[1];
            const Bytes data(pending.begin() + 4, pending.begin() + 4 + static_cast<long>(length));
            // Label and data are copied out before this, since erasing shifts the bytes they were
            // read from.
            pending.erase(pending.begin(), pending.begin() + static_cast<long>(length) + 5);
            // The mode is followed even by a widget that doesn't answer. Data 1 asks for changes
            // only, 0 for every frame.
            if (label == 8 && data.size() == 1) {
                reportingChanges_ = data[0] == 1;
            }
            if (answers_ && label == 3) {
                // Firmware 1.68, break 9, mark-after-break 1, 40 packets a second.
                device.Send({0x7E, 0x03, 0x05, 0x00, 0x44, 0x01, 0x09, 0x01, 0x28, 0xE7});
            } else if (answers_ && label == 10) {
                device.Send({0x7E, 0x0A, 0x04, 0x00, 0x12, 0x34, 0x56, 0x78, 0xE7});
            }
        }
    }

    const bool answers_;
    // Written while a request is being answered and polled by the test through `Reporting`, hence
    // atomic.
    std::atomic<bool> reportingChanges_{false};
    // Declared last because its callback uses the members above: they are constructed before it
    // and destroyed after it.
    ZelTest::ScriptedSerialDevice device_{[this](Bytes& pending, ZelTest::ScriptedSerialDevice& device) {
        Answer(pending, device);
    }};
};

// Shortens the waits of the dialogue with the widget so that tests finish quickly.
// `afterReadError` keeps its default; the test that measures it sets its own value.
EnttecPauses QuickPauses()
{
    EnttecPauses pauses;
    pauses.afterOpen = 1ms;
    pauses.step = 1ms;
    pauses.reply = 1ms;
    pauses.resend = 1ms;
    pauses.afterClose = 1ms;
    return pauses;
}

std::shared_ptr<LinuxD2XX> Driver(std::vector<SerialPortInfo> ports)
{
    // The lambda holds its own copy of the port list and returns the same ports whenever the
    // driver asks.
    return std::make_shared<LinuxD2XX>([ports] { return ports; });
}

// Requests as they must appear on the wire, framing included. The widget's received bytes are
// compared with these joined in the order of sending.
const Bytes kGetWidgetParams = {0x7E, 0x03, 0x02, 0x00, 0x00, 0x00, 0xE7};
const Bytes kGetSerialNumber = {0x7E, 0x0A, 0x00, 0x00, 0xE7};
const Bytes kReportChanges = {0x7E, 0x08, 0x01, 0x00, 0x01, 0xE7};
const Bytes kReportEveryFrame = {0x7E, 0x08, 0x01, 0x00, 0x00, 0xE7};

TEST(EnttecProService, OneWidgetIsNamedAfterTheDriverAndOtherChipsAreLeftOut)
{
    ScriptedWidget widget;
    WXWEnttecProD2XXService service(Driver({{"/dev/enttec-none-1", "Crystalfontz CFA-635", ""},
                                            {widget.Path(), "DMX USB PRO", "EN123456"},
                                            {"/dev/enttec-none-2", "ft232r usb uart", ""}}),
                                    QuickPauses());
    ASSERT_TRUE(service.ScanDevices(L"Enttec Pro USB-DMX"));
    ASSERT_EQ(service.GetDevices().size(), 1u);
    auto& device = dynamic_cast<WXWEnttecProD2XXDevice&>(*service.GetDevices()[0]);
    EXPECT_EQ(device.GetDeviceName(), L"Enttec Pro USB-DMX (D2XX)");
    // The index is the position in the driver's whole list, not among the widgets found: the
    // display at 0 is skipped but still counts.
    EXPECT_EQ(device.GetDeviceIndex(), 1);
    EXPECT_EQ(device.GetInterfaceKind(), 1);
    EXPECT_EQ(device.GetWidgetParameters(), (DMXEnttecProDevice::WidgetParameters{0x44, 0x01, 9, 1, 40}));
    // Asked for its parameters, then (firmware high byte 1) for its serial number.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return widget.Received() == Joined({kGetWidgetParams, kGetSerialNumber}); }));
}

TEST(EnttecProService, SeveralWidgetsAreNumberedInIndexOrder)
{
    ScriptedWidget first;
    ScriptedWidget second;
    WXWEnttecProD2XXService service(Driver({{first.Path(), "DMX USB PRO", ""}, {second.Path(), "DMX USB PRO", ""}}),
                                    QuickPauses());
    ASSERT_TRUE(service.ScanDevices(L"Enttec Pro USB-DMX"));
    ASSERT_EQ(service.GetDevices().size(), 2u);
    // The number in brackets starts at 1 and appears only when there is more than one widget; a
    // single one keeps the plain name.
    EXPECT_EQ(service.GetDevices()[0]->GetDeviceName(), L"Enttec Pro USB-DMX (D2XX) (1)");
    EXPECT_EQ(service.GetDevices()[1]->GetDeviceName(), L"Enttec Pro USB-DMX (D2XX) (2)");
}

TEST(EnttecProService, AWidgetThatDoesNotAnswerIsListedWithoutParametersOrSerialNumber)
{
    // Created before the scan, since the message it looks for is logged during the scan.
    ZelTest::CapturedLog log;
    ScriptedWidget silent(false);
    WXWEnttecProD2XXService service(Driver({{silent.Path(), "DMX USB PRO", ""}}), QuickPauses());
    ASSERT_TRUE(service.ScanDevices(L"Enttec Pro USB-DMX"));
    ASSERT_EQ(service.GetDevices().size(), 1u);
    auto& device = dynamic_cast<WXWEnttecProD2XXDevice&>(*service.GetDevices()[0]);
    EXPECT_EQ(device.GetWidgetParameters(), DMXEnttecProDevice::WidgetParameters{});
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return silent.Received().size() >= kGetWidgetParams.size(); }));
    // Without an answer the parameters are requested just once and the serial number isn't
    // requested at all.
    EXPECT_EQ(silent.Received(), kGetWidgetParams);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Enttec USB Pro D2XX: Failed to receive GET_WIDGET_PARAMS packet..."), std::string::npos);
}

TEST(EnttecProService, AMissingPortIsNotListed)
{
    WXWEnttecProD2XXService service(Driver({{"/nonexistent/enttec", "DMX USB PRO", ""}}), QuickPauses());
    // The scan itself still succeeds when a port can't be opened; its device is simply absent.
    ASSERT_TRUE(service.ScanDevices(L"Enttec Pro USB-DMX"));
    EXPECT_TRUE(service.GetDevices().empty());
}

TEST(EnttecProDevice, ChangesOfStateFillUniverseZeroAndTheWidgetIsToldToReportAndToStop)
{
    ScriptedWidget widget;
    WXWEnttecProD2XXService service(Driver({{widget.Path(), "DMX USB PRO", ""}}), QuickPauses());
    ASSERT_TRUE(service.ScanDevices(L"Enttec Pro USB-DMX"));
    // Takes the devices over from the service, so this vector now owns them and must outlive the
    // reference below.
    std::vector<std::unique_ptr<DMXDevice>> devices = service.TakeDevices();
    ASSERT_EQ(devices.size(), 1u);
    DMXDevice& device = *devices[0];
    ASSERT_TRUE(device.Start());
    Channel* slot16 = ControllerService::Instance()->GetChannel(L"dmx:0:0:16");
    Channel* slot1 = ControllerService::Instance()->GetChannel(L"dmx:0:0:1");
    Channel* slot2 = ControllerService::Instance()->GetChannel(L"dmx:0:0:2");
    ASSERT_TRUE(slot16 && slot1 && slot2);
    // The request for changes may reach the widget after `Start` has returned. Waiting for it
    // keeps the messages below from being sent too early.
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return widget.Reporting(); }));

    // Block 2, first change bit: slot 16 becomes 0x80.
    widget.Send({0x7E, 0x09, 0x07, 0x00, 0x02, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0xE7});
    EXPECT_TRUE(PollUntil(slot16, 128.0f / 255.0f));
    // Block 0 with the start code: a start code that is not zero drops the message ...
    widget.Send({0x7E, 0x09, 0x08, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01, 0xFF, 0xE7});
    // ... a zero one lets slots 1 and 2 through.
    widget.Send({0x7E, 0x09, 0x09, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x33, 0x66, 0xE7});
    EXPECT_TRUE(PollUntil(slot2, 0.4f));
    // Read without waiting: the test counts on slot 1 being stored before slot 2 of the same
    // message.
    EXPECT_EQ(slot1->GetValue(), 0.2f);

    device.Stop();
    EXPECT_FALSE(device.IsOpen());
    device.Uninit();
    // Stopping sends the last of these, which puts the widget back to reporting every frame.
    const Bytes expected = Joined({kGetWidgetParams, kGetSerialNumber, kReportChanges, kReportEveryFrame});
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return widget.Received().size() >= expected.size(); }));
    EXPECT_EQ(widget.Received(), expected);
    EXPECT_EQ(slot16->GetValue(), 128.0f / 255.0f); // the values stay
}

// A widget that is gone: it opens and takes writes, but every read fails at once.
class UnpluggedDriver final : public ZelTest::OpenD2XX {
public:
    // Guards `reads`, which the device's reader fills while the test looks at it.
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> reads;

    uint32_t Read(D2XXHandle, void*, uint32_t, uint32_t& read) override
    {
        // Reports no bytes and returns without blocking, so the time between two entries comes
        // from the caller's own pause.
        read = 0;
        std::lock_guard<std::mutex> lock(mutex);
        reads.push_back(std::chrono::steady_clock::now());
        return D2XXStatus::kIoError;
    }
    std::size_t ReadCount()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return reads.size();
    }
};

TEST(EnttecProDevice, AfterAReadThatFailsAtOnceTheReaderWaitsBeforeTheNextTry)
{
    auto driver = std::make_shared<UnpluggedDriver>();
    EnttecPauses pauses = QuickPauses();
    pauses.afterReadError = 10ms;
    WXWEnttecProD2XXDevice device(L"Enttec Pro USB-DMX (D2XX)", driver, pauses);
    device.SetDeviceIndex(0);
    ASSERT_TRUE(device.Init());
    // Reads made by `Init` are counted apart, because they don't follow the pause measured here.
    const std::size_t initReads = driver->ReadCount();
    ASSERT_TRUE(device.Start());
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return driver->ReadCount() >= initReads + 5; }));
    device.Stop();
    std::lock_guard<std::mutex> lock(driver->mutex);
    // Five reads give four gaps. The gap between the last read of `Init` and the first of the
    // reader is left out.
    for (std::size_t i = initReads + 1; i < initReads + 5; ++i) {
        EXPECT_GE(driver->reads[i] - driver->reads[i - 1], 10ms) << "read " << i;
    }
}

} // namespace
