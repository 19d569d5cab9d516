// The editor's device manager as tables on a real protocol server: emulated
// controllers and a second server (the player's) on loopback addresses of a
// private network namespace.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QSignalSpy>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "DeviceManagerFixture.h"
#include "Devices/DeviceManager.h"
#include "Devices/OutputManager.h"
#include "Quorl/QuorlServer.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/QuorlController.h"
#include "ZelTest/ScopedEnvironment.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WaitUntil.h"

// Last: its macros would rename words of the toolkit's headers.
#include <X11/Xlib.h>

namespace {

using namespace std::chrono_literals;
using ZelTest::QuorlController;

using QuorlMapperTest::DeviceManagerTest;
using QuorlMapperTest::Home;
using QuorlMapperTest::kPlayer;

// Each case gets a fresh home and a fresh device manager, so no folder left by one mode can
// satisfy the next. The log is expected below the state folder and the preferences below the
// configuration folder. Standalone mode shares both paths with the Pravion mode; only Orvelle has
// its own.
TEST(DeviceManagerFoldersTest, TheLogAndPreferencesFollowTheMode)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    struct Case {
        int mode;
        const char* log;
        const char* preferences;
    };
    const std::vector<Case> cases = {{DeviceManager::kPravion, "Zelkor/Pravion/QuorlNetMapper.txt", "Zelkor/Pravion5"},
                                     {DeviceManager::kOrvelle, "Zelkor/Orvelle2/QuorlNetMapper.txt", "Zelkor/Orvelle2"},
                                     {DeviceManager::kStandalone, "Zelkor/Pravion/QuorlNetMapper.txt", "Zelkor/Pravion5"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mode);
        Home home;
        DeviceManager devices;
        ASSERT_TRUE(devices.Init(test.mode));
        EXPECT_EQ(devices.LogFile(), home.State() / test.log);
        EXPECT_EQ(devices.PreferencesFolder(), home.Config() / test.preferences);
        EXPECT_FALSE(devices.Server()->IsStreaming()) << "the editor streams only when asked";
        EXPECT_EQ(devices.outputManager_->GetOutputMode(), kOutputNone);
    }
}

TEST_F(DeviceManagerTest, DiscoveryFillsTheNineColumns)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    QStringList headers;
    for (int c = 0; c < DeviceModel::kColumnCount; ++c) {
        headers << devices_.deviceModel_->horizontalHeaderItem(c)->text();
    }
    EXPECT_EQ(headers, (QStringList{"Object Type", "Product Name", "Size", "ID", "IP", "Manufacturer", "Quorl Index",
                                    "UniqueID", "Mapped"}));
    // Device 12 is the 2 x 2 matrix with a single output, so its id cell reads 12 * 100 + 0. Node
    // 13 supplies the contrasting case further down: a second output, and rows that count as
    // outputs of a configurable node.
    const QModelIndex strip = Row(12);
    ASSERT_TRUE(strip.isValid());
    EXPECT_EQ(Cell(strip, DeviceModel::kObjectType), "Device");
    EXPECT_EQ(Cell(strip, DeviceModel::kProductName), "Strip 12");
    EXPECT_EQ(Cell(strip, DeviceModel::kSize), "2 x 2");
    EXPECT_EQ(Cell(strip, DeviceModel::kId), "1200");
    EXPECT_EQ(Cell(strip, DeviceModel::kIp), "127.0.0.3");
    EXPECT_EQ(Cell(strip, DeviceModel::kManufacturer), "Zelkor");
    EXPECT_NE(Cell(strip, DeviceModel::kQuorlIndex), "-1");
    EXPECT_EQ(Cell(strip, DeviceModel::kUniqueId), QString::number(devices_.GetUniqueID(strip)));
    EXPECT_EQ(Cell(strip, DeviceModel::kMapped), "no");
    EXPECT_EQ(Cell(Row(13, 1), DeviceModel::kId), "1301");
    EXPECT_TRUE(devices_.IsQuorlForceNodeOutput(Row(13, 1)));
    EXPECT_FALSE(devices_.IsQuorlForceNodeOutput(strip));
    int width = 0;
    int height = 0;
    devices_.GetDeviceSize(strip, width, height);
    // Folds both sizes into one number: 2 * 10 + 2 is 22. Width and height start at 0, so a call
    // that wrote nothing would give 0.
    EXPECT_EQ(width * 10 + height, 22);
    EXPECT_EQ(devices_.GetObjectType(strip), 0);
    // No row 99 exists. A row outside the table answers 2, as against 0 for a device and 1 for a
    // template.
    EXPECT_EQ(devices_.GetObjectType(99), 2);
}

TEST_F(DeviceManagerTest, PositionsConvertBetweenCentreAndFirstCell)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    const QModelIndex strip = Row(11);
    devices_.SetDeviceMappedState(strip, true);
    EXPECT_TRUE(devices_.GetDeviceMappedState(strip));
    EXPECT_EQ(Cell(strip, DeviceModel::kMapped), "yes");
    struct Case {
        float width;
        float height;
        float rotation;
        CenterPosition centre;
        float firstX; // the first cell's centre
        float firstY;
    };
    // The first cell is one canvas unit, whatever the LED count, and lies at (0.5 - width / 2, 0.5
    // - height / 2) from the centre before turning. For 4 x 2 that is (-1.5, -0.5), so a centre of
    // (10, 5) gives (8.5, 4.5). A turn by 90 degrees takes (-1.5, 0) to (0, -1.5), hence (10,
    // 3.5). For 3 x 3 at -90 degrees, (-1, -1) becomes (-1, 1).
    const std::vector<Case> cases = {
        {4, 1, 0, {10, 5}, 8.5F, 5},
        {4, 2, 0, {10, 5}, 8.5F, 4.5F},
        {4, 1, 90, {10, 5}, 10, 3.5F},
        {4, 1, 180, {10, 5}, 11.5F, 5},
        {3, 3, -90, {0, 0}, -1, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.width << "x" << test.height << " at " << test.rotation);
        devices_.SetObjectMapSize(strip, test.width, test.height);
        devices_.SetObjectRotation(QPersistentModelIndex(strip), test.rotation);
        devices_.SetObjectPosition(strip, test.centre);
        FirstCellCenterPosition first;
        devices_.GetObjectPosition(strip, first);
        EXPECT_NEAR(first.x, test.firstX, 0.01);
        EXPECT_NEAR(first.y, test.firstY, 0.01);
        FirstCellPosition whole;
        devices_.GetObjectPosition(strip, whole);
        // The whole-pixel form is the floor of the first cell's centre: 8.5 gives 8 and 11.5 gives
        // 11. The added 0.001 changes none of the results in this table.
        EXPECT_EQ(whole.x, static_cast<int>(std::floor(test.firstX + 0.001F)));
        // Back through the first cell: the same centre.
        devices_.SetObjectPosition(strip, CenterPosition(0, 0));
        // The device was moved to (0, 0) just before, so a call that did nothing would be noticed
        // in most cases: the centre has to be worked out again from the first cell.
        devices_.SetObjectPosition(strip, first);
        CenterPosition centre;
        devices_.GetObjectPosition(strip, centre);
        EXPECT_NEAR(centre.x, test.centre.x, 0.01);
        EXPECT_NEAR(centre.y, test.centre.y, 0.01);
        // A whole-pixel first cell puts its centre half a pixel in.
        devices_.SetObjectPosition(strip, FirstCellPosition(2, 3));
        devices_.GetObjectPosition(strip, first);
        EXPECT_NEAR(first.x, 2.5F, 0.01);
        EXPECT_NEAR(first.y, 3.5F, 0.01);
    }
    // Rotations are whole degrees, truncated toward zero.
    for (const auto& [given, stored] : std::vector<std::pair<float, float>>{{33.9F, 33}, {-12.7F, -12}, {0.4F, 0}}) {
        devices_.SetObjectRotation(QPersistentModelIndex(strip), given);
        EXPECT_EQ(devices_.GetObjectRotation(QPersistentModelIndex(strip)), stored);
    }
    QSignalSpy flips(devices_.deviceModel_, &DeviceModel::deviceChangeFlip);
    devices_.SetObjectFlipState(strip, 1, true);
    // Both start as the opposite of what is expected, so the getter must write the two of them for
    // the checks to pass. Axis 1 is the vertical flip; axis 0, used in other tests, is the
    // horizontal one.
    bool horizontal = true;
    bool vertical = false;
    devices_.GetObjectFlipState(strip, horizontal, vertical);
    EXPECT_FALSE(horizontal);
    EXPECT_TRUE(vertical);
    EXPECT_EQ(flips.count(), 1);
}

TEST_F(DeviceManagerTest, CropMovesEverythingByTheBoxCorner)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    devices_.SetCanvasSize(100, 100);
    const QModelIndex a = Row(11);
    const QModelIndex b = Row(12);
    devices_.SetDeviceMappedState(a, true);
    devices_.SetDeviceMappedState(b, true);
    devices_.SetObjectPosition(a, CenterPosition(12, 20.5F)); // 4 x 1: 10..14, 20..21
    devices_.SetObjectPosition(b, CenterPosition(31, 41));    // 2 x 2: 30..32, 40..42
    devices_.CropCanvasSize({QPersistentModelIndex(a), QPersistentModelIndex(b)});
    int width = 0;
    int height = 0;
    devices_.GetCanvasSize(width, height);
    // The two boxes together span 10 to 32 across and 20 to 42 down, 22 each way. Their corner
    // (10, 20) becomes the origin, which takes the first device from (12, 20.5) to (2, 0.5).
    EXPECT_EQ(width, 22);
    EXPECT_EQ(height, 22);
    CenterPosition centre;
    devices_.GetObjectPosition(a, centre);
    EXPECT_FLOAT_EQ(centre.x, 2);
    EXPECT_FLOAT_EQ(centre.y, 0.5F);
}

TEST_F(DeviceManagerTest, ASentMappingIsPlayedAndTheStreamingMoves)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    std::vector<std::string> names;
    devices_.GetServerNames(names);
    EXPECT_EQ(names, std::vector<std::string>{"Pravion"});
    const QModelIndex strip = Row(11);
    devices_.SetDeviceMappedState(strip, true);
    devices_.SetObjectPosition(strip, CenterPosition(4, 1));
    EXPECT_EQ(devices_.SendMappingToServer(), 0);
    // The mapping travels over the network, so the player's copy is polled until it equals the
    // editor's.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return player_.GetMapping() == devices_.Server()->GetMapping(); }, 10s));
    // Once the player acknowledged the first, the next goes through.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return devices_.SendMappingToServer() == 0; }, 10s, 50ms));

    // The editor streams; choosing the player hands it the streaming, and
    // the next model update tells the editor's window.
    devices_.outputManager_->SetOutputMode(kOutputPlayer);
    // The editor starts as the streaming side and the player as the silent one, so that the choice
    // below has to change both.
    devices_.Server()->SetStreaming(true);
    player_.SetStreaming(false);
    QSignalSpy allowed(devices_.deviceModel_, &DeviceModel::allowStreamingStateChange);
    // The argument is an index into the server names; 0 is the only entry, "Pravion".
    devices_.ChoosePravionOutput(0);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return !devices_.Server()->IsStreaming(); }, 10s));
    EXPECT_TRUE(player_.IsStreaming());
    devices_.UpdateModel();
    // The spy was set up before the choice, so a count of 1 shows that the change was announced by
    // the model update or the choice, and the second update below shows that it is not repeated.
    ASSERT_EQ(allowed.count(), 1);
    EXPECT_EQ(allowed.at(0).at(0).toInt(), 0);
    EXPECT_TRUE(allowed.at(0).at(1).toBool());
    devices_.UpdateModel();
    EXPECT_EQ(allowed.count(), 1) << "announced once";

    // A server that announced its closing suppresses the next choice once.
    player_.SetStreaming(false);
    player_.Shutdown();
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return devices_.GetServerNumber() == 0; }, 10s));
    // A new server with the old one's name and address stands for the player being started again.
    // It must be listed before the choice is made, as index 0 refers to it.
    Quorl::QuorlServer again;
    Quorl::QuorlSettings settings;
    settings.name = "Pravion";
    settings.address = kPlayer;
    settings.discoveryTargets = {"127.0.0.1"};
    settings.discoveryIntervalMs = 50;
    ASSERT_TRUE(again.Init(settings));
    again.SetStreaming(false);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return devices_.GetServerNumber() == 1; }, 10s));
    devices_.ChoosePravionOutput(0);
    // That something does not happen cannot be waited for, so the test allows a fixed time for an
    // unwanted handover. The same choice repeated below does go through, which shows that the
    // suppression is used up by one call.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(again.IsStreaming()) << "suppressed once";
    devices_.ChoosePravionOutput(0);
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return again.IsStreaming(); }, 10s));
}

// Clearing empties the table and the mapping's windows at once. The controllers are still on the
// network, so their four rows return through discovery, but as new ones: the mapped state set
// before is gone.
TEST_F(DeviceManagerTest, ClearDevicesIsFollowedByRediscovery)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    devices_.SetDeviceMappedState(Row(11), true);
    devices_.ClearDevices();
    EXPECT_EQ(devices_.deviceModel_->rowCount(), 0);
    EXPECT_TRUE(devices_.Server()->GetMapping().windows.empty());
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        devices_.UpdateModel();
        return devices_.deviceModel_->rowCount() == 4;
    }, 10s));
    EXPECT_FALSE(devices_.GetDeviceMappedState(Row(11)));
}

TEST_F(DeviceManagerTest, AMappingFileIsSavedLoadedAndSavedAgainByteForByte)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    devices_.SetCanvasSize(64, 32);
    devices_.SetUseBilinear(true);
    const QModelIndex a = Row(11);
    devices_.SetDeviceMappedState(a, true);
    devices_.SetObjectPosition(a, CenterPosition(20.25F, 7));
    // Stored as 45, since rotations drop their fraction; the signal checked after loading carries
    // that value.
    devices_.SetObjectRotation(QPersistentModelIndex(a), 45.5F);
    devices_.SetObjectFlipState(a, 0, true);
    // Cuts the four LEDs after the third, giving segments of 3 and 1. Both are mapped, so loading
    // has to create two objects for this output.
    devices_.SplitDevice(a, 3);
    // A template holding an output, a deleted one, a draft, a divisor.
    const QPersistentModelIndex grid = devices_.CreateTemplate(3, 2, 4, 4, false);
    devices_.SetTemplateInterspace(grid, 1, 0);
    devices_.SetObjectRotation(QPersistentModelIndex(grid), -30);
    devices_.AssignDeviceToTemplate(QPersistentModelIndex(Row(12)), grid, 2, 1);
    // The final false keeps the deleted template restorable. It therefore stays part of the
    // mapping that is saved and compared, while loading must not announce it.
    devices_.DeleteTemplateSet({devices_.CreateTemplate(1, 1, 2, 2, false)}, false);
    devices_.CreateDraft(6, 1);
    // Three LEDs into three parts, on both outputs of node 13. These outputs are not placed on the
    // canvas, so they add nothing to the number of created objects.
    devices_.SetDeviceDivisor(Row(13), 3, true);
    // What the file keeps: the selection is the editor's of the moment.
    Quorl::QuorlMapping saved = devices_.Server()->GetMapping();
    for (auto& window : saved.windows) {
        window.selected = 0;
        window.blinkCounter = 0;
    }
    ZelTest::TempDir dir;
    ASSERT_EQ(devices_.SaveMappingFile((dir.path() / "a.qrl").string()), 0);
    // Starting from an empty manager makes sure that what is found after loading came from the
    // file.
    devices_.ClearDevices();
    QSignalSpy canvas(devices_.deviceModel_, &DeviceModel::changeCanvasSize);
    QSignalSpy filter(devices_.deviceModel_, &DeviceModel::changeFilteringMode);
    QSignalSpy created(devices_.deviceModel_, &DeviceModel::createRectangleDevice);
    QSignalSpy templates(devices_.deviceModel_, &DeviceModel::createTemplate);
    devices_.LoadMappingFile((dir.path() / "a.qrl").string());
    EXPECT_EQ(devices_.Server()->GetMapping(), saved);
    ASSERT_EQ(canvas.count(), 1);
    EXPECT_EQ(canvas.at(0).at(0).toInt(), 64);
    EXPECT_EQ(filter.at(0).at(0).toInt(), 1);
    // The two segments of the split output, the output in the template, the draft.
    ASSERT_EQ(created.count(), 4);
    EXPECT_FLOAT_EQ(created.at(0).at(4).toFloat(), 45);
    EXPECT_EQ(created.at(0).at(5).toInt(), 1);
    int inTemplate = 0;
    int drafts = 0;
    for (const auto& signal : created) {
        // Each comparison adds 0 or 1. Argument 10 tells that the object sits in a template,
        // argument 11 is that template's unique id, and argument 9 marks a draft.
        inTemplate += signal.at(10).toBool() && signal.at(11).toLongLong() == devices_.GetUniqueID(grid);
        drafts += signal.at(9).toBool();
    }
    EXPECT_EQ(inTemplate, 1);
    EXPECT_EQ(drafts, 1);
    ASSERT_EQ(templates.count(), 1) << "not the deleted one";
    // Argument 7 is the number of columns, from the 3 x 2 template made above.
    EXPECT_EQ(templates.at(0).at(7).toInt(), 3);
    EXPECT_EQ(Sizes(11), (QStringList{"3 x 1", "1 x 1"}));
    EXPECT_EQ(Sizes(13, 1), (QStringList{"1 x 1", "1 x 1", "1 x 1"}));
    ASSERT_EQ(devices_.SaveMappingFile((dir.path() / "b.qrl").string()), 0);
    // Equal bytes after a round trip show that loading lost nothing that saving writes and that
    // the order of entries did not change.
    EXPECT_EQ(ZelTest::ReadFileBytes(dir.path() / "a.qrl"), ZelTest::ReadFileBytes(dir.path() / "b.qrl"));
}

TEST_F(DeviceManagerTest, NodeSettingsReachTheEmulatedNode)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    // Device 11 is no configurable node, so the call is refused. Node 13 takes one length per
    // output, in output order.
    EXPECT_FALSE(devices_.SetQuorlForceNodeOutputLengths(Row(11), {5}));
    EXPECT_TRUE(devices_.SetQuorlForceNodeOutputLengths(Row(13), {8, 2}));
    // Two separate waits: the first for the emulated node to have taken the lengths, the second
    // for the editor's table to show them.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return controllers_[2]->OutputLengths() == std::vector<uint32_t>{8, 2}; }, 10s));
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        devices_.UpdateModel();
        return Cell(Row(13), DeviceModel::kSize) == "8 x 1";
    }, 10s));
}

TEST_F(DeviceManagerTest, DivisorsCutEveryOutputOfTheDeviceIntoEqualParts)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    struct Case {
        uint32_t device;
        int count;
        bool horizontal;
        QStringList output0; // the sizes of output 0's segments afterwards
        int kept;            // the divisor read back
    };
    // The cases share one device manager and build on each other, so their order matters. Three
    // LEDs in two parts give 3 / 2 = 1 and the remaining 2. The request to cut matrix 12 by
    // columns finds it already cut into rows by the case before and must leave those rows alone.
    // The cases with count 1 join the parts again, which the check after the loop needs in order
    // to find no divisor left.
    const std::vector<Case> cases = {
        {13, 3, true, {"1 x 1", "1 x 1", "1 x 1"}, 3},
        {13, 2, true, {"1 x 1", "2 x 1"}, 2}, // the last part takes what is left
        {13, 1, true, {"3 x 1"}, 1},
        {12, 2, false, {"2 x 1", "2 x 1"}, 2}, // rows of the matrix
        {12, 2, true, {"2 x 1", "2 x 1"}, 2},  // columns of a matrix are no run of LEDs: unchanged
        {12, 1, true, {"2 x 2"}, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::Message() << test.device << " into " << test.count);
        devices_.SetDeviceDivisor(Row(test.device), test.count, test.horizontal);
        EXPECT_EQ(Sizes(test.device), test.output0);
        // Device 13 is the only one in the table with a second output. Both have three LEDs, so
        // one expected list serves for the two.
        if (test.device == 13) {
            EXPECT_EQ(Sizes(13, 1), test.output0) << "every output of the device";
        }
        int count = 0;
        bool horizontal = false;
        devices_.GetDeviceDivisor(Row(test.device), count, horizontal);
        EXPECT_EQ(count, test.kept);
        EXPECT_EQ(devices_.GetNumberOfSegments(Row(test.device)), static_cast<int>(test.output0.size()));
    }
    EXPECT_TRUE(devices_.Server()->GetMapping().divisors.empty()) << "back to one part: nothing kept";
}

TEST_F(DeviceManagerTest, DraftsArePlacedAtTheCanvasCentreUntilTheyAreDeleted)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    devices_.SetCanvasSize(40, 20);
    QSignalSpy created(devices_.deviceModel_, &DeviceModel::createRectangleDevice);
    const QModelIndex first = devices_.CreateDraft(5, 2);
    const QModelIndex second = devices_.CreateDraft(3, 1);
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());
    EXPECT_NE(devices_.GetUniqueID(first), devices_.GetUniqueID(second));
    EXPECT_TRUE(devices_.IsDraft(first));
    EXPECT_FALSE(devices_.IsDraft(Row(11)));
    EXPECT_FALSE(devices_.IsDeviceDetectedOnNetwork(first));
    EXPECT_TRUE(devices_.GetDeviceMappedState(first));
    EXPECT_EQ(Cell(first, DeviceModel::kProductName), "Draft");
    EXPECT_EQ(Cell(first, DeviceModel::kSize), "5 x 2");
    // The middle of the 40 x 20 canvas. Both drafts are placed there whatever their size; nothing
    // keeps them from lying on top of each other.
    EXPECT_FLOAT_EQ(Centre(first).x, 20);
    EXPECT_FLOAT_EQ(Centre(first).y, 10);
    ASSERT_EQ(created.count(), 2);
    EXPECT_TRUE(created.at(0).at(9).toBool()) << "announced as a draft";
    EXPECT_FLOAT_EQ(created.at(0).at(2).toFloat(), 5);
    // A width of 0 is refused with an invalid index and adds no row, which the final count depends
    // on.
    EXPECT_FALSE(devices_.CreateDraft(0, 4).isValid());
    // Unmapped, a draft stays listed with its size.
    devices_.SetDeviceMappedState(first, false);
    devices_.UpdateModel();
    const QModelIndex again = devices_.FindRow(devices_.GetUniqueID(second));
    EXPECT_TRUE(again.isValid());
    // Four outputs found on the network and the two drafts, of which one is unmapped by now.
    EXPECT_EQ(devices_.deviceModel_->rowCount(), 6);
}

TEST_F(DeviceManagerTest, TemplatesLayTheirDevicesIntoTheirCells)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    devices_.SetCanvasSize(100, 100);
    QSignalSpy templates(devices_.deviceModel_, &DeviceModel::createTemplate);
    const QModelIndex grid = devices_.CreateTemplate(2, 2, 10, 10, false);
    ASSERT_TRUE(grid.isValid());
    EXPECT_EQ(devices_.GetObjectType(grid), 1);
    EXPECT_EQ(Cell(grid, DeviceModel::kObjectType), "Template");
    EXPECT_EQ(Cell(grid, DeviceModel::kMapped), "yes");
    ASSERT_EQ(templates.count(), 1);
    // Arguments 2 and 4 are the centre and the full width: the template is put in the middle of
    // the 100 x 100 canvas, and two columns of 10 make 20.
    EXPECT_FLOAT_EQ(templates.at(0).at(2).toFloat(), 50);
    EXPECT_FLOAT_EQ(templates.at(0).at(4).toFloat(), 20);
    const QModelIndex strip = Row(11);
    QSignalSpy created(devices_.deviceModel_, &DeviceModel::createRectangleDevice);
    devices_.AssignDeviceToTemplate(QPersistentModelIndex(strip), grid, 1, 0);
    ASSERT_EQ(created.count(), 1);
    EXPECT_TRUE(created.at(0).at(10).toBool()) << "in a template";
    EXPECT_EQ(created.at(0).at(11).toLongLong(), devices_.GetUniqueID(grid));
    QModelIndex held;
    EXPECT_TRUE(devices_.IsCellAssigned(grid, 1, 0, held));
    EXPECT_EQ(held, strip);
    EXPECT_FALSE(devices_.IsCellAssigned(grid, 0, 0, held));
    EXPECT_EQ(devices_.GetAssignedTemplate(strip), grid);
    EXPECT_FALSE(devices_.GetAssignedTemplate(grid).isValid());
    // An output already mapped is not taken again; a held cell takes no other.
    devices_.AssignDeviceToTemplate(QPersistentModelIndex(strip), grid, 0, 1);
    devices_.AssignDeviceToTemplate(QPersistentModelIndex(Row(12)), grid, 1, 0);
    // The strip keeps its first cell, so cell (0, 1) stays empty, and device 12 stays unmapped
    // because cell (1, 0) was already held.
    EXPECT_FALSE(devices_.IsCellAssigned(grid, 0, 1, held));
    EXPECT_FALSE(devices_.GetDeviceMappedState(Row(12)));

    // The cell's centre, turned with the template; its size less the interspace.
    struct Case {
        const char* what;
        std::function<void()> change;
        float x;
        float y;
        float width;
        float height;
        float rotation;
    };
    // Each change adds to the ones before, so the order of the cases counts. Cell (1, 0) lies (5,
    // -5) from the template's centre, which gives (55, 45). Turned by 90 degrees the offset is (5,
    // 5). Flipped, the cell changes sides before the turn: (-5, -5) becomes (5, -5), so a centre
    // of (20, 30) gives (25, 25). Cells of 20 double that to (10, -10), hence (30, 20), and leave
    // 20 - 2 by 20 - 4 for the device.
    const std::vector<Case> cases = {
        {"placed", [] {}, 55, 45, 10, 10, 0},
        {"spaced", [&] { devices_.SetTemplateInterspace(grid, 2, 4); }, 55, 45, 8, 6, 0},
        {"turned", [&] { devices_.SetObjectRotation(QPersistentModelIndex(grid), 90); }, 55, 55, 8, 6, 90},
        {"moved", [&] { devices_.SetObjectPosition(grid, CenterPosition(20, 30)); }, 25, 35, 8, 6, 90},
        {"flipped", [&] { devices_.SetObjectFlipState(grid, 0, true); }, 25, 25, 8, 6, 90},
        {"cells grown", [&] { devices_.SetObjectMapSize(grid, 40, 40); }, 30, 20, 18, 16, 90},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        test.change();
        EXPECT_NEAR(Centre(strip).x, test.x, 0.01);
        EXPECT_NEAR(Centre(strip).y, test.y, 0.01);
        float width = 0;
        float height = 0;
        devices_.GetObjectMapSize(QPersistentModelIndex(strip), width, height);
        EXPECT_FLOAT_EQ(width, test.width);
        EXPECT_FLOAT_EQ(height, test.height);
        EXPECT_EQ(devices_.GetObjectRotation(QPersistentModelIndex(strip)), test.rotation);
    }
    const auto setup = devices_.GetTemplateSetup(grid);
    EXPECT_EQ(setup->cellCountX, 2);
    EXPECT_EQ(setup->cellCountY, 2);
    // The cell's full width, 40 / 2, before the interspace is taken off; the device in it is 18
    // wide.
    EXPECT_FLOAT_EQ(setup->cellWidth, 20);
    EXPECT_EQ(setup->interspaceY, 4);
    EXPECT_EQ(setup->uniqueId, devices_.GetUniqueID(grid));
    ASSERT_EQ(setup->devices.size(), 1);
    EXPECT_EQ(setup->devices[0], QPersistentModelIndex(strip));
    // devices and cells run in parallel: entry 0 of cells is the position of entry 0 of devices.
    EXPECT_EQ(setup->cells[0].x, 1);

    // Taken out of its cell, the device leaves the canvas.
    QSignalSpy deleted(devices_.deviceModel_, &DeviceModel::deleteGraphicObject);
    devices_.UnmapDeviceFromTemplate(grid, 0, 0);
    EXPECT_EQ(deleted.count(), 0) << "an empty cell";
    devices_.UnmapDeviceFromTemplate(grid, 1, 0);
    ASSERT_EQ(deleted.count(), 1);
    EXPECT_EQ(deleted.at(0).at(0).toLongLong(), devices_.GetUniqueID(strip));
    EXPECT_FALSE(devices_.GetDeviceMappedState(strip));
    EXPECT_FALSE(devices_.IsCellAssigned(grid, 1, 0, held));

    // Deleted templates can come back until they are deleted for good.
    devices_.DeleteTemplateSet({grid}, false);
    // Deleted with false, the template keeps its row and only reads as unmapped, which is what
    // makes restoring it possible.
    EXPECT_EQ(Cell(grid, DeviceModel::kMapped), "no");
    devices_.RestoreDeletedTemplate(grid);
    EXPECT_EQ(Cell(grid, DeviceModel::kMapped), "yes");
    // Read while the row still exists; after the deletion for good the index can no longer be
    // asked for it.
    const int64_t id = devices_.GetUniqueID(grid);
    devices_.DeleteTemplateSet({grid}, true);
    EXPECT_FALSE(devices_.FindRow(id).isValid());
    EXPECT_TRUE(devices_.Server()->GetMapping().templates.empty());
}

TEST_F(DeviceManagerTest, ANewTemplateTakesTheUnmappedDevicesRowByRow)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    devices_.SetCanvasSize(100, 100);
    // Mapped beforehand, so this device must be passed over. That leaves device 11 and the two
    // outputs of node 13 for the two cells.
    devices_.SetDeviceMappedState(Row(12), true);
    const QModelIndex grid = devices_.CreateTemplate(2, 1, 10, 4, true);
    const auto setup = devices_.GetTemplateSetup(grid);
    ASSERT_EQ(setup->devices.size(), 2) << "two cells for three unmapped outputs";
    for (int n = 0; n < 2; ++n) {
        EXPECT_EQ(setup->cells[n].x, n);
        EXPECT_NE(setup->devices[n], QPersistentModelIndex(Row(12)));
        EXPECT_TRUE(devices_.GetDeviceMappedState(setup->devices[n]));
    }
    // Two cells of 10 make a template 20 wide around x = 50, so it runs from 40 to 60 and its
    // cells are centred at 45 and 55.
    EXPECT_NEAR(Centre(setup->devices[0]).x, 45, 0.01);
    EXPECT_NEAR(Centre(setup->devices[1]).x, 55, 0.01);
}

TEST_F(DeviceManagerTest, TemplateMapModeEnablesOnlyOutputsOfTheCellSize)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    // The cells are 3 x 1, the size of both outputs of node 13. Device 11 is 4 x 1 and device 12
    // is 2 x 2, so neither fits.
    const QModelIndex grid = devices_.CreateTemplate(2, 2, 3, 1, false);
    devices_.SetDeviceMappedState(Row(11), true);
    // Gives the mode something to clear: the checks after leaving it expect one clear signal and
    // no selected window.
    devices_.SetDeviceSelection(QPersistentModelIndex(Row(11)), true);
    // Column 0 stands for the whole row here; the other cells are not looked at.
    const auto enabled = [&](const QModelIndex& row) { return devices_.deviceModel_->item(row.row(), 0)->isEnabled(); };
    devices_.EnterTemplateMapMode(grid, true);
    EXPECT_TRUE(devices_.deviceModel_->IsTemplateMapMode());
    EXPECT_EQ(devices_.deviceModel_->TemplateCellSize(), QSize(3, 1));
    EXPECT_TRUE(enabled(Row(13, 0)));
    EXPECT_TRUE(enabled(Row(13, 1)));
    EXPECT_FALSE(enabled(Row(11)));
    EXPECT_FALSE(enabled(Row(12)));
    devices_.UpdateModel();
    EXPECT_FALSE(enabled(Row(12))) << "kept while the mode lasts";
    QSignalSpy cleared(devices_.deviceModel_, &DeviceModel::deviceClearSelection);
    devices_.EnterTemplateMapMode(grid, false);
    EXPECT_FALSE(devices_.deviceModel_->IsTemplateMapMode());
    EXPECT_TRUE(enabled(Row(11)));
    EXPECT_TRUE(enabled(Row(12)));
    EXPECT_EQ(cleared.count(), 1);
    for (const auto& window : devices_.Server()->GetMapping().windows) {
        EXPECT_EQ(window.selected, 0);
    }
    // Within a mapped row the first column and the mapped column share one background, and that
    // differs from the background of an unmapped row.
    EXPECT_EQ(devices_.deviceModel_->item(Row(11).row(), 0)->background(),
              devices_.deviceModel_->item(Row(11).row(), DeviceModel::kMapped)->background());
    EXPECT_NE(devices_.deviceModel_->item(Row(11).row(), 0)->background(),
              devices_.deviceModel_->item(Row(12).row(), 0)->background())
        << "mapped rows stand out";
}

TEST_F(DeviceManagerTest, CropTakesTemplatesAndLeavesUnmappedAndDeletedOnes)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    devices_.SetCanvasSize(200, 200);
    const QModelIndex grid = devices_.CreateTemplate(4, 2, 10, 10, false); // 40 x 20 about (100, 100)
    const QModelIndex gone = devices_.CreateTemplate(1, 1, 10, 10, false);
    devices_.SetObjectPosition(gone, CenterPosition(150, 150));
    devices_.DeleteTemplateSet({gone}, false);
    const QModelIndex strip = Row(11);
    devices_.SetDeviceMappedState(strip, true);
    devices_.SetObjectPosition(strip, CenterPosition(150, 130.5F)); // 4 x 1: 148..152, 130..131
    devices_.SetDeviceMappedState(Row(12), true);
    devices_.SetObjectPosition(Row(12), CenterPosition(7, 7));
    // Placed while mapped and then unmapped, so that it keeps a known position by which an
    // unwanted move would show.
    devices_.SetDeviceMappedState(Row(12), false);
    // The template covers 80 to 120 across and 90 to 110 down. With the strip, the box grows to
    // 80..152 and 90..131, so the canvas becomes 72 x 41 and everything taken along moves by (-80,
    // -90): the template from (100, 100) to (20, 10), the strip from (150, 130.5) to (70, 40.5).
    devices_.CropCanvasSize({QPersistentModelIndex(grid), QPersistentModelIndex(strip)});
    int width = 0;
    int height = 0;
    devices_.GetCanvasSize(width, height);
    EXPECT_EQ(width, 72);  // 80 .. 152
    EXPECT_EQ(height, 41); // 90 .. 131
    EXPECT_FLOAT_EQ(Centre(grid).x, 20);
    EXPECT_FLOAT_EQ(Centre(grid).y, 10);
    EXPECT_FLOAT_EQ(Centre(strip).x, 70);
    EXPECT_FLOAT_EQ(Centre(strip).y, 40.5F);
    EXPECT_FLOAT_EQ(Centre(gone).x, 150) << "deleted: not moved";
    EXPECT_FLOAT_EQ(Centre(Row(12)).x, 7) << "unmapped: not moved";
}

TEST_F(DeviceManagerTest, NodeGroupSettingsReachTheEmulatedNode)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    ASSERT_EQ(devices_.QuorlForceNodes().size(), 1u);
    const QuorlForceNode& node = devices_.QuorlForceNodes().at(13);
    EXPECT_EQ(node.getGroupSize(), 2u);
    ASSERT_EQ(node.getGroups().size(), 1u);
    EXPECT_EQ(node.getGroups()[0].outputStates, (std::vector<unsigned>{3, 3}));
    ASSERT_EQ(node.getFormats().size(), 3u);
    EXPECT_EQ(node.getFormats()[1].text, "Strip 400k");
    // Absent nodes, groups and outputs read as nothing.
    EXPECT_EQ(devices_.GetQuorlForceNodeGroupProtocol(13, 0), 1u);
    EXPECT_EQ(devices_.GetQuorlForceNodeGroupProtocol(13, 1), 0u);
    EXPECT_EQ(devices_.GetQuorlForceNodeGroupProtocol(12, 0), 0u);
    EXPECT_EQ(devices_.GetQuorlForceNodeGroupLEDComponentOrder(99, 0), "");
    EXPECT_EQ(devices_.GetQuorlForceNodeOutputLength(13, 2), 0u);

    devices_.SetDeviceMappedState(Row(13, 1), true); // a placed output takes its new length
    devices_.SetQuorlForceNodeGroupProtocol(13, 0, 5);
    // Follows the valid change to 5 on purpose: the later check for 5 shows that the refused value
    // left the earlier one in place. The length 0 below works the same way, with output 0 staying
    // at 3.
    devices_.SetQuorlForceNodeGroupProtocol(13, 0, 9); // not a format of the node
    devices_.SetQuorlForceNodeGroupLEDComponentOrder(13, 0, "GRB");
    devices_.SetQuorlForceNodeOutputLength(13, 1, 7);
    devices_.SetQuorlForceNodeOutputLength(13, 0, 0);     // no pixels
    devices_.SetQuorlForceNodeOutputLength(13, 2, 4);     // no such output
    devices_.SetQuorlForceNodeGroupProtocol(13, 1, 1);    // no such group
    // These getters already give the accepted values without a wait, before the test looks at
    // whether the node itself has them.
    EXPECT_EQ(devices_.GetQuorlForceNodeGroupProtocol(13, 0), 5u);
    EXPECT_EQ(devices_.GetQuorlForceNodeGroupLEDComponentOrder(13, 0), "GRB");
    EXPECT_EQ(devices_.GetQuorlForceNodeOutputLength(13, 1), 7u);
    EXPECT_EQ(devices_.GetQuorlForceNodeOutputLength(13, 0), 3u);
    EXPECT_EQ(Cell(Row(13, 1), DeviceModel::kSize), "7 x 1");
    EXPECT_TRUE(devices_.GetDeviceMappedState(Row(13, 1)));
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        // The node must end with exactly the accepted settings: format 5 with order GRB, output 0
        // still at 3 and output 1 at 7.
        return controllers_[2]->Groups() == std::vector<QuorlController::Group>{{5, "GRB"}} &&
               controllers_[2]->OutputLengths() == std::vector<uint32_t>{3, 7};
    }, 10s));
    // The node's later replies carry what it took.
    std::this_thread::sleep_for(300ms);
    devices_.UpdateModel();
    EXPECT_EQ(devices_.GetQuorlForceNodeGroupProtocol(13, 0), 5u);
    EXPECT_EQ(devices_.GetQuorlForceNodeOutputLength(13, 1), 7u);
}

TEST_F(DeviceManagerTest, SelectionsReachTheServerByListAndByNode)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    for (const QModelIndex& row : {Row(11), Row(12), Row(13, 0), Row(13, 1)}) {
        devices_.SetDeviceMappedState(row, true);
    }
    // Reads the selection from the server's mapping, as device * 100 + output. Sorting makes the
    // comparison independent of the order in which the windows are stored.
    const auto selected = [&] {
        std::vector<int> ids;
        for (const auto& window : devices_.Server()->GetMapping().windows) {
            if (window.selected != 0) {
                ids.push_back(window.deviceId * 100 + window.output);
            }
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    };
    QSignalSpy listed(devices_.deviceModel_, &DeviceModel::deviceListChangeSelection);
    devices_.SetDeviceListSelection({QPersistentModelIndex(Row(11)), QPersistentModelIndex(Row(12))}, true);
    EXPECT_EQ(selected(), (std::vector<int>{1100, 1200}));
    // One signal for the whole list, carrying both ids, and not one for each row.
    ASSERT_EQ(listed.count(), 1);
    EXPECT_EQ(listed.at(0).at(0).value<QList<qint64>>().size(), 2);
    devices_.QuorlForceNodeSelected(13);
    EXPECT_EQ(selected(), (std::vector<int>{1300, 1301})) << "the node's outputs alone";
    devices_.QuorlForceNodeSelected(12); // not a configurable node
    // Device 12 is a known device but no node, so the call neither selects it nor drops the
    // selection of node 13.
    EXPECT_EQ(selected(), (std::vector<int>{1300, 1301}));
    devices_.QuorlForceNodeDeselected(13);
    EXPECT_TRUE(selected().empty());
    // Selects one row again, as the selection is empty at this point and ReInitAllDevices() would
    // otherwise have nothing to clear.
    devices_.SetDeviceListSelection({QPersistentModelIndex(Row(11))}, true);
    devices_.ReInitAllDevices();
    EXPECT_TRUE(selected().empty());
    EXPECT_EQ(devices_.GetDeviceID(Row(13, 1).row()), 1301);
    // A template has no device behind it, so its device id is -1.
    EXPECT_EQ(devices_.GetDeviceID(devices_.CreateTemplate(1, 1, 1, 1, false).row()), -1);
}

// The output manager with ticks the test drives.
class OutputManagerTest : public DeviceManagerTest {
protected:
    // Stretches the four LEDs over the whole 8 x 2 canvas, 2 pixels each. Their centres lie at x =
    // 1, 3, 5 and 7, and the colours change at x = 4, so the first two see red and the last two
    // blue, well away from the border.
    void Place()
    {
        const QModelIndex strip = Row(11);
        devices_.SetDeviceMappedState(strip, true);
        devices_.SetObjectMapSize(strip, 8, 2);
        devices_.SetObjectPosition(strip, CenterPosition(4, 1));
        // A picture half red, half blue.
        picture_ = QImage(8, 2, QImage::Format_RGB888);
        for (int x = 0; x < 8; ++x) {
            for (int y = 0; y < 2; ++y) {
                picture_.setPixelColor(x, y, x < 4 ? QColor(250, 10, 10) : QColor(10, 10, 250));
            }
        }
    }
    // Lays the colours out as the controller receives them, three bytes per LED in LED order; four
    // LEDs make 12 bytes.
    std::vector<uint8_t> Expected(std::vector<std::array<uint8_t, 3>> colours) const
    {
        std::vector<uint8_t> bytes;
        for (const auto& colour : colours) {
            bytes.insert(bytes.end(), colour.begin(), colour.end());
        }
        return bytes;
    }
    QImage picture_;
};

TEST_F(OutputManagerTest, TheTestPatternGoesOutOnEachTickOfModeOneOnly)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    ASSERT_NO_FATAL_FAILURE(Place());
    OutputManager output(devices_, false);
    output.SetTestPattern(&picture_);
    const auto red = std::array<uint8_t, 3>{250, 10, 10};
    const auto blue = std::array<uint8_t, 3>{10, 10, 250};
    for (EOUTPUT_MODE mode : {kOutputNone, kOutputPlayer}) {
        output.SetOutputMode(mode);
        output.Tick();
        // Gives a frame sent by mistake the time to arrive before the count is compared with 0.
        std::this_thread::sleep_for(200ms);
        EXPECT_EQ(controllers_[0]->Frames(), 0) << mode;
    }
    output.SetOutputMode(kOutputTestPattern);
    for (int tick = 1; tick <= 3; ++tick) {
        output.Tick();
        // Each tick is waited for before the next one, and the count must equal the tick number,
        // so a tick that sends no frame fails.
        EXPECT_TRUE(ZelTest::WaitUntil([&] { return controllers_[0]->Syncs() == tick; }, 10s)) << tick;
    }
    EXPECT_EQ(controllers_[0]->LastFrame(0), Expected({red, red, blue, blue}));
    // Selected outputs show the selection colour in mode 1.
    devices_.SetSelectionMode(1);
    devices_.SetDeviceSelection(QPersistentModelIndex(Row(11)), true);
    output.Tick();
    // The fourth sync: three came from the loop above. The last check of the test expects the
    // count to stay at 4 after a tick in player mode.
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return controllers_[0]->Syncs() == 4; }, 10s));
    const auto magenta = std::array<uint8_t, 3>{255, 0, 255};
    EXPECT_EQ(controllers_[0]->LastFrame(0), Expected({magenta, magenta, magenta, magenta}));
    output.SetOutputMode(kOutputPlayer);
    output.Tick();
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(controllers_[0]->Syncs(), 4);
}

TEST_F(OutputManagerTest, TheScreenGrabberSendsTheXScreen)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // A screen of the test's own, so the painted root window is all there is to grab.
    ZelTest::PrivateDisplay display("640x480x24");
    ASSERT_TRUE(display.IsRunning()) << "Xvfb cannot start: install the Debian package xvfb (scripts/install-deps.sh)";
    ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
    ASSERT_NO_FATAL_FAILURE(Place());
    // The root window painted green left of x = 104, white right of it.
    Display* x = ::XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    const Window root = DefaultRootWindow(x);
    GC gc = ::XCreateGC(x, root, 0, nullptr);
    ::XSetForeground(x, gc, 0x00C800);
    ::XFillRectangle(x, root, gc, 0, 0, 104, 480);
    ::XSetForeground(x, gc, 0xFFFFFF);
    ::XFillRectangle(x, root, gc, 104, 0, 536, 480);
    ::XFreeGC(x, gc);
    ::XSync(x, False);
    // XSync has already made the X server carry out the painting, so the grabber cannot catch the
    // screen half done.
    OutputManager output(devices_, false);
    output.SetCanvasSize(8, 2);
    output.SetGrabberPosition(100, 50);
    output.SetOutputMode(kOutputScreenGrabber);
    output.Tick();
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return controllers_[0]->Syncs() == 1; }, 10s));
    const auto green = std::array<uint8_t, 3>{0, 200, 0};
    const auto white = std::array<uint8_t, 3>{255, 255, 255};
    // The grabbed area starts at x = 100 and is 8 wide, so the colour change at 104 falls in its
    // middle. Each LED covers 2 pixels: two see columns 100 to 103, green, and two see 104 to 107,
    // white. The pixel value 0x00C800 is red 0, green 200, blue 0.
    EXPECT_EQ(controllers_[0]->LastFrame(0), Expected({green, green, white, white}));
    ::XCloseDisplay(x);
}

} // namespace

namespace {

// An 8 x 8 picture of four quadrants.
QImage FourQuadrants()
{
    QImage picture(8, 8, QImage::Format_RGB888);
    const QColor colours[4] = {{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 240, 240}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // The row half adds 0 or 2 and the column half 0 or 1. Pixel (5, 2) gives 0 + 1, the
            // second colour, which is the top right quadrant.
            picture.setPixelColor(x, y, colours[(y < 4 ? 0 : 2) + (x < 4 ? 0 : 1)]);
        }
    }
    return picture;
}

// The frame expected from LEDs lying over the given quadrants, three bytes each. The table has to
// repeat the colours of FourQuadrants() in the same order.
std::vector<uint8_t> Quadrants(std::initializer_list<int> which)
{
    const uint8_t colours[4][3] = {{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 240, 240}};
    std::vector<uint8_t> bytes;
    for (int q : which) {
        bytes.insert(bytes.end(), colours[q], colours[q] + 3);
    }
    return bytes;
}

// The values index both colour tables, so their order is fixed: top row first, left before right.
enum { TL, TR, BL, BR };

// The four quadrants on an 8 x 8 canvas, sent in mode 1 on ticks the test
// drives.
class QuadrantsTest : public OutputManagerTest {
protected:
    void SetUpQuadrants()
    {
        ASSERT_NO_FATAL_FAILURE(SetUpNetwork());
        devices_.SetCanvasSize(8, 8);
        output_ = std::make_unique<OutputManager>(devices_, false);
        output_->SetTestPattern(&quadrants_);
        output_->SetOutputMode(kOutputTestPattern);
    }
    // One tick, once the controllers (those with placed outputs) have its frame.
    bool Tick(std::initializer_list<size_t> which = {0})
    {
        // ticks_ counts all ticks of the test, and a controller must have synced exactly that
        // often. A controller can therefore be listed only if its device has been on the canvas
        // since the first tick.
        output_->Tick();
        ++ticks_;
        return ZelTest::WaitUntil([&] {
            return std::all_of(which.begin(), which.end(), [&](size_t c) { return controllers_[c]->Syncs() == ticks_; });
        }, 10s);
    }
    // The strip by its first cell: four 2-pixel cells across the top.
    QModelIndex StripAcrossTheTop()
    {
        const QModelIndex strip = Row(11);
        devices_.SetDeviceMappedState(strip, true);
        devices_.SetObjectMapSize(strip, 8, 1);
        // Pixel (0, 1) has its centre at (0.5, 1.5). For a device 8 wide that puts the device's
        // centre at (4, 1.5), so it spans the canvas from edge to edge, inside the top half.
        devices_.SetObjectPosition(strip, FirstCellPosition(0, 1));
        return strip;
    }

    const QImage quadrants_ = FourQuadrants();
    // Belongs to the derived class and is therefore destroyed before devices_, which it was built
    // on.
    std::unique_ptr<OutputManager> output_;
    int ticks_ = 0;
};

TEST_F(QuadrantsTest, PlacedDevicesShowTheQuadrantsUnderThem)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpQuadrants());
    const QModelIndex strip = StripAcrossTheTop();
    // The square by its centre, turned a quarter (90.7 degrees keep 90).
    const QModelIndex square = Row(12);
    devices_.SetDeviceMappedState(square, true);
    devices_.SetObjectMapSize(square, 8, 8);
    devices_.SetObjectRotation(QPersistentModelIndex(square), 90.7F);
    devices_.SetObjectPosition(square, CenterPosition(4, 4));
    ASSERT_TRUE(Tick({0, 1}));
    EXPECT_EQ(controllers_[0]->LastFrame(0), Quadrants({TL, TL, TR, TR}));
    // Unturned, the four LEDs would read TL, TR, BL, BR. The quarter turn carries the top left
    // corner to the top right, the top right to the bottom right and so on, while the LEDs are
    // still sent in their own order.
    EXPECT_EQ(controllers_[1]->LastFrame(0), Quadrants({TR, BR, TL, BL}));
    devices_.SetObjectFlipState(strip, 0, true);
    ASSERT_TRUE(Tick({0, 1}));
    EXPECT_EQ(controllers_[0]->LastFrame(0), Quadrants({TR, TR, TL, TL}));

    // Flashing selection: the counter starts at 20 and counts down a tick,
    // the colour weighs 1 - min(counter, 20) / 20.
    devices_.SetSelectionMode(2);
    devices_.SetDeviceSelection(QPersistentModelIndex(strip), true);
    for (int counter : {20, 19, 18}) {
        ASSERT_TRUE(Tick({0, 1}));
        const float weight = 1.0F - static_cast<float>(counter) / 20.0F;
        // After the flip the first LED lies over TR, whose red is 20. Counter 20 weighs 0 and
        // leaves 20; 19 weighs 0.05 and gives 32.75, cut to 32; 18 gives 45. The selection colour
        // is added, not mixed in, and has no green, so green stays at 200.
        EXPECT_EQ(controllers_[0]->LastFrame(0)[0], static_cast<uint8_t>(std::min(255.0F, 20 + weight * 255)))
            << counter;
        EXPECT_EQ(controllers_[0]->LastFrame(0)[1], static_cast<uint8_t>(200 + weight * 0)) << counter;
    }
    EXPECT_EQ(controllers_[1]->LastFrame(0), Quadrants({TR, BR, TL, BL})) << "not selected";
}

TEST_F(QuadrantsTest, SplitSegmentsKeepTheirLEDsWhereTheyLay)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpQuadrants());
    // Sends one tick and returns the strip's frame. EXPECT is used because a fatal assertion
    // returns without a value and would not compile in a lambda that returns one.
    const auto frame = [&] {
        EXPECT_TRUE(Tick());
        return controllers_[0]->LastFrame(0);
    };
    // The second pass works on the same strip. It can, because the first pass ends with the
    // segments joined again and the flip is set anew here.
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "flipped" : "as laid");
        const QModelIndex strip = StripAcrossTheTop();
        devices_.SetObjectFlipState(strip, 0, flipped);
        const auto whole = flipped ? Quadrants({TR, TR, TL, TL}) : Quadrants({TL, TL, TR, TR});
        EXPECT_EQ(frame(), whole);
        devices_.SplitDevice(strip, 1);
        EXPECT_EQ(Sizes(11), (QStringList{"1 x 1", "3 x 1"}));
        EXPECT_EQ(devices_.GetNumberOfSegments(strip), 2);
        EXPECT_EQ(frame(), whole) << "the same LEDs in the same places";
        // The new segment is the selected one.
        for (const auto& window : devices_.Server()->GetMapping().windows) {
            if (window.deviceId == 11) {
                EXPECT_EQ(window.selected, window.segment == 1 ? 1 : 0) << window.segment;
            }
        }
        // Moved down, the second segment shows the bottom.
        const QModelIndex rest = Segments(11)[1];
        devices_.SetObjectPosition(rest, CenterPosition(Centre(rest).x, 6));
        // The second segment holds LEDs 1 to 3. As laid, they sit at x = 3, 5 and 7, so at y = 6
        // they see BL, BR, BR. Flipped, LED 0 is at x = 7 and the others at 5, 3 and 1, which
        // gives BR, BL, BL.
        const auto moved = flipped ? Quadrants({TR, BR, BL, BL}) : Quadrants({TL, BL, BR, BR});
        EXPECT_EQ(frame(), moved);
        // Cut again and joined after the first: one segment from the first cell on.
        devices_.SplitDevice(rest, 2);
        EXPECT_EQ(Sizes(11), (QStringList{"1 x 1", "2 x 1", "1 x 1"}));
        // Joins the middle segment with the one after it, 2 + 1 LEDs, and leaves the first segment
        // alone.
        devices_.UnsplitDeviceAfter(Segments(11)[1]);
        EXPECT_EQ(Sizes(11), (QStringList{"1 x 1", "3 x 1"}));
        EXPECT_EQ(frame(), moved);
        devices_.UnsplitWholeDevice(Segments(11)[1]);
        EXPECT_EQ(Sizes(11), (QStringList{"4 x 1"}));
        // The joined strip follows its first segment, which never moved, so the LEDs that had been
        // shifted down are back at the top.
        EXPECT_EQ(frame(), whole);
    }
}

TEST_F(QuadrantsTest, TheBilinearFilterBlendsThePictureAtTheSeams)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(SetUpQuadrants());
    // Four LEDs along the seam of the top and bottom halves.
    const QModelIndex strip = Row(11);
    devices_.SetDeviceMappedState(strip, true);
    devices_.SetObjectMapSize(strip, 8, 1);
    devices_.SetObjectPosition(strip, CenterPosition(4, 4));
    ASSERT_TRUE(Tick());
    // The LED centres lie at y = 4, exactly between pixel rows 3 and 4. Without the filter one
    // pixel is taken, and it is the one in the lower half.
    EXPECT_EQ(controllers_[0]->LastFrame(0), Quadrants({BL, BL, BR, BR}));
    devices_.SetUseBilinear(true);
    ASSERT_TRUE(Tick());
    std::vector<uint8_t> blended;
    for (const auto& [top, bottom] : std::vector<std::pair<int, int>>{{TL, BL}, {TL, BL}, {TR, BR}, {TR, BR}}) {
        const auto a = Quadrants({top});
        const auto b = Quadrants({bottom});
        for (int k = 0; k < 3; ++k) {
            // At the seam both rows weigh the same. TL (230, 20, 20) and BL (30, 40, 220) give
            // (130, 30, 120); TR and BR give (130, 220, 140). Across, the centres at x = 1, 3, 5
            // and 7 blend columns of the same colour, so only top and bottom mix.
            blended.push_back(static_cast<uint8_t>(std::lround((a[k] + b[k]) / 2.0)));
        }
    }
    EXPECT_EQ(controllers_[0]->LastFrame(0), blended);
}

} // namespace
