/*
 * Sends DMX levels through the control room and checks which fixture parameters they reach and
 * with what value. Fixture personalities and the settings record go into BuildRouting, which
 * connects stubs, found by name, to adapters that hold one or more rangers. Each poll of the
 * controller service then carries the levels of the test device through ranger, adapter and stub
 * to the attached variables. Stubs outlive Reset and rebuilds, while adapters belong to the
 * current routing. The last test rebuilds while a second thread polls.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Controllers/ControlRoom.h"
#include "Controllers/FixtureNamer.h"
#include "Controllers/VariableStub.h"
#include "Model/ControlVariable.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/FixtureList.h"
#include "Model/FourCharCode.h"
#include "Model/Layer.h"
#include "Model/Preferences.h"
#include "ModelServicesFixture.h"
#include "Services/Controllers/ControllerService.h"
#include "Services/Controllers/MultiChannelAdapterEight.h"
#include "Services/Controllers/MultiChannelAdapterOne.h"
#include "System/ZelResourcesService.h"
#include "ZelTest/TestDMXDevice.h"
#include "ZelTest/WaitUntil.h"

namespace {

using LayerAddress = PreferencesSettingsRecord::LayerAddress;

TEST(FixtureNamer, NamesStubsAndRangersOfLayersAndMaster)
{
    LayerFixtureNamer layer(3);
    // The first name is copied into a string at once, so its check does not depend on the result
    // surviving the next call on the same namer.
    const std::wstring stub = layer.GetChannelName(L"TRANSPARENCY");
    const wchar_t* ranger = layer.GetRangerName(L"TRANSPARENCY");
    EXPECT_EQ(stub, L"MS_TRANSPARENCY_3");
    EXPECT_EQ(std::wstring(ranger), L"ranger_TRANSPARENCY_3");
    EXPECT_EQ(std::wstring(LayerFixtureNamer(0).GetChannelName(L"EFFECT")), L"MS_EFFECT_0");

    MasterFixtureNamer master;
    EXPECT_EQ(std::wstring(master.GetChannelName(L"MASTERVOLUME")), L"MF_MASTERVOLUME");
    EXPECT_EQ(std::wstring(master.GetRangerName(L"MASTERVOLUME")), L"mf_ranger_MASTERVOLUME");
}

// The control room with the fixture personalities of Tests/Data/ControlRoom,
// a DMX input the test fills, and the engine's poll.
class ControlRoomTest : public ModelServicesTest {
protected:
    // The singletons are emptied or created before the fixture lists are loaded, and the room is
    // fetched last. By default there is one layer, in universe 0 at start channel 10; tests change
    // settings_ and then call Build.
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        ZelResourcesService::Create(); // the program reads fixtures through it
        delete Preferences::Instance();
        ASSERT_TRUE(layerFixtures_.LoadFolder(Folder("ControlRoom/Layer"), L"*.xml"));
        ASSERT_TRUE(masterFixtures_.LoadFolder(Folder("ControlRoom/Master"), L"*.xml"));
        FixtureEffectLibraryService::GetInstance()->Clear();
        settings_ = Preferences::MakeDefaults();
        settings_.layersFixture = L"Test Layer";
        settings_.masterFixture = L"Test Master";
        settings_.layerAddresses = {LayerAddress{0, 10}};
        room_ = ControlRoom::Instance();
    }

    void TearDown() override
    {
        // The room goes first, while the services it was used with still exist. If SetUp stopped
        // early, room_ is still null and the delete does nothing.
        delete room_;
        delete FixtureEffectLibraryService::GetInstance();
        delete Preferences::Instance();
        ZelResourcesService::Release();
        ModelServicesTest::TearDown();
    }

    static Path Folder(const char* name) { return Path(DataFile(name).wstring()); }

    bool Build(const FixtureList* layers = nullptr)
    {
        // The settings are copied into a new shared record on every call, so a later change to
        // settings_ has no effect until the next Build. With no list given, the one loaded in
        // SetUp is used.
        return room_->BuildRouting(ControlRoom::RoutingSources{layers != nullptr ? layers : &layerFixtures_,
            &masterFixtures_, std::make_shared<const PreferencesSettingsRecord>(settings_), applicationMode_});
    }

    // A console's level, then the engine's next frame.
    void Send(int32_t universe, int32_t channel, uint8_t level)
    {
        dmx_.SetLevel(universe, channel, level);
        // The poll runs on the calling thread, so the value can be checked as soon as Send
        // returns. To put two channels into one frame, tests set the first level directly on dmx_
        // and send the second.
        ControllerService::Instance()->Update(0.0);
    }

    float StubValue(const wchar_t* name)
    {
        VariableStub* stub = room_->FindVariableStub(name);
        // A value no test expects, so a missing stub cannot be mistaken for one that stands at 0.
        return stub != nullptr ? stub->GetValue() : -100.0f;
    }

    bool IsRouted(const wchar_t* name)
    {
        VariableStub* stub = room_->FindVariableStub(name);
        // A stub can exist without being routed, for example after Reset, so the adapter is what
        // counts.
        return stub != nullptr && stub->GetAdapter() != nullptr;
    }

    template <typename Adapter>
    Adapter* AdapterOf(const wchar_t* name)
    {
        VariableStub* stub = room_->FindVariableStub(name);
        // Gives null for a missing stub, for one without an adapter and for an adapter of another
        // kind. Tests thus also check which adapter was chosen for a parameter.
        return stub != nullptr ? dynamic_cast<Adapter*>(stub->GetAdapter()) : nullptr;
    }

    // As the main frames do: every parameter of layer n to its stub.
    void AttachLayer(Layer& layer, int32_t index)
    {
        for (int32_t row = 0; row < layer.GetVariableCount(); ++row) {
            ControlVariable& variable = layer.GetVariable(static_cast<Layer::Parameter>(row));
            const std::wstring name = std::wstring(L"MS_") + variable.GetName() + L"_" + std::to_wstring(index);
            // GetVariableStub creates the stub if there is none yet, so this may run before Build.
            // The name, such as MS_TRANSPARENCY_0, must match the one the routing uses, or the
            // variable gets no values.
            variable.AttachStub(room_->GetVariableStub(name));
        }
    }

    ZelTest::TestDMXDevice dmx_;
    FixtureList layerFixtures_;
    FixtureList masterFixtures_;
    PreferencesSettingsRecord settings_;
    // The master fixture is routed in mode 0 and not in mode 1.
    uint8_t applicationMode_ = 0;
    // Fetched in SetUp and deleted in TearDown.
    ControlRoom* room_ = nullptr;
};

TEST_F(ControlRoomTest, ADmxLevelDrivesTheLayerParameterThroughItsStub)
{
    Layer layer(true);
    AttachLayer(layer, 0);
    ASSERT_TRUE(Build());

    auto* adapter = AdapterOf<MultiChannelAdapterOne>(L"MS_TRANSPARENCY_0");
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->GetRanger().GetName(), L"ranger_TRANSPARENCY_0");
    // CHANNELOFFSET 1 is the start channel.
    EXPECT_EQ(adapter->GetRanger().GetSetup().coarseChannel, ControllerService::Instance()->GetChannel(L"dmx:0:0:10"));

    Send(0, 10, 255);
    EXPECT_EQ(layer.GetTransparency(), 1.0f);
    // 51 of 255 is 0.2.
    Send(0, 10, 51);
    EXPECT_FLOAT_EQ(layer.GetTransparency(), 0.2f);
    // Channel 9 lies just before the start channel 10 and must not move the parameter.
    Send(0, 9, 255); // the channel before the fixture
    EXPECT_FLOAT_EQ(layer.GetTransparency(), 0.2f);
}

TEST_F(ControlRoomTest, HiresControlReadsCoarseAndFineChannels)
{
    Layer layer(true);
    AttachLayer(layer, 0);
    ASSERT_TRUE(Build());

    auto* adapter = AdapterOf<MultiChannelAdapterOne>(L"MS_POSITIONX_0");
    ASSERT_NE(adapter, nullptr);
    const ControllerRanger::Setup setup = adapter->GetRanger().GetSetup();
    // CHANNELOFFSET 3 at start channel 10: channels 12 and 13.
    EXPECT_EQ(setup.coarseChannel, dmx_.GetChannel(L"0:12"));
    EXPECT_EQ(setup.fineChannel, dmx_.GetChannel(L"0:13"));
    EXPECT_EQ(setup.rangeHigh, 65535);

    // Both levels are in place before the one poll that Send runs: 1 * 256 + 2 = 258, out of a
    // full range of 65535.
    dmx_.SetLevel(0, 12, 1);
    Send(0, 13, 2);
    EXPECT_EQ(adapter->GetRanger().ReadLevel(), 258);
    EXPECT_FLOAT_EQ(layer.GetVariable(Layer::kPositionX).GetValue(), 258.0f / 65535.0f);
}

TEST_F(ControlRoomTest, BandsValueRunsAndScalesOfTheFixture)
{
    Layer layer(true);
    AttachLayer(layer, 0);
    ASSERT_TRUE(Build());
    auto* effect = AdapterOf<MultiChannelAdapterEight>(L"MS_EFFECT_0");
    ASSERT_NE(effect, nullptr);
    // Two bands for one parameter give two rangers, which is why the adapter is not the
    // single-ranger kind seen for transparency.
    ASSERT_EQ(effect->GetRangerCount(), 2u);

    struct Step {
        int32_t channel; // from the start channel 10
        uint8_t level;
        Layer::Parameter parameter;
        float expected;
    };
    // The steps build on each other, as levels stay set. On channel 14 the upper band falls from
    // 1.0 at 128 to 0.6 at 255. Channel 17 at 127 gives 127 * 256 = 32512, and channel 18 at 255
    // adds up to 32767, the end of the range. With channel 17 at 128 the level is 33023, no band
    // takes it, and the value stays at 1.0.
    const Step steps[] = {
        {14, 127, Layer::kEffect, 0.5f},  // RANGE 0,127 VALUE 0,50
        {14, 128, Layer::kEffect, 1.0f},  // RANGE 128,255 VALUE 100,60
        {14, 255, Layer::kEffect, 0.6f},
        {14, 0, Layer::kEffect, 0.0f},
        {16, 1, Layer::kSizeX, 0.5f},     // VALUE 50
        {16, 254, Layer::kSizeX, 0.5f},
        {16, 255, Layer::kSizeY, 0.5f},   // SCALE 2
        {17, 127, Layer::kRotationZ, 127.0f * 256.0f / 32767.0f}, // HIRES RANGE 0,127
        {18, 255, Layer::kRotationZ, 1.0f},
        {17, 128, Layer::kRotationZ, 1.0f}, // level 33023 lies outside 0..32767
    };
    for (const Step& step : steps) {
        Send(0, step.channel, step.level);
        EXPECT_FLOAT_EQ(layer.GetVariable(step.parameter).GetValue(), step.expected)
            << "channel " << step.channel << " level " << int(step.level);
    }
    // The band that did not move follows the value of the one that did.
    EXPECT_FLOAT_EQ(effect->GetRanger(1).GetValue(), 0.0f);
}

TEST_F(ControlRoomTest, LayersRoutedOnlyWithinThe512ChannelsOfTheirUniverse)
{
    // The position in the list is the layer number in the stub names. Start channels count from 1,
    // so 0 and -3 are refused. A refused layer does not stop the ones behind it, as layer 4 shows.
    settings_.layerAddresses = {LayerAddress{0, 500}, LayerAddress{1, 501}, LayerAddress{0, 0}, LayerAddress{2, -3},
        LayerAddress{3, 1}};
    ASSERT_TRUE(Build());

    // 499 + SIZE 12 = 511: routed; 500 + 12 is one too many.
    EXPECT_TRUE(IsRouted(L"MS_TRANSPARENCY_0"));
    EXPECT_FALSE(IsRouted(L"MS_TRANSPARENCY_1"));
    EXPECT_FALSE(IsRouted(L"MS_TRANSPARENCY_2"));
    EXPECT_FALSE(IsRouted(L"MS_TRANSPARENCY_3"));
    EXPECT_TRUE(IsRouted(L"MS_TRANSPARENCY_4"));

    Send(0, 500, 255);
    EXPECT_EQ(StubValue(L"MS_TRANSPARENCY_0"), 1.0f);
    // 102 of 255 is 0.4.
    Send(3, 1, 102);
    EXPECT_FLOAT_EQ(StubValue(L"MS_TRANSPARENCY_4"), 0.4f);
}

TEST_F(ControlRoomTest, MasterFixtureRoutedWhenActiveInFixtureMode)
{
    struct Case {
        bool active;
        uint8_t mode;
        bool routed;
    };
    // Both conditions are needed: the master must be active and the mode must be 0. Build succeeds
    // in all three cases, so its result does not tell whether the master was routed.
    const Case cases[] = {{true, 0, true}, {true, 1, false}, {false, 0, false}};
    for (const Case& c : cases) {
        settings_.masterActive = c.active;
        settings_.masterUniverse = 2;
        settings_.masterStartChannel = 100;
        applicationMode_ = c.mode;
        ControlVariable volume(L"MASTERVOLUME", MakeFourCharCode("MVOL"));
        volume.AttachStub(room_->GetVariableStub(L"MF_MASTERVOLUME"));
        ASSERT_TRUE(Build());

        EXPECT_EQ(IsRouted(L"MF_MASTERVOLUME"), c.routed);
        Send(2, 100, 255);
        EXPECT_EQ(volume.GetValue(), c.routed ? 1.0f : 0.0f);
        if (c.routed) {
            EXPECT_EQ(AdapterOf<MultiChannelAdapterOne>(L"MF_MASTERVOLUME")->GetRanger().GetName(), L"mf_ranger_MASTERVOLUME");
            // Level 200 lies in the band from 128 to 255, which has the fixed value 100, so the
            // result is 1.0.
            Send(2, 101, 200); // RANGE 128,255 VALUE 100
            EXPECT_EQ(StubValue(L"MF_MASTERBLACKOUT"), 1.0f);
        }
        // The stub outlives Reset, so its value is brought back to 0 while the channel is still
        // routed. The unrouted cases that follow expect 0.
        Send(2, 100, 0);
        room_->Reset();
    }
}

TEST_F(ControlRoomTest, MasterHasNoSizeCheck)
{
    settings_.masterActive = true;
    // A layer with SIZE 12 is already refused at start channel 501, but the master is routed at
    // 511 and its second channel still works.
    settings_.masterStartChannel = 511; // channels 511 and 512
    ASSERT_TRUE(Build());
    Send(0, 512, 255);
    EXPECT_EQ(StubValue(L"MF_MASTERBLACKOUT"), 1.0f);
}

TEST_F(ControlRoomTest, ControlWithoutParameterStopsThatFixtureForThatLayerOnly)
{
    settings_.layersFixture = L"Missing Param";
    settings_.layerAddresses = {LayerAddress{0, 1}, LayerAddress{0, 20}};
    ASSERT_TRUE(Build());

    // The control ahead of the faulty one is routed in both layers, so the error in layer 0 does
    // not keep layer 1 from being tried. Build returns true all the same.
    for (const wchar_t* name : {L"MS_TRANSPARENCY_0", L"MS_TRANSPARENCY_1"}) {
        EXPECT_TRUE(IsRouted(name)) << testing::PrintToString(std::wstring(name));
    }
    // Neither the faulty control's earlier child nor anything after it.
    for (const wchar_t* name : {L"MS_RED_0", L"MS_GREEN_0", L"MS_RED_1", L"MS_GREEN_1"}) {
        EXPECT_FALSE(IsRouted(name)) << testing::PrintToString(std::wstring(name));
    }
    EXPECT_FALSE(FixtureEffectLibraryService::GetInstance()->IsLoaded());
    EXPECT_NE(LogText().find("Fixture control parameter not defined"), std::string::npos);
}

TEST_F(ControlRoomTest, NinthRangerOfOneParameterEndsTheLayerRouting)
{
    settings_.layersFixture = L"Nine Bands";
    settings_.layerAddresses = {LayerAddress{0, 1}, LayerAddress{0, 20}};
    settings_.masterActive = true;
    ASSERT_TRUE(Build());

    auto* effect = AdapterOf<MultiChannelAdapterEight>(L"MS_EFFECT_0");
    ASSERT_NE(effect, nullptr);
    // The adapter has room for 8 rangers. The ninth ends in an exception that stops the routing of
    // all further layers, so layer 1 gets nothing, while the first 8 stay in place.
    EXPECT_EQ(effect->GetRangerCount(), 8u);
    EXPECT_FALSE(IsRouted(L"MS_EFFECT_1"));
    EXPECT_TRUE(IsRouted(L"MF_MASTERVOLUME")); // the master is still attempted
    EXPECT_NE(LogText().find("Exception [std::bad_alloc] for layer fixture Nine Bands"), std::string::npos);
}

TEST_F(ControlRoomTest, OutOfRangeNumbersInThePersonalityAreRefusedAndLogged)
{
    settings_.layersFixture = L"Bad Numbers";
    ASSERT_TRUE(Build());

    for (const wchar_t* name : {L"MS_WRAPPED_0", L"MS_HUGE_0", L"MS_FAR_0", L"MS_BEFORE_0", L"MS_WORDS_0", L"MS_WIDE_0",
             L"MS_TOOBIG_0"}) {
        // A control with a refused number does not even create its stub, which is more than not
        // being routed.
        EXPECT_EQ(room_->FindVariableStub(name), nullptr) << testing::PrintToString(std::wstring(name));
    }
    EXPECT_TRUE(IsRouted(L"MS_HIGHBAND_0"));
    EXPECT_TRUE(IsRouted(L"MS_GOOD_0"));
    // Offset 4 from start channel 10 is channel 13, and 127 is the top of its band.
    Send(0, 13, 127); // CHANNELOFFSET 4, RANGE 0,127
    EXPECT_EQ(StubValue(L"MS_GOOD_0"), 1.0f);
    // The band starts at 128 * 256 = 32768, so this level gives 0. With 255 on the fine channel
    // the level is 33023, which is 255 above the start of a band 32767 wide.
    Send(0, 11, 128); // HIRES at 11 and 12, RANGE 128,255
    EXPECT_FLOAT_EQ(StubValue(L"MS_HIGHBAND_0"), 0.0f);
    Send(0, 12, 255);
    EXPECT_FLOAT_EQ(StubValue(L"MS_HIGHBAND_0"), 255.0f / 32767.0f);

    const std::string log = LogText();
    // 4294967299 is 2 to the power 32 plus 3, so cut to 32 bits it would pass as offset 3. Offset
    // 600 would be channel 609, past the 512 of a universe, and -20 would be channel -11.
    for (const char* text : {"offset \"4294967299\" at start channel 10 is out of range",
             "offset \"99999999999999999999999\" at start channel 10 is out of range",
             "offset \"600\" at start channel 10 is out of range", "offset \"-20\" at start channel 10 is out of range",
             "offset \"two\" at start channel 10 is out of range", "range \"0,16777215\" of WIDE is out of range",
             "range \"0,2147483648\" of TOOBIG is out of range"}) {
        EXPECT_NE(log.find(text), std::string::npos) << text;
    }
}

TEST_F(ControlRoomTest, AParameterNamedByTwoControlsFollowsBoth)
{
    settings_.layersFixture = L"Shared Parameter";
    ASSERT_TRUE(Build());
    auto* effect = AdapterOf<MultiChannelAdapterEight>(L"MS_EFFECT_0");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetRangerCount(), 2u);
    Send(0, 10, 0); // the first frame of the universe reaches both channels
    Send(0, 10, 51);
    EXPECT_FLOAT_EQ(StubValue(L"MS_EFFECT_0"), 0.2f);
    // Channel 10 still stands at 51, yet the stub moves from 0.2 to 0.8: the control whose channel
    // moved last sets the value.
    Send(0, 11, 51);
    EXPECT_FLOAT_EQ(StubValue(L"MS_EFFECT_0"), 0.8f);
}

TEST_F(ControlRoomTest, MovieStartPointFlagFollowsTheLastBuild)
{
    ASSERT_TRUE(Build());
    EXPECT_TRUE(room_->IsMovieStartPointRouted());
    EXPECT_TRUE(FixtureEffectLibraryService::GetInstance()->IsLoaded());
    room_->Reset();
    // Reset clears the routing but leaves the flag, so it tells of the last build and not of what
    // is routed now.
    EXPECT_TRUE(room_->IsMovieStartPointRouted());

    FixtureList empty;
    EXPECT_FALSE(Build(&empty)); // fails before the flag is touched
    EXPECT_TRUE(room_->IsMovieStartPointRouted());

    settings_.layersFixture = L"Plain Layer";
    ASSERT_TRUE(Build());
    // This personality has no movie start point, and a successful build sets the flag anew.
    EXPECT_FALSE(room_->IsMovieStartPointRouted());
}

TEST_F(ControlRoomTest, UnknownFixtureNameTakesTheFirstOfTheList)
{
    const std::filesystem::path folder = dir_.path() / "fixtures";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(DataFile("ControlRoom/Layer/plain-layer.xml"), folder / "plain.xml");
    std::filesystem::copy_file(DataFile("ControlRoom/Layer/shared-parameter.xml"), folder / "shared.xml");
    FixtureList list;
    ASSERT_TRUE(list.LoadFolder(Path(folder.wstring()), L"*.xml"));
    ASSERT_EQ(list.GetFixtures().size(), 2u);
    // The order in which a folder is listed is not fixed, so the test asks the list which file
    // came first and expects that one to be routed and the other not.
    const bool plainFirst = list.GetFirst()->GetName() == L"Plain Layer";

    settings_.layersFixture = L"No Such Fixture";
    ASSERT_TRUE(Build(&list));
    EXPECT_EQ(IsRouted(L"MS_TRANSPARENCY_0"), plainFirst);
    EXPECT_EQ(IsRouted(L"MS_EFFECT_0"), !plainFirst);
}

TEST_F(ControlRoomTest, LayerFixtureThatNoLongerLoadsRoutesNothing)
{
    const std::filesystem::path folder = dir_.path() / "fixtures";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(DataFile("ControlRoom/Layer/plain-layer.xml"), folder / "a.xml");
    FixtureList list;
    ASSERT_TRUE(list.LoadFolder(Path(folder.wstring()), L"*.xml"));
    settings_.layersFixture = L"Plain Layer";
    settings_.masterActive = true;

    // The list was loaded from a good file, so this shows that Build reads the personality from
    // disk again. The temporary stream is closed at the end of the statement, so the new content
    // is there before the build.
    std::ofstream(folder / "a.xml", std::ios::trunc) << "<OTHER/>";
    EXPECT_FALSE(Build(&list));
    EXPECT_NE(LogText().find("could not find master node for fixture"), std::string::npos);
    // The later rounds use text that breaks off and then no file at all. Each must make Build
    // return false.
    std::ofstream(folder / "a.xml", std::ios::trunc) << "<Xev_FIXTURE><CONTROLLERS>";
    EXPECT_FALSE(Build(&list));
    std::filesystem::remove(folder / "a.xml");
    EXPECT_FALSE(Build(&list));

    EXPECT_FALSE(IsRouted(L"MS_TRANSPARENCY_0"));
    EXPECT_FALSE(IsRouted(L"MF_MASTERVOLUME")); // not even the master
}

TEST_F(ControlRoomTest, FixturesAreReadFromDiskBeforeTheResourcesServiceExists)
{
    // Build has to work without the service here. TearDown then calls Release a second time.
    ZelResourcesService::Release();
    ASSERT_TRUE(Build());
    EXPECT_TRUE(IsRouted(L"MS_POSITIONX_0"));
}

TEST_F(ControlRoomTest, StubsAreFoundByExactNameAndOutliveTheRouting)
{
    VariableStub* stub = room_->GetVariableStub(L"MS_TRANSPARENCY_0");
    EXPECT_EQ(room_->GetVariableStub(L"MS_TRANSPARENCY_0"), stub);
    EXPECT_EQ(room_->FindVariableStub(L"MS_TRANSPARENCY_0"), stub);
    EXPECT_EQ(room_->FindVariableStub(L"ms_transparency_0"), nullptr);
    EXPECT_EQ(stub->GetValue(), 0.0f);
    // Variables and the engine keep pointers to stubs, so a growing registry must not move them.
    // The address is compared again after 100 more have been added.
    for (int i = 0; i < 100; ++i) { // the registry grows past its first room
        room_->GetVariableStub(L"STUB_" + std::to_wstring(i));
    }
    EXPECT_EQ(room_->GetVariableStub(L"MS_TRANSPARENCY_0"), stub);

    ControlVariable transparency(L"TRANSPARENCY", MakeFourCharCode("TRSP"));
    transparency.AttachStub(stub);
    // The build gives an adapter to the stub that already exists and does not replace it, so the
    // variable attached before receives the level.
    ASSERT_TRUE(Build());
    Send(0, 10, 255);
    EXPECT_EQ(transparency.GetValue(), 1.0f);

    room_->Reset();
    EXPECT_EQ(room_->FindVariableStub(L"MS_TRANSPARENCY_0"), stub);
    // Reset takes the adapter off but keeps stub and variable joined. The next DMX level changes
    // nothing and the value stays at 1.0.
    EXPECT_EQ(stub->GetAdapter(), nullptr);
    Send(0, 10, 0); // no longer routed
    EXPECT_EQ(transparency.GetValue(), 1.0f);
    stub->SetValue(true, 0.3f); // the frames still reach the parameter
    EXPECT_EQ(transparency.GetValue(), 0.3f);
}

TEST_F(ControlRoomTest, RebuildsWhileTheEngineThreadDeliversValues)
{
    Layer layer(true);
    AttachLayer(layer, 0);
    settings_.layerAddresses = {LayerAddress{0, 10}, LayerAddress{0, 30}};
    settings_.masterActive = true;
    ASSERT_TRUE(Build()); // asks for the channels before the engine starts

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread engine([&] {
        for (uint8_t level = 0; !stop; ++level) {
            for (int32_t channel = 1; channel <= 60; ++channel) {
                // The level changes with every frame and wraps from 255 to 0, so each poll has new
                // values to deliver while the routing is being replaced.
                dmx_.SetLevel(0, channel, static_cast<uint8_t>(level + channel));
            }
            dmx_.SetLevel(0, 498, level);
            ControllerService::Instance()->Update(0.0);
            ++frames;
        }
    });
    // Failures are kept in flags and end the loop. An ASSERT in here would leave the test with the
    // thread still running, and destroying a joinable std::thread ends the program.
    bool built = true;
    bool polled = true;
    for (int rebuild = 0; rebuild < 100 && built && polled; ++rebuild) {
        room_->Reset();
        built = Build();
        // Frames really run across the rebuilds.
        const int seen = frames;
        // Waits for a frame counted after this rebuild, so each new routing is really polled
        // before the next Reset.
        polled = ZelTest::WaitUntil([&] { return frames > seen; });
    }
    // The thread is joined before the checks, since Send below polls the service from this thread.
    stop = true;
    engine.join();
    ASSERT_TRUE(built);
    ASSERT_TRUE(polled);

    Send(0, 10, 255);
    EXPECT_EQ(layer.GetTransparency(), 1.0f);
    // After up to 100 rebuilds there are still 2 rangers, so earlier routings have left none
    // behind in the adapter.
    EXPECT_EQ(AdapterOf<MultiChannelAdapterEight>(L"MS_EFFECT_0")->GetRangerCount(), 2u);
}

} // namespace
