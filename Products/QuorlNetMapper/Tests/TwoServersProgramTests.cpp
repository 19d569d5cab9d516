// The editor and the media server on one machine, as a user runs them: both
// bin/QuorlNetMapper and bin/Pravion as processes in one network namespace,
// reading the same "Quorl-Net.xml" (every address, so both would bind the
// same ports), each on an X server of its own, with emulated controllers
// beside them. A console shows a still on the media server's Quorl-Net zone.
#include <gtest/gtest.h>

#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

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

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ZelTest::QuorlController;

constexpr const char* kTitle = "Zelkor Quorl-Net Mapper";
// The still's quadrants: top-left, top-right, bottom-left, bottom-right.
constexpr std::array<std::array<uint8_t, 3>, 4> kQuadrants = {{{230, 20, 20}, {20, 200, 40}, {30, 40, 220}, {240, 240, 240}}};
enum { TL, TR, BL, BR };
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
    void Prepare()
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
        QImage still(64, 36, QImage::Format_RGB32);
        for (int y = 0; y < 36; ++y) {
            for (int x = 0; x < 64; ++x) {
                const auto& colour = kQuadrants[static_cast<size_t>((y < 18 ? 0 : 2) + (x < 32 ? 0 : 1))];
                still.setPixel(x, y, qRgb(colour[0], colour[1], colour[2]));
            }
        }
        ASSERT_TRUE(still.save(QString::fromStdString((LibraryRoot() / "001_Clips" / "002_still.png").string()), "PNG"));
        Quorl::QuorlMapping nothing;
        nothing.canvasWidth = 8;
        nothing.canvasHeight = 8;
        fs::create_directories(LibraryMapping().parent_path());
        ASSERT_EQ(Quorl::WriteMappingFile(LibraryMapping(), nothing), 0);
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

    // The editor with the user's mapping, its window on its X server.
    void StartEditor()
    {
        editor_.emplace(std::vector<std::string>{ZEL_QUORL_NET_MAPPER_PATH, UserMapping().string()},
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
    testing::AssertionResult SendMappingFromTheMenu()
    {
        const std::optional<std::pair<int, int>> corner = WindowCorner(kTitle);
        if (!corner) {
            return testing::AssertionFailure() << "no editor window";
        }
        const std::string taken = "sends a mapping of 2 windows on 16 x 9";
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

    void QuitBoth()
    {
        ASSERT_TRUE(ZelTest::AskToClose(kTitle));
        EXPECT_EQ(editor_->WaitForExitCode(60s), 0) << ZelTest::ReadFileBytes(EditorOutput());
        EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    }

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
