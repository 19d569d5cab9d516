/*
 * Checks how MIDI, keyboard and DMX adapters turn a mapping into a bound channel and pass its
 * value on. A test sets a mapping, plays an input or sets a channel, and runs a frame before it
 * reads the adapter or its observer. The input devices and services are built anew for each test
 * and share one singleton registry, which must be emptied afterwards.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ControlInputsSupport.h"
#include "Controllers/ControlChannelAdapters.h"
#include "Model/ControlMapping.h"
#include "Model/Preferences.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/DMX/DMXService.h"
#include "Services/Keyboard/KeyboardService.h"
#include "Services/Midi/MultiMIDIInputAdapter.h"
#include "System/SingletonRegistry.h"
#include "SystemAdapters/Linux/Midi/LinuxMidiService.h"
#include "ZelTest/ChannelValueRecorder.h"
#include "ZelTest/InProcessMidiEndpoints.h"
#include "ZelTest/TestDMXDevice.h"

namespace {

// The control inputs of the simple-mode edition, fresh for each test.
class ControlChannelAdapterTest : public testing::Test {
protected:
    // The order matters: the inputs are destroyed while the singletons are still registered, and
    // only then is the registry emptied for the next test.
    void TearDown() override
    {
        inputs_.reset();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    static void Frame() { TestControlInputs::Frame(); }
    void PlayController(uint8_t number, uint8_t value) { inputs_->PlayController(number, value); }

    // Changes one field in a copy of the current settings and stores the whole record, so the
    // other preferences keep their values.
    static void NameDmxInterface(const wchar_t* name)
    {
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.dmxInterface = name;
        Preferences::Instance()->SetSettings(record);
    }

    // Must stay the first member, since the three below are initialized from it in declaration
    // order. They refer to its devices and are of no use once TearDown has reset it.
    std::unique_ptr<TestControlInputs> inputs_ = std::make_unique<TestControlInputs>();
    InProcessMidiEndpoints& system_ = inputs_->System();
    MidiRef pad_ = inputs_->Pad();
    std::vector<ZelTest::TestDMXDevice*> devices_ = {&inputs_->Device(0), &inputs_->Device(1)};
};

MidiMapping Midi(const char* text)
{
    return ParsedMidi(text);
}

TEST_F(ControlChannelAdapterTest, AMidiBindingFollowsTheMergedInputWithItsRangeAndSensitivity)
{
    MidiMapping mapping = Midi("midi:all:omni:cc:7");
    mapping.min = 0.2f;
    mapping.max = 0.8f;
    mapping.sensitivity = 2.0f;
    MidiControlChannelAdapter adapter;
    adapter.SetMapping(mapping);
    ASSERT_TRUE(adapter.IsBound());
    EXPECT_EQ(adapter.GetBound(), ControllerService::Instance()->GetChannel(L"midi:all:omni:cc:7"));
    EXPECT_EQ(adapter.GetMapping(), mapping);
    ZelTest::ChannelValueRecorder owner;
    adapter.AddObserver(&owner);

    // The input 0.25 times sensitivity 2 gives 0.5, which lies halfway through the range: 0.2 +
    // 0.5 * 0.6 = 0.5.
    PlayController(7, 31); // 0.25
    Frame();
    EXPECT_FLOAT_EQ(adapter.GetValue(), 0.5f);
    EXPECT_EQ(adapter.GetId(), 1); // a controller's
    // Here 0.6 * 2 = 1.2 is cut to 1, so the result is the upper end, 0.8, and never goes past it.
    PlayController(7, 76); // 0.6: the product is limited to 1
    Frame();
    EXPECT_FLOAT_EQ(adapter.GetValue(), 0.8f);
    EXPECT_EQ(owner.values.size(), 2u);

    // A range from high to low inverts the control.
    mapping.min = 1.0f;
    mapping.max = 0.0f;
    mapping.sensitivity = 1.0f;
    adapter.SetMapping(mapping);
    // The same input now gives 1 + 0.25 * (0 - 1) = 0.75.
    PlayController(7, 31);
    Frame();
    EXPECT_FLOAT_EQ(adapter.GetValue(), 0.75f);
    // The recorder is declared after the adapter and so is destroyed first; it has to be removed
    // before that.
    adapter.RemoveObserver(&owner);
}

TEST_F(ControlChannelAdapterTest, DisabledAndInvalidBindingsLeaveTheAdapterUnbound)
{
    MidiControlChannelAdapter midi;
    MidiMapping mapping = Midi("midi:all:0:note:60");
    mapping.latch = true;
    midi.SetMapping(mapping);
    ASSERT_TRUE(midi.IsBound());
    EXPECT_TRUE(midi.IsToggle());

    // Both flags change together, to show that an inactive mapping is kept as a whole but its
    // latch is not taken over.
    mapping.active = false;
    mapping.latch = false;
    midi.SetMapping(mapping);
    EXPECT_FALSE(midi.IsBound());
    EXPECT_TRUE(midi.IsToggle()); // taken only from a binding that binds
    EXPECT_EQ(midi.GetMapping(), mapping); // kept all the same
    // A note-on for the very note that was bound, so a value of 0 proves the old binding is gone.
    system_.Play(pad_, {{0x90, 60, 127}});
    Frame();
    EXPECT_EQ(midi.GetValue(), 0.0f);

    midi.SetMapping(MidiMapping());
    EXPECT_FALSE(midi.IsBound());

    KeyboardControlChannelAdapter key;
    key.SetMapping(KeyboardMapping("K", 1));
    EXPECT_TRUE(key.IsBound());
    key.SetMapping(KeyboardMapping());
    EXPECT_FALSE(key.IsBound());

    DMXControlChannelAdapter dmx;
    DmxMapping channel;
    // The channel is valid, which leaves the active flag as the only reason not to bind.
    channel.SetChannel(12);
    channel.active = false;
    dmx.SetMapping(channel);
    EXPECT_FALSE(dmx.IsBound());
}

TEST_F(ControlChannelAdapterTest, ADmxBindingTakesTheFirstUniverseOfTheChosenInput)
{
    DmxMapping mapping;
    mapping.SetChannel(12);
    DMXControlChannelAdapter adapter;
    struct Case {
        const wchar_t* interface;
        const wchar_t* address;
    };
    // The first open input answers; its universe is the chosen input's first,
    // or 0 when no input has that name.
    for (const Case& c : {Case{L"Desk", L"dmx:0:3:12"}, Case{L"Console", L"dmx:0:0:12"}, Case{L"Gone", L"dmx:0:0:12"}}) {
        NameDmxInterface(c.interface);
        // Set again after each change of the preference, because the universe is chosen when the
        // adapter binds: 3 for Desk, 0 for Console and for an unknown name.
        adapter.SetMapping(mapping);
        EXPECT_EQ(adapter.GetBound(), ControllerService::Instance()->GetChannel(c.address));
    }
    NameDmxInterface(L"Console");
    adapter.SetMapping(mapping);
    // The first open input in the controller service's order.
    ZelTest::TestDMXDevice& first = devices_[0]->GetChannel(L"0:12") == adapter.GetBound() ? *devices_[0] : *devices_[1];
    first.SetLevel(0, 12, 255);
    Frame();
    EXPECT_EQ(adapter.GetValue(), 1.0f);
}

TEST_F(ControlChannelAdapterTest, AKeyBindingTogglesWithItsLatch)
{
    KeyboardService* keys = KeyboardService::Instance();
    KeyboardMapping mapping("T", 1);
    mapping.latch = true;
    KeyboardControlChannelAdapter adapter;
    adapter.SetMapping(mapping);
    ASSERT_EQ(adapter.GetBound(), keys->GetChannel(L"T"));
    ZelTest::ChannelValueRecorder owner;
    adapter.AddObserver(&owner);
    // The bound channel as the key sets it: pressed, released, pressed.
    for (const float value : {1.0f, 0.0f, 1.0f}) {
        adapter.GetBound()->SetValue(true, value);
        Frame();
    }
    EXPECT_EQ(owner.values, (std::vector<float>{1.0f, 1.0f, 0.0f}));
    adapter.RemoveObserver(&owner);
}

} // namespace
