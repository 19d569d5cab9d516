#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>

#include "DepotryTestSupport.h"
#include "ZelTest/NetworkNamespacePair.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/WaitUntil.h"
#include "Service/ServerConnectionService.h"
#include "ZelTest/XKeyboard.h"
#include "ZelTest/XPointer.h"

using namespace DepotryTest;

namespace {

// The keys of an INI file, each with its value.
std::map<std::string, std::string> IniKeys(const std::string& text)
{
    std::map<std::string, std::string> keys;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        const size_t equals = line.find('=');
        if (!line.empty() && line[0] != '[' && equals != std::string::npos) {
            keys[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return keys;
}

void SaveScreenshot(const ZelTest::CapturedWindow& shot, const std::string& name)
{
    QImage image(shot.width, shot.height, QImage::Format_RGB32);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const ZelTest::Bgra& pixel = shot.At(x, y);
            image.setPixel(x, y, qRgb(pixel.r, pixel.g, pixel.b));
        }
    }
    DepotryTest::SaveScreenshot(image, name);
}

// Where the titled window's top-left corner lies on the screen.
std::optional<std::pair<int, int>> WindowOrigin(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    std::optional<std::pair<int, int>> origin;
    const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), title);
    Window child = 0;
    int x = 0;
    int y = 0;
    if (window != 0 && XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0) {
        origin.emplace(x, y);
    }
    XCloseDisplay(display);
    return origin;
}

// Whether deck A shows badged rows: the in-sync badge's green.
bool ShowsBadges(ZelTest::CapturedWindow& shot)
{
    shot = ZelTest::CaptureWindowTitled("Depotry");
    int green = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width / 2; ++x) {
            const ZelTest::Bgra& pixel = shot.At(x, y);
            green += (pixel.g > 150 && pixel.r < 80 && pixel.b < 110) ? 1 : 0;
        }
    }
    return green > 200;
}

class DepotryProgramTest : public testing::Test {
protected:
    void SetUp() override { DEPOTRY_TEST_NEEDS_DISPLAY(); }

    // With the started client showing deck A's badges, opens folder 0,
    // chooses its row 3 (slot 2, empty), presses Upload and types "clip.png"
    // into the file dialog, which opens in the documents folder the first
    // time; or, with no name typed, opens the first file the folder lists.
    // The window's origin is given back for further clicks.
    enum class Pick { TypedName, FromList };
    static void UploadClipIntoSlot2(DepotryProgram& client, ZelTest::XPointer& pointer, std::pair<int, int>& origin,
                                    Pick pick = Pick::TypedName)
    {
        ZelTest::CapturedWindow shot;
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return ShowsBadges(shot); }, 60s, 200ms)) << client.Log();
        const std::optional<std::pair<int, int>> found = WindowOrigin("Zelkor Depotry");
        ASSERT_TRUE(found.has_value());
        origin = *found;
        ASSERT_TRUE(pointer.IsOpen());
        const auto click = [&](int x, int y, int times = 1) {
            pointer.MoveTo(origin.first + x, origin.second + y);
            for (int n = 0; n < times; ++n) {
                pointer.Button(1, true);
                pointer.Button(1, false);
            }
        };
        click(27 + 38, 177 + 31, 2);
        ASSERT_TRUE(client.WaitForLog("Downloaded was a success")) << client.Log();
        std::this_thread::sleep_for(1s);
        click(27 + 80 * 3 + 38, 177 + 31);
        std::this_thread::sleep_for(500ms);
        click(67, 652);
        ASSERT_TRUE(ZelTest::WaitUntil([] { return ZelTest::IsWindowShown("Select file for upload"); }, 60s, 100ms))
            << client.Log();
        std::this_thread::sleep_for(500ms);
        if (pick == Pick::FromList) {
            // The folder's listing is read in the background. From the name
            // field back to the list; End then Home selects its first entry
            // wherever the cursor starts: opening a file needs it selected.
            std::this_thread::sleep_for(2s);
            ASSERT_TRUE(ZelTest::PressKeyIn("Select file for upload", "Tab", "Shift_L"));
            for (const char* key : {"End", "Home", "Return"}) {
                ASSERT_TRUE(ZelTest::PressKeyIn("Select file for upload", key));
            }
            ASSERT_TRUE(ZelTest::WaitUntil([] { return !ZelTest::IsWindowShown("Select file for upload"); }, 10s, 50ms))
                << "the file is not listed";
            return;
        }
        for (const char* key : {"c", "l", "i", "p", "period", "p", "n", "g", "Return"}) {
            ASSERT_TRUE(ZelTest::PressKeyIn("Select file for upload", key));
        }
    }

    ZelTest::TempDir dir_;
    DepotryProgram client_{dir_.path() / "client"};
};

} // namespace

TEST_F(DepotryProgramTest, AFirstRunSavesExactlyTheThreePreferences)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(client_.Start());
    ASSERT_TRUE(client_.WaitForLog("Depotry 1.0 started")) << client_.Transcript();
    EXPECT_EQ(client_.Quit(), 0) << client_.Transcript();

    const std::map<std::string, std::string> expected = {
        {"selectedIconSize", "1"}, {"selectedViewMode", "false"}, {"warningLevel", "4294967295"}};
    EXPECT_EQ(IniKeys(ZelTest::ReadFileBytes(client_.SettingsFile())), expected)
        << ZelTest::ReadFileBytes(client_.SettingsFile());
    // The foundation's line format: date, time and thread, then source and line.
    const std::regex line(R"(\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d T:\d+\]\[DepotryStartup\.cpp:\d+\] Depotry 1\.0 started)");
    EXPECT_TRUE(std::regex_search(client_.Log(), line)) << client_.Log();
}

// Homes under a name with an accent and under one with a byte that is not
// UTF-8, in the C locale and a UTF-8 one: the log and the preferences go
// into the home's own folders, not into look-alikes.
TEST_F(DepotryProgramTest, TheLogAndThePreferencesGoIntoAHomeOfAnyNameInEveryLocale)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    int round = 0;
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const char* name : {"d\xC3\xA9p\xC3\xB4t", "d\xE9p\xF4t"}) {
            SCOPED_TRACE(std::string("LC_ALL=") + locale + ", " + name);
            // A folder of each round's own, which holds only the home.
            const fs::path root = dir_.path() / std::to_string(++round);
            DepotryProgram client(root / name);
            ASSERT_TRUE(client.Start({{"LC_ALL", locale}}));
            EXPECT_TRUE(client.WaitForLog("Depotry 1.0 started")) << client.Transcript();
            EXPECT_EQ(client.Quit(), 0) << client.Transcript();
            EXPECT_TRUE(fs::exists(client.SettingsFile())) << client.Transcript();
            std::vector<std::string> made;
            for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
                made.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(made, std::vector<std::string>{name});
        }
    }
}

TEST_F(DepotryProgramTest, TheNextSaveDropsUnknownKeysAndKeepsALevelOfZero)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    fs::create_directories(client_.SettingsFile().parent_path());
    ASSERT_TRUE(ZelTest::WriteFileBytes(client_.SettingsFile(),
                                        "[General]\nselectedIconSize=7\nselectedViewMode=true\nwarningLevel=0\n"
                                        "lastFolder=12\n"));
    ASSERT_TRUE(client_.Start());
    ASSERT_TRUE(client_.WaitForLog("Depotry 1.0 started")) << client_.Transcript();
    EXPECT_EQ(client_.Quit(), 0) << client_.Transcript();

    const std::map<std::string, std::string> expected = {
        {"selectedIconSize", "7"}, {"selectedViewMode", "true"}, {"warningLevel", "0"}};
    EXPECT_EQ(IniKeys(ZelTest::ReadFileBytes(client_.SettingsFile())), expected);
}

TEST_F(DepotryProgramTest, RunsWithoutALogWhenItsDataFolderCannotBeMade)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // A file where the data folder would be.
    const fs::path blocked = dir_.path() / "not-a-folder";
    ASSERT_TRUE(ZelTest::WriteFileBytes(blocked, "x"));
    ASSERT_TRUE(client_.Start({{"XDG_DATA_HOME", blocked.string()}}));
    // The log's messages also go to the standard error stream, which has none now.
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(client_.Quit(), 0) << client_.Transcript();
    EXPECT_EQ(client_.Transcript().find("Depotry 1.0 started"), std::string::npos) << client_.Transcript();
    EXPECT_TRUE(fs::exists(client_.SettingsFile()));
}

TEST_F(DepotryProgramTest, HearsTwoRealHubsReadsTheirListingsAndFollowsTheirPushChannels)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    TwoMediaServers servers(dir_.path());
    ASSERT_TRUE(servers.Start());
    const ZelTest::NetworkNamespacePair& pair = servers.Pair();
    MediaServerProgram& near = servers.Near();
    MediaServerProgram& far = servers.Far();
    ASSERT_TRUE(client_.Start());

    for (const std::string& address : {pair.NearAddress(), pair.FarAddress()}) {
        SCOPED_TRACE(address);
        const std::string listing = "http://" + address + ":4567/depotry/library.json?ver=281474976710656";
        EXPECT_TRUE(client_.WaitForLog(" | " + address + " | 24 | Zelkor Pravion")) << client_.Log();
        EXPECT_TRUE(client_.WaitForLog("Downloaded server info from: " + listing)) << client_.Log();
        EXPECT_TRUE(client_.WaitForLog("Connecting to notification stream of server : http://" + address +
                                       ":4567/depotry/notifier.html?ver=281474976710656"))
            << client_.Log();
    }
    EXPECT_TRUE(client_.WaitForLog(" folders with hash ")) << client_.Log();

    // A media server that quits ends its channel as a shutdown.
    EXPECT_EQ(far.Quit(), 0);
    EXPECT_TRUE(client_.WaitForLog(", reason 1: \n")) << client_.Log();
    EXPECT_EQ(client_.Quit(), 0) << client_.Transcript();
    EXPECT_EQ(near.Quit(), 0);
}

TEST_F(DepotryProgramTest, ShowsARealHubsLibraryInItsPanelOnAnXServerOfItsOwn)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // The hub's windows stay on the display the test was given.
    MediaServerProgram hub(dir_.path() / "hub");
    ASSERT_TRUE(hub.Start());
    ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning());
    ASSERT_TRUE(client_.Start());
    ASSERT_TRUE(client_.WaitForLog("Downloaded server info from: http://127.0.0.1:4567/")) << client_.Log();

    // Deck A shows the library: folder rows badged in sync, in green.
    ZelTest::CapturedWindow shot;
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return ShowsBadges(shot); }, 60s, 200ms)) << client_.Log();
    ASSERT_FALSE(shot.Empty());
    SaveScreenshot(shot, "depotry-panel.png");
    EXPECT_EQ(client_.Quit(), 0) << client_.Transcript();
    EXPECT_EQ(hub.Quit(), 0);
}

TEST_F(DepotryProgramTest, AVisualDraggedOntoAnEmptySlotIsMovedThereOnTheRealHub)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    MediaServerProgram hub(dir_.path() / "hub");
    ASSERT_TRUE(hub.Start());
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    {
        // A visual in slot 1 of folder 0, uploaded by this process.
        CacheFolderFor cache(dir_.path() / "cache");
        ASSERT_TRUE(UploadInto(loopback, 0, {1}, hub.LibraryRoot() / "255_Masks" / "001_Circle.png", dir_.path()));
    }
    ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning());
    ASSERT_TRUE(client_.Start());
    ZelTest::CapturedWindow shot;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return ShowsBadges(shot); }, 60s, 200ms)) << client_.Log();
    const std::optional<std::pair<int, int>> origin = WindowOrigin("Depotry");
    ASSERT_TRUE(origin.has_value());

    // The grid's cells: 76 x 62 with 4 pixels between them, six to a line,
    // the first at (27, 177) of the window.
    const auto cell = [&](int index) {
        return std::make_pair(origin->first + 27 + 80 * (index % 6) + 38, origin->second + 177 + 66 * (index / 6) + 31);
    };
    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    const auto [folderX, folderY] = cell(0);
    pointer.MoveTo(folderX, folderY);
    for (int click = 0; click < 2; ++click) {
        pointer.Button(1, true);
        pointer.Button(1, false);
    }
    // Rows 0 and 1 are "Back" and "000: NO VISUAL": the visual is row 2, "012: EMPTY" row 13.
    std::this_thread::sleep_for(3s);
    const auto [fromX, fromY] = cell(2);
    const auto [toX, toY] = cell(13);
    pointer.MoveTo(fromX, fromY);
    std::this_thread::sleep_for(200ms);
    pointer.Button(1, true);
    for (int step = 1; step <= 20; ++step) {
        pointer.MoveTo(fromX + (toX - fromX) * step / 20, fromY + (toY - fromY) * step / 20);
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(300ms);
    pointer.Button(1, false);
    // The move is confirmed first.
    EXPECT_TRUE(ZelTest::WaitUntil([] { return ZelTest::PressKeyIn("Visual move", "y"); }, 60s, 200ms))
        << client_.Log();

    const Server moved = FetchListingUntil(loopback, [](const Server& s) { return FileIn(s, 0, 12) != nullptr; });
    EXPECT_NE(FileIn(moved, 0, 12), nullptr) << client_.Log();
    EXPECT_EQ(FileIn(moved, 0, 1), nullptr);
    EXPECT_EQ(client_.Quit(), 0) << client_.Transcript();
    EXPECT_EQ(hub.Quit(), 0);
}

TEST_F(DepotryProgramTest, ThePreferencesSaveTheirWarningsAndTheAboutBoxNamesTheProduct)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning());
    ASSERT_TRUE(client_.Start());
    ASSERT_TRUE(client_.WaitForLog("Depotry 1.0 started")) << client_.Transcript();
    std::optional<std::pair<int, int>> origin;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return (origin = WindowOrigin("Depotry")).has_value(); }, 60s, 100ms));
    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    const auto openMenuItem = [&](int menuX) {
        pointer.MoveTo(origin->first + menuX, origin->second + 10);
        pointer.Button(1, true);
        pointer.Button(1, false);
        std::this_thread::sleep_for(500ms);
        pointer.Key("Down");
        pointer.Key("Return");
    };

    // Edit > Preferences: the first box ("Warn before move operations") unchecked, then OK.
    openMenuItem(22);
    ZelTest::CapturedWindow shot;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return !(shot = ZelTest::CaptureWindowTitled("Preferences")).Empty(); }, 60s,
                                   100ms));
    pointer.Key("space");
    pointer.Key("Return");
    EXPECT_TRUE(ZelTest::WaitUntil(
        [&] {
            return IniKeys(ZelTest::ReadFileBytes(client_.SettingsFile()))["warningLevel"] == "4294967293";
        },
        60s, 100ms))
        << ZelTest::ReadFileBytes(client_.SettingsFile());

    // Help > About, read back by its title.
    openMenuItem(64);
    ASSERT_TRUE(ZelTest::WaitUntil(
        [&] { return !(shot = ZelTest::CaptureWindowTitled("About Zelkor Depotry 1.0.3")).Empty(); }, 60s, 100ms));
    SaveScreenshot(shot, "depotry-about.png");
    pointer.Key("Escape");
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return ZelTest::CaptureWindowTitled("About Zelkor").Empty(); }, 60s, 100ms));
    EXPECT_EQ(client_.Quit(), 0) << client_.Transcript();
}

namespace {

// How many pixels of a toggled-on view button's frame colour lie in the band of the window's tool row.
int FramePixels(const ZelTest::CapturedWindow& shot, int fromX, int toX)
{
    int count = 0;
    for (int y = 25; y < 66 && y < shot.height; ++y) {
        for (int x = fromX; x < toX && x < shot.width; ++x) {
            const ZelTest::Bgra& pixel = shot.At(x, y);
            count += (pixel.r == 96 && pixel.g == 151 && pixel.b == 209) ? 1 : 0;
        }
    }
    return count;
}

} // namespace

TEST_F(DepotryProgramTest, TheWindowShowsTheStoredViewOpensPreferencesWithCtrlPAndQuitsWithCtrlQ)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    fs::create_directories(client_.SettingsFile().parent_path());
    const std::string settings = "[General]\nselectedIconSize=2\nselectedViewMode=false\nwarningLevel=15\nlastFolder=1\n";
    ASSERT_TRUE(ZelTest::WriteFileBytes(client_.SettingsFile(), settings));
    const auto written = fs::last_write_time(client_.SettingsFile());
    ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning());
    ASSERT_TRUE(client_.Start());
    ZelTest::CapturedWindow shot;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return !(shot = ZelTest::CaptureWindowTitled("Zelkor Depotry")).Empty(); },
                                   60s, 100ms))
        << client_.Transcript();
    // A busy machine shows the window before it has drawn its tool buttons.
    ZelTest::WaitUntil([&] {
        shot = ZelTest::CaptureWindowTitled("Zelkor Depotry");
        return FramePixels(shot, 40, 85) > 50 && FramePixels(shot, 172, 215) > 50;
    }, 60s, 100ms);
    EXPECT_EQ(shot.width, 1163);
    EXPECT_EQ(shot.height, 700);
    SaveScreenshot(shot, "depotry-window.png");
    // Grid and large are toggled on, list, small and medium are not.
    EXPECT_EQ(FramePixels(shot, 5, 40), 0);
    EXPECT_GT(FramePixels(shot, 40, 85), 50);
    EXPECT_EQ(FramePixels(shot, 95, 172), 0);
    EXPECT_GT(FramePixels(shot, 172, 215), 50);

    // Ctrl+P opens the preferences; cancelled, they leave the file alone.
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Depotry", "p", "Control_L"));
    ASSERT_TRUE(ZelTest::WaitUntil([] { return ZelTest::IsWindowShown("Preferences"); }, 60s, 100ms))
        << client_.Log();
    ASSERT_TRUE(ZelTest::PressKeyIn("Preferences", "Escape"));
    ASSERT_TRUE(ZelTest::WaitUntil([] { return !ZelTest::IsWindowShown("Preferences"); }, 60s, 100ms));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(ZelTest::ReadFileBytes(client_.SettingsFile()), settings);
    EXPECT_EQ(fs::last_write_time(client_.SettingsFile()), written);

    // Ctrl+Q ends the run, which saves the settings: the unknown key goes.
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Depotry", "q", "Control_L"));
    EXPECT_EQ(client_.WaitForExit(), 0) << client_.Transcript();
    const std::map<std::string, std::string> expected = {
        {"selectedIconSize", "2"}, {"selectedViewMode", "false"}, {"warningLevel", "15"}};
    EXPECT_EQ(IniKeys(ZelTest::ReadFileBytes(client_.SettingsFile())), expected);
}

namespace {

// The id discovery heard for the address, from the client's log.
std::string HeardId(const std::string& log, const std::string& address)
{
    const std::regex found("Found new server: (\\{[-0-9a-f]+\\}) \\| " + std::regex_replace(address, std::regex("\\."), "\\.") +
                           " \\|");
    std::smatch match;
    return std::regex_search(log, match, found) ? match[1].str() : std::string();
}

// The decks of the client's last "Deck A shows" line.
std::pair<std::string, std::string> ShownDecks(const std::string& log)
{
    const std::regex shown(R"(Deck A shows (\{[-0-9a-f]+\}), deck B shows (\{[-0-9a-f]+\}))");
    std::pair<std::string, std::string> decks;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), shown); it != std::sregex_iterator(); ++it) {
        decks = {(*it)[1].str(), (*it)[2].str()};
    }
    return decks;
}

const std::string kNoServer = "{00000000-0000-0000-0000-000000000000}";

} // namespace

TEST_F(DepotryProgramTest, TwoRealHubsSideBySideAreSynchronisedThroughTheArrowAndALostOneIsReported)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    TwoMediaServers servers(dir_.path());
    ASSERT_TRUE(servers.Start());
    const QHostAddress near(QString::fromStdString(servers.Pair().NearAddress()));
    const QHostAddress far(QString::fromStdString(servers.Pair().FarAddress()));
    std::vector<int> eleven;
    for (int slot = 1; slot <= 11; ++slot) {
        eleven.push_back(slot);
    }
    {
        CacheFolderFor cache(dir_.path() / "cache");
        ASSERT_TRUE(UploadInto(near, 3, eleven, servers.Near().LibraryRoot() / "255_Masks" / "001_Circle.png",
                               dir_.path()));
    }
    ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning());
    ASSERT_TRUE(client_.Start());
    std::pair<std::string, std::string> decks;
    ASSERT_TRUE(ZelTest::WaitUntil(
        [&] {
            decks = ShownDecks(client_.Log());
            return !decks.first.empty() && decks.first != kNoServer && decks.second != kNoServer;
        },
        60s, 200ms))
        << client_.Log();
    const std::string nearId = HeardId(client_.Log(), servers.Pair().NearAddress());
    const std::string farId = HeardId(client_.Log(), servers.Pair().FarAddress());
    ASSERT_FALSE(nearId.empty()) << client_.Log();
    EXPECT_TRUE((decks == std::make_pair(nearId, farId)) || (decks == std::make_pair(farId, nearId)));
    std::optional<std::pair<int, int>> origin;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return (origin = WindowOrigin("Zelkor Depotry")).has_value(); }, 60s, 100ms));
    ZelTest::CapturedWindow shot;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return ShowsBadges(shot); }, 60s, 200ms)) << client_.Log();
    std::this_thread::sleep_for(1s);
    SaveScreenshot(ZelTest::CaptureWindowTitled("Zelkor Depotry"), "depotry-two-servers.png");

    // The arrow from the near hub's deck: deck A's points right, deck B's left.
    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    pointer.MoveTo(origin->first + 582, origin->second + (decks.first == nearId ? 373 : 433));
    pointer.Button(1, true);
    pointer.Button(1, false);
    ASSERT_TRUE(client_.WaitForLog("Asking: You are trying to synchronize 11 visuals from server ")) << client_.Log();
    EXPECT_TRUE(ZelTest::WaitUntil([] { return ZelTest::PressKeyIn("Visual synchronize", "y"); }, 60s, 200ms));
    EXPECT_TRUE(client_.WaitForLog("Synchronising 11 visuals from ")) << client_.Log();
    const Server landed = FetchListingUntil(far, [&](const Server& server) {
        return std::all_of(eleven.begin(), eleven.end(), [&](int slot) { return FileIn(server, 3, slot) != nullptr; });
    });
    for (const int slot : eleven) {
        EXPECT_NE(FileIn(landed, 3, slot), nullptr) << slot;
    }

    // A twelfth visual whose file the near hub loses before the far one fetches it: the report
    // names the slot, both servers and the failed download.
    {
        CacheFolderFor cache(dir_.path() / "cache");
        ASSERT_TRUE(PostInto(near, 3, 12, servers.Near().LibraryRoot() / "255_Masks" / "001_Circle.png", dir_.path()));
    }
    const std::string newHash = FetchListing(near).libraryHash.toStdString();
    ASSERT_TRUE(client_.WaitForLog(" folders with hash " + newHash + "\n")) << client_.Log();
    std::vector<fs::path> gone;
    for (const auto& entry : fs::recursive_directory_iterator(servers.Near().LibraryRoot())) {
        if (entry.is_regular_file() && entry.path().parent_path().filename().string().rfind("003", 0) == 0 &&
            entry.path().filename().string().rfind("012_", 0) == 0) {
            gone.push_back(entry.path());
        }
    }
    ASSERT_EQ(gone.size(), 1u);
    fs::remove(gone[0]);
    pointer.MoveTo(origin->first + 582, origin->second + (decks.first == nearId ? 373 : 433));
    pointer.Button(1, true);
    pointer.Button(1, false);
    // One visual is copied without the question asked before larger operations.
    ASSERT_TRUE(client_.WaitForLog("Synchronising 1 visuals from ")) << client_.Log();
    const std::regex failed(
        R"re(Error shown: Folder synchronization completed with errors \[Visual sync from "([^"]+)" on server "([^"]+)" in folder 003 at index 012 failed: could not GET the file\.\])re");
    std::smatch report;
    std::string reported;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return std::regex_search(reported = client_.Log(), report, failed); }, 60s,
                                   200ms))
        << client_.Log();
    EXPECT_FALSE(report[1].str().empty());
    EXPECT_FALSE(report[2].str().empty());
    EXPECT_TRUE(ZelTest::WaitUntil([] { return ZelTest::PressKeyIn("Error", "Return"); }, 60s, 200ms));

    // The far hub stopped: reported with its shutdown, and gone from both decks.
    EXPECT_EQ(servers.Far().Quit(), 0);
    const std::regex lost(R"re(Error shown: Server "([^"]+)" disconnected\. \[Server "([^"]+)" was shut down\.\])re");
    std::smatch match;
    std::string log;
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return std::regex_search(log = client_.Log(), match, lost); }, 60s, 200ms))
        << client_.Log();
    EXPECT_EQ(match[1].str(), match[2].str());
    EXPECT_EQ(ShownDecks(log.substr(0, static_cast<size_t>(match.position(0)))),
              decks.first == nearId ? std::make_pair(nearId, kNoServer) : std::make_pair(kNoServer, nearId));
    EXPECT_TRUE(ZelTest::PressKeyIn("Error", "Return"));
    EXPECT_EQ(client_.Quit(), 0) << client_.Transcript();
    EXPECT_EQ(servers.Near().Quit(), 0);
}

// Uploads from homes under a name with an accent and under one with a byte
// that is not UTF-8, in the C locale and a UTF-8 one, each to a hub of its
// own: the file dialog opens in that home's documents folder and lists the
// file there, named so too; the file picked from the list, its own bytes
// reach the hub under its own name, and the client quits cleanly.
TEST_F(DepotryProgramTest, AnUploadFromAHomeOfAnyNameReachesTheHubInEveryLocale)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning());
    int round = 0;
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const char* name : {"d\xC3\xA9p\xC3\xB4t", "d\xE9p\xF4t"}) {
            SCOPED_TRACE(std::string("LC_ALL=") + locale + ", " + name);
            MediaServerProgram hub(dir_.path() / ("hub-" + std::to_string(++round)));
            ASSERT_TRUE(hub.Start());
            const fs::path circle = hub.LibraryRoot() / "255_Masks" / "001_Circle.png";
            {
                CacheFolderFor cache(dir_.path() / "cache");
                ASSERT_TRUE(UploadInto(loopback, 0, {1}, circle, dir_.path()));
            }
            DepotryProgram client(dir_.path() / locale / name);
            const std::string clip = ZelTest::ReadFileBytes(circle) + locale + name;
            const fs::path documents = client.Home().Home() / "Documents";
            fs::create_directories(documents);
            ASSERT_TRUE(ZelTest::WriteFileBytes(documents / ("clip-" + std::string(name) + ".png"), clip));
            // Listed after the clip, so that the list's keys always move.
            ASSERT_TRUE(ZelTest::WriteFileBytes(documents / "rest.png", ZelTest::ReadFileBytes(circle) + "rest"));
            ASSERT_TRUE(client.Start({{"LC_ALL", locale}}));
            ZelTest::XPointer pointer;
            std::pair<int, int> origin;
            ASSERT_NO_FATAL_FAILURE(UploadClipIntoSlot2(client, pointer, origin, Pick::FromList));
            const Server uploaded =
                FetchListingUntil(loopback, [](const Server& s) { return FileIn(s, 0, 2) != nullptr; });
            ASSERT_NE(FileIn(uploaded, 0, 2), nullptr) << client.Log();
            std::vector<std::string> kept;
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(hub.LibraryRoot())) {
                if (entry.is_regular_file() && ZelTest::ReadFileBytes(entry.path()) == clip) {
                    kept.push_back(entry.path().filename().string());
                }
            }
            EXPECT_EQ(kept, std::vector<std::string>{"002_clip-" + std::string(name) + ".png"});
            EXPECT_EQ(client.Quit(), 0) << client.Transcript();
            EXPECT_EQ(hub.Quit(), 0);
        }
    }
}

TEST_F(DepotryProgramTest, AnUploadThroughTheFileDialogAndARemovalNotToBeAskedAgainReachTheHub)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    MediaServerProgram hub(dir_.path() / "hub");
    ASSERT_TRUE(hub.Start());
    const QHostAddress loopback(QStringLiteral("127.0.0.1"));
    const fs::path circle = hub.LibraryRoot() / "255_Masks" / "001_Circle.png";
    {
        CacheFolderFor cache(dir_.path() / "cache");
        ASSERT_TRUE(UploadInto(loopback, 0, {1}, circle, dir_.path()));
    }
    // The file dialog opens in the documents folder the first time.
    const fs::path documents = client_.Home().Home() / "Documents";
    fs::create_directories(documents);
    ASSERT_TRUE(ZelTest::WriteFileBytes(documents / "clip.png", ZelTest::ReadFileBytes(circle) + "clip"));
    ZelTest::PrivateDisplay display("1280x800x24");
    ASSERT_TRUE(display.IsRunning());
    ASSERT_TRUE(client_.Start());
    ZelTest::XPointer pointer;
    std::pair<int, int> origin;
    ASSERT_NO_FATAL_FAILURE(UploadClipIntoSlot2(client_, pointer, origin));
    const auto click = [&](int x, int y) {
        pointer.MoveTo(origin.first + x, origin.second + y);
        pointer.Button(1, true);
        pointer.Button(1, false);
    };
    const Server uploaded = FetchListingUntil(loopback, [](const Server& s) { return FileIn(s, 0, 2) != nullptr; });
    ASSERT_NE(FileIn(uploaded, 0, 2), nullptr) << client_.Log();

    // The new visual removed, answered "Yes, don't ask again".
    ASSERT_TRUE(client_.WaitForLog("Downloading thumbnail from: http://127.0.0.1:4567/depotry/thumbnails/0/2.png"
                                   "?ver=281474976710656"))
        << client_.Log();
    std::this_thread::sleep_for(2s);
    click(27 + 80 * 3 + 38, 177 + 31);
    std::this_thread::sleep_for(500ms);
    click(32, 652);
    ASSERT_TRUE(client_.WaitForLog("Asking: Are you sure you want to remove the selected visuals?")) << client_.Log();
    ZelTest::CapturedWindow question;
    ASSERT_TRUE(ZelTest::WaitUntil([] { return ZelTest::IsWindowShown("Visual remove"); }, 60s, 100ms));
    std::this_thread::sleep_for(1s);
    question = ZelTest::CaptureWindowTitled("Visual remove");
    const std::optional<std::pair<int, int>> box = WindowOrigin("Visual remove");
    ASSERT_TRUE(box.has_value());
    // "Yes, don't ask again" is the box's last button, bottom right.
    pointer.MoveTo(box->first + question.width - 90, box->second + question.height - 23);
    pointer.Button(1, true);
    pointer.Button(1, false);
    EXPECT_TRUE(ZelTest::WaitUntil(
        [&] { return IniKeys(ZelTest::ReadFileBytes(client_.SettingsFile()))["warningLevel"] == "4294967294"; }, 60s,
        100ms))
        << ZelTest::ReadFileBytes(client_.SettingsFile());
    const Server removed = FetchListingUntil(loopback, [](const Server& s) { return FileIn(s, 0, 2) == nullptr; });
    EXPECT_EQ(FileIn(removed, 0, 2), nullptr) << client_.Log();
    EXPECT_NE(FileIn(removed, 0, 1), nullptr);
    EXPECT_EQ(client_.Quit(), 0) << client_.Transcript();
    EXPECT_EQ(hub.Quit(), 0);
}
