#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Services/Controllers/ControllerService.h"
#include "Services/Midi/MidiDevice.h"
#include "Services/Midi/MidiSniffer.h"
#include "Services/Midi/MultiMIDIInputAdapter.h"
#include "SystemAdapters/Linux/Midi/LinuxMidiService.h"
#include "ZelTest/ChannelValueRecorder.h"
#include "ZelTest/InProcessMidiEndpoints.h"

namespace {

class Sniffer final : public MidiSniffer {
public:
    void OnMidiMessage(const uint8_t* message) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        seen.push_back({message[0], message[1], message[2]});
    }
    std::size_t Count()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return seen.size();
    }
    std::mutex mutex;
    std::vector<std::array<uint8_t, 3>> seen;
};

// The MIDI service of the program over an in-process MIDI system with two
// controllers, "A" and "B"; the merged input as the start-up makes it.
class MultiMIDIInputTest : public testing::Test {
protected:
    void SetUp() override
    {
        a_ = system_.AddEndpoint(MidiObjectType::Source, "A", "A");
        b_ = system_.AddEndpoint(MidiObjectType::Source, "B", "B");
        MidiService::Install(std::make_shared<LinuxMidiService>(std::move(owned_)));
        merged_ = MultiMIDIInputAdapter::Instance();
    }
    void TearDown() override
    {
        // As the program's shutdown: the merged input lets go first.
        merged_->CloseInputs();
        delete MultiMIDIInputAdapter::Existing();
        MidiService::Release();
    }

    MidiDevice* Device(const wchar_t* name) { return MidiService::Get()->FindInput(name); }
    static void Frame() { ControllerService::Instance()->Update(1.0); }

    std::unique_ptr<InProcessMidiEndpoints> owned_ = std::make_unique<InProcessMidiEndpoints>();
    InProcessMidiEndpoints& system_ = *owned_;
    MidiRef a_ = 0;
    MidiRef b_ = 0;
    MultiMIDIInputAdapter* merged_ = nullptr;
};

TEST_F(MultiMIDIInputTest, TwoDevicesMoveOneOmniControllerAndTheLaterChangeWins)
{
    merged_->UpdateInputs({});
    ASSERT_EQ(merged_->GetOpenInputs().size(), 2u);
    Channel* merged = ControllerService::Instance()->GetChannel(L"midi:all:omni:cc:1");
    ASSERT_NE(merged, nullptr);
    EXPECT_EQ(ControllerService::Instance()->GetChannel(L"midi:all:omni:cc:1"), merged);
    EXPECT_EQ(merged_->GetChannel(L"omni:cc:1"), merged);
    ZelTest::ChannelValueRecorder recorder;
    merged->AddObserver(&recorder);

    system_.Play(a_, {{0xB3, 0x01, 0x7F}});
    Frame();
    EXPECT_EQ(merged->GetValue(), 1.0f);
    // Both in one frame: each is heard, and the device polled later wins.
    system_.Play(b_, {{0xB0, 0x01, 0x3F}});
    system_.Play(a_, {{0xB5, 0x01, 0x00}});
    Frame();
    ASSERT_EQ(recorder.values.size(), 3u);
    EXPECT_EQ(recorder.values[1] + recorder.values[2], 0.5f);
    EXPECT_EQ(merged->GetValue(), recorder.values[2]);
    merged->RemoveObserver(&recorder);
}

TEST_F(MultiMIDIInputTest, InactiveDevicesCloseAndLeaveTheMergersAndComeBack)
{
    merged_->UpdateInputs({});
    Channel* merged = ControllerService::Instance()->GetChannel(L"midi:all:0:note:60");
    ASSERT_NE(merged, nullptr);
    merged_->UpdateInputs({L"A 1"});
    EXPECT_FALSE(Device(L"A 1")->IsOpen());
    EXPECT_EQ(merged_->GetOpenInputs(), std::vector<MidiDevice*>({Device(L"B 1")}));
    system_.Play(a_, {{0x90, 60, 127}});
    Frame();
    EXPECT_EQ(merged->GetValue(), 0.0f);
    system_.Play(b_, {{0x90, 60, 127}});
    Frame();
    EXPECT_EQ(merged->GetValue(), 1.0f);
    system_.Play(b_, {{0x80, 60, 0}});
    Frame();

    merged_->UpdateInputs({});
    EXPECT_TRUE(Device(L"A 1")->IsOpen());
    system_.Play(a_, {{0x90, 60, 127}});
    Frame();
    EXPECT_EQ(merged->GetValue(), 1.0f);
    // The same list again changes nothing.
    merged_->UpdateInputs({});
    EXPECT_EQ(merged_->GetOpenInputs().size(), 2u);
}

TEST_F(MultiMIDIInputTest, WithoutDevicesTheChannelExistsAndStaysZero)
{
    merged_->UpdateInputs({L"A 1", L"B 1"});
    EXPECT_TRUE(merged_->GetOpenInputs().empty());
    Channel* merged = ControllerService::Instance()->GetChannel(L"midi:all:0:cc:7");
    ASSERT_NE(merged, nullptr);
    system_.Play(a_, {{0xB0, 0x07, 0x7F}});
    Frame();
    EXPECT_EQ(merged->GetValue(), 0.0f);
    // An address no device understands is a merger without inputs.
    EXPECT_NE(merged_->GetChannel(L"0:pitch:1"), nullptr);
}

TEST_F(MultiMIDIInputTest, SniffersSeeEveryRawMessageOfTheOpenInputs)
{
    merged_->UpdateInputs({});
    Sniffer sniffer;
    merged_->AddSniffer(&sniffer);
    system_.Play(a_, {{0x90, 0x40, 0x7F}, {0xE2, 0x00, 0x40}});
    system_.Play(b_, {{0xB1, 0x0A, 0x05}});
    Frame();
    // Each input's messages come in their order; which input a poll reads
    // first is the controller service's business.
    const std::array<uint8_t, 3> fromB{0xB1, 0x0A, 0x05};
    std::vector<std::array<uint8_t, 3>> fromA = sniffer.seen;
    ASSERT_EQ(std::erase(fromA, fromB), 1u);
    EXPECT_EQ(fromA, (std::vector<std::array<uint8_t, 3>>{{0x90, 0x40, 0x7F}, {0xE2, 0x00, 0x40}}));
    merged_->RemoveSniffer(&sniffer);
    system_.Play(a_, {{0x90, 0x41, 0x7F}});
    Frame();
    EXPECT_EQ(sniffer.seen.size(), 3u);
}

TEST_F(MultiMIDIInputTest, ADeviceOpenedWhileSniffingIsSniffedOnlyOnceTheListFillsAgain)
{
    merged_->UpdateInputs({L"B 1"});
    Sniffer sniffer;
    merged_->AddSniffer(&sniffer);
    merged_->UpdateInputs({});
    system_.Play(b_, {{0x90, 0x40, 0x7F}});
    Frame();
    EXPECT_TRUE(sniffer.seen.empty());
    merged_->RemoveSniffer(&sniffer);
    merged_->AddSniffer(&sniffer);
    system_.Play(b_, {{0x90, 0x40, 0x00}});
    Frame();
    EXPECT_EQ(sniffer.seen.size(), 1u);
    merged_->RemoveSniffer(&sniffer);
}

TEST_F(MultiMIDIInputTest, SniffersComeAndGoWhileTheDevicesArePolledWithStreams)
{
    merged_->UpdateInputs({});
    Channel* merged = ControllerService::Instance()->GetChannel(L"midi:all:omni:cc:7");
    ASSERT_NE(merged, nullptr);
    std::atomic<bool> stop{false};
    // The controllers play and the engine polls, each on a thread of its own.
    std::thread players([&] {
        uint8_t value = 0;
        while (!stop.load()) {
            // Bursts of a hundred messages per device, a thousand a second or so.
            for (int i = 0; i < 50; ++i) {
                system_.Play(a_, {{0xB0, 0x07, value}, {0x90, 0x10, value}});
                system_.Play(b_, {{0xB9, 0x07, static_cast<uint8_t>(127 - value)}, {0xE0, 0x00, value}});
                value = static_cast<uint8_t>((value + 1) & 0x7F);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    std::thread engine([&] {
        double time = 0.0;
        while (!stop.load()) {
            ControllerService::Instance()->Update(time += 0.001);
            // Frames come apart in time, as the engine's do.
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    Sniffer first;
    Sniffer second;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int rounds = 0;
    // At least 3000 rounds, and on until a sniffer has heard something: on a
    // busy machine the players may not have run during the first ones.
    const auto heard = [&] { return first.Count() + second.Count() > 0; };
    for (; (rounds < 3000 || !heard()) && std::chrono::steady_clock::now() < deadline; ++rounds) {
        merged_->AddSniffer(&first);
        merged_->AddSniffer(&second);
        merged_->RemoveSniffer(&first);
        // The merged channels may be asked for meanwhile, too.
        EXPECT_EQ(merged_->GetChannel(L"omni:cc:7"), merged);
        merged_->RemoveSniffer(&second);
    }
    stop.store(true);
    players.join();
    engine.join();
    EXPECT_GE(rounds, 3000);
    EXPECT_TRUE(heard());
}

} // namespace
