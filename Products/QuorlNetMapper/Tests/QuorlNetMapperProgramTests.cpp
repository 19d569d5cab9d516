// bin/QuorlNetMapper as a user starts it: on an X server of the test's own,
// with a temporary home, inside a private network namespace with emulated
// controllers; quit by the window's close button and the File menu, which
// the X server's test extension opens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QRect>
#include <QSettings>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>

#include "MapEditorFixture.h"
#include "MapperHome.h"
#include "Quorl/QuorlMapping.h"
#include "ZelTest/ChildProcess.h"
#include "ZelTest/FileDialogKeys.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/QtPictures.h"
#include "ZelTest/QuorlController.h"
#include "ZelTest/WaitUntil.h"
#include "FileMenu.h"
// Last: Xlib's macros would rename words of the toolkit's headers.
#include "ZelTest/XKeyboard.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Zelkor Quorl-Net Mapper";

// The titled window's place and size on the screen.
std::optional<QRect> WindowGeometry(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    std::optional<QRect> geometry;
    const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), title);
    XWindowAttributes attributes{};
    Window child = 0;
    int x = 0;
    int y = 0;
    if (window != 0 && XGetWindowAttributes(display, window, &attributes) != 0 &&
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0) {
        geometry = QRect(x, y, attributes.width, attributes.height);
    }
    XCloseDisplay(display);
    return geometry;
}

// The pixel size of the program's font: Qt's generic theme on X gives it
// "Sans Serif" at 9 points, at the X server's resolution.
int ProgramFontPixels()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    const int screen = DefaultScreen(display);
    const double dpi = 25.4 * DisplayWidth(display, screen) / DisplayWidthMM(display, screen);
    XCloseDisplay(display);
    return qRound(9.0 * dpi / 72.0);
}

void SaveScreenshot(const std::string& name)
{
    const char* folder = std::getenv("ZEL_QUORL_NET_MAPPER_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0') {
        return;
    }
    const ZelTest::CapturedWindow shot = ZelTest::CaptureWindowTitled(kTitle);
    QImage image(shot.width, shot.height, QImage::Format_RGB32);
    for (int y = 0; y < shot.height; ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const ZelTest::Bgra& pixel = shot.At(x, y);
            image.setPixel(x, y, qRgb(pixel.r, pixel.g, pixel.b));
        }
    }
    EXPECT_TRUE(image.save(QString::fromStdString((fs::path(folder) / name).string()), "PNG"));
}

class QuorlNetMapperProgramTest : public testing::Test {
protected:
    // The program's X server and the controllers it is to find.
    testing::AssertionResult Prepare()
    {
        display_.emplace("1280x1024x24");
        if (!display_->IsRunning()) {
            return testing::AssertionFailure() << "no X server";
        }
        for (const auto& config :
             {ZelTest::QuorlController::Node("127.0.0.2", 11, {{4, 1}}), ZelTest::QuorlController::Node("127.0.0.3", 12, {{2, 2}})}) {
            controllers_.push_back(std::make_unique<ZelTest::QuorlController>(config));
            if (!controllers_.back()->IsBound()) {
                return testing::AssertionFailure() << "controller cannot bind";
            }
        }
        return testing::AssertionSuccess();
    }

    testing::AssertionResult Start(const std::string& program = ZEL_QUORL_NET_MAPPER_PATH,
                                   const std::vector<std::string>& arguments = {},
                                   const ZelTest::ChildProcess::Environment& extra = {})
    {
        std::vector<std::string> command{program};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ZelTest::ChildProcess::Environment environment{{"HOME", home_.Root().string()}};
        for (const auto& [name, value] : extra) {
            environment[name] = value;
        }
        process_.emplace(command, environment, Output().string());
        if (!process_->Started()) {
            return testing::AssertionFailure() << "cannot start " << program;
        }
        return testing::AssertionSuccess();
    }

    // Started with its controllers, with its window on the screen.
    testing::AssertionResult StartShown()
    {
        testing::AssertionResult ready = Prepare();
        if (ready) {
            ready = Start();
        }
        if (ready && !WaitForWindow()) {
            ready = testing::AssertionFailure() << "no window: " << Transcript();
        }
        return ready;
    }

    bool WaitForWindow()
    {
        return ZelTest::WaitUntil([&] { return ZelTest::IsWindowShown(kTitle) || !process_->IsRunning(); }, 60s, 50ms) &&
               process_->IsRunning();
    }

    // A copy of the program in a tree of its own, with the mode file given
    // (none when empty).
    fs::path ProgramWithModeFile(const std::string& mode)
    {
        const fs::path root = home_.Root() / "tree";
        fs::create_directories(root / "bin");
        const fs::path program = root / "bin" / "QuorlNetMapper";
        std::error_code error;
        fs::create_hard_link(ZEL_QUORL_NET_MAPPER_PATH, program, error);
        if (error) {
            fs::copy_file(ZEL_QUORL_NET_MAPPER_PATH, program, fs::copy_options::overwrite_existing);
        }
        if (!mode.empty()) {
            fs::create_directories(root / "share" / "QuorlNetMapper");
            std::ofstream(root / "share" / "QuorlNetMapper" / "mode.xml") << mode;
        }
        return program;
    }

    fs::path Output() const { return home_.Root() / "output.txt"; }
    std::string Transcript() const { return ZelTest::ReadFileBytes(Output()); }

    ~QuorlNetMapperProgramTest() override
    {
        if (process_ && process_->IsRunning()) {
            process_->Signal(SIGKILL);
            process_->Wait(60s);
        }
        // An application made here is on this test's X server: it ends first.
        QuorlMapperTest::EndOffscreenApplication();
    }

    MapperTest::Home home_;
    std::optional<ZelTest::PrivateDisplay> display_;
    std::vector<std::unique_ptr<ZelTest::QuorlController>> controllers_;
    std::optional<ZelTest::ChildProcess> process_;
};

} // namespace

TEST_F(QuorlNetMapperProgramTest, AFirstStartOpensTheTitledWindowAt1024By600AndItsCloseSavesTheSettings)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartShown());
    const std::optional<QRect> geometry = WindowGeometry(kTitle);
    ASSERT_TRUE(geometry.has_value());
    EXPECT_EQ(geometry->size(), QSize(1024, 600));
    EXPECT_EQ(geometry->topLeft(), QPoint(200, 200));
    // Long enough for the found controllers to be listed.
    std::this_thread::sleep_for(5s);
    SaveScreenshot("quorl-net-mapper.png");

    ASSERT_TRUE(ZelTest::AskToClose(kTitle));
    EXPECT_EQ(process_->WaitForExitCode(60s), 0) << Transcript();
    QSettings settings(QString::fromStdString(home_.SettingsFile().string()), QSettings::NativeFormat);
    EXPECT_EQ(settings.value("size").toSize(), QSize(1024, 600));
    EXPECT_EQ(settings.value("pos").toPoint(), QPoint(200, 200));
    EXPECT_EQ(settings.value("selmode").toInt(), 2);
    EXPECT_TRUE(settings.contains("mainWindowState"));
}

TEST_F(QuorlNetMapperProgramTest, ExitFromTheFileMenuQuitsWithoutWritingTheSettings)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartShown());
    const std::optional<QRect> geometry = WindowGeometry(kTitle);
    ASSERT_TRUE(geometry.has_value());
    // Exit is the menu's last entry, one key up from none.
    const bool answered = MapperTest::PickFromFileMenu(geometry->x(), geometry->y(), {"Up"},
                                                       [&] { return process_->Wait(3s).has_value(); });
    ASSERT_TRUE(answered) << Transcript();
    EXPECT_EQ(process_->WaitForExitCode(1s), 0) << Transcript();
    EXPECT_FALSE(fs::exists(home_.SettingsFile()));
}

TEST_F(QuorlNetMapperProgramTest, WithoutAPlayerProgramNoSettingsAreStored)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Prepare());
    ASSERT_TRUE(Start(ProgramWithModeFile("<Mode value=\"Nyx\"/>\n").string()));
    ASSERT_TRUE(WaitForWindow()) << Transcript();
    ASSERT_TRUE(ZelTest::AskToClose(kTitle));
    EXPECT_EQ(process_->WaitForExitCode(60s), 0) << Transcript();
    EXPECT_FALSE(fs::exists(home_.Config() / "Zelkor" / "QuorlNetMapper.conf"));
    EXPECT_FALSE(fs::exists(home_.Config() / "Zelkor" / "QuorlNetMapperOvl.conf"));
}

// The mapping file named on the command line, as the media server starts
// the editor, under a name with an accent and one with a byte that is not
// UTF-8, in the C locale and a UTF-8 one: it opens, and saving writes it
// back under its own name.
TEST_F(QuorlNetMapperProgramTest, AMappingFileOfAnyNameOpensFromTheCommandLineAndSavesUnderItsName)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Prepare());
    Quorl::QuorlMapping mapping;
    mapping.canvasWidth = 123;
    mapping.canvasHeight = 45;
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const std::string name : {"plan-\xC3\xA9.qrl", "plan-\xE9.qrl"}) {
            SCOPED_TRACE(std::string("LC_ALL=") + locale + ", " + name);
            const fs::path folder = home_.Root() / "mappings";
            fs::remove_all(folder);
            fs::create_directories(folder);
            const fs::path file = folder / name;
            ASSERT_EQ(Quorl::WriteMappingFile(file, mapping), 0);
            const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
            fs::last_write_time(file, old);
            ASSERT_TRUE(Start(ZEL_QUORL_NET_MAPPER_PATH, {file.string()}, {{"LC_ALL", locale}}));
            ASSERT_TRUE(WaitForWindow()) << Transcript();
            std::this_thread::sleep_for(1s);
            ASSERT_TRUE(ZelTest::PressKeyIn(kTitle, "s", "Control_L"));
            const auto saved = [&] {
                for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                    if (!entry.path().filename().string().starts_with(".") && entry.last_write_time() > old) {
                        return true;
                    }
                }
                return false;
            };
            EXPECT_TRUE(ZelTest::WaitUntil(saved, 60s, 50ms)) << Transcript();
            ASSERT_TRUE(ZelTest::AskToClose(kTitle));
            EXPECT_EQ(process_->WaitForExitCode(60s), 0) << Transcript();
            std::vector<std::string> names;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                names.push_back(entry.path().filename().string());
            }
            EXPECT_EQ(names, std::vector<std::string>{name});
            const std::optional<Quorl::QuorlMapping> written = Quorl::ReadMappingFile(file);
            ASSERT_TRUE(written.has_value());
            EXPECT_EQ(written->canvasWidth, 123);
            EXPECT_EQ(written->canvasHeight, 45);
        }
    }
}

// File > Choose Test Image... through the toolkit's file dialog, with the
// keyboard: a folder whose name has an accent or a byte that is not UTF-8 is
// listed in its parent and lists its picture, named so too, in the C locale
// and a UTF-8 one; the picture picked from the list, no name typed, becomes
// the canvas's background; after a clean quit the next start shows it again.
TEST_F(QuorlNetMapperProgramTest, ATestImageOfAnyNameIsShownAndKeptAcrossARestartInEveryLocale)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Prepare());
    // Colours none of the built-in pictures or the window holds.
    const QRgb left = qRgb(201, 17, 163);
    const QRgb right = qRgb(17, 201, 120);
    const QImage halves = ZelTest::LeftRightHalves(left, right);
    // How many of the window's pixels have the colour, bare or under the
    // canvas's half-transparent grid lines.
    const auto counted = [](const ZelTest::CapturedWindow& shot, QRgb colour) {
        const auto near = [](const ZelTest::Bgra& pixel, int r, int g, int b) {
            return std::abs(pixel.r - r) <= 3 && std::abs(pixel.g - g) <= 3 && std::abs(pixel.b - b) <= 3;
        };
        const auto gridded = [&](int value, int line) { return (value * (255 - 125) + line * 125) / 255; };
        int n = 0;
        for (const ZelTest::Bgra& pixel : shot.pixels) {
            n += (near(pixel, qRed(colour), qGreen(colour), qBlue(colour)) ||
                  near(pixel, gridded(qRed(colour), 180), gridded(qGreen(colour), 180), gridded(qBlue(colour), 240)))
                ? 1
                : 0;
        }
        return n;
    };
    const auto shown = [&] {
        const ZelTest::CapturedWindow shot = ZelTest::CaptureWindowTitled(kTitle);
        return counted(shot, left) > 200 && counted(shot, right) > 200;
    };
    const auto quit = [&] {
        ASSERT_TRUE(ZelTest::AskToClose(kTitle));
        EXPECT_EQ(process_->WaitForExitCode(60s), 0) << Transcript();
        EXPECT_EQ(Transcript().find("Sanitizer"), std::string::npos) << Transcript();
        EXPECT_EQ(Transcript().find("runtime error"), std::string::npos) << Transcript();
    };
    constexpr const char* kDialog = "Open Test Image";
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const std::string name : {"\xC3\xA9", "\xE9"}) {
            SCOPED_TRACE(std::string("LC_ALL=") + locale + ", " + name);
            for (const fs::directory_entry& entry : fs::directory_iterator(home_.Root())) {
                if (entry.path().filename().string().starts_with("home-")) {
                    fs::remove_all(entry.path());
                }
            }
            fs::remove(home_.SettingsFile());
            // The program's home holds only the picture's folder.
            const fs::path home = home_.Root() / ("home-" + name);
            const fs::path folder = home / ("tests-" + name);
            fs::create_directories(folder);
            // Written under plain names: this test program keeps the
            // toolkit's own file-name encoding. A black picture follows the
            // pattern in the list, so that the list's keys always move.
            ASSERT_TRUE(halves.save(QString::fromStdString((home_.Root() / "halves.png").string()), "PNG"));
            fs::rename(home_.Root() / "halves.png", folder / ("pattern-" + name + ".png"));
            QImage black(10, 10, QImage::Format_RGB32);
            black.fill(Qt::black);
            ASSERT_TRUE(black.save(QString::fromStdString((home_.Root() / "black.png").string()), "PNG"));
            fs::rename(home_.Root() / "black.png", folder / "rest.png");

            ASSERT_TRUE(Start(ZEL_QUORL_NET_MAPPER_PATH, {}, {{"LC_ALL", locale}, {"HOME", home.string()}}));
            ASSERT_TRUE(WaitForWindow()) << Transcript();
            std::this_thread::sleep_for(1s);
            EXPECT_FALSE(shown());
            const std::optional<QRect> geometry = WindowGeometry(kTitle);
            ASSERT_TRUE(geometry.has_value());
            // Choose Test Image... is the menu's sixth entry; the picture is
            // the folder's first entry.
            EXPECT_TRUE(ZelTest::PickFirstFileOfTheHomesFirstFolder(kDialog, [&] {
                return MapperTest::PickFromFileMenu(geometry->x(), geometry->y(),
                                                    {"Down", "Down", "Down", "Down", "Down", "Down"}, [&] {
                    return ZelTest::WaitUntil([&] { return ZelTest::IsWindowShown(kDialog); }, 3s, 50ms);
                });
            })) << "the folder or its file is not listed\n" << Transcript();
            EXPECT_TRUE(ZelTest::WaitUntil(shown, 30s, 200ms)) << Transcript();
            ASSERT_NO_FATAL_FAILURE(quit());

            ASSERT_TRUE(Start(ZEL_QUORL_NET_MAPPER_PATH, {}, {{"LC_ALL", locale}, {"HOME", home.string()}}));
            ASSERT_TRUE(WaitForWindow()) << Transcript();
            EXPECT_TRUE(ZelTest::WaitUntil(shown, 30s, 200ms)) << Transcript();
            ASSERT_NO_FATAL_FAILURE(quit());
        }
    }
}

// File > Open File... through the toolkit's file dialog, with the keyboard:
// a folder whose name has an accent or a byte that is not UTF-8 is listed
// in its parent and lists its mapping file, named so too, in the C locale
// and a UTF-8 one; the file picked from the list, no name typed, opens:
// Save writes it back under its own name with its canvas, the other file
// beside it stays as it was, and the program quits cleanly.
TEST_F(QuorlNetMapperProgramTest, AMappingFileOfAnyNameOpensFromTheOpenFileDialogInEveryLocale)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Prepare());
    Quorl::QuorlMapping mapping;
    mapping.canvasWidth = 123;
    mapping.canvasHeight = 45;
    Quorl::QuorlMapping other;
    other.canvasWidth = 7;
    other.canvasHeight = 7;
    constexpr const char* kDialog = "Open File";
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const std::string name : {"\xC3\xA9", "\xE9"}) {
            SCOPED_TRACE(std::string("LC_ALL=") + locale + ", " + testing::PrintToString(name));
            // The program's home holds only the mapping's folder.
            const fs::path home = home_.Root() / (std::string(locale) + "-home-" + name);
            const fs::path folder = home / ("maps-" + name);
            fs::create_directories(folder);
            // The mapping is the folder's first entry; another follows it,
            // so that the list's keys always move.
            const fs::path file = folder / ("plan-" + name + ".qrl");
            ASSERT_EQ(Quorl::WriteMappingFile(file, mapping), 0);
            ASSERT_EQ(Quorl::WriteMappingFile(folder / "rest.qrl", other), 0);
            const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
            fs::last_write_time(file, old);
            fs::last_write_time(folder / "rest.qrl", old);

            ASSERT_TRUE(Start(ZEL_QUORL_NET_MAPPER_PATH, {}, {{"LC_ALL", locale}, {"HOME", home.string()}}));
            ASSERT_TRUE(WaitForWindow()) << Transcript();
            std::this_thread::sleep_for(1s);
            const std::optional<QRect> geometry = WindowGeometry(kTitle);
            ASSERT_TRUE(geometry.has_value());
            // Open File... is the menu's second entry.
            EXPECT_TRUE(ZelTest::PickFirstFileOfTheHomesFirstFolder(kDialog, [&] {
                return MapperTest::PickFromFileMenu(geometry->x(), geometry->y(), {"Down", "Down"}, [&] {
                    return ZelTest::WaitUntil([&] { return ZelTest::IsWindowShown(kDialog); }, 3s, 50ms);
                });
            })) << "the folder or its file is not listed\n" << Transcript();
            // Opened, Save writes to it at once; else it would ask for a name.
            std::this_thread::sleep_for(1s);
            ASSERT_TRUE(ZelTest::PressKeyIn(kTitle, "s", "Control_L"));
            EXPECT_TRUE(ZelTest::WaitUntil([&] { return fs::last_write_time(file) > old; }, 60s, 50ms))
                << Transcript();
            ASSERT_TRUE(ZelTest::AskToClose(kTitle));
            EXPECT_EQ(process_->WaitForExitCode(60s), 0) << Transcript();
            EXPECT_EQ(Transcript().find("Sanitizer"), std::string::npos) << Transcript();
            EXPECT_EQ(Transcript().find("runtime error"), std::string::npos) << Transcript();

            std::set<std::string> names;
            for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
                names.insert(entry.path().filename().string());
            }
            EXPECT_EQ(names, (std::set<std::string>{"plan-" + name + ".qrl", "rest.qrl"}));
            const std::optional<Quorl::QuorlMapping> written = Quorl::ReadMappingFile(file);
            ASSERT_TRUE(written.has_value());
            EXPECT_EQ(written->canvasWidth, 123);
            EXPECT_EQ(written->canvasHeight, 45);
            EXPECT_EQ(fs::last_write_time(folder / "rest.qrl"), old);
        }
    }
}

TEST_F(QuorlNetMapperProgramTest, AMissingModeFileEndsTheProgramBySigabrtBeforeAnyWindow)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Prepare());
    // The abort leaves no core file behind.
    const rlimit noCore{0, 0};
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &noCore), 0);
    ASSERT_TRUE(Start(ProgramWithModeFile("").string()));
    bool windowSeen = false;
    const std::optional<int> status = [&]() -> std::optional<int> {
        for (int i = 0; i < 1200; ++i) {
            windowSeen = windowSeen || ZelTest::IsWindowShown(kTitle);
            if (const std::optional<int> ended = process_->Wait(50ms)) {
                return ended;
            }
        }
        return std::nullopt;
    }();
    ASSERT_TRUE(status.has_value()) << Transcript();
    ASSERT_TRUE(WIFSIGNALED(*status)) << Transcript();
    EXPECT_EQ(WTERMSIG(*status), SIGABRT);
    EXPECT_FALSE(windowSeen);
    EXPECT_NE(Transcript().find("Cannot determine application mode(mode.xml might be missing)."), std::string::npos)
        << Transcript();
    EXPECT_FALSE(fs::exists(home_.SettingsFile()));
}

// Ctrl+S writes the mapping the program opened back to its file; a second
// run opens what the first saved. A first mapping goes where the media
// server's menu names it, into a library with no folder for it yet.
TEST_F(QuorlNetMapperProgramTest, CtrlSSavesTheOpenedMappingAndASecondRunReloadsIt)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(Prepare());
    const fs::path file = home_.Root() / "strips.qrl";
    {
        Quorl::QuorlMapping strips;
        strips.canvasWidth = 16;
        strips.canvasHeight = 9;
        for (const uint32_t device : {11u, 12u}) {
            Quorl::QuorlSamplingWindow window;
            window.deviceId = static_cast<int32_t>(device);
            window.manufacturerId = 7;
            window.pixelWidth = 4;
            window.pixelHeight = 1;
            window.mapWidth = 4 * 256;
            window.mapHeight = 256;
            window.centreX = 8 * 256;
            window.centreY = static_cast<int32_t>(device == 11 ? 2 * 256 : 7 * 256);
            strips.windows.push_back(window);
        }
        ASSERT_EQ(Quorl::WriteMappingFile(file, strips), 0);
    }
    const auto saveIn = [&](const fs::path& mapping) -> testing::AssertionResult {
        std::error_code error;
        const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(mapping, old, error);
        testing::AssertionResult started = Start(ZEL_QUORL_NET_MAPPER_PATH, {mapping.string()});
        if (!started || !WaitForWindow()) {
            return testing::AssertionFailure() << "no window: " << Transcript();
        }
        const bool saved = ZelTest::WaitUntil([&] {
            ZelTest::PressKeyIn(kTitle, "s", "Control_L");
            std::error_code missing;
            return ZelTest::WaitUntil([&] { return fs::exists(mapping, missing) && fs::last_write_time(mapping, missing) > old; },
                                      2s);
        }, 30s);
        if (!saved || !ZelTest::AskToClose(kTitle) || process_->WaitForExitCode(60s) != 0) {
            return testing::AssertionFailure() << "not saved or not quit: " << Transcript();
        }
        return testing::AssertionSuccess();
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        ASSERT_TRUE(saveIn(file));
        const auto kept = Quorl::ReadMappingFile(file);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->canvasWidth, 16);
        EXPECT_EQ(kept->canvasHeight, 9);
        EXPECT_EQ(kept->windows.size(), 2u);
    }

    const fs::path first = home_.Root() / "library" / "QuorlNet" / "mappings.qrl";
    ASSERT_TRUE(saveIn(first));
    const auto made = Quorl::ReadMappingFile(first);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->canvasWidth, 100);
    EXPECT_TRUE(made->windows.empty());
}

// A size below the window's minimum, stored by an earlier run, is restored
// as the smallest the window may be; the dock and the panels do not widen it.
// A stored size below the window's least one opens at the least size at
// which the canvas and its panels fit beside the dock, and is saved so.
TEST_F(QuorlNetMapperProgramTest, AStored150By150WindowOpensAtTheLeastSizeItsPanelsFitIn)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    {
        fs::create_directories(home_.SettingsFile().parent_path());
        QSettings settings(QString::fromStdString(home_.SettingsFile().string()), QSettings::NativeFormat);
        settings.setValue("pos", QPoint(300, 250));
        settings.setValue("size", QSize(150, 150));
    }
    ASSERT_TRUE(StartShown());
    std::optional<QRect> geometry;
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        geometry = WindowGeometry(kTitle);
        return geometry && geometry->width() > 200 && geometry->height() > 200;
    }, 10s, 100ms));
    ASSERT_TRUE(geometry.has_value());
    // The dock alone is 345 x 450.
    EXPECT_GT(geometry->width(), 345);
    EXPECT_GT(geometry->height(), 450);
    EXPECT_EQ(geometry->topLeft(), QPoint(300, 250));
    ASSERT_TRUE(ZelTest::AskToClose(kTitle));
    EXPECT_EQ(process_->WaitForExitCode(60s), 0) << Transcript();
    QSettings settings(QString::fromStdString(home_.SettingsFile().string()), QSettings::NativeFormat);
    EXPECT_EQ(settings.value("size").toSize(), geometry->size());
}

// File > Send Mapping with the controllers found but no media server on the
// network: the editor's notice names the player program of its mode. The
// box on the program's screen is compared with one of the same toolkit
// drawn here with each text.
TEST_F(QuorlNetMapperProgramTest, SendMappingWithoutAMediaServerSaysToRunPravionFirst)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(StartShown());
    const std::optional<QRect> geometry = WindowGeometry(kTitle);
    ASSERT_TRUE(geometry.has_value());
    constexpr const char* kNotice = "QuorlNetMapper";
    // Send Mapping is the menu's fifth entry.
    const bool shown =
        MapperTest::PickFromFileMenu(geometry->x(), geometry->y(), {"Down", "Down", "Down", "Down", "Down"}, [&] {
            return ZelTest::WaitUntil([&] { return ZelTest::IsWindowShown(kNotice); }, 3s, 50ms);
        });
    ASSERT_TRUE(shown) << Transcript();
    ZelTest::CapturedWindow box;

    QuorlMapperTest::OffscreenApplication();
    // The text's pixels in the box drawn here, and how many of them differ
    // in the program's box; nullopt when the boxes differ in size.
    const auto differences = [&](const QString& text) -> std::optional<int> {
        QMessageBox reference;
        // The program's font, not this test program's off-screen one.
        QFont font(QStringLiteral("Sans Serif"));
        font.setPixelSize(ProgramFontPixels());
        reference.setFont(font);
        reference.setWindowTitle(QString::fromLatin1(kNotice));
        reference.setText(text);
        reference.show();
        QApplication::processEvents();
        const QImage drawn = reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QLabel* label = reference.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        if (drawn.width() != box.width || drawn.height() != box.height || label == nullptr) {
            return std::nullopt;
        }
        const QRect area = label->geometry();
        int differing = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb want = drawn.pixel(x, y);
                const ZelTest::Bgra& got = box.At(x, y);
                differing += (qRed(want) != got.r || qGreen(want) != got.g || qBlue(want) != got.b) ? 1 : 0;
            }
        }
        return differing;
    };
    // Once it is laid out and painted.
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        box = ZelTest::CaptureWindowTitled(kNotice);
        return differences(QStringLiteral("No Quorl-Net Server detected. Please run Pravion first.")) == 0;
    }, 20s, 200ms)) << "the program's box is " << box.width << " x " << box.height;
    ASSERT_FALSE(box.Empty());
    // Another text does not pass for it (a box of another size differs too).
    EXPECT_NE(differences(QStringLiteral("No Quorl-Net Server detected. Please run Orvelle first.")), 0);
    EXPECT_NE(differences(QStringLiteral("No Quorl-Net Server detected. Please run  first.")), 0);

    ASSERT_TRUE(ZelTest::PressKeyIn(kNotice, "Return"));
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return !ZelTest::IsWindowShown(kNotice); }, 10s, 50ms));
    // Nothing was sent, so the mapping counts as new: closing asks nothing.
    ASSERT_TRUE(ZelTest::AskToClose(kTitle));
    EXPECT_EQ(process_->WaitForExitCode(60s), 0) << Transcript();
}
