/*
 * Drives MidiDevice without a platform input. TestMidiDevice queues raw three-byte messages
 * through Send, and Poll, called with a time the test makes up, turns them into channel values,
 * observer calls and sniffer calls. The tests first settle how address strings map to channels and
 * encodings, then how messages become values, and last how polling, enabling and activity timing
 * behave. Observers and sniffers are locals registered by raw pointer, so the tests take them off
 * again before they go out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Services/Midi/MidiDevice.h"
#include "Services/Midi/MidiSniffer.h"
#include "ZelTest/ChannelValueRecorder.h"

namespace {

// A MIDI input fed by the test instead of a platform input.
class TestMidiDevice final : public MidiDevice {
public:
    explicit TestMidiDevice(std::wstring_view name = L"Test 1")
        : MidiDevice(name)
    {
        // Init and Start do nothing in this class, so the constructor marks the device open itself
        // and the destructor closes it again.
        SetOpen(true);
    }
    ~TestMidiDevice() override { SetOpen(false); }

    bool Init() override { return true; }
    void Uninit() override {}
    bool Start() override { return true; }
    void Stop() override {}

    void Send(uint8_t status, uint8_t d1, uint8_t d2 = 0) { PushMessage({status, d1, d2}); }
    // The cast yields null both for an address that GetChannel refuses and for a channel of
    // another type.
    MidiChannel* Channel(const wchar_t* address) { return dynamic_cast<MidiChannel*>(GetChannel(address)); }
};

class Sniffer final : public MidiSniffer {
public:
    std::vector<std::array<uint8_t, 3>> seen;
    // Copies the three bytes instead of keeping the pointer, so checks made after Poll do not
    // depend on how long the message lives.
    void OnMidiMessage(const uint8_t* message) override { seen.push_back({message[0], message[1], message[2]}); }
};

TEST(MidiDevice, AddressesNameAChannelFieldATypeAndANumber)
{
    TestMidiDevice device;
    struct Case {
        const wchar_t* address;
        bool made;
    };
    // Channels run from 0 to 15 and numbers from 0 to 127, so 16, 128 and -1 are refused. The
    // fields pb, cat and activity need no number. The eleven-digit channel does not fit in 32 bits
    // and has to be refused too.
    const Case cases[] = {
        {L"0:cc:7", true},       {L"15:note:127", true}, {L"omni:at:3", true},  {L"omni:pb", true},
        {L"2:cat", true},        {L"9:activity", true},  {L"x:cc:7", true}, // not a number reads as channel 0
        {L"16:cc:7", false},     {L"-1:cc:7", false},    {L"0:cc:128", false}, {L"0:pitch:1", false},
        {L"0", false},           {L"0:note:-1", false},  {L"99999999999:cc:1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(device.GetChannel(c.address) != nullptr, c.made) << testing::PrintToString(std::wstring(c.address));
    }
    // Lookup goes by the parsed parts and not by the text, so both spellings share one channel.
    // The name expected next relies on the table asking for "0:cc:7" before "x:cc:7".
    EXPECT_EQ(device.GetChannel(L"x:cc:7"), device.GetChannel(L"0:cc:7"));
    EXPECT_EQ(device.GetChannel(L"x:cc:7")->GetName(), L"0:cc:7"); // named by the first request
    EXPECT_EQ(device.GetChannel(L"0:cc:7")->GetId(), 1);
    EXPECT_NE(device.GetChannel(L"omni:cc:7"), device.GetChannel(L"0:cc:7"));
}

TEST(MidiDevice, ControllerMarksSetEncodingWrapAndFourteenBit)
{
    TestMidiDevice device;
    struct Case {
        const wchar_t* address;
        CcEncoding encoding;
        bool wrap;
        bool fourteenBit;
    };
    // The mark stands between the field and its colon. A star alone means two's complement with
    // wrap, while after = it keeps binary offset and just adds the wrap. An unknown letter such as
    // x leaves the controller absolute.
    const Case cases[] = {
        {L"0:cc:1", CcEncoding::Absolute, false, false},
        {L"0:cc|:2", CcEncoding::FourteenBit, false, true},
        {L"0:cc+:3", CcEncoding::TwosComplement, false, false},
        {L"0:cc*:4", CcEncoding::TwosComplement, true, false},
        {L"0:cc-:5", CcEncoding::SignedBit, false, false},
        {L"0:cc_:6", CcEncoding::SignedBitInverted, false, false},
        {L"0:cc=:7", CcEncoding::BinaryOffset, false, false},
        {L"0:cc=*:8", CcEncoding::BinaryOffset, true, false},
        {L"0:ccx:9", CcEncoding::Absolute, false, false},
    };
    for (const Case& c : cases) {
        MidiChannel* channel = device.Channel(c.address);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->GetEncoding(), c.encoding) << testing::PrintToString(std::wstring(c.address));
        EXPECT_EQ(channel->IsWrap(), c.wrap) << testing::PrintToString(std::wstring(c.address));
        EXPECT_EQ(channel->IsFourteenBit(), c.fourteenBit) << testing::PrintToString(std::wstring(c.address));
    }
    // Asking again with another mark changes the existing channel.
    MidiChannel* channel = device.Channel(L"0:cc*:1");
    // The pointer stays the same while the settings follow the latest request: cc* asked for two's
    // complement, and this plain cc puts the channel back to absolute for everyone who holds it.
    EXPECT_EQ(channel, device.Channel(L"0:cc:1"));
    EXPECT_EQ(channel->GetEncoding(), CcEncoding::Absolute);
}

// One message and the value expected after a single Poll. The start value gives relative encodings
// something to add to and toggles a state to flip.
struct ValueCase {
    const wchar_t* address;
    float start;         // set quietly before the message
    uint8_t status;
    uint8_t d1;
    uint8_t d2;
    double expected;
};

class MidiValueTest : public testing::TestWithParam<ValueCase> {};

TEST_P(MidiValueTest, OneMessageGivesTheValue)
{
    const ValueCase& c = GetParam();
    TestMidiDevice device;
    MidiChannel* channel = device.Channel(c.address);
    ASSERT_NE(channel, nullptr);
    channel->SetValue(false, c.start);
    ZelTest::ChannelValueRecorder recorder;
    channel->AddObserver(&recorder);
    device.Send(c.status, c.d1, c.d2);
    device.Poll(1.0);
    // The channel works in float and the table in double, where 0.3f and 0.3 already differ by
    // about 1e-8, hence the tolerance.
    EXPECT_NEAR(channel->GetValue(), c.expected, 1e-6);
    channel->RemoveObserver(&recorder);
}

INSTANTIATE_TEST_SUITE_P(
    Messages, MidiValueTest,
    testing::Values(ValueCase{L"0:cc:7", 0.3f, 0xB0, 7, 127, 1.0}, ValueCase{L"0:cc:7", 0.3f, 0xB0, 7, 0, 0.0},
                    ValueCase{L"0:cc:7", 0.0f, 0xB0, 7, 1, 0.015625}, ValueCase{L"0:cc:7", 0.0f, 0xB0, 7, 63, 0.5},
                    ValueCase{L"omni:cc:7", 0.0f, 0xB5, 7, 127, 1.0},
                    ValueCase{L"0:cc=:1", 0.5f, 0xB0, 1, 65, 0.5 + 1.0 / 127},
                    ValueCase{L"0:cc=:1", 0.0f, 0xB0, 1, 0, 0.0}, // clamped without wrap
                    ValueCase{L"0:cc*:1", 0.99f, 0xB0, 1, 3, 0.99 + 3.0 / 127 - 1.0},
                    ValueCase{L"0:cc+:1", 0.5f, 0xB0, 1, 126, 0.5 - 2.0 / 127},
                    ValueCase{L"0:cc-:1", 0.5f, 0xB0, 1, 66, 0.5 - 2.0 / 127},
                    ValueCase{L"0:cc_:1", 0.5f, 0xB0, 1, 2, 0.5 - 2.0 / 127},
                    ValueCase{L"0:cc_:1", 0.5f, 0xB0, 1, 66, 0.5 + 2.0 / 127},
                    ValueCase{L"0:cc+:1", 0.995f, 0xB0, 1, 5, 1.0}, // clamped
                    ValueCase{L"0:pb", 0.3f, 0xE0, 0, 0, 0.0}, ValueCase{L"0:pb", 0.0f, 0xE0, 0, 64, 0.5},
                    ValueCase{L"omni:pb", 0.0f, 0xE3, 127, 127, 1.0},
                    ValueCase{L"0:at:60", 0.0f, 0xA0, 60, 127, 1.0},
                    ValueCase{L"0:cat", 0.0f, 0xD0, 127, 0, 1.0},
                    ValueCase{L"0:note:60", 0.0f, 0x90, 60, 1, 1.0}, // velocity does not scale
                    ValueCase{L"0:note:60", 1.0f, 0x90, 60, 0, 0.0},
                    ValueCase{L"0:note:60", 1.0f, 0x80, 60, 64, 0.0},
                    ValueCase{L"0:note+:61", 1.0f, 0x90, 61, 0, 1.0}, // velocity 0 leaves a toggle
                    ValueCase{L"0:note+:62", 1.0f, 0x90, 62, 9, 0.0},
                    ValueCase{L"0:note+:63", 0.0f, 0x90, 63, 9, 1.0},
                    ValueCase{L"0:note+:64", 1.0f, 0x80, 64, 0, 1.0},
                    ValueCase{L"1:cc:7", 0.3f, 0xB0, 7, 127, 0.3}, // another MIDI channel
                    ValueCase{L"0:cc:7", 0.3f, 0xC0, 7, 127, 0.3})); // program change decodes nothing

TEST(MidiDevice, FourteenBitPairsCombineTheirHalves)
{
    TestMidiDevice device;
    MidiChannel* channel = device.Channel(L"0:cc|:1");
    // Controller 1 carries the high seven bits and controller 33, which is 32 above it, the low
    // seven: 64 * 128 + 0 = 8192.
    device.Send(0xB0, 1, 64);
    device.Send(0xB0, 33, 0);
    device.Poll(0.0);
    EXPECT_FLOAT_EQ(channel->GetValue(), (8192.0f + 1.0f) / 16384.0f);
    // Just the low half is sent, so the 64 from before must still be held: 8192 + 127 + 1 = 8320,
    // over 16384.
    device.Send(0xB0, 33, 127);
    device.Poll(0.0);
    EXPECT_FLOAT_EQ(channel->GetValue(), (8192.0f + 127.0f + 1.0f) / 16384.0f);
    // Controller 33 itself is not made by the pair.
    device.Send(0xB0, 1, 0);
    device.Send(0xB0, 33, 0);
    device.Poll(0.0);
    // Two zero halves give exactly 0 and not 1 / 16384; the added one applies above zero.
    EXPECT_EQ(channel->GetValue(), 0.0f);
}

TEST(MidiDevice, ControllersNotifyOncePerPollWithTheLastValueAndNotesPerMessage)
{
    TestMidiDevice device;
    ZelTest::ChannelValueRecorder controller;
    ZelTest::ChannelValueRecorder note;
    device.GetChannel(L"0:cc:7")->AddObserver(&controller);
    device.GetChannel(L"0:note:60")->AddObserver(&note);
    device.Send(0xB0, 7, 10);
    device.Send(0xB0, 7, 127);
    device.Send(0x90, 60, 100);
    device.Send(0x80, 60, 0);
    device.Poll(0.0);
    // The 10 sent first is overwritten before the poll and never reported. The note needs both of
    // its values, or a tap shorter than one poll would vanish.
    EXPECT_EQ(controller.values, (std::vector<float>{1.0f}));
    EXPECT_EQ(note.values, (std::vector<float>{1.0f, 0.0f}));
    device.Poll(0.1);
    EXPECT_EQ(controller.values.size(), 1u);
    // The recorders are declared after the device and die before it, so they must be unregistered
    // while the channels still exist.
    device.GetChannel(L"0:cc:7")->RemoveObserver(&controller);
    device.GetChannel(L"0:note:60")->RemoveObserver(&note);
}

TEST(MidiDevice, ActivityFallsAfterAFifthOfASecondAndTheClockDoesNotKeepItUp)
{
    TestMidiDevice device;
    Channel* omni = device.GetChannel(L"omni:activity");
    Channel* channel3 = device.GetChannel(L"3:activity");
    Channel* channel4 = device.GetChannel(L"4:activity");
    // Status 0x93 is a note on channel 3, which lights that channel and omni but leaves channel 4
    // dark.
    device.Send(0x93, 1, 1);
    device.Poll(10.0);
    EXPECT_EQ(omni->GetValue(), 1.0f);
    EXPECT_EQ(channel3->GetValue(), 1.0f);
    EXPECT_EQ(channel4->GetValue(), 0.0f);
    device.Poll(10.2);
    EXPECT_EQ(omni->GetValue(), 1.0f);
    device.Send(0xF8, 0, 0); // timing clock
    // The message arrived at 10.0, so 10.2 is still within the hold time and 10.3 is past it. The
    // clock byte queued just before this poll must not start a new hold on omni.
    device.Poll(10.3);
    EXPECT_EQ(omni->GetValue(), 0.0f);
    EXPECT_EQ(channel3->GetValue(), 0.0f);
}

TEST(MidiDevice, SniffersSeeEveryMessageAndADisabledDeviceKeepsItsQueue)
{
    TestMidiDevice device;
    Channel* channel = device.GetChannel(L"0:cc:7");
    Sniffer sniffer;
    device.AddSniffer(&sniffer);
    device.SetEnabled(false);
    device.Send(0xB0, 7, 127);
    device.Send(0xF8, 0, 0);
    // Polling while disabled neither delivers nor discards: both messages come out, in their
    // order, at the first poll after enabling.
    device.Poll(0.0);
    EXPECT_TRUE(sniffer.seen.empty());
    EXPECT_EQ(channel->GetValue(), 0.0f);
    device.SetEnabled(true);
    device.Poll(0.0);
    EXPECT_EQ(sniffer.seen, (std::vector<std::array<uint8_t, 3>>{{0xB0, 7, 127}, {0xF8, 0, 0}}));
    EXPECT_EQ(channel->GetValue(), 1.0f);
    device.RemoveSniffer(&sniffer);
    device.Send(0xB0, 7, 0);
    device.Poll(0.0);
    EXPECT_EQ(sniffer.seen.size(), 2u);
}

TEST(MidiDevice, ToggleRequestAfterAPlainOneReturnsThePlainChannel)
{
    TestMidiDevice device;
    MidiChannel* plain = device.Channel(L"omni:note:60");
    // Unlike the controller marks, the plus does not alter an existing note channel: whichever
    // form is asked for first decides whether it toggles.
    EXPECT_EQ(device.Channel(L"omni:note+:60"), plain);
    EXPECT_FALSE(plain->IsToggle());
    EXPECT_TRUE(device.Channel(L"omni:note+:61")->IsToggle());
}

} // namespace
