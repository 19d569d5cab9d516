#include <gtest/gtest.h>

// Before the screenshot header, which takes back Xlib's macros.
#include "ZelTest/XKeyboard.h"

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <wx/image.h>

#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/HttpClient.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/UdpEndpoint.h"
#include "ZelTest/ZipArchive.h"
#include "FolderChooserKeys.h"
#include "Utf16File.h"
#include "ZelTest/XPointer.h"

namespace {

using namespace PravionProgram;

// The main window's title holds this in both editions; no dialog's does.
constexpr const char* kMainWindow = "Zelkor Pravion Ultor 5.3.1 / ";

// What choosing a menu item does, as seen from outside the program.
enum class Effect {
    Dialog,   // a window of that title opens; Escape closes it
    Cancelled, // the same for a dialog that learns keys: its Cancel (Alt+C) closes it
    Program,  // a companion program starts with these arguments
    Missing,  // a companion program that is not installed: the log line and a box saying so
    Opened,   // the desktop's opener gets the document or address
    LogLine,  // the program logs the line
    Quiet,    // nothing to see from outside: the program goes on, nothing changes
};

struct Command {
    const char* menu;
    const char* item;
    int menuIndex;
    // Position among the menu's items, from 1, separators not counted.
    int itemIndex;
    Effect effect;
    // The dialog's title, the program's name, the opened text or the log line.
    std::string what;
    // A companion program's arguments after its path.
    std::vector<std::string> arguments{};
};

// The program's own files and the folder beside it: the installed tree.
fs::path ProgramFolder()
{
    return fs::path(ZEL_PRAVION_PATH).parent_path();
}

// The arguments of a running process, its program text first.
std::vector<std::string> CommandLineOf(int pid)
{
    const std::string bytes = ZelTest::ReadFileBytes(fs::path("/proc") / std::to_string(pid) / "cmdline");
    std::vector<std::string> arguments;
    size_t from = 0;
    while (from < bytes.size()) {
        const size_t end = bytes.find('\0', from);
        arguments.push_back(bytes.substr(from, end == std::string::npos ? std::string::npos : end - from));
        if (end == std::string::npos) {
            break;
        }
        from = end + 1;
    }
    return arguments;
}

// Whether the process is gone (ended and reaped) or ended and waiting to be.
bool HasEnded(int pid)
{
    const std::string stat = ZelTest::ReadFileBytes(fs::path("/proc") / std::to_string(pid) / "stat");
    if (stat.empty()) {
        return true;
    }
    const size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// Every file below the folder with its bytes.
std::map<std::string, std::string> FilesBelow(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (it->is_regular_file()) {
            files[it->path().string()] = ZelTest::ReadFileBytes(it->path());
        }
    }
    return files;
}

// The files of before that are gone or hold other bytes now; files made
// meanwhile and hidden files (thumbnails, save temporaries) do not count.
std::vector<std::string> ChangedFiles(const std::map<std::string, std::string>& before,
                                      const std::map<std::string, std::string>& now)
{
    std::vector<std::string> changed;
    for (const auto& [file, bytes] : before) {
        // Hidden files: thumbnails and the temporaries of saves.
        if (fs::path(file).filename().string().starts_with(".")) {
            continue;
        }
        const auto found = now.find(file);
        if (found == now.end() || found->second != bytes) {
            changed.push_back(file);
        }
    }
    return changed;
}

// The keys go to the uppermost window whose title is exactly the text: a
// message box may have the caption that starts the main window's title.
bool PressKeyInTopmost(const std::string& title, const char* key)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count) != 0) {
        // Bottom to top: the last match lies uppermost.
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable && ZelTest::Detail::WindowTitle(display, children[i]) == title) {
                found = children[i];
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    const KeyCode code = XKeysymToKeycode(display, XStringToKeysym(key));
    bool pressed = false;
    if (found != 0 && code != 0) {
        XSetInputFocus(display, found, RevertToParent, CurrentTime);
        pressed = XTestFakeKeyEvent(display, code, 1, CurrentTime) != 0 &&
                  XTestFakeKeyEvent(display, code, 0, CurrentTime) != 0;
    }
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return pressed;
}

// The top-left corner of the titled window on the screen.
std::optional<std::pair<int, int>> WindowOrigin(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return std::nullopt;
    }
    XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
    std::optional<std::pair<int, int>> origin;
    const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), title);
    int x = 0;
    int y = 0;
    Window child = 0;
    if (window != 0 && XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0) {
        origin = std::make_pair(x, y);
    }
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return origin;
}

// The built program of the build tree, under an X server of the test's
// own, its companions beside it, the desktop's opener replaced by a
// recorder on the path.
class MainWindowMenusProgramTest : public ProgramTest, public testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        fs::create_directories(opener_);
        fs::copy_file(ZEL_RECORD_ARGUMENTS_PATH, opener_ / "xdg-open");
        const char* path = std::getenv("PATH");
        extraEnvironment_["PATH"] = opener_.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin");
        extraEnvironment_["ZEL_RECORD_ARGUMENTS_FILE"] = opened_.string();
        // The web page is a setting: here a file of the test's own.
        const fs::path settings = config_ / "Zelkor" / "Pravion5" / "com.zelkor.pravion.ini";
        fs::create_directories(settings.parent_path());
        std::ofstream(settings) << "WEBSITEURL=" << SiteAddress() << "\n";
    }

    std::string SiteAddress() const { return "file://" + (dir_.path() / "site.html").string(); }
    bool IsSimpleMode() const { return std::string(GetParam()) == "-simple"; }

    // Quits by the menu and expects status 0 and no sanitizer report.
    void ExpectCleanQuit()
    {
        EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
        const std::string output = ZelTest::ReadFileBytes(output_);
        EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
        EXPECT_EQ(output.find("runtime error"), std::string::npos) << output;
    }

    // The menu bar through the keyboard, as a person without a mouse uses it:
    // F10 opens the first menu, Right the next, Down steps to the item and
    // Return chooses it. Each step waits for the menus to follow: the keys
    // wait for the first menu to be open, and the next command for the menus
    // to be closed, also on a busy machine.
    void Choose(const Command& command)
    {
        ASSERT_TRUE(WaitFor([] { return OpenMenus() == 0; })) << "a menu stayed open before " << command.item;
        ASSERT_TRUE(ZelTest::PressKeyIn(kMainWindow, "F10")) << command.item;
        ASSERT_TRUE(WaitFor([] { return OpenMenus() > 0; })) << "F10 opened no menu for " << command.item;
        ZelTest::XPointer keys;
        Settle();
        for (int i = 0; i < command.menuIndex; ++i) {
            keys.Key("Right");
            Settle();
        }
        for (int i = 0; i < command.itemIndex; ++i) {
            keys.Key("Down");
            Settle();
        }
        KeepScreenshot(command);
        keys.Key("Return");
        EXPECT_TRUE(WaitFor([] { return OpenMenus() == 0; })) << command.item << " left its menu open";
    }

    // The menus shown: the toolkit's pop-up windows over the screen.
    static int OpenMenus()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return 0;
        }
        XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        int open = 0;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count) != 0) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes popup{};
                if (XGetWindowAttributes(display, children[i], &popup) != 0 && popup.map_state == IsViewable &&
                    popup.override_redirect != 0 && popup.width > 1 && popup.height > 1) {
                    ++open;
                }
            }
            if (children != nullptr) {
                XFree(children);
            }
        }
        XSync(display, 0);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
        return open;
    }

    static void Settle() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

    // With ZEL_MENU_SCREENSHOTS naming a folder, the main window with the
    // menu open, once for each menu.
    void KeepScreenshot(const Command& command)
    {
        const char* folder = std::getenv("ZEL_MENU_SCREENSHOTS");
        if (folder == nullptr || *folder == '\0' || !pictured_.insert(command.menu).second) {
            return;
        }
        // Drawn by then, also on a busy machine.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const std::string edition = IsSimpleMode() ? "simple" : "fixture";
        std::string menu = command.menu;
        for (char& c : menu) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        SaveMainWindow(fs::path(folder) / ("pravion-" + edition + "-menu-" + menu + ".png"));
    }

    static void SaveMainWindow(const fs::path& file)
    {
        const ZelTest::CapturedWindow window = ZelTest::CaptureWindowTitled(kMainWindow);
        ASSERT_FALSE(window.Empty());
        wxImage image(window.width, window.height);
        for (int y = 0; y < window.height; ++y) {
            for (int x = 0; x < window.width; ++x) {
                const ZelTest::Bgra& pixel = window.At(x, y);
                image.SetRGB(x, y, pixel.r, pixel.g, pixel.b);
            }
        }
        PastePopups(image);
        ZelTest::AddPngHandler();
        EXPECT_TRUE(ZelTest::WriteFileBytes(file, ZelTest::PngBytes(image))) << file;
    }

    // The open menus over the picture of the main window: the X server keeps
    // the pictures of their translucent windows apart from the screen's.
    static void PastePopups(wxImage& image)
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return;
        }
        XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
        const Window main = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kMainWindow);
        XWindowAttributes frame{};
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (main != 0 && XGetWindowAttributes(display, main, &frame) != 0 &&
            XQueryTree(display, DefaultRootWindow(display), &root, &up, &children, &count) != 0) {
            int frameX = 0;
            int frameY = 0;
            Window child = 0;
            XTranslateCoordinates(display, main, DefaultRootWindow(display), 0, 0, &frameX, &frameY, &child);
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes popup{};
                if (XGetWindowAttributes(display, children[i], &popup) == 0 || popup.map_state != IsViewable ||
                    popup.override_redirect == 0 || popup.width <= 1 || popup.height <= 1) {
                    continue;
                }
                const std::vector<ZelTest::Bgra> pixels =
                    ZelTest::Detail::ReadImage(display, children[i], popup.width, popup.height);
                for (int y = 0; y < popup.height && !pixels.empty(); ++y) {
                    for (int x = 0; x < popup.width; ++x) {
                        const int at = popup.x - frameX + x;
                        const int row = popup.y - frameY + y;
                        if (at >= 0 && row >= 0 && at < image.GetWidth() && row < image.GetHeight()) {
                            const ZelTest::Bgra& pixel = pixels[static_cast<size_t>(y) * popup.width + x];
                            image.SetRGB(at, row, pixel.r, pixel.g, pixel.b);
                        }
                    }
                }
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
        XSync(display, 0);
        XSetErrorHandler(previous);
        XCloseDisplay(display);
    }

    // Waits for the box of that title and presses the key in it until it
    // goes: the box may be shown before it takes keys.
    bool Answer(const std::string& title, const char* key)
    {
        return WaitFor([&] { return ZelTest::IsWindowShown(title); }) && WaitFor([&] {
                   if (!ZelTest::IsWindowShown(title)) {
                       return true;
                   }
                   ZelTest::PressKeyIn(title, key);
                   Settle();
                   return false;
               });
    }

    // Waits for the condition while the program runs.
    bool WaitFor(const std::function<bool()>& condition, std::chrono::seconds timeout = 60s)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            if (condition()) {
                return true;
            }
            if (!program_->IsRunning()) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    // The one process of the program's home started from the companion's file.
    std::optional<int> Companion(const std::string& name)
    {
        for (const int pid : ProcessesWithHome(home_)) {
            const std::vector<std::string> arguments = CommandLineOf(pid);
            if (!arguments.empty() && arguments[0] == (ProgramFolder() / name).string() && !HasEnded(pid)) {
                return pid;
            }
        }
        return std::nullopt;
    }

    // The commands of both editions' menu bars, in their order; the
    // commands of the edition's own menus with them.
    std::vector<Command> Commands() const
    {
        const std::string root = LibraryRoot().string();
        const std::string resources = ProgramFolder().parent_path().string() + "/share/Pravion";
        std::vector<Command> commands = {
            {"File", "Preferences...", 0, 1, Effect::Dialog, "Preferences"},
            {"File", "Resync DMX Input", 0, 2, Effect::Quiet, ""},
        };
        // The simple mode's Edit menu starts with the show's commands.
        const int base = IsSimpleMode() ? 5 : 0;
        const std::vector<Command> shared = {
            {"Edit", "Texts...", 1, base + 1, Effect::Dialog, "Text Library"},
            {"Edit", "Times...", 1, base + 2, Effect::Dialog, "Timecode Library"},
            {"Edit", "LED Mapping...", 1, base + 4, Effect::Missing,
             "] launch application " + (ProgramFolder() / "Strandel3").string() + " with " + root +
                 "/Strandel/mapping.stlm\n"},
            {"Edit", "Quorl-Net Mapping...", 1, base + 5, Effect::Program, "QuorlNetMapper",
             {root + "/QuorlNet/mappings.qrl"}},
            {"Edit", "Depotry...", 1, base + 6, Effect::Program, "Depotry"},
            {"Library", "Media Library...", 2, 1, Effect::Dialog, "Library"},
            {"Display", "Outputs...", 3, 2, Effect::Dialog, "Outputs"},
            {"Help", "Documentation...", 4, 1, Effect::Opened, resources + "/Documentation/Documentation.pdf"},
            {"Help", "Release Notes...", 4, 2, Effect::Opened, resources + "/Documentation/ReleaseNotes.pdf"},
            {"Help", "Zelkor Web Site...", 4, 3, Effect::Opened, SiteAddress()},
            {"Help", "About...", 4, 4, Effect::Dialog, "About "},
        };
        commands.insert(commands.end(), shared.begin(), shared.end());
        // Last: the running video-mapping editor links with the program,
        // which then takes a while to follow.
        commands.push_back({"Edit", "Video Mapping...", 1, base + 3, Effect::Program, "Mirovane"});
        return commands;
    }

    void Check(const Command& command)
    {
        SCOPED_TRACE(std::string(command.menu) + " > " + command.item);
        const std::map<std::string, std::string> before = FilesBelow(dir_.path() / "library");
        const std::map<std::string, std::string> settingsBefore = FilesBelow(PreferencesFolder());
        fs::remove(opened_);
        const size_t logBefore = ZelTest::ReadFileBytes(LogFile()).size();
        Choose(command);
        switch (command.effect) {
        case Effect::Dialog:
        case Effect::Cancelled: {
            ASSERT_TRUE(WaitFor([&] { return ZelTest::IsWindowShown(command.what); })) << command.what;
            if (command.effect == Effect::Cancelled) {
                // Drawn and taking keys by then, also on a busy machine.
                Settle();
                ASSERT_TRUE(ZelTest::PressKeyIn(command.what, "c", "Alt_L"));
            } else {
                ASSERT_TRUE(ZelTest::PressKeyIn(command.what, "Escape"));
            }
            EXPECT_TRUE(WaitFor([&] { return !ZelTest::IsWindowShown(command.what); }))
                << command.what << " stays open; the log since:\n"
                << ZelTest::ReadFileBytes(LogFile()).substr(logBefore);
            break;
        }
        case Effect::Program: {
            std::optional<int> pid;
            ASSERT_TRUE(WaitFor([&] { return (pid = Companion(command.what)).has_value(); })) << command.what;
            std::vector<std::string> expected = {(ProgramFolder() / command.what).string()};
            expected.insert(expected.end(), command.arguments.begin(), command.arguments.end());
            EXPECT_EQ(CommandLineOf(*pid), expected);
            ASSERT_EQ(::kill(*pid, SIGTERM), 0);
            EXPECT_TRUE(WaitFor([&] { return HasEnded(*pid); })) << command.what << " did not end";
            break;
        }
        case Effect::Missing:
            EXPECT_TRUE(WaitFor([&] {
                return ZelTest::ReadFileBytes(LogFile()).find(command.what, logBefore) != std::string::npos;
            })) << command.what;
            ASSERT_TRUE(WaitFor([&] {
                return ZelTest::ReadFileBytes(LogFile()).find(
                           "] Message box \"Zelkor Pravion\": The LED-mapping application is not installed.\n",
                           logBefore) != std::string::npos;
            })) << ZelTest::ReadFileBytes(LogFile()).substr(logBefore);
            // Return once it is shown, then until no window of exactly that
            // title is left: the box may be shown before it takes keys.
            ASSERT_TRUE(WaitFor([] { return PressKeyInTopmost("Zelkor Pravion", "Return"); }));
            EXPECT_TRUE(WaitFor([] {
                const bool pressed = PressKeyInTopmost("Zelkor Pravion", "Return");
                Settle();
                return !pressed;
            })) << "the box stays open";
            break;
        case Effect::LogLine:
            EXPECT_TRUE(WaitFor([&] {
                return ZelTest::ReadFileBytes(LogFile()).find(command.what, logBefore) != std::string::npos;
            })) << command.what;
            break;
        case Effect::Quiet:
            Settle();
            EXPECT_TRUE(program_->IsRunning());
            break;
        case Effect::Opened:
            ASSERT_TRUE(WaitFor([&] { return fs::exists(opened_); })) << command.what;
            EXPECT_EQ(ZelTest::ReadFileBytes(opened_), std::string("xdg-open") + '\0' + command.what + '\0');
            EXPECT_TRUE(command.what.starts_with("file://") || fs::is_regular_file(command.what)) << command.what;
            break;
        }
        EXPECT_EQ(ChangedFiles(before, FilesBelow(dir_.path() / "library")), std::vector<std::string>{});
        EXPECT_EQ(ChangedFiles(settingsBefore, FilesBelow(PreferencesFolder())), std::vector<std::string>{});
        // No message box came with the command.
        const std::string log = ZelTest::ReadFileBytes(LogFile());
        const size_t box = log.find("] Message box \"", logBefore);
        if (command.effect != Effect::Dialog && command.effect != Effect::Cancelled && command.effect != Effect::Missing) {
            EXPECT_EQ(box, std::string::npos) << log.substr(box);
        }
    }

    // A click of the button at the point of the titled window.
    void ClickIn(const std::string& title, int x, int y, unsigned button = 1)
    {
        const std::optional<std::pair<int, int>> origin = WindowOrigin(title);
        ASSERT_TRUE(origin.has_value()) << title;
        ZelTest::XPointer pointer;
        pointer.MoveTo(origin->first + x, origin->second + y);
        Settle();
        pointer.Button(button, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        pointer.Button(button, false);
        Settle();
    }

    // Types the text, letters, digits, "/", "." and "~" only, into the
    // titled window.
    static void TypeIn(const std::string& title, const std::string& text)
    {
        for (const char c : text) {
            const std::string letter(1, c);
            const bool typed = c == '/'   ? ZelTest::PressKeyIn(title, "slash")
                               : c == '.' ? ZelTest::PressKeyIn(title, "period")
                               : c == '~' ? ZelTest::PressKeyIn(title, "asciitilde", "Shift_L")
                                          : ZelTest::PressKeyIn(title, letter.c_str());
            ASSERT_TRUE(typed) << letter;
        }
    }

    // In the desktop's file dialog of that title: the folder above, typed
    // below "~/", opens; there its only entry, the folder of the file's
    // name, is opened, and in that the only file, which chooses it. Each
    // Return opens the selected entry, the first of a folder once listed;
    // the name field may complete the only folder itself, needing one less,
    // or take the first Return for its completion, needing one more.
    void PickFromFileDialog(const std::string& dialog, const std::string& above)
    {
        ASSERT_TRUE(WaitFor([&] { return ZelTest::IsWindowShown(dialog); })) << dialog;
        // Drawn and taking keys by then, also on a busy machine.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ASSERT_NO_FATAL_FAILURE(TypeIn(dialog, "~/" + above + "/"));
        for (int i = 0; i < 6 && ZelTest::IsWindowShown(dialog); ++i) {
            // The folder's listing is read in the background.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ZelTest::PressKeyIn(dialog, "Return");
            std::this_thread::sleep_for(std::chrono::seconds(2));
        }
        EXPECT_TRUE(WaitFor([&] { return !ZelTest::IsWindowShown(dialog); }, std::chrono::seconds(10)))
            << "the folder or its file is not listed in " << dialog;
    }

    // Clicks at the place in the titled window until the dialog shows: on a
    // busy machine a click that comes while a closed box is still going
    // away is lost. A click while the dialog is up reaches nothing.
    bool ClickUntilShown(const std::string& title, int x, int y, const std::string& dialog)
    {
        for (int i = 0; i < 4; ++i) {
            ClickIn(title, x, y);
            if (WaitFor([&] { return ZelTest::IsWindowShown(dialog); }, std::chrono::seconds(15))) {
                return true;
            }
        }
        return false;
    }

    // Waits for the program to log the message box, then closes it with
    // Return if it is still shown.
    void CloseLoggedBox(const std::string& title, const std::string& text)
    {
        ASSERT_TRUE(WaitForLog("] Message box \"" + title + "\": " + text + "\n")) << ZelTest::ReadFileBytes(LogFile());
        EXPECT_TRUE(WaitFor([&] {
            if (ZelTest::IsWindowShown(title)) {
                ZelTest::PressKeyIn(title, "Return");
                Settle();
            }
            return !ZelTest::IsWindowShown(title);
        }));
    }

    std::set<std::string> pictured_;
    fs::path opener_ = dir_.path() / "opener";
    fs::path opened_ = dir_.path() / "opened";
};

TEST_P(MainWindowMenusProgramTest, EveryMenuCommandIsChosenWithTheKeysAndDoesItsWork)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    Start({GetParam()});
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitFor([] { return ZelTest::IsWindowShown(kMainWindow); }));
    // The first ticks have drawn the window.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    if (const char* folder = std::getenv("ZEL_MENU_SCREENSHOTS"); folder != nullptr && *folder != '\0') {
        SaveMainWindow(fs::path(folder) / (std::string("pravion-") + (IsSimpleMode() ? "simple" : "fixture") +
                                           "-main-window.png"));
    }
    for (const Command& command : Commands()) {
        Check(command);
        if (HasFatalFailure()) {
            break;
        }
    }
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// The simple edition's own commands: the show settings dialog (Escape is a
// key it learns, so its Cancel closes it) and the two questions answered
// with Escape (no), each changing nothing.
TEST_P(MainWindowMenusProgramTest, TheSimpleEditionsShowCommandsOpenAndCloseChangingNothing)
{
    if (!IsSimpleMode()) {
        GTEST_SKIP() << "the other edition's test: the simple edition's menus";
    }
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    Start({GetParam()});
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitFor([] { return ZelTest::IsWindowShown(kMainWindow); }));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::vector<Command> commands = {
        {"Edit", "Show Settings...", 1, 1, Effect::Cancelled, "Show Settings"},
        {"Edit", "Clear Patch...", 1, 2, Effect::Dialog, "Clear Patch"},
        {"Edit", "Clear Show...", 1, 3, Effect::Dialog, "Clear Show"},
    };
    for (const Command& command : commands) {
        Check(command);
        if (HasFatalFailure()) {
            break;
        }
    }
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// The cue player chosen from the Display menu is stored on quit: the next
// start shows it, and choosing it there hides it and stores that.
TEST_P(MainWindowMenusProgramTest, TheCuePlayerChosenFromTheMenuIsOnAfterQuitAndStartAgain)
{
    if (!IsSimpleMode()) {
        GTEST_SKIP() << "the other edition's test: the simple edition's cue player";
    }
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    const Command cuePlayer{"Display", "Cue Player", 3, 3, Effect::Quiet, ""};
    const Command quit{"File", "Quit", 0, 3, Effect::Quiet, ""};
    const std::regex stored(R"re(CUEPLAYERON="([01])")re");
    auto storedState = [&] {
        const std::string text = Utf16FileAsUtf8(PreferencesFile());
        std::smatch match;
        return std::regex_search(text, match, stored) ? match[1].str() : std::string("none");
    };
    for (const char* expected : {"1", "0"}) {
        SCOPED_TRACE(std::string("stored ") + expected);
        // The log of this run only.
        fs::remove(LogFile());
        Start({GetParam()});
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        ASSERT_TRUE(WaitFor([] { return ZelTest::IsWindowShown(kMainWindow); }));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        Choose(cuePlayer);
        Settle();
        Choose(quit);
        ASSERT_EQ(program_->WaitForExitCode(60s), 0) << ZelTest::ReadFileBytes(output_);
        EXPECT_EQ(storedState(), expected) << Utf16FileAsUtf8(PreferencesFile());
    }
}

// The colour of a still in folder 1, slot 1, and of a playing cell's face.
constexpr uint8_t kStill[3] = {230, 120, 40};
constexpr uint8_t kPlayingCell[3] = {56, 85, 130};
constexpr uint8_t kBlack[3] = {0, 0, 0};

bool Near(const ZelTest::Bgra& p, const uint8_t (&colour)[3])
{
    constexpr int kTolerance = 12;
    return std::abs(p.r - colour[0]) <= kTolerance && std::abs(p.g - colour[1]) <= kTolerance &&
           std::abs(p.b - colour[2]) <= kTolerance;
}

// The output window's centre has the colour.
bool OutputShows(const uint8_t (&colour)[3])
{
    const ZelTest::CapturedWindow output = ZelTest::CaptureWindowTitled("Pravion Output");
    return !output.Empty() && Near(output.At(output.width / 2, output.height / 2), colour);
}

// The pixels of the main window that have a playing cell's colour.
long PlayingCellPixels()
{
    const ZelTest::CapturedWindow shot = ZelTest::CaptureWindowTitled(kMainWindow);
    return std::count_if(shot.pixels.begin(), shot.pixels.end(), [](const ZelTest::Bgra& p) {
        return p.r == kPlayingCell[0] && p.g == kPlayingCell[1] && p.b == kPlayingCell[2];
    });
}

// The main window at the right of a wide screen, the output on its left.
bool MoveMainWindowRight()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    int x = 0;
    int y = 0;
    const Window main = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kMainWindow);
    if (main != 0) {
        XMoveWindow(display, main, 1600, 0);
        XSync(display, 0);
        Window child = 0;
        XTranslateCoordinates(display, main, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    }
    XCloseDisplay(display);
    return main != 0 && x == 1600;
}

// Release Patch fades out the cells of the shown patch only, Release All
// those of every patch: cell 1 of patch 1 plays a still on the output from a
// console's channel, and a second channel selects the patch shown.
TEST_P(MainWindowMenusProgramTest, ReleasePatchFadesOutTheShownPatchAndReleaseAllEveryPatch)
{
    if (!IsSimpleMode()) {
        GTEST_SKIP() << "the other edition's test: the simple edition's cells";
    }
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const fs::path clips = LibraryRoot() / "001_Clips";
    fs::create_directories(clips);
    wxImage still(320, 180);
    still.SetRGB(wxRect(0, 0, 320, 180), kStill[0], kStill[1], kStill[2]);
    ZelTest::AddPngHandler();
    ASSERT_TRUE(ZelTest::WriteFileBytes(clips / "001_still.png", ZelTest::PngBytes(still)));
    fs::create_directories(LibraryRoot() / "SimpleModeShow");
    ASSERT_TRUE(ZelTest::WriteFileBytes(
        LibraryRoot() / "SimpleModeShow" / "Patch_0.xml",
        "<Patch><Cell><PARAMETER name=\"VISUALLIBRARY\" value=\"0.00392157\"/>"
        "<PARAMETER name=\"VISUALFILE\" value=\"0.00392157\"/><PARAMETER name=\"FADETIME\" value=\"0\"/>"
        "</Cell></Patch>"));
    ASSERT_TRUE(ZelTest::WriteFileBytes(
        LibraryRoot() / "SimpleModeShow" / "Controls.xml",
        "<Controls><Description>console</Description><PatchSelectorControllerRange>16</PatchSelectorControllerRange>"
        "<Control><Target>PATCHSELECTOR</Target><Dmx><Channel>dmx:0:%d:30</Channel></Dmx></Control>"
        "<Patches><Patch><Index>0</Index><Cell><Index>0</Index>"
        "<Control><Target>INTENSITY</Target><Dmx><Channel>dmx:0:%d:12</Channel></Dmx></Control></Cell></Patch>"
        "</Patches></Controls>"));
    WritePreferences("APPLICATIONMODE=\"1\" EXCLUSIVEMODE=\"0\" AUTOFULLSCREEN=\"1\" FITTOSCREEN=\"0\" WIDTH=\"1280\" "
                     "HEIGHT=\"720\"");
    const ZelTest::PrivateDisplay display("3200x1080x24");
    ASSERT_TRUE(display.IsRunning());
    Start({GetParam()});
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitFor([] { return MoveMainWindowRight(); })) << "no main window";

    ZelTest::UdpEndpoint console{"127.0.0.1", 0};
    // A console repeats its universe, so levels sent before the input
    // listens are sent again.
    auto sendUntil = [&](uint8_t cell, uint8_t patch, const std::function<bool()>& condition) {
        return WaitFor([&] {
            std::vector<uint8_t> levels(512, 0);
            levels[11] = cell;
            levels[29] = patch;
            console.SendTo("127.0.0.1", 6454, ArtNetTest::ArtDmx(0, 0, levels));
            return condition();
        });
    };
    const Command releasePatch{"Edit", "Release Patch", 1, 4, Effect::Quiet, ""};
    const Command releaseAll{"Edit", "Release All", 1, 5, Effect::Quiet, ""};

    // Shown patch: its playing cell goes dark.
    ASSERT_TRUE(sendUntil(255, 0, [] { return OutputShows(kStill); })) << "cell 1 never played";
    ASSERT_TRUE(WaitFor([] { return PlayingCellPixels() > 153 * 300; }));
    Choose(releasePatch);
    EXPECT_TRUE(WaitFor([] { return OutputShows(kBlack) && PlayingCellPixels() == 0; }))
        << "Release Patch left the shown patch's cell playing";

    // Patch 2 shown while patch 1's cell plays on: Release Patch leaves it,
    // Release All fades it out.
    ASSERT_TRUE(sendUntil(0, 0, [] { return OutputShows(kBlack); }));
    ASSERT_TRUE(sendUntil(255, 0, [] { return OutputShows(kStill) && PlayingCellPixels() > 153 * 300; }));
    ASSERT_TRUE(sendUntil(255, 20, [] { return PlayingCellPixels() == 0; })) << "patch 2 never shown";
    ASSERT_TRUE(OutputShows(kStill));
    Choose(releasePatch);
    // Time for a fade that should not come.
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_TRUE(OutputShows(kStill)) << "Release Patch faded out a patch that is not shown";
    Choose(releaseAll);
    EXPECT_TRUE(WaitFor([] { return OutputShows(kBlack); })) << "Release All left patch 1's cell playing";
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// Text-library entries naming lyrics files with an accent and with a byte
// outside UTF-8: the Texts dialog shows them in the C locale and in a UTF-8
// one, OK saves them as they were, and the program ends cleanly after it.
TEST_P(MainWindowMenusProgramTest, TextsNamingFilesOfAnyNameOpenAndSaveInEveryLocaleAndThenQuitCleanly)
{
    if (IsSimpleMode()) {
        GTEST_SKIP() << "the other edition's test: the same dialog in both editions";
    }
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const std::string accent = "chanson-\xC3\xA9.txt";
    const std::string byte = "chanson-\xE9.txt";
    fs::create_directories(LibraryRoot() / "Lyrics");
    for (const std::string& file : {"000_" + accent, "001_" + accent, "003_" + byte}) {
        ASSERT_TRUE(ZelTest::WriteFileBytes(LibraryRoot() / "Lyrics" / file, "la la\n"));
    }
    // The byte is shown as U+FFFD, and kept beside it.
    const std::string stored = "<TEXT ID=\"3\" VALUE=\"chanson-\xEF\xBF\xBD.txt\" VALUE_BYTES=\"chanson-%E9.txt\"";
    const std::string library = "<Xev_Text><TEXT ID=\"0\" VALUE=\"" + accent + "\"/><TEXT ID=\"1\" VALUE=\"" + accent +
                                "\"/><TEXT ID=\"2\" VALUE=\"plain words\"/>" + stored + "/></Xev_Text>";
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    const Command texts{"Edit", "Texts...", 1, 1, Effect::Dialog, "Text Library"};
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(std::string("LC_ALL=") + locale);
        extraEnvironment_["LC_ALL"] = locale;
        ASSERT_TRUE(ZelTest::WriteFileBytes(LibraryRoot() / "TextLibrary.xml", library));
        fs::remove(LogFile());
        Start({GetParam()});
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        ASSERT_TRUE(WaitFor([] { return ZelTest::IsWindowShown(kMainWindow); }));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        Check(texts);
        ASSERT_FALSE(HasFatalFailure());
        // Return in the first field chooses OK, which saves.
        Choose(texts);
        ASSERT_TRUE(WaitFor([&] { return ZelTest::IsWindowShown(texts.what); }));
        Settle();
        ASSERT_TRUE(ZelTest::PressKeyIn(texts.what, "Return"));
        EXPECT_TRUE(WaitFor([&] { return !ZelTest::IsWindowShown(texts.what); }));
        const std::string saved = Utf16FileAsUtf8(LibraryRoot() / "TextLibrary.xml");
        EXPECT_NE(saved.find("<TEXT ID=\"1\" VALUE=\"" + accent + "\""), std::string::npos) << saved;
        EXPECT_NE(saved.find(stored), std::string::npos) << saved;
        EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    }
}

// A video-mapping project and a picture, each in a folder of its own name,
// under a name with an accent and under one with a byte outside UTF-8, in
// the C locale and in a UTF-8 one: the preferences' Import project... and
// the media library's slot menu open the desktop's file dialog, where the
// folder and the file in it are picked from its lists, nothing typed but
// the folder above; the project is unpacked into the library, the picture
// imported into the slot under the file system's bytes, the preferences
// are kept with OK, and the program ends with status 0 and no sanitizer
// report.
TEST_P(MainWindowMenusProgramTest, FilesOfAnyNameArePickedFromTheFileDialogsAndImportedInEveryLocale)
{
    if (IsSimpleMode()) {
        GTEST_SKIP() << "the other edition's test: the same dialogs in both editions";
    }
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    wxImage picture(40, 30);
    picture.SetRGB(wxRect(0, 0, 40, 30), 201, 17, 163);
    const std::string png = ZelTest::PngBytes(picture);
    ZelTest::XPointer pointer;
    const Command preferences{"File", "Preferences...", 0, 1, Effect::Dialog, "Preferences"};
    const Command library{"Library", "Media Library...", 2, 1, Effect::Dialog, "Library"};
    int run = 0;
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const std::string name : {"\xC3\xA9", "\xE9"}) {
            SCOPED_TRACE(std::string("LC_ALL=") + locale + ", " + testing::PrintToString(name));
            ++run;
            const std::string projects = "projects" + std::to_string(run);
            const std::string pictures = "pictures" + std::to_string(run);
            fs::create_directories(home_ / projects / name);
            fs::create_directories(home_ / pictures / name);
            ZelTest::WriteZipArchive(home_ / projects / name / ("show-" + name + ".qoxp"),
                                     {{"Media/a.png", "png " + name}});
            ASSERT_TRUE(ZelTest::WriteFileBytes(home_ / pictures / name / ("image-" + name + ".png"), png));
            fs::remove_all(LibraryRoot());
            fs::remove(PreferencesFile());
            WritePreferences("DISPLAYOUTPUTMODE=\"1\"");
            extraEnvironment_["LC_ALL"] = locale;
            fs::remove(LogFile());
            Start({GetParam()});
            // A start of its own after each case: slow on a busy machine.
            ASSERT_TRUE(WaitForLog("] Application initialized\n", std::chrono::minutes(3)))
                << ZelTest::ReadFileBytes(output_);
            ASSERT_TRUE(WaitFor([] { return ZelTest::IsWindowShown(kMainWindow); }));
            std::this_thread::sleep_for(std::chrono::seconds(2));

            // The display page comes first; Import project... is under the
            // output choice. OK keeps the preferences.
            Choose(preferences);
            ASSERT_TRUE(WaitFor([&] { return ZelTest::IsWindowShown(preferences.what); }));
            std::this_thread::sleep_for(std::chrono::seconds(2));
            ASSERT_NO_FATAL_FAILURE(ClickIn(preferences.what, 259, 138));
            ASSERT_NO_FATAL_FAILURE(PickFromFileDialog("Select the Mirovane mapping file", projects));
            EXPECT_TRUE(WaitFor([&] {
                return ZelTest::ReadFileBytes(LibraryRoot() / "Mirovane" / "Media" / "a.png") == "png " + name;
            })) << ZelTest::ReadFileBytes(LogFile());
            ASSERT_NO_FATAL_FAILURE(ClickIn(preferences.what, 727, 651));
            EXPECT_TRUE(WaitFor([&] { return !ZelTest::IsWindowShown(preferences.what); }));
            // Written again by OK, as text of two bytes a character.
            const std::string kept = Utf16FileAsUtf8(PreferencesFile());
            EXPECT_NE(kept.find("DISPLAYOUTPUTMODE=\"1\""), std::string::npos) << kept;

            // The first folder's first empty slot: its menu's only entry.
            Choose(library);
            ASSERT_TRUE(WaitFor([&] { return ZelTest::IsWindowShown(library.what); }));
            std::this_thread::sleep_for(std::chrono::seconds(2));
            ASSERT_NO_FATAL_FAILURE(ClickIn(library.what, 369, 35, 3));
            pointer.Key("Down");
            Settle();
            pointer.Key("Return");
            ASSERT_NO_FATAL_FAILURE(PickFromFileDialog("Select a file", pictures));
            const fs::path imported = LibraryRoot() / "000_Folder" / ("001_image-" + name + ".png");
            EXPECT_TRUE(WaitFor([&] { return ZelTest::ReadFileBytes(imported) == png; }))
                << ZelTest::ReadFileBytes(LogFile());
            ASSERT_TRUE(ZelTest::PressKeyIn(library.what, "Escape"));
            EXPECT_TRUE(WaitFor([&] { return !ZelTest::IsWindowShown(library.what); }));

            ExpectCleanQuit();
        }
    }
}

// A library root whose name holds a byte outside UTF-8, beside the root the
// program starts on, in the C locale and in a UTF-8 one: Library Root
// Folder... of the media library opens the folder chooser in the root; up
// from there with the keys, the last folder, the other root, is selected
// and chosen with Open. The library loads from it (the hub lists its file),
// the preferences name it by its bytes, and no folder of another name is
// made.
TEST_P(MainWindowMenusProgramTest, ALibraryRootOfAnyNameIsChosenInTheFolderChooserInEveryLocale)
{
    if (IsSimpleMode()) {
        GTEST_SKIP() << "the other edition's test: the same dialog in both editions";
    }
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    const Command library{"Library", "Media Library...", 2, 1, Effect::Dialog, "Library"};
    constexpr const char* kChooser = "Select new root folder";
    for (const char* locale : {"C", "C.UTF-8"}) {
        SCOPED_TRACE(std::string("LC_ALL=") + locale);
        const fs::path shows = dir_.path() / (std::string("shows-") + locale);
        libraryRoot_ = shows / "lib";
        const fs::path chosen = shows / "lib-\xE9";
        fs::create_directories(chosen / "000_Folder");
        fs::copy_file(fs::path(ZEL_PRAVION_RESOURCES_DIR) / "bitmaps" / "AlphaBG.png",
                      chosen / "000_Folder" / "007_marker.png");
        fs::remove(PreferencesFile());
        WritePreferences("");
        extraEnvironment_["LC_ALL"] = locale;
        fs::remove(LogFile());
        Start({GetParam()});
        ASSERT_TRUE(WaitForLog("] Application initialized\n", std::chrono::minutes(3)))
            << ZelTest::ReadFileBytes(output_);
        ASSERT_TRUE(WaitFor([] { return ZelTest::IsWindowShown(kMainWindow); }));
        std::this_thread::sleep_for(std::chrono::seconds(2));

        Choose(library);
        ASSERT_TRUE(WaitFor([&] { return ZelTest::IsWindowShown(library.what); }));
        const ZelTest::CapturedWindow dialog = ZelTest::CaptureWindowTitled(library.what);
        // The first button of the row at the dialog's foot.
        ASSERT_TRUE(ClickUntilShown(library.what, 60, dialog.height - 23, kChooser)) << ZelTest::ReadFileBytes(LogFile());
        // Drawn and taking keys by then, also on a busy machine: a key that
        // comes first is lost and the chooser stays in the first root.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        ASSERT_TRUE(ZelTest::PressKeyIn(kChooser, "Up", "Alt_L"));
        ASSERT_TRUE(ChooseWithTheKeys(kChooser, {"End"}));

        ZelTest::HttpClient client;
        ZelTest::HttpReply listing;
        EXPECT_TRUE(WaitFor([&] {
            listing = client.Get("http://127.0.0.1:4567/depotry/library.json?ver=281474976710656");
            return listing.body.find("marker.png") != std::string::npos;
        })) << listing.status << " " << listing.body << ZelTest::ReadFileBytes(LogFile());
        // The dialog stays open: the quit ends it.
        ExpectCleanQuit();

        std::string bytes = chosen.string();
        bytes.replace(bytes.find('\xE9'), 1, "%E9");
        const std::string preferences = Utf16FileAsUtf8(PreferencesFile());
        EXPECT_NE(preferences.find("LIBRARYROOTFOLDER_BYTES=\"" + bytes + "\""), std::string::npos) << preferences;
        std::set<fs::path> beside;
        for (const fs::directory_entry& entry : fs::directory_iterator(shows)) {
            beside.insert(entry.path());
        }
        EXPECT_EQ(beside, (std::set<fs::path>{LibraryRoot(), chosen}));
        EXPECT_EQ(FoldersOfAMangledName(dir_.path()), std::vector<fs::path>{});
    }
}

// The simple edition's controller templates, in the C locale and in a
// UTF-8 one: the template page of Show Settings... exports the selected
// template through the desktop's save dialog, and imports an archive under
// a name with an accent and under one with a byte outside UTF-8, in a
// folder of the same name, picked from the lists of the open dialog, over
// the changed template after its question; OK keeps the show settings, and
// the program ends with status 0 and no sanitizer report.
TEST_P(MainWindowMenusProgramTest, ControllerTemplatesAreExportedAndImportedUnderAnyNameInEveryLocale)
{
    if (!IsSimpleMode()) {
        GTEST_SKIP() << "the other edition's test: the simple edition's templates";
    }
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    const fs::path documents = dir_.path() / "documents";
    fs::create_directories(config_);
    std::ofstream(config_ / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
    const fs::path user = documents / "Zelkor" / "Pravion" / "Controller Templates";
    fs::create_directories(user);
    const std::string mine = "<Controls><Description>my first</Description><Control><Target>BRIGHTNESS</Target><Midi>"
                             "<Channel>midi:all:0:cc:7</Channel></Midi></Control></Controls>";
    const Command settings{"Edit", "Show Settings...", 1, 1, Effect::Cancelled, "Show Settings"};
    constexpr const char* kExport = "Export Controller Templates";
    constexpr const char* kImport = "Import Controller Templates";
    int run = 0;
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const std::string name : {"\xC3\xA9", "\xE9"}) {
            SCOPED_TRACE(std::string("LC_ALL=") + locale + ", " + testing::PrintToString(name));
            ++run;
            ASSERT_TRUE(ZelTest::WriteFileBytes(user / "Mine.jyrt", mine));
            const std::string exchange = "exchange" + std::to_string(run);
            const std::string archives = "archives" + std::to_string(run);
            fs::create_directories(home_ / exchange);
            extraEnvironment_["LC_ALL"] = locale;
            fs::remove(LogFile());
            Start({GetParam()});
            // A start of its own after each case: slow on a busy machine.
            ASSERT_TRUE(WaitForLog("] Application initialized\n", std::chrono::minutes(3)))
                << ZelTest::ReadFileBytes(output_);
            ASSERT_TRUE(WaitFor([] { return ZelTest::IsWindowShown(kMainWindow); }));
            std::this_thread::sleep_for(std::chrono::seconds(2));
            Choose(settings);
            ASSERT_TRUE(WaitFor([&] { return ZelTest::IsWindowShown(settings.what); }));
            std::this_thread::sleep_for(std::chrono::seconds(2));
            // The Templates tab, its only template, Export... (the buttons'
            // column keeps to the window's right edge, whose place follows
            // the widest page).
            ASSERT_NO_FATAL_FAILURE(ClickIn(settings.what, 371, 25));
            ASSERT_NO_FATAL_FAILURE(ClickIn(settings.what, 32, 61));
            const int buttons = ZelTest::CaptureWindowTitled(settings.what).width - 66;
            ASSERT_GT(buttons, 0);
            ASSERT_TRUE(ClickUntilShown(settings.what, buttons, 181, kExport)) << kExport;
            std::this_thread::sleep_for(std::chrono::seconds(2));
            ASSERT_NO_FATAL_FAILURE(TypeIn(kExport, "~/" + exchange + "/set.jyrtl"));
            // Return, again while the name's completion may take the first.
            const fs::path exported = home_ / exchange / "set.jyrtl";
            ASSERT_TRUE(WaitFor([&] {
                if (ZelTest::IsWindowShown(kExport) && !fs::exists(exported)) {
                    Settle();
                    ZelTest::PressKeyIn(kExport, "Return");
                    Settle();
                }
                return fs::is_regular_file(exported);
            })) << ZelTest::ReadFileBytes(LogFile());
            // The box that tells it, under the dialog's title.
            ASSERT_NO_FATAL_FAILURE(CloseLoggedBox(kExport, "1 controller template[s] have been successfully exported."));

            // The archive under the name, in a folder of that name; the
            // template changed meanwhile.
            const fs::path archive = home_ / archives / name / ("set-" + name + ".jyrtl");
            fs::create_directories(archive.parent_path());
            fs::copy_file(exported, archive);
            ASSERT_TRUE(ZelTest::WriteFileBytes(user / "Mine.jyrt", "<Controls><Description>changed</Description></Controls>"));
            ASSERT_TRUE(ClickUntilShown(settings.what, buttons, 143, kImport)) << kImport;
            ASSERT_NO_FATAL_FAILURE(PickFromFileDialog(kImport, archives));
            // Yes, the question's first answer, overwrites the template.
            ASSERT_TRUE(Answer("Controller Template Import", "Return")) << ZelTest::ReadFileBytes(LogFile());
            ASSERT_NO_FATAL_FAILURE(CloseLoggedBox(kImport, "1 controller template[s] have been successfully imported."));
            EXPECT_EQ(ZelTest::ReadFileBytes(user / "Mine.jyrt"), mine);
            ASSERT_NO_FATAL_FAILURE(ClickIn(settings.what, 1039, 495));
            EXPECT_TRUE(WaitFor([&] { return !ZelTest::IsWindowShown(settings.what); }));

            ExpectCleanQuit();
        }
    }
}

// A library root chosen under a name with an accent and under one with a
// byte outside UTF-8, in the C locale and in a UTF-8 one: the next start
// finds it again as the preferences file keeps it, asking nothing, reads
// the time-code library there, opens its dialog, and quitting with status
// 0 writes the times back there.
TEST_P(MainWindowMenusProgramTest, TimesInARootOfAnyNameAreKeptAndTheRootIsFoundAtTheNextStartInEveryLocale)
{
    if (IsSimpleMode()) {
        GTEST_SKIP() << "the other edition's test: the same library and dialog in both editions";
    }
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    const Command times{"Edit", "Times...", 1, 2, Effect::Dialog, "Timecode Library"};
    for (const char* locale : {"C", "C.UTF-8"}) {
        for (const char* name : {"donn\xC3\xA9" "es", "donn\xE9" "es"}) {
            SCOPED_TRACE(std::string("LC_ALL=") + locale + ", " + name);
            // The root the program offers lies below the data folder.
            const fs::path data = dir_.path() / locale / name;
            const fs::path root = data / "Zelkor" / "Pravion" / "Library";
            extraEnvironment_["LC_ALL"] = locale;
            extraEnvironment_["XDG_DATA_HOME"] = data.string();
            fs::remove(PreferencesFile());
            WritePravionPreferences(FreshHome{dir_.path()}, "");
            fs::remove(LogFile());

            // The default folder stays the root when the chooser is cancelled.
            Start({GetParam()});
            ASSERT_TRUE(Answer("Media Library", "Return")) << ZelTest::ReadFileBytes(output_);
            ASSERT_TRUE(Answer("Select MediaLibrary folder", "Escape")) << ZelTest::ReadFileBytes(output_);
            ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
            EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
            ASSERT_TRUE(fs::is_directory(root / "255_Masks")) << ZelTest::ReadFileBytes(LogFile());
            // No folder of another name beside the one the program offers.
            for (const fs::directory_entry& entry : fs::directory_iterator(dir_.path() / locale)) {
                const std::string made = entry.path().filename().string();
                EXPECT_TRUE(made == "donn\xC3\xA9" "es" || made == "donn\xE9" "es") << made;
            }

            // The next start reads the times there, its dialog shows them,
            // and quitting writes them back.
            ASSERT_TRUE(ZelTest::WriteFileBytes(root / "TimeCodeLibrary.xml",
                                                "<Xev_Time><Time ID=\"5\" VALUE=\"61.5\"/></Xev_Time>"));
            fs::remove(LogFile());
            Start({GetParam()});
            ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
            ASSERT_TRUE(WaitFor([] { return ZelTest::IsWindowShown(kMainWindow); }));
            std::this_thread::sleep_for(std::chrono::seconds(2));
            Choose(times);
            ASSERT_TRUE(WaitFor([&] { return ZelTest::IsWindowShown(times.what); })) << times.what;
            Settle();
            ASSERT_TRUE(ZelTest::PressKeyIn(times.what, "Escape"));
            EXPECT_TRUE(WaitFor([&] { return !ZelTest::IsWindowShown(times.what); }));
            ExpectCleanQuit();
            const std::string log = ZelTest::ReadFileBytes(LogFile());
            EXPECT_EQ(log.find("Media Library root folder"), std::string::npos) << log;
            EXPECT_NE(log.find("] Media Library path: " + root.string() + "\n"), std::string::npos) << log;
            const std::string saved = Utf16FileAsUtf8(root / "TimeCodeLibrary.xml");
            EXPECT_NE(saved.find("<Time ID=\"5\" VALUE=\"61.500000000000\""), std::string::npos) << saved;
        }
    }
}

TEST_P(MainWindowMenusProgramTest, TheTextsAndTimesOfARootChosenAtTheFirstStartAreReadAndKept)
{
    if (IsSimpleMode()) {
        GTEST_SKIP() << "the other edition's test: the same libraries in both editions";
    }
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    // The folder the program offers as the root already holds a show's libraries.
    const fs::path data = dir_.path() / "data";
    const fs::path root = data / "Zelkor" / "Pravion" / "Library";
    fs::create_directories(root);
    ASSERT_TRUE(ZelTest::WriteFileBytes(root / "TimeCodeLibrary.xml",
                                        "<Xev_Time><Time ID=\"5\" VALUE=\"61.5\"/></Xev_Time>"));
    ASSERT_TRUE(ZelTest::WriteFileBytes(root / "TextLibrary.xml",
                                        "<Xev_Text><TEXT ID=\"4\" VALUE=\"Encore\"/></Xev_Text>"));
    extraEnvironment_["XDG_DATA_HOME"] = data.string();
    fs::remove(PreferencesFile());
    WritePravionPreferences(FreshHome{dir_.path()}, "");

    Start({GetParam()});
    ASSERT_TRUE(Answer("Media Library", "Return")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(Answer("Select MediaLibrary folder", "Escape")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    const std::string times = Utf16FileAsUtf8(root / "TimeCodeLibrary.xml");
    EXPECT_NE(times.find("<Time ID=\"5\" VALUE=\"61.500000000000\""), std::string::npos) << times;
    // Kept as it was, or written again with the text in it.
    const std::string kept = ZelTest::ReadFileBytes(root / "TextLibrary.xml");
    const std::string texts =
        kept.find("Encore") != std::string::npos ? kept : Utf16FileAsUtf8(root / "TextLibrary.xml");
    EXPECT_NE(texts.find("<TEXT ID=\"4\" VALUE=\"Encore\""), std::string::npos) << texts;
}

// The trace files the recorder wrote so far, with their sizes.
std::map<std::string, uintmax_t> TraceFiles(const fs::path& folder)
{
    std::map<std::string, uintmax_t> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
         it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file() && name.starts_with("trace.") && name.ends_with(".json")) {
            files[it->path().string()] = it->file_size();
        }
    }
    return files;
}

TEST_P(MainWindowMenusProgramTest, TheTraceKeyRecordsUntilPressedAgainAndTheFullscreenItemHoldsTheQuitBack)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    Start({GetParam(), "-trace"});
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitFor([] { return ZelTest::IsWindowShown(kMainWindow); }));

    // Alt+Ctrl+Home starts the recording and stops it again.
    ASSERT_TRUE(ZelTest::PressKeyIn(kMainWindow, "Home", {"Alt_L", "Control_L"}));
    ASSERT_TRUE(WaitForLog("] Trace capture on\n"));
    const auto started = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    ASSERT_TRUE(ZelTest::PressKeyIn(kMainWindow, "Home", {"Alt_L", "Control_L"}));
    ASSERT_TRUE(WaitForLog("] Trace capture off\n"));
    const auto recorded = std::chrono::steady_clock::now() - started;

    if (IsSimpleMode()) {
        // The simple mode's fullscreen item has its own test in the
        // program's process.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
    } else {
        // Full screen: the quit command is refused with its message until
        // the item is chosen again.
        const Command fullscreen{"Display", "Toggle Fullscreen", 3, 1, Effect::Quiet, ""};
        const Command quit{"File", "Quit", 0, 3, Effect::Quiet, ""};
        Choose(fullscreen);
        // The engine restarts full screen meanwhile.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Choose(quit);
        ASSERT_TRUE(WaitForLog("] Message box \"Zelkor Pravion\": Cannot exit application while fullscreen is "
                               "activated. Please leave fullscreen first.\n"))
            << ZelTest::ReadFileBytes(LogFile());
        EXPECT_TRUE(program_->IsRunning());
        ASSERT_TRUE(WaitFor([] { return PressKeyInTopmost("Zelkor Pravion", "Return"); }));
        Settle();
        Choose(fullscreen);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        Choose(quit);
        EXPECT_EQ(program_->WaitForExitCode(60s), 0) << ZelTest::ReadFileBytes(output_);
    }

    // The trace files of the log folder hold the recorded stretch only,
    // though the program ran on for many seconds after it.
    double first = -1.0;
    double last = -1.0;
    size_t events = 0;
    for (const auto& [file, size] : TraceFiles(state_)) {
        const std::string text = ZelTest::ReadFileBytes(file);
        static const std::regex event(R"re("ts":([0-9.]+)(,"dur":([0-9.]+))?)re");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), event); it != std::sregex_iterator(); ++it) {
            const double ts = std::stod((*it)[1]);
            const double end = ts + ((*it)[3].matched ? std::stod((*it)[3]) : 0.0);
            first = first < 0.0 || ts < first ? ts : first;
            last = end > last ? end : last;
            ++events;
        }
    }
    EXPECT_GT(events, 0u) << "no trace events in the log folder";
    const double recordedMicroseconds = std::chrono::duration<double, std::micro>(recorded).count();
    EXPECT_LT(last - first, recordedMicroseconds + 2e6) << "the recording went on after the second press";
}

INSTANTIATE_TEST_SUITE_P(Editions, MainWindowMenusProgramTest, testing::Values("-fixture", "-simple"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param + 1);
                         });

} // namespace
