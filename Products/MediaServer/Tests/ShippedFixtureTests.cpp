/*
 * Checks the shipped fixture files in two ways: their channel tables against the operators' notes,
 * and their effect on layers and master when a console sends levels. For the second, a test wires
 * layers or master controls to the control room, builds the routing from the default or a changed
 * patch, and then sends levels through a test DMX device. Wiring comes before Build() and Build()
 * before the first level. Parameters are read back directly from the layer or the master control.
 * Channels count from 1 and parameters from 0, so channel and row differ by one throughout.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <tinyxml.h>

#include "Controllers/ControlRoom.h"
#include "Model/ControlVariable.h"
#include "Model/FixtureEffectLibraryService.h"
#include "Model/FixtureList.h"
#include "Model/FourCharCode.h"
#include "Model/Layer.h"
#include "Model/MasterControl.h"
#include "Model/Preferences.h"
#include "ModelServicesFixture.h"
#include "Services/Controllers/ControllerService.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "UI/XevUltorFrame.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/TestDMXDevice.h"

namespace {

namespace fs = std::filesystem;

// Set by the build, so the tests read the resource files themselves and not copies of them.
const fs::path kResources = ZEL_PRAVION_RESOURCES_DIR;
const fs::path kLayerFile = kResources / "JyrFixtures" / "Layer" / "LayerFull_1.1.xml";
const fs::path kMasterFile = kResources / "JyrFixtures" / "Master" / "MasterFull_1.0.xml";

// The channels whose home is 128, as the operators' notes list them.
const std::set<int32_t> kLayerCentred = {6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 25, 26, 27, 30,
                                         31, 32, 33, 34, 35, 36, 37, 38, 39, 42};
// Counted within the master fixture. With the master starting at 498, these are DMX channels 508,
// 510 and 512.
const std::set<int32_t> kMasterCentred = {11, 13, 15};

// What a level gives: a share of 255, or on a centred channel 0-128 the
// lower half and 129-255 the upper half.
float LevelValue(int level, bool centred)
{
    if (!centred) {
        return static_cast<float>(level) / 255.0f;
    }
    return level <= 128 ? static_cast<float>(level) / 256.0f : 0.5f + 0.5f * static_cast<float>(level - 128) / 127.0f;
}

// One row of a channel table: channel, parameter and DMX band.
struct Row {
    int channel;
    std::string parameter;
    std::string levels;
    bool operator==(const Row&) const = default;
};

// Lets gtest print a row in readable form when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Row& row)
{
    return out << row.channel << " " << row.parameter << " " << row.levels;
}

// The controls of a shipped fixture file, one row per band.
std::vector<Row> FixtureRows(const fs::path& file)
{
    TiXmlDocument document;
    EXPECT_TRUE(document.LoadFile(file.string().c_str())) << file;
    std::vector<Row> rows;
    const TiXmlElement* root = document.FirstChildElement("Xev_FIXTURE");
    const TiXmlElement* controls = root != nullptr ? root->FirstChildElement("CONTROLLERS") : nullptr;
    if (controls == nullptr) {
        ADD_FAILURE() << "no controls in " << file;
        return rows;
    }
    for (const TiXmlElement* control = controls->FirstChildElement("CONTROL"); control != nullptr;
         control = control->NextSiblingElement("CONTROL")) {
        for (const TiXmlElement* child = control->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
            // An element without a RANGE covers the full band. The comma becomes a dash to match
            // the notes, "0,127" turning into "0-127"; a range without a comma throws from at().
            std::string levels = child->Attribute("RANGE") != nullptr ? child->Attribute("RANGE") : "0,255";
            levels.at(levels.find(',')) = '-';
            rows.push_back(Row{std::stoi(control->Attribute("CHANNELOFFSET")), child->Attribute("PARAM"), levels});
        }
    }
    return rows;
}

// The rows of the channel table under the heading in the operators' notes.
std::vector<Row> DocumentedRows(const std::string& heading)
{
    const fs::path notes = fs::path(ZEL_TEST_DATA_DIR) / ".." / ".." / ".." / ".." / "docs" / "fixtures.md";
    std::istringstream text(ZelTest::ReadFileBytes(notes));
    // Takes the first three columns and demands some text in the fourth. The table's heading and
    // separator lines have no number in the first column and so drop out by themselves.
    static const std::regex row(R"(^\| (\d+) \| (\w+) \| (\d+-\d+) \| .+ \|$)");
    std::vector<Row> rows;
    bool inSection = false;
    std::string line;
    while (std::getline(text, line)) {
        if (line.rfind("## ", 0) == 0) {
            // Compares the beginning of the line, so a heading may go on after the given text. Any
            // other second-level heading ends the section; deeper ones do not.
            inSection = line.rfind("## " + heading, 0) == 0;
            continue;
        }
        std::smatch match;
        if (inSection && std::regex_match(line, match, row)) {
            rows.push_back(Row{std::stoi(match[1]), match[2], match[3]});
        }
    }
    return rows;
}

TEST(ShippedFixtureNotes, TheOperatorsChannelTablesAreThoseOfTheShippedFiles)
{
    const std::vector<Row> layer = FixtureRows(kLayerFile);
    // One row per channel, two for a centred one.
    ASSERT_EQ(layer.size(), 68u + kLayerCentred.size());
    EXPECT_EQ(DocumentedRows("Layer Full 1.1"), layer);
    const std::vector<Row> master = FixtureRows(kMasterFile);
    ASSERT_FALSE(master.empty());
    EXPECT_EQ(DocumentedRows("Master Full 1.0"), master);
}

// The shipped personalities as the program finds them, routed from their
// default patch, with the layer edition's wiring, and a console's levels.
class ShippedFixtureTest : public ModelServicesTest {
protected:
    // settings_ is the test's own copy of the defaults, which a test may change until it calls
    // Build().
    void SetUp() override
    {
        ModelServicesTest::SetUp();
        ZelResourcesService::Create();
        delete Preferences::Instance();
        ASSERT_TRUE(layerFixtures_.LoadFolder(Path((kResources / "JyrFixtures" / "Layer").wstring()), L"*.xml"));
        ASSERT_TRUE(masterFixtures_.LoadFolder(Path((kResources / "JyrFixtures" / "Master").wstring()), L"*.xml"));
        FixtureEffectLibraryService::GetInstance()->Clear();
        settings_ = Preferences::MakeDefaults();
        settings_.masterActive = true;
        room_ = ControlRoom::Instance();
        master_ = MasterControl::Instance();
    }

    // Runs even when SetUp stopped at a failed assertion; master_ and room_ are then still null,
    // and deleting them does nothing. The control room goes before the preferences and the
    // resources service.
    void TearDown() override
    {
        delete master_;
        delete room_;
        delete FixtureEffectLibraryService::GetInstance();
        delete Preferences::Instance();
        ZelResourcesService::Release();
        ModelServicesTest::TearDown();
    }

    // Hands over a copy of settings_, so a later change to the patch needs another Build() to take
    // effect.
    bool Build()
    {
        return room_->BuildRouting(ControlRoom::RoutingSources{&layerFixtures_, &masterFixtures_,
            std::make_shared<const PreferencesSettingsRecord>(settings_), 0});
    }

    // The update follows at once, so the parameter can be read on the next line. The channel
    // counts from 1 across the whole universe, not within a fixture.
    void Send(int32_t channel, uint8_t level)
    {
        dmx_.SetLevel(0, channel, level);
        ControllerService::Instance()->Update(0.0);
    }

    // The array type accepts exactly four characters and the closing zero, so a code of the wrong
    // length does not compile. The code must belong to an existing variable, as the result is used
    // without a check.
    float Master(const char (&code)[5]) { return master_->FindVariable(MakeFourCharCode(code))->GetValue(); }

    ZelTest::TestDMXDevice dmx_;
    FixtureList layerFixtures_;
    FixtureList masterFixtures_;
    PreferencesSettingsRecord settings_;
    ControlRoom* room_ = nullptr;
    MasterControl* master_ = nullptr;
};

TEST_F(ShippedFixtureTest, ThePreferredPersonalitiesAreShippedAndFitTheirDefaultPatch)
{
    const Fixture* layer = layerFixtures_.FindByName(settings_.layersFixture);
    const Fixture* master = masterFixtures_.FindByName(settings_.masterFixture);
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(master, nullptr);
    EXPECT_EQ(layer->GetSize(), 68);
    // A layer fixture ends at channel 511 at the latest; the master at 512.
    const int32_t layerStart = settings_.layerAddresses.at(0).startChannel;
    // A fixture of 68 channels starting at s ends at s - 1 + 68, so the first layer may start at
    // 444 at the latest.
    EXPECT_LE(layerStart - 1 + layer->GetSize(), 511);
    EXPECT_EQ(settings_.masterStartChannel, 498);
    // From 498 up to 512 there is room for 15 channels.
    EXPECT_LE(settings_.masterStartChannel - 1 + master->GetSize(), 512);
    // Every control lies inside its fixture.
    for (const Row& row : FixtureRows(kLayerFile)) {
        EXPECT_LE(row.channel, layer->GetSize()) << row;
    }
    for (const Row& row : FixtureRows(kMasterFile)) {
        EXPECT_LE(row.channel, master->GetSize()) << row;
    }
    EXPECT_FALSE(Preferences::Instance()->GetLayersFixtureGuid().empty());
    EXPECT_FALSE(Preferences::Instance()->GetMasterFixtureGuid().empty());
}

TEST_F(ShippedFixtureTest, EachLayerChannelDrivesTheParameterOfItsRowInTableOrder)
{
    Layer first(true);
    Layer second(true);
    // The second layer starts right behind the first, 1 + 68 = 69, so a fixture reading one
    // channel too far would show up in its neighbour.
    settings_.layerAddresses = {{0, 1}, {0, 69}};
    XevUltorFrame::WireLayerFixture(0, &first);
    XevUltorFrame::WireLayerFixture(1, &second);
    ASSERT_TRUE(Build());

    for (int32_t row = 0; row < first.GetVariableCount(); ++row) {
        const auto parameter = static_cast<Layer::Parameter>(row);
        // Each row gets a level of its own and the second layer one more, so that swapped channels
        // or layers are noticed. With 68 rows the highest is 17 + 67 * 3 = 218, and 219 for the
        // second layer, which still fits into a byte.
        const uint8_t level = static_cast<uint8_t>(17 + row * 3);
        Send(row + 1, level);
        Send(row + 69, static_cast<uint8_t>(level + 1));
        // The transition is no control: its channel is reserved.
        const bool centred = kLayerCentred.count(row + 1) != 0;
        const float expected = parameter == Layer::kTransition ? 0.0f : LevelValue(level, centred);
        EXPECT_NEAR(first.GetVariable(parameter).GetValue(), expected, 1e-6) << "channel " << row + 1;
        const float next = parameter == Layer::kTransition ? 0.0f : LevelValue(level + 1, centred);
        EXPECT_NEAR(second.GetVariable(parameter).GetValue(), next, 1e-6) << "channel " << row + 69;
    }
}

TEST_F(ShippedFixtureTest, ACentredLevelIsExactlyTheMiddleTheProgramRestsAt)
{
    Layer layer(true);
    XevUltorFrame::WireLayerFixture(0, &layer);
    XevUltorFrame::BindMasterControls();
    ASSERT_TRUE(Build());
    // The values either side of the middle and at both ends, reached by jumps in both directions.
    // The last step returns to 128, because the checks of position and rotation after the loop
    // need the layer at home.
    const std::pair<uint8_t, float> steps[] = {{128, 0.5f}, {0, 0.0f}, {255, 1.0f}, {129, 0.5f + 0.5f / 127.0f},
                                               {127, 127.0f / 256.0f}, {128, 0.5f}};
    for (const auto& [level, value] : steps) {
        for (int32_t channel : kLayerCentred) {
            // Sent without an offset: the test relies on the default patch starting the first
            // layer at channel 1.
            Send(channel, level);
        }
        for (int32_t channel : kMasterCentred) {
            Send(497 + channel, level);
        }
        for (int32_t channel : kLayerCentred) {
            EXPECT_FLOAT_EQ(layer.GetVariable(static_cast<Layer::Parameter>(channel - 1)).GetValue(), value)
                << "channel " << channel << " at " << int(level);
        }
        EXPECT_FLOAT_EQ(Master("BRIG"), value) << int(level);
        EXPECT_FLOAT_EQ(Master("SECV"), value) << int(level);
        EXPECT_FLOAT_EQ(Master("MVOL"), value) << int(level);
    }
    // At home the picture sits where the program puts it: neither moved nor turned.
    EXPECT_EQ(layer.GetPosition(), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(layer.GetRotation(), (std::array<float, 3>{0.0f, 0.0f, 0.0f}));
}

// Folder and file are taken as whole numbers, so level 255 selects file 255, while on the
// intensity channel the same level means 1.0.
TEST_F(ShippedFixtureTest, AConsolePicksFolderFileAndIntensityAsTheNotesSay)
{
    Layer layer(true);
    XevUltorFrame::WireLayerFixture(0, &layer);
    ASSERT_TRUE(Build());
    Send(45, 1);
    Send(46, 2);
    Send(1, 255);
    EXPECT_EQ(layer.GetVisualLibraryIndex(), 1);
    EXPECT_EQ(layer.GetVisualFileIndex(), 2);
    EXPECT_EQ(layer.GetTransparency(), 1.0f);
    Send(46, 255);
    EXPECT_EQ(layer.GetVisualFileIndex(), 255);
    Send(2, 40); // blend band 32-63: add
    EXPECT_EQ(layer.GetCopyMode(), 3);
}

TEST_F(ShippedFixtureTest, MasterChannelsDriveTheMasterInTableOrderAndChannel14SwitchesTogether)
{
    XevUltorFrame::BindMasterControls();
    ASSERT_TRUE(Build());
    // The master's own rows 0 to 12.
    for (int32_t row = 0; row < 13; ++row) {
        // Levels from 30 to 30 + 12 * 7 = 114, a different one for each of channels 498 to 510.
        // Channels 511 and 512 follow separately, as the first is divided into bands.
        const uint8_t level = static_cast<uint8_t>(30 + row * 7);
        Send(498 + row, level);
        const bool centred = kMasterCentred.count(row + 1) != 0;
        EXPECT_NEAR(master_->GetVariable(static_cast<MasterControl::Parameter>(row))->GetValue(),
                    LevelValue(level, centred), 1e-6)
            << "channel " << 498 + row;
    }
    // Corner 3 is the bottom-left one.
    EXPECT_EQ(master_->GetVariable(MasterControl::kKeystoneX3)->GetCode(), MakeFourCharCode("BOLX"));
    Send(512, 200);
    // 0.5 + 0.5 * 72 / 127, about 0.783.
    EXPECT_NEAR(Master("MVOL"), LevelValue(200, true), 1e-6);

    struct Step {
        uint8_t level;
        float setup;
        float blackout;
    };
    // Channel 14 of the master drives two variables, and at most one of them is on. The order
    // jumps between the bands, so each step also checks that the one before is undone: 130 must
    // clear the setup value left by 70, and 100 must clear the blackout again.
    const Step steps[] = {{70, 0.4f, 0.0f}, {130, 0.0f, 1.0f}, {100, 0.6f, 0.0f}, {40, 0.2f, 0.0f}, {255, 0.0f, 1.0f},
                          {0, 0.0f, 0.0f}};
    for (const Step& step : steps) {
        Send(511, step.level);
        EXPECT_FLOAT_EQ(Master("SEST"), step.setup) << int(step.level);
        EXPECT_FLOAT_EQ(Master("MBLK"), step.blackout) << int(step.level);
    }
    Send(511, 96);
    // 96 lies in the same band as 100 and gives 0.6, which the soft-edge settings report as their
    // third setup level.
    SoftEdgeSettingsRecord record{};
    EXPECT_NEAR(master_->GetSoftEdgeSettings(record), 0.6f, 1e-6);
    EXPECT_TRUE(record.setupLevel3);
}

// Brightness and blackout are moved away from their defaults by the console, while STMI is set
// directly. The reset must bring the first two back, to 0.5 and 0, and leave the 0.3 alone.
TEST_F(ShippedFixtureTest, MasterDefaultsResetTheConsoleControlsAndKeepTheMergerSettings)
{
    XevUltorFrame::BindMasterControls();
    ASSERT_TRUE(Build());
    Send(498 + 10, 255); // brightness
    Send(511, 200);      // blackout
    master_->FindVariable(MakeFourCharCode("STMI"))->SetValue(0.3f);

    XevUltorFrame::ResetFixtureDefaults();
    EXPECT_FLOAT_EQ(Master("BRIG"), 0.5f);
    EXPECT_FLOAT_EQ(Master("MBLK"), 0.0f);
    EXPECT_FLOAT_EQ(Master("MVOL"), 0.5f);
    EXPECT_FLOAT_EQ(Master("SECV"), 0.5f);
    EXPECT_FLOAT_EQ(Master("STMI"), 0.3f);
}

TEST_F(ShippedFixtureTest, CrossedLyricsControlsAndStubsOfMissingParametersAreWired)
{
    Layer layer(true);
    XevUltorFrame::WireLayerFixture(12, &layer);
    // Stubs are named after the parameter and the layer's index. They exist as soon as the fixture
    // is wired, so no Build() is needed here.
    VariableStub* next = room_->FindVariableStub(L"MS_LYRICSNEXT_12");
    ASSERT_NE(next, nullptr);
    next->SetValue(true, 0.7f);
    EXPECT_FLOAT_EQ(layer.GetVariable(Layer::kLyricsNext).GetValue(), 0.7f);
    // The stub called LYRICSNEXT reaches the kLyricsNext parameter, whose code is LPRV. The
    // crossing is expected, so names and codes must not be brought into line on one side alone.
    EXPECT_EQ(layer.GetVariable(Layer::kLyricsNext).GetCode(), MakeFourCharCode("LPRV"));
    ASSERT_NE(room_->FindVariableStub(L"MS_TRANSPARENCY_12"), nullptr);
    // Without a layer the stubs are still made, driving nothing.
    XevUltorFrame::WireLayerFixture(13, nullptr);
    EXPECT_NE(room_->FindVariableStub(L"MS_TEXT_13"), nullptr);
}

} // namespace
