// The editor and the media server on one machine, as a user runs them: both
// bin/QuorlNetMapper and bin/Pravion as processes in one network namespace,
// reading the same "Quorl-Net.xml" (every address, so both would bind the
// same ports), each on an X server of its own, with emulated controllers
// beside them. A console shows a still on the media server's Quorl-Net zone.
// The editor's toolbar, menus and device list are worked by the pointer and
// the keyboard through the X server's test extension.
#include <gtest/gtest.h>

#include <QImage>
#include <QSettings>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "Quorl/QuorlMapping.h"
#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/ChildProcess.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/QuorlController.h"
#include "ZelTest/ShippedFixtureLevels.h"
#include "ZelTest/WaitUntil.h"
#include "FileMenu.h"
// Last: Xlib's macros would rename words of the toolkit's headers.
#include "ZelTest/XKeyboard.h"
#include "ZelTest/XPointer.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ZelTest::QuorlController;

constexpr const char* kTitle = "Zelkor Quorl-Net Mapper";
// The still's quadrants: top-left, top-right, bottom-left, bottom-right.
constexpr std::array<std::array<uint8_t, 3>, 4> kQuadrants = {{{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 240, 240}}};
enum { TL, TR, BL, BR };
using Rgb = std::array<uint8_t, 3>;
// The editor's test picture: its upper half and its lower half.
constexpr Rgb kPictureTop{250, 210, 20};
constexpr Rgb kPictureBottom{150, 40, 200};
// Windows of the editor's screen where its screen grabber reads.
constexpr Rgb kScreenTop{0x20, 0xC0, 0x40};
constexpr Rgb kScreenBottom{0x20, 0xB0, 0xD0};
// The first-use still and the editor's picture then: one colour each.
constexpr Rgb kSolidStill{200, 60, 30};
constexpr Rgb kOrangePicture{250, 130, 20};
// A device row of the editor's list while its device is mapped.
constexpr Rgb kMappedRow{196, 228, 196};

// Where the editor's window in its first size (1024 x 600) shows what the
// tests pick, from its top-left corner: the toolbar's output button, and the
// first row of the device list in the dock's middle section.
constexpr int kOutputButtonX = 114;
constexpr int kOutputButtonY = 42;
constexpr int kFirstDeviceX = 60;
constexpr int kFirstDeviceY = 305;

// The output button's menu, as the keys walk it from none chosen.
const std::initializer_list<const char*> kTestPattern = {"Down", "Down"};
const std::initializer_list<const char*> kScreenGrabber = {"Down", "Down", "Down"};
// The player submenu, then its first server.
const std::initializer_list<const char*> kFirstPlayer = {"Down", "Down", "Down", "Down", "Right"};

// The layer's output channel and the Quorl-Net zone's output number.
constexpr int kOutputChannel = 65;
constexpr uint8_t kQuorlNetOutput = 251;

// A lighting console: layer 1 of the shipped fixture shows the library's
// still on the Quorl-Net zone, sent as ArtDmx to the media server.
class Console {
public:
    Console()
    {
        levels_.fill(0);
        ZelTest::HomeShippedLayer(levels_, 0);
        ZelTest::HomeShippedLayer(levels_, 1);
        ZelTest::HomeShippedMaster(levels_);
        ZelTest::SetShippedLayer(levels_, 0, ZelTest::kShippedLayerVisualLibrary, 1);
        ZelTest::SetShippedLayer(levels_, 0, ZelTest::kShippedLayerVisualFile, 2);
        ZelTest::SetShippedLayer(levels_, 0, ZelTest::kShippedLayerTransparency, 255);
        ZelTest::SetShippedLayer(levels_, 0, kOutputChannel, kQuorlNetOutput);
    }
    ~Console() { ::close(socket_); }
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    void Send() const
    {
        const std::vector<uint8_t> packet = ArtNetTest::ArtDmx(0, 0, std::vector<uint8_t>(levels_.begin(), levels_.end()));
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(6454);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

private:
    int socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ZelTest::ShippedLevels levels_{};
};

// A 4-LED strip of the device across the canvas's width at the height y.
Quorl::QuorlSamplingWindow Across(uint32_t device, int width, float y)
{
    Quorl::QuorlSamplingWindow window;
    window.deviceId = static_cast<int32_t>(device);
    window.manufacturerId = 7;
    window.pixelWidth = 4;
    window.pixelHeight = 1;
    window.mapWidth = width * 256;
    window.mapHeight = 256;
    window.centreX = width * 128;
    window.centreY = static_cast<int32_t>(y * 256);
    return window;
}

std::vector<int> Expected(std::initializer_list<int> quadrants)
{
    std::vector<int> values;
    for (int quadrant : quadrants) {
        values.insert(values.end(), kQuadrants[static_cast<size_t>(quadrant)].begin(),
                      kQuadrants[static_cast<size_t>(quadrant)].end());
    }
    return values;
}

std::vector<int> Repeated(const Rgb& colour, int leds = 4)
{
    std::vector<int> values;
    for (int i = 0; i < leds; ++i) {
        values.insert(values.end(), colour.begin(), colour.end());
    }
    return values;
}

std::vector<int> Frame(const QuorlController& controller)
{
    const std::vector<uint8_t> bytes = controller.LastFrame(0);
    return std::vector<int>(bytes.begin(), bytes.end());
}

bool Near(const std::vector<int>& got, const std::vector<int>& wanted)
{
    bool near = got.size() == wanted.size();
    for (size_t i = 0; near && i < got.size(); ++i) {
        near = std::abs(got[i] - wanted[i]) <= 3;
    }
    return near;
}

// The titled window's top-left corner on the current X server.
std::optional<std::pair<int, int>> WindowCorner(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    std::optional<std::pair<int, int>> corner;
    const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), title);
    Window child = 0;
    int x = 0;
    int y = 0;
    if (window != 0 && XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0) {
        corner.emplace(x, y);
    }
    XCloseDisplay(display);
    return corner;
}

// A picture file of the size, each pixel coloured by its place.
testing::AssertionResult WritePicture(const fs::path& file, int width, int height,
                                      const std::function<Rgb(int x, int y)>& colour)
{
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb pixel = colour(x, y);
            picture.setPixel(x, y, qRgb(pixel[0], pixel[1], pixel[2]));
        }
    }
    if (!picture.save(QString::fromStdString(file.string()), "PNG")) {
        return testing::AssertionFailure() << "cannot write " << file;
    }
    return testing::AssertionSuccess();
}

// How many of the capture's pixels pass the test.
int CountOf(const ZelTest::CapturedWindow& shot, const std::function<bool(const ZelTest::Bgra&)>& passes)
{
    int found = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            found += passes(shot.At(x, y)) ? 1 : 0;
        }
    }
    return found;
}

// The centre of the capture's pixels that pass the test; nullopt when
// fewer than the count do.
std::optional<std::pair<int, int>> CentreOf(const ZelTest::CapturedWindow& shot,
                                            const std::function<bool(const ZelTest::Bgra&)>& passes, int count)
{
    long sumX = 0;
    long sumY = 0;
    int found = 0;
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            if (passes(shot.At(x, y))) {
                sumX += x;
                sumY += y;
                ++found;
            }
        }
    }
    if (found < count) {
        return std::nullopt;
    }
    return std::make_pair(static_cast<int>(sumX / found), static_cast<int>(sumY / found));
}

// Windows of a known colour on the current X server, above the others.
class ColourPatches {
public:
    ColourPatches()
        : display_(XOpenDisplay(nullptr))
    {
    }
    ~ColourPatches()
    {
        if (display_ != nullptr) {
            for (const Window window : windows_) {
                XDestroyWindow(display_, window);
            }
            XCloseDisplay(display_);
        }
    }
    ColourPatches(const ColourPatches&) = delete;
    ColourPatches& operator=(const ColourPatches&) = delete;

    bool Add(int x, int y, unsigned width, unsigned height, const Rgb& colour)
    {
        if (display_ == nullptr) {
            return false;
        }
        XSetWindowAttributes attributes{};
        attributes.override_redirect = 1;
        attributes.background_pixel = (static_cast<unsigned long>(colour[0]) << 16) |
                                      (static_cast<unsigned long>(colour[1]) << 8) | colour[2];
        windows_.push_back(XCreateWindow(display_, DefaultRootWindow(display_), x, y, width, height, 0, CopyFromParent,
                                         InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes));
        XMapRaised(display_, windows_.back());
        XSync(display_, 0);
        return true;
    }

private:
    Display* display_;
    std::vector<Window> windows_;
};

class TwoServersProgramTest : public PravionProgram::ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // One X server for each program, so neither window lies over the other.
        playerDisplay_.emplace("1920x1080x24");
        ASSERT_TRUE(playerDisplay_->IsRunning());
        extraEnvironment_["DISPLAY"] = std::string(std::getenv("DISPLAY"));
        editorDisplay_.emplace("1280x1024x24");
        ASSERT_TRUE(editorDisplay_->IsRunning());
    }
    ~TwoServersProgramTest() override
    {
        if (editor_ && editor_->IsRunning()) {
            editor_->Signal(SIGKILL);
            editor_->Wait(60s);
        }
    }

    // The controllers, the settings both servers read, the library with the
    // still and a mapping of nothing on another canvas, the fixture-mode
    // media server with its Quorl-Net output on, and the user's mapping of
    // the two strips that the editor opens.
    void Prepare(bool libraryMapping = true)
    {
        top_.emplace(QuorlController::Node("127.0.0.2", 41, {{4, 1}}));
        bottom_.emplace(QuorlController::Node("127.0.0.3", 42, {{4, 1}}));
        ASSERT_TRUE(top_->IsBound() && bottom_->IsBound());
        fs::create_directories(PreferencesFolder());
        std::ofstream(PreferencesFolder() / "Quorl-Net.xml")
            << "<QuorlNet discoveryIntervalMs=\"100\"><Discover address=\"255.255.255.255\"/>"
               "<Discover address=\"127.0.0.2\"/><Discover address=\"127.0.0.3\"/></QuorlNet>";
        WritePreferences("APPLICATIONMODE=\"0\" DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" UNIVERSE_COUNT=\"1\" "
                         "EXCLUSIVEMODE=\"0\" AUTOFULLSCREEN=\"0\" WIDTH=\"1920\" HEIGHT=\"1080\" "
                         "LAYERSFIXTURE=\"Layer Full 1.1\" MASTERFIXTURE=\"Master Full 1.0\" MASTERACTIVE=\"1\" "
                         "MASTERUNIVERSE=\"0\" MASTERSTARTCHANNEL=\"498\" LAYERSUNIVERSE_0=\"0\" "
                         "LAYERSSTARTCHANNEL_0=\"1\" LAYERSUNIVERSE_1=\"0\" LAYERSSTARTCHANNEL_1=\"69\" "
                         "QUORLNETOUTPUTACTIVE=\"1\"");
        fs::create_directories(LibraryRoot() / "001_Clips");
        ASSERT_TRUE(WritePicture(Still(), 64, 36, [](int x, int y) {
            return kQuadrants[static_cast<size_t>((y < 18 ? 0 : 2) + (x < 32 ? 0 : 1))];
        }));
        if (libraryMapping) {
            Quorl::QuorlMapping nothing;
            nothing.canvasWidth = 8;
            nothing.canvasHeight = 8;
            fs::create_directories(LibraryMapping().parent_path());
            ASSERT_EQ(Quorl::WriteMappingFile(LibraryMapping(), nothing), 0);
        }
        Quorl::QuorlMapping strips;
        strips.canvasWidth = 16;
        strips.canvasHeight = 9;
        strips.windows = {Across(41, 16, 2), Across(42, 16, 7)};
        ASSERT_EQ(Quorl::WriteMappingFile(UserMapping(), strips), 0);
    }

    void StartPlayer()
    {
        Start();
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        ASSERT_TRUE(WaitForText(OutputLog(), "Quorl-Net output: mapping \"", 60s)) << ZelTest::ReadFileBytes(LogFile());
    }

    // The editor's stored test picture: the user's picture file chosen.
    void ChooseEditorPicture(const std::function<Rgb(int x, int y)>& colour)
    {
        const fs::path picture = dir_.path() / "picture.png";
        ASSERT_TRUE(WritePicture(picture, 32, 18, colour));
        fs::create_directories(dir_.path() / "no pictures");
        const fs::path store = config_ / "Zelkor" / "QuorlNetMapper.conf";
        fs::create_directories(store.parent_path());
        QSettings settings(QString::fromStdString(store.string()), QSettings::NativeFormat);
        settings.setValue("usrImgfile", QString::fromStdString(picture.string()));
        settings.setValue("defaultImgdir", QString::fromStdString((dir_.path() / "no pictures").string()));
        settings.setValue("imgselval", 2);
    }

    // The editor with the mapping file (the user's by default), its window
    // on its X server.
    void StartEditor(const fs::path& mapping = {})
    {
        const fs::path opened = mapping.empty() ? UserMapping() : mapping;
        editor_.emplace(std::vector<std::string>{ZEL_QUORL_NET_MAPPER_PATH, opened.string()},
                        PravionProgram::FreshHome{dir_.path()}.Environment(), EditorOutput().string());
        ASSERT_TRUE(editor_->Started());
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return ZelTest::IsWindowShown(kTitle) || !editor_->IsRunning(); }, 60s,
                                       50ms) &&
                    editor_->IsRunning())
            << ZelTest::ReadFileBytes(EditorOutput());
    }

    // Each server knows the other and the editor both controllers.
    void WaitUntilAcquainted()
    {
        for (const char* line : {"Quorl-Net: controller \"Strip 41\"", "Quorl-Net: controller \"Strip 42\"",
                                 "Quorl-Net: server \"Pravion\" at 127.0.0.1"}) {
            EXPECT_TRUE(PravionProgram::WaitForTextIn(EditorLog(), line, 60s, *editor_))
                << line << "\n" << ZelTest::ReadFileBytes(EditorLog());
        }
        EXPECT_TRUE(WaitForText(OutputLog(), "Quorl-Net: server \"QuorlNetMapper\" at 127.0.0.1", 60s))
            << ZelTest::ReadFileBytes(OutputLog());
    }

    // File > Send Mapping, the menu's fifth entry, until the media server's
    // output says it took a mapping.
    testing::AssertionResult SendMappingFromTheMenu(const std::string& taken = "sends a mapping of 2 windows on 16 x 9")
    {
        const std::optional<std::pair<int, int>> corner = WindowCorner(kTitle);
        if (!corner) {
            return testing::AssertionFailure() << "no editor window";
        }
        const bool sent = MapperTest::PickFromFileMenu(corner->first, corner->second,
                                                       {"Down", "Down", "Down", "Down", "Down"},
                                                       [&] { return WaitForText(OutputLog(), taken, 5s); });
        if (!sent) {
            return testing::AssertionFailure() << ZelTest::ReadFileBytes(OutputLog()) << "\n"
                                               << ZelTest::ReadFileBytes(EditorLog());
        }
        return testing::AssertionSuccess();
    }

    // The media server plays the sent mapping (the strips show the still's
    // quadrants) and keeps it in its library.
    void ExpectTheSentMappingPlayedAndKept()
    {
        EXPECT_TRUE(ZelTest::WaitUntil([&] {
            console_.Send();
            return Near(Frame(*top_), Expected({TL, TL, TR, TR})) && Near(Frame(*bottom_), Expected({BL, BL, BR, BR}));
        }, 60s, 100ms)) << testing::PrintToString(Frame(*top_)) << " " << testing::PrintToString(Frame(*bottom_))
                        << "\n" << ZelTest::ReadFileBytes(OutputLog());
        const auto kept = Quorl::ReadMappingFile(LibraryMapping());
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->canvasWidth, 16);
        EXPECT_EQ(kept->canvasHeight, 9);
        EXPECT_EQ(kept->windows.size(), 2u);
    }

    // The output button's entry the keys lead to, until done holds.
    testing::AssertionResult ChooseOutput(std::initializer_list<const char*> keys, const std::function<bool()>& done)
    {
        const std::optional<std::pair<int, int>> corner = WindowCorner(kTitle);
        if (!corner) {
            return testing::AssertionFailure() << "no editor window";
        }
        if (!MapperTest::PickFromMenuAt(corner->first + kOutputButtonX, corner->second + kOutputButtonY, keys, done)) {
            return testing::AssertionFailure() << testing::PrintToString(Frame(*top_)) << " "
                                               << testing::PrintToString(Frame(*bottom_)) << "\n"
                                               << ZelTest::ReadFileBytes(EditorLog());
        }
        return testing::AssertionSuccess();
    }

    // Both strips show the colours within a few seconds.
    bool ShowSoon(const std::vector<int>& top, const std::vector<int>& bottom)
    {
        return ZelTest::WaitUntil([&] {
            console_.Send();
            return Near(Frame(*top_), top) && Near(Frame(*bottom_), bottom);
        }, 5s, 50ms);
    }

    // Every frame both strips get for two seconds shows the colours: no
    // other server sends them anything else.
    testing::AssertionResult ShowOnly(const std::vector<int>& top, const std::vector<int>& bottom)
    {
        const auto end = std::chrono::steady_clock::now() + 2s;
        while (std::chrono::steady_clock::now() < end) {
            console_.Send();
            if (!Near(Frame(*top_), top) || !Near(Frame(*bottom_), bottom)) {
                return testing::AssertionFailure() << testing::PrintToString(Frame(*top_)) << " "
                                                   << testing::PrintToString(Frame(*bottom_));
            }
            std::this_thread::sleep_for(20ms);
        }
        return testing::AssertionSuccess();
    }

    // The first row of the editor's device list dragged onto the middle of
    // its canvas (where the editor's orange picture shows), then Ctrl+S,
    // again until the saved file maps a device.
    std::optional<Quorl::QuorlMapping> MapTheFirstDeviceAndSave()
    {
        const std::optional<std::pair<int, int>> corner = WindowCorner(kTitle);
        // The canvas shows the picture veiled and under the pixel grid:
        // still reddish, where nothing else of the window is.
        const std::optional<std::pair<int, int>> canvas = CentreOf(
            ZelTest::CaptureWindowTitled(kTitle),
            [](const ZelTest::Bgra& pixel) { return pixel.r >= pixel.g + 30 && pixel.r >= pixel.b + 30; }, 400);
        if (!corner || !canvas) {
            ADD_FAILURE() << "no editor window or no canvas in it";
            return std::nullopt;
        }
        const int fromX = corner->first + kFirstDeviceX;
        const int fromY = corner->second + kFirstDeviceY;
        const int toX = corner->first + canvas->first;
        const int toY = corner->second + canvas->second;
        ZelTest::XPointer pointer;
        std::optional<Quorl::QuorlMapping> saved;
        ZelTest::WaitUntil([&] {
            pointer.MoveTo(fromX, fromY);
            std::this_thread::sleep_for(300ms);
            pointer.Button(1, true);
            std::this_thread::sleep_for(300ms);
            // In steps, as a hand moves: the list starts its drag once the
            // pointer has left the press's neighbourhood.
            for (int step = 1; step <= 20; ++step) {
                pointer.MoveTo(fromX + (toX - fromX) * step / 20, fromY + (toY - fromY) * step / 20);
                std::this_thread::sleep_for(40ms);
            }
            std::this_thread::sleep_for(500ms);
            pointer.Button(1, false);
            std::this_thread::sleep_for(500ms);
            ZelTest::PressKeyIn(kTitle, "s", "Control_L");
            return ZelTest::WaitUntil([&] {
                saved = Quorl::ReadMappingFile(LibraryMapping());
                return saved && !saved->windows.empty();
            }, 5s);
        }, 60s);
        return saved;
    }

    void QuitBoth()
    {
        ASSERT_TRUE(ZelTest::AskToClose(kTitle));
        EXPECT_EQ(editor_->WaitForExitCode(60s), 0) << ZelTest::ReadFileBytes(EditorOutput());
        EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    }

    fs::path Still() const { return LibraryRoot() / "001_Clips" / "002_still.png"; }
    fs::path LibraryMapping() const { return LibraryRoot() / "QuorlNet" / "mappings.qrl"; }
    fs::path UserMapping() const { return dir_.path() / "strips.qrl"; }
    fs::path OutputLog() const { return state_ / "Zelkor" / "Pravion" / "QuorlNetOutput.txt"; }
    fs::path EditorLog() const { return state_ / "Zelkor" / "Pravion" / "QuorlNetMapper.txt"; }
    fs::path EditorOutput() const { return dir_.path() / "editor.txt"; }

    std::optional<ZelTest::PrivateDisplay> playerDisplay_;
    std::optional<ZelTest::PrivateDisplay> editorDisplay_;
    std::optional<QuorlController> top_;
    std::optional<QuorlController> bottom_;
    std::optional<ZelTest::ChildProcess> editor_;
    Console console_;
};

} // namespace

TEST_F(TwoServersProgramTest, TheEditorStartedBesideTheMediaServerSendsItTheMappingItPlaysAndKeeps)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(StartPlayer());
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ASSERT_NO_FATAL_FAILURE(WaitUntilAcquainted());
    ASSERT_TRUE(SendMappingFromTheMenu());
    ExpectTheSentMappingPlayedAndKept();
    QuitBoth();
}

TEST_F(TwoServersProgramTest, TheMediaServerStartedBesideTheEditorTakesItsMappingToo)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ASSERT_TRUE(PravionProgram::WaitForTextIn(EditorLog(), "Quorl-Net: controller \"Strip 42\"", 60s, *editor_))
        << ZelTest::ReadFileBytes(EditorLog());
    ASSERT_NO_FATAL_FAILURE(StartPlayer());
    ASSERT_NO_FATAL_FAILURE(WaitUntilAcquainted());
    ASSERT_TRUE(SendMappingFromTheMenu());
    ExpectTheSentMappingPlayedAndKept();
    QuitBoth();
}

// The editor's own output beside the media server's: its test picture and
// then its screen's region reach the controllers at the strips' places, and
// the media server's output, told that the editor took the streaming, sends
// nothing meanwhile; handed the streaming back from the player menu, its
// frames of the still come again and the editor's stop.
TEST_F(TwoServersProgramTest, TheEditorsTestPictureAndScreenReachTheControllersAndItHandsTheStreamingBack)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(ChooseEditorPicture([](int, int y) { return y < 9 ? kPictureTop : kPictureBottom; }));
    ASSERT_NO_FATAL_FAILURE(StartPlayer());
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ASSERT_NO_FATAL_FAILURE(WaitUntilAcquainted());
    // The device list and the mapped objects' list show both controllers'
    // strips, mapped by the opened file: four rows of the mapped rows'
    // colour, about 4,800 pixels each (one strip alone makes two).
    int mappedRows = 0;
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        mappedRows = CountOf(ZelTest::CaptureWindowTitled(kTitle), [](const ZelTest::Bgra& pixel) {
            return pixel.r == kMappedRow[0] && pixel.g == kMappedRow[1] && pixel.b == kMappedRow[2];
        });
        return mappedRows >= 15000;
    }, 60s, 200ms)) << mappedRows;
    ASSERT_TRUE(SendMappingFromTheMenu());
    ExpectTheSentMappingPlayedAndKept();

    // The test picture, stretched over the 16 x 9 canvas: the upper strip
    // on its upper half, the lower strip on its lower half.
    const std::vector<int> pictureTop = Repeated(kPictureTop);
    const std::vector<int> pictureBottom = Repeated(kPictureBottom);
    ASSERT_TRUE(ChooseOutput(kTestPattern, [&] { return ShowSoon(pictureTop, pictureBottom); }));
    EXPECT_TRUE(WaitForText(OutputLog(), "sets the streaming to 0", 30s)) << ZelTest::ReadFileBytes(OutputLog());
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(ShowOnly(pictureTop, pictureBottom));

    // The screen's 16 x 9 pixels at the grabber's place, the corner.
    ColourPatches patches;
    ASSERT_TRUE(patches.Add(0, 0, 64, 5, kScreenTop) && patches.Add(0, 5, 64, 59, kScreenBottom));
    const std::vector<int> screenTop = Repeated(kScreenTop);
    const std::vector<int> screenBottom = Repeated(kScreenBottom);
    ASSERT_TRUE(ChooseOutput(kScreenGrabber, [&] { return ShowSoon(screenTop, screenBottom); }));
    EXPECT_TRUE(ShowOnly(screenTop, screenBottom));

    // Handed back: the still's quadrants again, and only they.
    const std::vector<int> stillTop = Expected({TL, TL, TR, TR});
    const std::vector<int> stillBottom = Expected({BL, BL, BR, BR});
    ASSERT_TRUE(ChooseOutput(kFirstPlayer, [&] { return ShowSoon(stillTop, stillBottom); }));
    EXPECT_TRUE(WaitForText(OutputLog(), "sets the streaming to 1", 30s)) << ZelTest::ReadFileBytes(OutputLog());
    std::this_thread::sleep_for(500ms);
    EXPECT_TRUE(ShowOnly(stillTop, stillBottom));
    QuitBoth();
}

// The first use, as the README tells it: with the Quorl-Net output on and
// no mapping file yet, the media server says so and lets the protocol's
// ports go, and the editor has no output to send to. A device dragged onto
// the canvas of the editor started with the library's mapping file and
// saved there plays once the media server starts again; from then on Send
// Mapping reaches the running output.
TEST_F(TwoServersProgramTest, AFirstMappingSavedFromTheEditorPlaysWhenTheMediaServerStartsAgain)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(Prepare(false));
    ASSERT_TRUE(WritePicture(Still(), 64, 36, [](int, int) { return kSolidStill; }));
    ASSERT_NO_FATAL_FAILURE(ChooseEditorPicture([](int, int) { return kOrangePicture; }));
    ASSERT_FALSE(fs::exists(LibraryMapping().parent_path()));
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForLog("Failed to load QuorlNet output mapping file. QuorlNet output will be disabled.\n"))
        << ZelTest::ReadFileBytes(LogFile());
    ASSERT_TRUE(WaitForText(OutputLog(), "is not loaded", 60s)) << ZelTest::ReadFileBytes(OutputLog());

    // The editor as the media server's menu starts it gets the protocol's
    // own port and finds the controllers, but no server to send to.
    ASSERT_NO_FATAL_FAILURE(StartEditor(LibraryMapping()));
    EXPECT_TRUE(PravionProgram::WaitForTextIn(EditorLog(), "(UDP 3101, TCP 3100)", 60s, *editor_))
        << ZelTest::ReadFileBytes(EditorLog());
    ASSERT_TRUE(PravionProgram::WaitForTextIn(EditorLog(), "Quorl-Net: controller \"Strip 42\"", 60s, *editor_))
        << ZelTest::ReadFileBytes(EditorLog());
    const std::optional<std::pair<int, int>> corner = WindowCorner(kTitle);
    ASSERT_TRUE(corner.has_value());
    constexpr const char* kNotice = "QuorlNetMapper";
    ASSERT_TRUE(MapperTest::PickFromFileMenu(corner->first, corner->second, {"Down", "Down", "Down", "Down", "Down"}, [&] {
        return ZelTest::WaitUntil([&] { return ZelTest::IsWindowShown(kNotice); }, 3s, 50ms);
    })) << ZelTest::ReadFileBytes(EditorLog());
    ASSERT_TRUE(ZelTest::PressKeyIn(kNotice, "Return"));
    ASSERT_TRUE(ZelTest::WaitUntil([&] { return !ZelTest::IsWindowShown(kNotice); }, 10s, 50ms));

    const std::optional<Quorl::QuorlMapping> saved = MapTheFirstDeviceAndSave();
    ASSERT_TRUE(saved.has_value() && !saved->windows.empty()) << ZelTest::ReadFileBytes(EditorLog());
    ASSERT_EQ(saved->windows.size(), 1u);
    EXPECT_EQ(saved->canvasWidth, 100);
    const uint32_t device = static_cast<uint32_t>(saved->windows[0].deviceId);
    ASSERT_TRUE(device == 41 || device == 42) << device;
    const QuorlController& mapped = device == 41 ? *top_ : *bottom_;

    // Started again, the media server plays the saved file: the still's
    // colour on the mapped strip.
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    ASSERT_NO_FATAL_FAILURE(StartPlayer());
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        console_.Send();
        return Near(Frame(mapped), Repeated(kSolidStill));
    }, 60s, 100ms)) << testing::PrintToString(Frame(mapped)) << "\n" << ZelTest::ReadFileBytes(OutputLog());

    // And the running output takes the next mapping the editor sends.
    ASSERT_NO_FATAL_FAILURE(WaitUntilAcquainted());
    EXPECT_TRUE(SendMappingFromTheMenu("sends a mapping of 1 windows on 100 x 100"));
    QuitBoth();
}

// SIGTERM ends the editor as its Exit does: status 0, and the media server
// hears it close, so it stops counting on it.
TEST_F(TwoServersProgramTest, SigtermEndsTheEditorWithStatusZeroAndTheMediaServerHearsItClose)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_NO_FATAL_FAILURE(Prepare());
    ASSERT_NO_FATAL_FAILURE(StartPlayer());
    ASSERT_NO_FATAL_FAILURE(StartEditor());
    ASSERT_NO_FATAL_FAILURE(WaitUntilAcquainted());
    ASSERT_TRUE(editor_->Signal(SIGTERM));
    EXPECT_EQ(editor_->WaitForExitCode(60s), 0) << ZelTest::ReadFileBytes(EditorOutput());
    EXPECT_TRUE(WaitForText(OutputLog(), "] Quorl-Net: server 127.0.0.1 closes\n", 30s))
        << ZelTest::ReadFileBytes(OutputLog());
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}
