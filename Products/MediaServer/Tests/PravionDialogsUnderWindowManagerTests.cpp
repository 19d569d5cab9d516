#include <gtest/gtest.h>

// Before the screenshot header, which takes back Xlib's macros.
#include "ZelTest/XKeyboard.h"

#include <X11/Xatom.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <algorithm>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ZelTest/FileBytes.h"
#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/XConnection.h"
#include "ZelTest/XPointer.h"

namespace {

using namespace PravionProgram;
using namespace std::chrono_literals;

// The main window's title holds this in both editions; no dialog's does.
constexpr const char* kMainWindowTitle = "Zelkor Pravion Ultor 5.3.1 / ";
// A dialog's picture that is this share one colour or more shows nothing.
constexpr double kOneColour = 0.985;

using ZelTest::XConnection;

struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

std::vector<Window> Children(Display* display, Window parent)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, parent, &root, &up, &children, &count) != 0) {
        list.assign(children, children + count);
        if (children != nullptr) {
            XFree(children);
        }
    }
    return list;
}

// The uppermost viewable window titled exactly so, at any depth: under a
// window manager the program's windows lie inside its frames.
Window TopmostTitled(Display* display, Window parent, const std::string& title)
{
    Window found = 0;
    for (const Window child : Children(display, parent)) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, child, &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        if (ZelTest::Detail::WindowTitle(display, child) == title) {
            found = child;
        } else if (const Window inner = TopmostTitled(display, child, title); inner != 0) {
            found = inner;
        }
    }
    return found;
}

bool IsShown(const std::string& title)
{
    const XConnection x;
    return x.Get() != nullptr && TopmostTitled(x.Get(), x.Root(), title) != 0;
}

// The window's place on the screen.
std::optional<Place> PlaceOf(Display* display, Window window)
{
    XWindowAttributes attributes{};
    int x = 0;
    int y = 0;
    Window child = 0;
    if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0 ||
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) == 0) {
        return std::nullopt;
    }
    return Place{x, y, attributes.width, attributes.height};
}

std::optional<Place> PlaceOf(const std::string& title)
{
    const XConnection x;
    return x.Get() != nullptr ? PlaceOf(x.Get(), TopmostTitled(x.Get(), x.Root(), title)) : std::nullopt;
}

// Pixels of the window's rectangle, as 0xRRGGBB, top row first.
std::vector<uint32_t> Read(Display* display, Window window, int x, int y, int width, int height)
{
    std::vector<uint32_t> pixels;
    if (width <= 0 || height <= 0) {
        return pixels;
    }
    if (XImage* image = XGetImage(display, window, x, y, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap)) {
        pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                pixels.push_back(static_cast<uint32_t>(XGetPixel(image, column, row) & 0xFFFFFF));
            }
        }
        XDestroyImage(image);
    }
    return pixels;
}

// The share of the commonest colour: 1 for a black or a blank picture.
double OneColourShare(const std::vector<uint32_t>& pixels)
{
    if (pixels.empty()) {
        return 1.0;
    }
    std::unordered_map<uint32_t, size_t> counts;
    size_t most = 0;
    for (const uint32_t pixel : pixels) {
        most = std::max(most, ++counts[pixel]);
    }
    return static_cast<double>(most) / static_cast<double>(pixels.size());
}

// The dialog as the screen shows it (the root window's pixels where the
// dialog lies, also what any window over it shows) and as the dialog's own
// window holds it.
struct DialogLook {
    double onScreen = 1.0;
    double ownWindow = 1.0;

    bool Whole() const { return onScreen < kOneColour && ownWindow < kOneColour; }
};

std::optional<DialogLook> Look(const std::string& title)
{
    const XConnection x;
    if (x.Get() == nullptr) {
        return std::nullopt;
    }
    const Window window = TopmostTitled(x.Get(), x.Root(), title);
    const std::optional<Place> place = PlaceOf(x.Get(), window);
    if (!place) {
        return std::nullopt;
    }
    // What of it lies on the screen.
    const int screenWidth = DisplayWidth(x.Get(), DefaultScreen(x.Get()));
    const int screenHeight = DisplayHeight(x.Get(), DefaultScreen(x.Get()));
    const int left = std::max(place->x, 0);
    const int top = std::max(place->y, 0);
    const int right = std::min(place->x + place->width, screenWidth);
    const int bottom = std::min(place->y + place->height, screenHeight);
    DialogLook look;
    look.onScreen = OneColourShare(Read(x.Get(), x.Root(), left, top, right - left, bottom - top));
    look.ownWindow = OneColourShare(Read(x.Get(), window, 0, 0, place->width, place->height));
    return look;
}

// The viewable windows that have a title, at any depth, lowest first.
std::vector<std::pair<Window, std::string>> TitledWindows(Display* display, Window parent)
{
    std::vector<std::pair<Window, std::string>> titled;
    for (const Window child : Children(display, parent)) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, child, &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        if (std::string title = ZelTest::Detail::WindowTitle(display, child); !title.empty()) {
            titled.emplace_back(child, std::move(title));
        }
        std::vector<std::pair<Window, std::string>> inner = TitledWindows(display, child);
        std::move(inner.begin(), inner.end(), std::back_inserter(titled));
    }
    return titled;
}

// Which window has the keyboard focus and which titled windows are up: what
// a key that reached nothing is read against.
std::string FocusAndWindows()
{
    const XConnection x;
    if (x.Get() == nullptr) {
        return "no display";
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.Get(), &focus, &revert);
    // None and PointerRoot are no windows.
    std::string text = "the focus on ";
    if (focus > PointerRoot) {
        text += "\"" + ZelTest::Detail::WindowTitle(x.Get(), focus) + "\"";
    } else {
        text += focus == PointerRoot ? "the pointer's window" : "none";
    }
    text += "; the titled windows up:";
    for (const auto& [window, title] : TitledWindows(x.Get(), x.Root())) {
        text += " \"" + title + "\"" + (window == focus ? " (focused)" : "");
    }
    return text;
}

// Gives the window of exactly that title the focus and presses the key in it.
bool PressKeyInTitled(const std::string& title, const char* key, const char* modifier = nullptr)
{
    const XConnection x;
    if (x.Get() == nullptr) {
        return false;
    }
    const Window window = TopmostTitled(x.Get(), x.Root(), title);
    const KeyCode code = XKeysymToKeycode(x.Get(), XStringToKeysym(key));
    const KeyCode held = modifier != nullptr ? XKeysymToKeycode(x.Get(), XStringToKeysym(modifier)) : 0;
    if (window == 0 || code == 0) {
        return false;
    }
    XSetInputFocus(x.Get(), window, RevertToParent, CurrentTime);
    if (held != 0) {
        XTestFakeKeyEvent(x.Get(), held, 1, CurrentTime);
    }
    XTestFakeKeyEvent(x.Get(), code, 1, CurrentTime);
    XTestFakeKeyEvent(x.Get(), code, 0, CurrentTime);
    if (held != 0) {
        XTestFakeKeyEvent(x.Get(), held, 0, CurrentTime);
    }
    return true;
}

// The open menu: the toolkit's uppermost pop-up window, and the rows of
// its highlighted item (the band of rows whose commonest colour is not the
// menu's own), if one is.
struct OpenMenu {
    Place place;
    std::optional<int> highlightedRow;
    // The menu's picture, top row first.
    std::vector<uint32_t> pixels;

    std::vector<uint32_t> Row(int row) const
    {
        const size_t from = static_cast<size_t>(row) * static_cast<size_t>(place.width);
        return from + place.width <= pixels.size()
                   ? std::vector<uint32_t>(pixels.begin() + static_cast<std::ptrdiff_t>(from),
                                           pixels.begin() + static_cast<std::ptrdiff_t>(from + place.width))
                   : std::vector<uint32_t>{};
    }
};

std::optional<OpenMenu> TopMenu()
{
    const XConnection x;
    if (x.Get() == nullptr) {
        return std::nullopt;
    }
    std::optional<OpenMenu> menu;
    Window popup = 0;
    for (const Window child : Children(x.Get(), x.Root())) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(x.Get(), child, &attributes) != 0 && attributes.map_state == IsViewable &&
            attributes.override_redirect != 0 && attributes.width > 1 && attributes.height > 1) {
            popup = child;
            menu = OpenMenu{Place{attributes.x, attributes.y, attributes.width, attributes.height}, std::nullopt, {}};
        }
    }
    if (!menu) {
        return menu;
    }
    const int width = menu->place.width;
    const int height = menu->place.height;
    menu->pixels = Read(x.Get(), popup, 0, 0, width, height);
    const std::vector<uint32_t>& pixels = menu->pixels;
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        return menu;
    }
    const auto rowColour = [&](int row) {
        std::unordered_map<uint32_t, int> counts;
        uint32_t best = 0;
        int most = 0;
        for (int column = 0; column < width; ++column) {
            const uint32_t pixel = pixels[static_cast<size_t>(row) * width + column];
            if (++counts[pixel] > most) {
                most = counts[pixel];
                best = pixel;
            }
        }
        return best;
    };
    std::unordered_map<uint32_t, int> rows;
    std::vector<uint32_t> colours;
    uint32_t background = 0;
    int most = 0;
    for (int row = 0; row < height; ++row) {
        colours.push_back(rowColour(row));
        if (++rows[colours.back()] > most) {
            most = rows[colours.back()];
            background = colours.back();
        }
    }
    // The longest band of rows of another colour; a separator is a row or two.
    int bestStart = 0;
    int bestLength = 0;
    for (int row = 0; row < height;) {
        if (colours[row] == background) {
            ++row;
            continue;
        }
        const int start = row;
        while (row < height && colours[row] != background) {
            ++row;
        }
        if (row - start > bestLength) {
            bestLength = row - start;
            bestStart = start;
        }
    }
    if (bestLength >= 8) {
        menu->highlightedRow = bestStart + bestLength / 2;
    }
    return menu;
}

// Waits for the condition, polling; false when the time ran out.
bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 60s)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

// A menu command: its menu's place in the bar and its own among the
// menu's items (from 1, separators not counted), and the window it opens.
struct MenuCommand {
    const char* name;
    int menuIndex;
    int itemIndex;
    std::string dialog;
    // The key that closes the dialog, with its modifier if any.
    const char* closeKey = "Escape";
    const char* closeModifier = nullptr;
};

// The built program of the build tree and a window manager, both on an X
// server of the test's own.
class PravionDialogsUnderWindowManagerTest : public ProgramTest, public testing::WithParamInterface<const char*> {
protected:
    bool IsSimple() const { return std::string(GetParam()) == "-simple"; }

    // The window manager, once it manages the screen.
    void StartWindowManager()
    {
        const fs::path program = "/usr/bin/openbox";
        ASSERT_TRUE(fs::exists(program)) << "no window manager: scripts/install-deps.sh installs it";
        windowManager_.emplace(std::vector<std::string>{program.string(), "--sm-disable"},
                               FreshHome{dir_.path()}.Environment(), (dir_.path() / "wm.txt").string());
        ASSERT_TRUE(windowManager_->Started());
        ASSERT_TRUE(WaitFor([] {
            const XConnection x;
            const Atom check = XInternAtom(x.Get(), "_NET_SUPPORTING_WM_CHECK", 1);
            if (check == 0) {
                return false;
            }
            Atom type = 0;
            int format = 0;
            unsigned long count = 0;
            unsigned long after = 0;
            unsigned char* data = nullptr;
            const bool set = XGetWindowProperty(x.Get(), x.Root(), check, 0, 1, 0, XA_WINDOW, &type, &format, &count,
                                                &after, &data) == 0 &&
                             count == 1;
            if (data != nullptr) {
                XFree(data);
            }
            return set;
        })) << ZelTest::ReadFileBytes(dir_.path() / "wm.txt");
    }

    bool Running() const { return program_ && program_->IsRunning(); }

    // Waits while the program runs.
    bool WaitRunning(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 60s)
    {
        return WaitFor([&] { return condition() || !Running(); }, timeout) && condition();
    }

    // A click of the left button at the point of the screen, the pointer
    // moved there first.
    static void ClickAt(int x, int y)
    {
        ZelTest::XPointer pointer;
        pointer.MoveTo(x, y);
        pointer.Button(1, true);
        std::this_thread::sleep_for(50ms);
        pointer.Button(1, false);
    }

    // A click at the point of the titled window.
    void ClickIn(const std::string& title, int x, int y)
    {
        const std::optional<Place> place = PlaceOf(title);
        ASSERT_TRUE(place.has_value()) << title;
        ClickAt(place->x + x, place->y + y);
    }

    // Chooses the command with the mouse as a person does: a click on the
    // menu's title, then one on the item. Where they lie is learnt first
    // through the keyboard: the menu opened by F10 and the arrows lies
    // below its title and highlights the item.
    void ClickMenuItem(const MenuCommand& command)
    {
        ASSERT_TRUE(WaitRunning([] { return !TopMenu(); })) << "a menu stayed open before " << command.name;
        // Away from where the menus open: an item under the pointer
        // would be highlighted too.
        ZelTest::XPointer{}.MoveTo(1599, 999);
        // A key that comes before the window has taken the focus (just after
        // the start or a closed dialog, on a busy machine) is lost: F10 is
        // pressed again until a menu opens, from the third time on after a
        // click on the window's title bar, which gives a window the focus as
        // the window manager sees it.
        std::optional<OpenMenu> menu;
        for (int attempt = 0; attempt < 6 && !menu; ++attempt) {
            if (attempt >= 2) {
                const std::optional<Place> window = PlaceOf(MainWindow());
                ASSERT_TRUE(window.has_value()) << command.name;
                ClickAt(window->x + window->width / 2, window->y - 8);
                ZelTest::XPointer{}.MoveTo(1599, 999);
            }
            ASSERT_TRUE(PressKeyInTitled(MainWindow(), "F10")) << command.name;
            WaitRunning([&] { return (menu = TopMenu()).has_value(); }, 10s);
        }
        ASSERT_TRUE(menu.has_value()) << "F10 opened no menu; " << FocusAndWindows() << "\nthe program's log:\n"
                                      << ZelTest::ReadFileBytes(output_);
        ZelTest::XPointer keys;
        for (int i = 0; i < command.menuIndex; ++i) {
            const int before = menu->place.x;
            keys.Key("Right");
            ASSERT_TRUE(WaitRunning([&] { return (menu = TopMenu()).has_value() && menu->place.x != before; }))
                << "Right opened no next menu for " << command.name;
        }
        // The items' rows, top first: Down steps through them all (the menu
        // may open with its first item highlighted) until one comes again
        // or the highlight stays.
        std::set<int> rows;
        std::optional<int> last = menu->highlightedRow;
        if (last) {
            rows.insert(*last);
        }
        for (;;) {
            keys.Key("Down");
            if (!WaitFor([&] {
                    menu = TopMenu();
                    return menu && menu->highlightedRow && menu->highlightedRow != last;
                }, 5s)) {
                break;
            }
            last = menu->highlightedRow;
            if (!rows.insert(*last).second) {
                break;
            }
        }
        // A menu of one item is that item whole, highlighted or not.
        if (rows.empty() && command.itemIndex == 1) {
            rows.insert(menu->place.height / 2);
        }
        ASSERT_GE(static_cast<int>(rows.size()), command.itemIndex) << "Down highlighted too few items for "
                                                                    << command.name;
        const std::optional<int> row = *std::next(rows.begin(), command.itemIndex - 1);
        ASSERT_TRUE(menu.has_value()) << command.name;
        const Place learnt = menu->place;
        ASSERT_TRUE(WaitRunning([&] {
            if (!TopMenu()) {
                return true;
            }
            keys.Key("Escape");
            return WaitFor([] { return !TopMenu(); }, 1s);
        })) << "the menu stays open";

        // The title lies just above its menu's left end.
        const int titleX = learnt.x + 12;
        const int titleY = learnt.y - 8;
        ClickAt(titleX, titleY);
        std::optional<OpenMenu> unlit;
        ASSERT_TRUE(WaitRunning([&] {
            unlit = TopMenu();
            return unlit && unlit->place.x == learnt.x && unlit->place.y == learnt.y && !unlit->Row(*row).empty();
        })) << "the click on the title opened no menu for " << command.name;
        // The item highlights under the pointer, moved a little each time.
        ZelTest::XPointer pointer;
        int nudge = 0;
        std::optional<OpenMenu> open;
        ASSERT_TRUE(WaitRunning([&] {
            pointer.MoveTo(learnt.x + learnt.width / 2 + (nudge++ % 2), learnt.y + *row);
            open = TopMenu();
            return open && open->Row(*row) != unlit->Row(*row);
        })) << "the pointer does not highlight " << command.name << " at row " << *row << " of the menu at "
            << learnt.x << "," << learnt.y << " (" << learnt.width << "x" << learnt.height << "); the highlighted row: "
            << (open && open->highlightedRow ? std::to_string(*open->highlightedRow) : std::string("none"));
        pointer.Button(1, true);
        std::this_thread::sleep_for(50ms);
        pointer.Button(1, false);
        EXPECT_TRUE(WaitRunning([] { return !TopMenu(); })) << command.name << " left its menu open";
    }

    // The same, then waits until the window shows something else.
    void ClickInUntilChanged(const std::string& title, int x, int y)
    {
        const std::vector<uint32_t> before = Pixels(title);
        ASSERT_NO_FATAL_FAILURE(ClickIn(title, x, y));
        EXPECT_TRUE(WaitRunning([&] { return Pixels(title) != before; })) << "a click at " << x << "," << y
                                                                           << " in \"" << title << "\" changed nothing";
    }

    static std::vector<uint32_t> Pixels(const std::string& title)
    {
        const XConnection x;
        const Window window = TopmostTitled(x.Get(), x.Root(), title);
        const std::optional<Place> place = PlaceOf(x.Get(), window);
        return place ? Read(x.Get(), window, 0, 0, place->width, place->height) : std::vector<uint32_t>{};
    }

    // The main window's title as the screen has it.
    std::string MainWindow()
    {
        const XConnection x;
        std::string title;
        if (x.Get() != nullptr) {
            for (const auto& [window, name] : TitledWindows(x.Get(), x.Root())) {
                if (name.find(kMainWindowTitle) != std::string::npos) {
                    title = name;
                }
            }
        }
        return title;
    }

    // The dialog shows more than one colour, on the screen and in its own
    // window, within a generous wait; then it is closed with its key.
    void ExpectWholeThenClose(const std::string& name, const std::string& title, const char* key = "Escape",
                              const char* modifier = nullptr)
    {
        ASSERT_TRUE(WaitRunning([&] { return IsShown(title); })) << name << " opened no window \"" << title << "\"";
        std::optional<DialogLook> look;
        const bool whole = WaitRunning([&] { return (look = Look(title)).has_value() && look->Whole(); }, 5s);
        EXPECT_TRUE(whole) << name << ": \"" << title << "\" stays one colour: "
                           << (look ? std::to_string(look->onScreen) : std::string("?")) << " of the screen's pixels, "
                           << (look ? std::to_string(look->ownWindow) : std::string("?")) << " of its window's";
        ASSERT_NO_FATAL_FAILURE(Close(title, key, modifier));
    }

    // The key pressed in the window until it has gone: it may be shown
    // before it takes keys.
    void Close(const std::string& title, const char* key = "Escape", const char* modifier = nullptr)
    {
        ASSERT_TRUE(WaitRunning([&] {
            if (!IsShown(title)) {
                return true;
            }
            PressKeyInTitled(title, key, modifier);
            return WaitFor([&] { return !IsShown(title); }, 500ms);
        })) << "\"" << title << "\" stays open";
    }

    std::optional<ZelTest::ChildProcess> windowManager_;
};

// Under a window manager, the dialogs that menu items opened by mouse
// clicks show their contents: on the screen and in their own windows, and
// the ones their buttons open in turn (the folder chooser, the controller
// templates' dialogs and file chooser) too.
TEST_P(PravionDialogsUnderWindowManagerTest, DialogsOpenedByMouseClicksOnMenuItemsShowTheirContents)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay display("1600x1000x24");
    ASSERT_TRUE(display.IsRunning());
    ASSERT_NO_FATAL_FAILURE(StartWindowManager());
    // A template of the user's own, for the template page's dialogs.
    const fs::path documents = dir_.path() / "documents";
    fs::create_directories(config_);
    std::ofstream(config_ / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
    const fs::path templates = documents / "Zelkor" / "Pravion" / "Controller Templates";
    fs::create_directories(templates);
    ASSERT_TRUE(ZelTest::WriteFileBytes(templates / "Mine.jyrt",
                                        "<Controls><Description>mine</Description><Control><Target>BRIGHTNESS</Target>"
                                        "<Midi><Channel>midi:all:0:cc:7</Channel></Midi></Control></Controls>"));
    Start({GetParam()});
    ASSERT_TRUE(WaitForLog("] Application initialized\n", 3min)) << ZelTest::ReadFileBytes(output_);
    ASSERT_TRUE(WaitRunning([&] { return !MainWindow().empty(); }));

    // The simple edition's Edit menu starts with the show's commands.
    const int edit = IsSimple() ? 5 : 0;
    const std::vector<MenuCommand> commands = {
        {"File > Preferences", 0, 1, "Preferences"},
        {"Edit > Texts", 1, edit + 1, "Text Library"},
        {"Edit > Times", 1, edit + 2, "Timecode Library"},
        // Not installed: a message box says so.
        {"Edit > LED Mapping", 1, edit + 4, "Zelkor Pravion", "Return"},
        {"Display > Outputs", 3, 2, "Outputs"},
    };
    for (const MenuCommand& command : commands) {
        SCOPED_TRACE(command.name);
        ASSERT_NO_FATAL_FAILURE(ClickMenuItem(command));
        ASSERT_NO_FATAL_FAILURE(ExpectWholeThenClose(command.name, command.dialog, command.closeKey));
    }

    // The media library, and its folder chooser from its foot's first button.
    {
        const MenuCommand library{"Library > Media Library", 2, 1, "Library"};
        SCOPED_TRACE(library.name);
        ASSERT_NO_FATAL_FAILURE(ClickMenuItem(library));
        ASSERT_TRUE(WaitRunning([&] { return IsShown(library.dialog); }));
        const std::optional<Place> place = PlaceOf(library.dialog);
        ASSERT_TRUE(place.has_value());
        ASSERT_NO_FATAL_FAILURE(ClickIn(library.dialog, 60, place->height - 23));
        ASSERT_NO_FATAL_FAILURE(ExpectWholeThenClose("Library Root Folder...", "Select new root folder"));
        ASSERT_NO_FATAL_FAILURE(ExpectWholeThenClose(library.name, library.dialog));
    }

    if (IsSimple()) {
        // Its question is a message box.
        const MenuCommand clearPatch{"Edit > Clear Patch", 1, 2, "Clear Patch"};
        {
            SCOPED_TRACE(clearPatch.name);
            ASSERT_NO_FATAL_FAILURE(ClickMenuItem(clearPatch));
            ASSERT_NO_FATAL_FAILURE(ExpectWholeThenClose(clearPatch.name, clearPatch.dialog));
        }
        // The template page of the show settings: the tab, its only
        // template, then each button that opens a window (their column
        // keeps to the window's right edge).
        const MenuCommand settings{"Edit > Show Settings", 1, 1, "Show Settings"};
        SCOPED_TRACE(settings.name);
        ASSERT_NO_FATAL_FAILURE(ClickMenuItem(settings));
        ASSERT_TRUE(WaitRunning([&] { return IsShown(settings.dialog); }));
        std::optional<DialogLook> look;
        EXPECT_TRUE(WaitRunning([&] { return (look = Look(settings.dialog)).has_value() && look->Whole(); }, 5s))
            << settings.name << " stays one colour";
        ASSERT_NO_FATAL_FAILURE(ClickInUntilChanged(settings.dialog, 371, 25));
        ASSERT_NO_FATAL_FAILURE(ClickInUntilChanged(settings.dialog, 32, 61));
        const std::optional<Place> place = PlaceOf(settings.dialog);
        ASSERT_TRUE(place.has_value());
        const int buttons = place->width - 66;
        struct Button {
            const char* name;
            int y;
            const char* dialog;
        };
        for (const Button& button : {Button{"Load...", 67, "Load Controller Template"},
                                     Button{"Import...", 143, "Import Controller Templates"},
                                     Button{"Rename...", 219, "Rename Controller Template"},
                                     Button{"Reset...", 257, "Reset Controller Template"}}) {
            SCOPED_TRACE(button.name);
            ASSERT_NO_FATAL_FAILURE(ClickIn(settings.dialog, buttons, button.y));
            ASSERT_NO_FATAL_FAILURE(ExpectWholeThenClose(button.name, button.dialog));
        }
        // Escape is a key the show settings learn: Cancel closes them.
        ASSERT_NO_FATAL_FAILURE(Close(settings.dialog, "c", "Alt_L"));
    }
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

INSTANTIATE_TEST_SUITE_P(Editions, PravionDialogsUnderWindowManagerTest, testing::Values("-fixture", "-simple"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param + 1); });

} // namespace
