#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QImage>
#include <QPoint>
#include <QRect>
#include <tinyxml2.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>

#include "File/ZelFileName.h"
#include "ZelTest/ChildProcess.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/QtPictures.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/FileDialogKeys.h"
#include "ZelTest/XKeyboard.h"
#include "ZelTest/XPointer.h"
#include "ZelTest/ZipArchive.h"
#include "ZonePublisherProcess.h"
// After the X headers.
#include "KeptScreenshot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Every `from` in the text made `to`.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The library's version-2 mapping with only its rectangle "Surface 2" shown,
// and unlocked.
std::string Version2WithOnlySurface2()
{
    std::string mapping = ZelTest::ReadFileBytes(fs::path(MIROVANE_MAPPING_FIXTURES) / "Mappings" / "Version2.xml");
    ReplaceAll(mapping, "NAME=\"Surface 2\" LOCK=\"true\"", "NAME=\"Surface 2\" LOCK=\"false\"");
    ReplaceAll(mapping, "NAME=\"Surface 3\" LOCK=\"false\" VISIBLE=\"true\"",
               "NAME=\"Surface 3\" LOCK=\"false\" VISIBLE=\"false\"");
    return mapping;
}

// The editor run as the program on an X server of the suite's own, in a fresh
// home whose media-server preferences name a library root of the test's own.
class MirovaneProgramTest : public testing::Test {
protected:
    static void SetUpTestSuite() { display_ = std::make_unique<ZelTest::PrivateDisplay>("1400x1000x24"); }
    static void TearDownTestSuite() { display_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(display_->IsRunning());
        fs::create_directories(Root());
        PravionProgram::WritePravionPreferences(home_, Root());
    }
    void TearDown() override
    {
        if (program_ && program_->IsRunning()) {
            program_->Signal(SIGKILL);
            program_->Wait(60s);
        }
    }

    fs::path Root() const { return home_.root / "library"; }
    fs::path Mapping() const { return Root() / "Mirovane" / "Mapping.xml"; }
    fs::path Log() const { return home_.State() / "Zelkor" / "Mirovane" / "log.txt"; }
    fs::path Output() const { return home_.root / "output.txt"; }
    std::string Transcript() const { return ZelTest::ReadFileBytes(Output()); }

    void Start(ZelTest::ChildProcess::Environment extra = {})
    {
        // The test process itself may run the toolkit off screen.
        extra["QT_QPA_PLATFORM"] = "xcb";
        program_.emplace(std::vector<std::string>{ZEL_MIROVANE_PATH}, home_.Environment(extra), Output().string());
        ASSERT_TRUE(program_->Started());
    }
    // Started on a copy of that saved mapping, until the engine is launched.
    void StartWithMapping(const char* fixture)
    {
        fs::create_directories(Mapping().parent_path());
        fs::copy_file(fs::path(MIROVANE_MAPPING_FIXTURES) / "Mappings" / fixture, Mapping());
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
    }
    // Started on the library's version-2 mapping with only its rectangle
    // "Surface 2" shown and unlocked, 0.6 wide in the middle of the canvas,
    // until the engine is launched.
    void StartWithOneEditableSurface()
    {
        std::string mapping = Version2WithOnlySurface2();
        ReplaceAll(mapping, "<SIZE X=\"0.25\" Y=\"0.5\" WIDTH=\"1\" HEIGHT=\"1\" ROTATION=\"0\"/>",
                   "<SIZE X=\"0\" Y=\"0\" WIDTH=\"0.6\" HEIGHT=\"0.6\" ROTATION=\"0\"/>");
        fs::create_directories(Mapping().parent_path());
        std::ofstream(Mapping()) << mapping;
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
    }
    // A first run makes the group of the server's display and saves it,
    // switched off as it covers the editor's window. The saved group is given
    // a grey picture and switched on, so that the engine shows it full screen,
    // and the first of each further text is replaced too; then started on it
    // until the window is shown.
    void StartWithTheDisplaysGroupOnInGrey(const std::vector<std::pair<std::string, std::string>>& more = {})
    {
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
        ASSERT_TRUE(WaitForWindow());
        ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
        ASSERT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
        std::string mapping = ZelTest::ReadFileBytes(Mapping());
        std::vector<std::pair<std::string, std::string>> changes{
            {"<GROUP_BACKGROUND mode=\"0\"", "<GROUP_BACKGROUND mode=\"1\""}, {" active=\"0\"", " active=\"1\""}};
        changes.insert(changes.end(), more.begin(), more.end());
        for (const auto& [from, to] : changes) {
            const size_t at = mapping.find(from);
            ASSERT_NE(at, std::string::npos) << mapping;
            mapping.replace(at, from.size(), to);
        }
        std::ofstream(Mapping()) << mapping;
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
        ASSERT_TRUE(WaitForWindow());
    }
    // The window once it is on the screen.
    static bool WaitForWindow()
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!ZelTest::IsWindowShown("Zelkor Mirovane") && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        return ZelTest::IsWindowShown("Zelkor Mirovane");
    }
    bool WaitForLog(const std::string& text)
    {
        return PravionProgram::WaitForTextIn(Log(), text, 60s, *program_);
    }
    // Answers the box of that title with the key once it is shown.
    static bool AnswerBox(const std::string& title, const char* key)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!ZelTest::IsWindowShown(title) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        // The box takes keys once it has the focus.
        std::this_thread::sleep_for(300ms);
        return ZelTest::IsWindowShown(title) && ZelTest::PressKeyIn(title, key);
    }
    // Waits until the file exists again.
    static bool WaitForFile(const fs::path& file)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(file) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(20ms);
        }
        return fs::exists(file);
    }

    // The body in a fresh home under a name with an accent and under one
    // with a byte that is not UTF-8, in the C locale and a UTF-8 one; the
    // library root is inside the home's folder too.
    void InEveryLocaleAndFolder(const std::function<void(const char* locale)>& body)
    {
        for (const char* locale : {"C", "C.UTF-8"}) {
            for (const char* name : {"d\xC3\xA9j\xC3\xA0", "d\xE9j\xE0"}) {
                SCOPED_TRACE(std::string("LC_ALL=") + locale + ", " + name);
                home_ = PravionProgram::FreshHome{dir_.path() / locale / name};
                fs::create_directories(Root());
                PravionProgram::WritePravionPreferences(home_, Root());
                fs::create_directories(home_.Home());
                body(locale);
            }
        }
    }
    // Types the keys, each with its modifier or none, into the name field of
    // the toolkit's file dialog of that title once it is shown.
    static void TypeIntoFileDialog(const std::string& title,
                                   const std::vector<std::pair<const char*, const char*>>& keys)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!ZelTest::IsWindowShown(title) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        ASSERT_TRUE(ZelTest::IsWindowShown(title));
        // The name field has the focus once the dialog is drawn.
        std::this_thread::sleep_for(500ms);
        for (const auto& [key, modifier] : keys) {
            ASSERT_TRUE(ZelTest::PressKeyIn(title, key, modifier)) << key;
        }
    }
    // Waits for the condition while the editor runs; whether it holds.
    bool WhileRunning(const std::function<bool()>& condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + 120s;
        while (!condition() && program_->IsRunning() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(50ms);
        }
        return condition();
    }
    // Ctrl+Q, then the exit status, once the editor is still running.
    void QuitWithStatusZero()
    {
        if (!program_->IsRunning()) {
            ADD_FAILURE() << "ended with " << program_->WaitForExitCode(1s) << ": " << Transcript();
            return;
        }
        ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
        EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
    }

    static inline std::unique_ptr<ZelTest::PrivateDisplay> display_;
    ZelTest::TempDir dir_;
    PravionProgram::FreshHome home_{dir_.path()};
    std::optional<ZelTest::ChildProcess> program_;
};

// The pictures of the viewable child windows of the editor's window: the
// editing views each have an X window of their own, drawn by the engine.
std::vector<ZelTest::CapturedWindow> CaptureViewWindows(std::vector<std::pair<int, int>>* origins = nullptr,
                                                        std::vector<Window>* windows = nullptr)
{
    std::vector<ZelTest::CapturedWindow> views;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return views;
    }
    XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
    std::vector<Window> pending{ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), "Zelkor Mirovane")};
    const Window top = pending.front();
    while (top != 0 && !pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        XWindowAttributes attributes{};
        if (window != top && XGetWindowAttributes(display, window, &attributes) != 0 &&
            attributes.map_state == IsViewable && attributes.width >= 50 && attributes.height >= 50) {
            ZelTest::CapturedWindow shot;
            shot.width = attributes.width;
            shot.height = attributes.height;
            shot.pixels = ZelTest::Detail::ReadImage(display, window, shot.width, shot.height);
            if (!shot.Empty()) {
                views.push_back(std::move(shot));
                if (windows != nullptr) {
                    windows->push_back(window);
                }
                if (origins != nullptr) {
                    int x = 0;
                    int y = 0;
                    Window child = 0;
                    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
                    origins->emplace_back(x, y);
                }
            }
        }
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, window, &root, &up, &children, &count) != 0) {
            pending.insert(pending.end(), children, children + count);
            if (children != nullptr) {
                XFree(children);
            }
        }
    }
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return views;
}

bool Near(const ZelTest::Bgra& pixel, int r, int g, int b)
{
    const auto near = [](int value, int wanted) { return std::abs(value - wanted) <= 3; };
    return near(pixel.r, r) && near(pixel.g, g) && near(pixel.b, b);
}

// The output view as the engine draws it: its clear colour around the
// shown group's canvas.
bool IsTheOutputView(const ZelTest::CapturedWindow& view)
{
    return Near(view.At(2, 2), 51, 58, 67) && !Near(view.At(view.width / 4, view.height / 2), 51, 58, 67);
}

// The pixels of the middle of the canvas, which the fixture's surface
// covers, that are neither the bare canvas nor the clear colour: the
// surface's picture or its name.
int SurfacePixels(const ZelTest::CapturedWindow& view)
{
    int count = 0;
    for (int y = view.height / 3; y < view.height * 2 / 3; ++y) {
        for (int x = view.width / 3; x < view.width * 2 / 3; ++x) {
            const ZelTest::Bgra& pixel = view.At(x, y);
            count += !Near(pixel, 0, 0, 0) && !Near(pixel, 51, 58, 67) ? 1 : 0;
        }
    }
    return count;
}

// The output view once the engine drew the shown group's surfaces into it,
// within a minute: its picture, where it lies on the screen and its window.
bool WaitForOutputView(ZelTest::CapturedWindow& view, std::pair<int, int>& origin, Window* window = nullptr)
{
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
        std::vector<std::pair<int, int>> origins;
        std::vector<Window> windows;
        std::vector<ZelTest::CapturedWindow> views = CaptureViewWindows(&origins, &windows);
        for (size_t i = 0; i < views.size(); ++i) {
            if (IsTheOutputView(views[i]) && SurfacePixels(views[i]) > 20) {
                view = std::move(views[i]);
                origin = origins[i];
                if (window != nullptr) {
                    *window = windows[i];
                }
                return true;
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    return false;
}

// The shown group's canvas in a view's picture: what is not the clear colour
// along its middle row and column.
struct PixelBox {
    int left = 0;
    int top = 0;
    int right = -1;
    int bottom = -1;
    bool Empty() const { return right <= left || bottom <= top; }
};

PixelBox CanvasOf(const ZelTest::CapturedWindow& view)
{
    PixelBox box;
    const auto clear = [&](int x, int y) { return Near(view.At(x, y), 51, 58, 67); };
    for (box.left = 0; box.left < view.width && clear(box.left, view.height / 2); ++box.left) {
    }
    for (box.right = view.width - 1; box.right > box.left && clear(box.right, view.height / 2); --box.right) {
    }
    for (box.top = 0; box.top < view.height && clear(view.width / 2, box.top); ++box.top) {
    }
    for (box.bottom = view.height - 1; box.bottom > box.top && clear(view.width / 2, box.bottom); --box.bottom) {
    }
    return box;
}

// A surface's output side as the saved mapping holds it.
struct SavedRectangle {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float rotation = 0.0f;
    bool found = false;
};

SavedRectangle SavedOutputSide(const fs::path& mapping, const char* name)
{
    SavedRectangle saved;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(mapping.string().c_str()) != tinyxml2::XML_SUCCESS) {
        return saved;
    }
    std::vector<const tinyxml2::XMLElement*> pending{document.RootElement()};
    while (!pending.empty()) {
        const tinyxml2::XMLElement* element = pending.back();
        pending.pop_back();
        if (element == nullptr) {
            continue;
        }
        const char* type = element->Attribute("TYPE");
        const char* own = element->Attribute("NAME");
        if (std::string(element->Name()) == "VIRTUAL_SCREEN" && type != nullptr && std::string(type) == "Output" &&
            own != nullptr && std::string(own) == name) {
            for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
                 child = child->NextSiblingElement()) {
                if (const tinyxml2::XMLElement* size = child->FirstChildElement("SIZE")) {
                    saved = {size->FloatAttribute("X"), size->FloatAttribute("Y"), size->FloatAttribute("WIDTH"),
                             size->FloatAttribute("HEIGHT"), size->FloatAttribute("ROTATION"), true};
                }
                if (std::string(child->Name()) == "SIZE") {
                    saved = {child->FloatAttribute("X"), child->FloatAttribute("Y"), child->FloatAttribute("WIDTH"),
                             child->FloatAttribute("HEIGHT"), child->FloatAttribute("ROTATION"), true};
                }
            }
            return saved;
        }
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            pending.push_back(child);
        }
    }
    return saved;
}

} // namespace

TEST_F(MirovaneProgramTest, LoadsTheLibrarysMappingAndWritesItBackOnSaveAndOnQuit)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    EXPECT_NE(ZelTest::ReadFileBytes(Log()).find("Load current mapping..."), std::string::npos) << Transcript();
    ASSERT_TRUE(WaitForWindow());

    ZelTest::CapturedWindow shot;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (shot.width == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        shot = ZelTest::CaptureWindowTitled("Zelkor Mirovane");
    }
    EXPECT_EQ(shot.width, 1242);
    EXPECT_EQ(shot.height, 848);
    // The dark look: the window's background colour at the tool bar's left.
    if (shot.width > 0) {
        const ZelTest::Bgra& corner = shot.At(2, 40);
        EXPECT_LT(int(corner.r) + corner.g + corner.b, 3 * 80);
        std::this_thread::sleep_for(1s);
        KeepScreenshot(ZelTest::CaptureWindowTitled("Zelkor Mirovane"), "mirovane-editor.png");
    }

    // The fixture's surfaces survive the round trip through the editor.
    fs::remove(Mapping());
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "s", "Control_L"));
    ASSERT_TRUE(WaitForFile(Mapping())) << Transcript();
    std::this_thread::sleep_for(200ms);
    EXPECT_NE(ZelTest::ReadFileBytes(Mapping()).find("<VIRTUAL_SCREEN_SET"), std::string::npos);

    fs::remove(Mapping());
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
    EXPECT_TRUE(fs::exists(Mapping()));
    EXPECT_NE(ZelTest::ReadFileBytes(Mapping()).find("<OUTPUTMANAGER VERSION=\"2\""), std::string::npos);
    // The settings store of the media-server mode.
    EXPECT_TRUE(fs::exists(home_.Config() / "Zelkor" / "Mirovane.conf"));
}

namespace {

// A row icon of the output tree as drawn: its opaque pixels, and the
// clear ones between them, where the row's background shows.
struct RowIcon {
    explicit RowIcon(const char* name)
        : picture(QString::fromLatin1(MIROVANE_RESOURCES_DIR "/bitmaps/Bin/bitmaps/%1.png").arg(QLatin1String(name)))
    {
        // Read once: the searches try the icon at every place of a window.
        for (int j = 0; j < picture.height(); ++j) {
            for (int i = 0; i < picture.width(); ++i) {
                const QRgb want = picture.pixel(i, j);
                if (qAlpha(want) == 255) {
                    opaque.push_back({i, j, qRed(want), qGreen(want), qBlue(want)});
                } else if (qAlpha(want) == 0) {
                    clear.push_back({i, j, 0, 0, 0});
                }
            }
        }
        oneColour = std::all_of(opaque.begin(), opaque.end(), [&](const Opaque& pixel) {
            return pixel.r == opaque.front().r && pixel.g == opaque.front().g && pixel.b == opaque.front().b;
        });
    }
    // An icon of one colour also matches anywhere in an area of that colour
    // (a white text field of the settings): such an icon is there only where
    // most of its clear pixels show something else.
    bool At(const ZelTest::CapturedWindow& shot, int x, int y) const
    {
        if (opaque.empty()) {
            return false;
        }
        for (const Opaque& pixel : opaque) {
            if (!Near(shot.At(x + pixel.x, y + pixel.y), pixel.r, pixel.g, pixel.b)) {
                return false;
            }
        }
        if (!oneColour) {
            return true;
        }
        const Opaque& colour = opaque.front();
        size_t alike = 0;
        for (const Opaque& pixel : clear) {
            alike += Near(shot.At(x + pixel.x, y + pixel.y), colour.r, colour.g, colour.b) ? 1 : 0;
        }
        return alike * 2 < clear.size();
    }
    struct Opaque {
        int x, y, r, g, b;
    };
    QImage picture;
    std::vector<Opaque> opaque;
    std::vector<Opaque> clear;
    bool oneColour = false;
};

// A row the tree shows: 'G' for a group row, 'S' for a surface row, with
// the place of its icon in the window.
struct TreeRow {
    char kind;
    int x;
    int y;
};

// The tree read back from the window's picture: group rows by their
// switch icon, surface rows by their eye, from the top down.
std::vector<TreeRow> ReadTree(const ZelTest::CapturedWindow& shot)
{
    static const RowIcon group[] = {RowIcon("activateGroupButton-off"), RowIcon("activateGroupButton-on")};
    static const RowIcon surface[] = {RowIcon("surfaceVisible-off"), RowIcon("surfaceVisible-on")};
    std::vector<TreeRow> rows;
    for (int y = 0; y + 16 < shot.height; ++y) {
        for (int x = 0; x + 16 < shot.width; ++x) {
            const bool isGroup = group[0].At(shot, x, y) || group[1].At(shot, x, y);
            if (isGroup || surface[0].At(shot, x, y) || surface[1].At(shot, x, y)) {
                rows.push_back({isGroup ? 'G' : 'S', x, y});
            }
        }
    }
    return rows;
}

std::string Places(const std::vector<TreeRow>& rows)
{
    std::string places;
    for (const TreeRow& row : rows) {
        places += std::string(1, row.kind) + "(" + std::to_string(row.x) + "," + std::to_string(row.y) + ") ";
    }
    return places;
}

std::string Shape(const std::vector<TreeRow>& rows)
{
    std::string shape;
    for (const TreeRow& row : rows) {
        shape += row.kind;
    }
    return shape;
}

// The place of the window's top left corner on the screen.
bool WindowOrigin(const std::string& title, int& x, int& y)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const Window window = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), title);
    Window child = 0;
    const bool found = window != 0 &&
                       XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child) != 0;
    XCloseDisplay(display);
    return found;
}

// The groups of a saved mapping, each as its name, its output names and
// its surface names (output sides), in the file's order.
struct SavedGroup {
    std::string name;
    std::vector<std::string> outputs;
    std::vector<std::string> surfaces;
    bool operator==(const SavedGroup&) const = default;
};

std::vector<SavedGroup> ReadSavedGroups(const fs::path& file)
{
    std::vector<SavedGroup> groups;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(file.string().c_str()) != tinyxml2::XML_SUCCESS) {
        return groups;
    }
    const tinyxml2::XMLElement* mapping = document.FirstChildElement("MIROVANE");
    mapping = mapping != nullptr ? mapping->FirstChildElement("OUTPUTMANAGER") : nullptr;
    mapping = mapping != nullptr ? mapping->FirstChildElement("MAPPING") : nullptr;
    for (const tinyxml2::XMLElement* group = mapping != nullptr ? mapping->FirstChildElement("OUTPUT_GROUP") : nullptr;
         group != nullptr; group = group->NextSiblingElement("OUTPUT_GROUP")) {
        SavedGroup saved{group->Attribute("NAME") != nullptr ? group->Attribute("NAME") : "", {}, {}};
        for (const auto* output = group->FirstChildElement("OUTPUT"); output != nullptr;
             output = output->NextSiblingElement("OUTPUT")) {
            saved.outputs.emplace_back(output->Attribute("Name") != nullptr ? output->Attribute("Name") : "");
        }
        // One set per surface: its output and its sampling side.
        for (const auto* set = group->FirstChildElement("VIRTUAL_SCREEN_SET"); set != nullptr;
             set = set->NextSiblingElement("VIRTUAL_SCREEN_SET")) {
            for (const auto* surface = set->FirstChildElement("VIRTUAL_SCREEN"); surface != nullptr;
                 surface = surface->NextSiblingElement("VIRTUAL_SCREEN")) {
                if (surface->Attribute("TYPE", "Output") != nullptr && surface->Attribute("NAME") != nullptr) {
                    saved.surfaces.emplace_back(surface->Attribute("NAME"));
                }
            }
        }
        groups.push_back(std::move(saved));
    }
    return groups;
}

// The tree of the running editor, driven with the pointer of the X server.
class OutputTreeDriver {
public:
    // The rows once the tree shows that shape, within the time.
    std::vector<TreeRow> WaitForShape(const std::string& shape, std::chrono::seconds time = 60s)
    {
        const auto deadline = std::chrono::steady_clock::now() + time;
        do {
            rows = ReadTree(ZelTest::CaptureWindowTitled(kTitle));
            if (Shape(rows) == shape) {
                return rows;
            }
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return rows;
    }
    // A point of the row's name, or of its upper or lower quarter.
    QPoint Name(const TreeRow& row, int dy = 0) const { return {origin_.x() + row.x + 60, origin_.y() + row.y + 8 + dy}; }
    QPoint Upper(const TreeRow& row) const { return Name(row, -12); }
    QPoint Lower(const TreeRow& row) const { return Name(row, 12); }

    bool Ready() { return pointer_.IsOpen() && WindowOrigin(kTitle, origin_.rx(), origin_.ry()); }
    void Click(QPoint at, unsigned int button = 1)
    {
        pointer_.MoveTo(at.x(), at.y());
        std::this_thread::sleep_for(200ms);
        pointer_.Button(button, true);
        std::this_thread::sleep_for(100ms);
        pointer_.Button(button, false);
        std::this_thread::sleep_for(500ms);
    }
    // Pressed on one point, moved in small steps, let go on the other.
    void Drag(QPoint from, QPoint to)
    {
        pointer_.MoveTo(from.x(), from.y());
        std::this_thread::sleep_for(200ms);
        pointer_.Button(1, true);
        std::this_thread::sleep_for(200ms);
        constexpr int kSteps = 20;
        for (int i = 1; i <= kSteps; ++i) {
            pointer_.MoveTo(from.x() + (to.x() - from.x()) * i / kSteps, from.y() + (to.y() - from.y()) * i / kSteps);
            std::this_thread::sleep_for(40ms);
        }
        // The drag's own loop may start late on a busy machine: it learns
        // the place under the pointer from moves it sees itself.
        for (int i = 0; i < 10; ++i) {
            std::this_thread::sleep_for(100ms);
            pointer_.MoveTo(to.x() + i % 2, to.y());
        }
        std::this_thread::sleep_for(300ms);
        pointer_.Button(1, false);
        std::this_thread::sleep_for(500ms);
    }
    void Key(const char* name) { pointer_.Key(name); }
    // The pointer away from every row, so that none is drawn hovered.
    void Park() { pointer_.MoveTo(origin_.x() + 2, origin_.y() + 2); }
    // Drags until the tree shows that shape: a drag whose start a busy
    // machine let pass unseen is made again, up to three times.
    std::vector<TreeRow> DragUntil(QPoint from, QPoint to, const std::string& shape)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            Drag(from, to);
            if (Shape(WaitForShape(shape, 15s)) == shape) {
                return rows;
            }
        }
        return rows;
    }

    static constexpr const char* kTitle = "Zelkor Mirovane";
    std::vector<TreeRow> rows;

private:
    ZelTest::XPointer pointer_;
    QPoint origin_;
};

// Picks "Surface 2", the wall's top surface, in the tree of the editor
// started on the version-2 mapping.
void PickTheWallsTopSurface()
{
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());
    const std::vector<TreeRow> rows = tree.WaitForShape("GGSSSGS");
    ASSERT_EQ(Shape(rows), "GGSSSGS") << Places(rows);
    tree.Click(tree.Name(rows[2]));
}

} // namespace

// File > Import through the toolkit's file dialog, which opens in the home
// folder, in every locale and folder name: the chosen archive's mapping
// becomes the library's, and the editor quits cleanly.
TEST_F(MirovaneProgramTest, AMappingIsImportedFromAFolderOfAnyNameInEveryLocale)
{
    const std::string mapping =
        ZelTest::ReadFileBytes(fs::path(MIROVANE_MAPPING_FIXTURES) / "Mappings" / "Version2.xml");
    ASSERT_NE(mapping.find("NAME=\"Surface 4\""), std::string::npos);
    InEveryLocaleAndFolder([&](const char* locale) {
        ASSERT_NO_FATAL_FAILURE(ZelTest::WriteZipArchive(home_.Home() / "show.qoxp", {{"Mapping.xml", mapping}}));
        ASSERT_NO_FATAL_FAILURE(Start({{"LC_ALL", locale}}));
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
        ASSERT_TRUE(WaitForWindow());
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "o", "Control_L"));
        ASSERT_NO_FATAL_FAILURE(TypeIntoFileDialog(
            "Open File", {{"s", nullptr}, {"h", nullptr}, {"o", nullptr}, {"w", nullptr}, {"period", nullptr},
                          {"q", nullptr}, {"o", nullptr}, {"x", nullptr}, {"p", nullptr}, {"Return", nullptr}}))
            << Transcript();
        EXPECT_TRUE(WhileRunning([&] {
            return ZelTest::ReadFileBytes(Mapping()).find("NAME=\"Surface 4\"") != std::string::npos;
        })) << Transcript();
        QuitWithStatusZero();
    });
}

// File > Export through the toolkit's file dialog to "~/out.qoxp", in every
// locale and folder name: the archive is written into the home under that
// name, nothing else is made there, and the editor quits cleanly.
TEST_F(MirovaneProgramTest, AMappingIsExportedIntoAFolderOfAnyNameInEveryLocale)
{
    InEveryLocaleAndFolder([&](const char* locale) {
        fs::create_directories(Mapping().parent_path());
        fs::copy_file(fs::path(MIROVANE_MAPPING_FIXTURES) / "Mappings" / "Version2.xml", Mapping());
        ASSERT_NO_FATAL_FAILURE(Start({{"LC_ALL", locale}}));
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
        ASSERT_TRUE(WaitForWindow());
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "s", {"Control_L", "Shift_L"}));
        ASSERT_NO_FATAL_FAILURE(TypeIntoFileDialog(
            "Save File", {{"asciitilde", "Shift_L"}, {"slash", nullptr}, {"o", nullptr}, {"u", nullptr},
                          {"t", nullptr}, {"period", nullptr}, {"q", nullptr}, {"o", nullptr}, {"x", nullptr},
                          {"p", nullptr}, {"Return", nullptr}}))
            << Transcript();
        const fs::path archive = home_.Home() / "out.qoxp";
        const auto written = [&] {
            const std::string bytes = ZelTest::ReadFileBytes(archive);
            return bytes.starts_with("PK\x03\x04") && bytes.find("Mapping.xml") != std::string::npos;
        };
        EXPECT_TRUE(WhileRunning(written)) << Transcript();
        QuitWithStatusZero();
        std::vector<std::string> made;
        for (const fs::directory_entry& entry : fs::directory_iterator(home_.Home())) {
            if (entry.is_regular_file()) {
                made.push_back(entry.path().filename().string());
            }
        }
        EXPECT_EQ(made, std::vector<std::string>{"out.qoxp"});
    });
}

// A surface's mask picture in a library under a name with an accent and
// under one with a byte that is not UTF-8, in the C locale and a UTF-8 one:
// the mapping's mask is read, also from a file of before that holds the
// name's raw bytes; Ctrl+S and the quit write its path back well-formed,
// the name as shown and its bytes beside it, and the editor ends with
// status 0; the next start finds the mask again in what was written.
TEST_F(MirovaneProgramTest, AMaskPictureOfAnyNameLoadsAndIsSavedAsTheFileSystemHoldsItInEveryLocale)
{
    const std::string mapping =
        ZelTest::ReadFileBytes(fs::path(MIROVANE_MAPPING_FIXTURES) / "Mappings" / "Version2.xml");
    const std::string gone = "path=\"/gone/mask.png\"";
    ASSERT_NE(mapping.find(gone), std::string::npos);
    InEveryLocaleAndFolder([&](const char* locale) {
        const fs::path mask = Root() / "255_Masks" / "masque.png";
        fs::create_directories(mask.parent_path());
        fs::copy_file(fs::path(MIROVANE_RESOURCES_DIR "/bitmaps/Bin/bitmaps/surfaceVisible-on.png"), mask);
        const std::string named = "path=\"" + mask.string() + "\"";
        std::string ours = mapping;
        ours.replace(ours.find(gone), gone.size(), named);
        fs::create_directories(Mapping().parent_path());
        ASSERT_TRUE(ZelTest::WriteFileBytes(Mapping(), ours));
        ASSERT_NO_FATAL_FAILURE(Start({{"LC_ALL", locale}}));
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
        ASSERT_TRUE(WaitForWindow());
        std::this_thread::sleep_for(1s);
        fs::remove(Mapping());
        ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "s", "Control_L"));
        ASSERT_TRUE(WaitForFile(Mapping())) << Transcript();
        std::this_thread::sleep_for(200ms);
        const std::wstring wide = Zel::WidePath(mask);
        std::string saved = "path=\"" + Zel::FileNameBytes(Zel::ShownFileName(wide)) + "\"";
        if (Zel::ShownFileName(wide) != wide) {
            saved += " path_BYTES=\"" + Zel::EscapedFileNameBytes(wide) + "\"";
        }
        EXPECT_NE(ZelTest::ReadFileBytes(Mapping()).find(saved), std::string::npos) << ZelTest::ReadFileBytes(Mapping());
        QuitWithStatusZero();
        EXPECT_NE(ZelTest::ReadFileBytes(Mapping()).find(saved), std::string::npos);
        EXPECT_EQ(std::system(("xmllint --noout '" + Mapping().string() + "'").c_str()), 0);
        // The fixture's other pictures are gone: only the mask's name counts.
        const std::string log = ZelTest::ReadFileBytes(Log());
        EXPECT_NE(log.find("Could not open file /gone/test screen.png"), std::string::npos) << log;
        EXPECT_EQ(log.find("masque.png"), std::string::npos) << log;
        EXPECT_EQ(Transcript().find("Sanitizer"), std::string::npos) << Transcript();
        fs::remove(Log());
        ASSERT_NO_FATAL_FAILURE(Start({{"LC_ALL", locale}}));
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
        ASSERT_TRUE(WaitForWindow());
        std::this_thread::sleep_for(1s);
        QuitWithStatusZero();
        EXPECT_EQ(ZelTest::ReadFileBytes(Log()).find("masque.png"), std::string::npos) << ZelTest::ReadFileBytes(Log());
    });
}

TEST_F(MirovaneProgramTest, TheEngineDrawsTheEditingViewsOfTheMainWindow)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    ASSERT_TRUE(WaitForWindow());
    // The start selects the tree's first group, the server's own display:
    // a surface of the fixture's wall is picked in the tree.
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());
    const std::vector<TreeRow> rows = tree.WaitForShape("GGSSSGS");
    ASSERT_EQ(Shape(rows), "GGSSSGS") << Places(rows);
    tree.Click(tree.Name(rows[2]));

    // The surfaces page shows the sampling and the output view, the latter
    // with the wall; the correction view waits on the hidden display page.
    std::vector<ZelTest::CapturedWindow> views;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    const auto output = [&] { return std::find_if(views.begin(), views.end(), IsTheOutputView); };
    const auto drawn = [&] { return output() != views.end() && SurfacePixels(*output()) > 20; };
    while (!drawn() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(100ms);
        views = CaptureViewWindows();
    }
    EXPECT_GE(views.size(), 2u);
    std::string seen;
    for (const ZelTest::CapturedWindow& view : views) {
        const ZelTest::Bgra& corner = view.At(2, 2);
        const ZelTest::Bgra& inside = view.At(view.width / 4, view.height / 2);
        seen += std::to_string(view.width) + "x" + std::to_string(view.height) + " corner " +
                std::to_string(corner.r) + "," + std::to_string(corner.g) + "," + std::to_string(corner.b) +
                " canvas " + std::to_string(inside.r) + "," + std::to_string(inside.g) + "," +
                std::to_string(inside.b) + " surface " + std::to_string(SurfacePixels(view)) + "\n";
    }
    EXPECT_TRUE(drawn()) << seen;
    const std::string log = ZelTest::ReadFileBytes(Log());
    EXPECT_EQ(log.find("did not start"), std::string::npos) << log;
    EXPECT_NE(log.find("Engine:: engine thread"), std::string::npos) << log;

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

TEST_F(MirovaneProgramTest, WithoutAMappingMakesOneGroupPerDisplay)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
    ASSERT_TRUE(WaitForWindow());
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
    const std::string saved = ZelTest::ReadFileBytes(Mapping());
    EXPECT_NE(saved.find("<OUTPUT_GROUP"), std::string::npos) << saved;
}

TEST_F(MirovaneProgramTest, AStartWithoutAGPUServiceExitsWithMinusOneBeforeTheEventLoop)
{
    // No driver for the GPU service's EGL: its start fails.
    ASSERT_NO_FATAL_FAILURE(Start({{"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/none.json"},
                                   {"__EGL_VENDOR_LIBRARY_DIRS", "/nonexistent"}}));
    ASSERT_TRUE(AnswerBox("Error: Could not launch application!", "Return")) << Transcript();
    const std::optional<int> status = program_->Wait(60s);
    ASSERT_TRUE(status.has_value()) << Transcript();
    ASSERT_TRUE(WIFEXITED(*status)) << Transcript();
    EXPECT_EQ(WEXITSTATUS(*status), 255) << Transcript();
    const std::string log = ZelTest::ReadFileBytes(Log());
    EXPECT_NE(log.find("Application: FATAL ERROR intializing GPUService! Insufficient Hardware! Update Video drivers!"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Launched engine"), std::string::npos);
}

namespace {

// The editor's program in a tree of the test's own, beside a resource folder
// whose mode file the test writes (content null: no mode file).
class MirovaneModeProgramTest : public MirovaneProgramTest {
protected:
    void InstallProgram(const char* mode)
    {
        const fs::path built = ZEL_MIROVANE_PATH;
        const fs::path bin = dir_.path() / "tree" / "bin";
        const fs::path share = dir_.path() / "tree" / "share" / "Mirovane";
        fs::create_directories(bin);
        fs::create_directories(share);
        for (const char* name : {"Mirovane", "crashpad_handler"}) {
            std::error_code error;
            fs::create_hard_link(built.parent_path() / name, bin / name, error);
            if (error)
                fs::copy_file(built.parent_path() / name, bin / name);
        }
        fs::copy_file(built.parent_path().parent_path() / "share" / "Mirovane" / "shaders.dat", share / "shaders.dat");
        if (mode != nullptr)
            std::ofstream(share / "mode.xml") << mode;
        program_path_ = bin / "Mirovane";
    }
    void StartInstalled()
    {
        program_.emplace(std::vector<std::string>{program_path_.string()},
                         home_.Environment({{"QT_QPA_PLATFORM", "xcb"}}), Output().string());
        ASSERT_TRUE(program_->Started());
    }
    // Started with that mode file, up to its window, then quit by its key.
    void RunInstalledUntilQuit(const char* mode)
    {
        ASSERT_NO_FATAL_FAILURE(InstallProgram(mode));
        ASSERT_NO_FATAL_FAILURE(StartInstalled());
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
        ASSERT_TRUE(WaitForWindow());
        ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
        EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
    }
    // The exit status once the program has ended by itself.
    std::optional<int> ExitStatus()
    {
        const std::optional<int> status = program_->Wait(60s);
        if (!status || !WIFEXITED(*status))
            return std::nullopt;
        return WEXITSTATUS(*status);
    }
    fs::path OrvelleMapping() const { return home_.Data() / "Zelkor" / "Orvelle2" / "Mirovane" / "Mapping.xml"; }

    fs::path program_path_;
};

} // namespace

TEST_F(MirovaneProgramTest, TheLogNamesTheVersionAndTheStartUpStepsInOrder)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    const std::string log = ZelTest::ReadFileBytes(Log());
    const std::vector<std::string> steps{"Mirovane 1.3.4",
                                         "--------------------------------------",
                                         "Initialized QoxOutputManager",
                                         "Initialized preferences",
                                         "Initialized IPCManager",
                                         "Initialized QoxInputSourcePool",
                                         "Initialized QoxMaskSourcePool",
                                         "Initialized EngineAdapter",
                                         "Initialized EngineAdapterMessageGlue",
                                         "Initialized GUI",
                                         "Load current mapping...",
                                         "Default Fullscreen Surfaces",
                                         "Launched engine"};
    // The first lines are the name and version and the dashes (after the
    // log's own line on its writer thread, which it may put first).
    std::vector<std::string> messages = PravionProgram::LogMessages(log);
    if (!messages.empty() && messages.front().rfind("Async log thread started", 0) == 0)
        messages.erase(messages.begin());
    ASSERT_GE(messages.size(), 2u) << log;
    EXPECT_EQ(messages[0], steps[0]);
    EXPECT_EQ(messages[1], steps[1]);
    EXPECT_TRUE(PravionProgram::InOrder(log, steps));
    // The folder of the program's folder goes to the standard output.
    EXPECT_NE(Transcript().find(fs::path(ZEL_MIROVANE_PATH).parent_path().parent_path().string()), std::string::npos)
        << Transcript();
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

TEST_F(MirovaneModeProgramTest, AnEngineThatCannotStartShowsItsFailureInABoxAndTheEditorGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(InstallProgram("<mode value=\"Jyr\"/>"));
    // Without its shader archive the drawing layer cannot start.
    fs::remove(program_path_.parent_path().parent_path() / "share" / "Mirovane" / "shaders.dat");
    ASSERT_NO_FATAL_FAILURE(StartInstalled());
    ASSERT_TRUE(AnswerBox("Engine Failure!", "Return")) << Transcript();
    ASSERT_TRUE(WaitForWindow());
    // Each later launch of the start fails the same way and says so.
    for (int i = 0; i < 5; ++i) {
        std::this_thread::sleep_for(1s);
        if (ZelTest::IsWindowShown("Engine Failure!")) {
            EXPECT_TRUE(AnswerBox("Engine Failure!", "Return"));
        }
    }
    EXPECT_TRUE(program_->IsRunning());
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

TEST_F(MirovaneModeProgramTest, OvlWorksForTheVJProductWithItsOwnSettingsAndNeverAsksForTheLibrary)
{
    fs::remove(PravionProgram::PravionPreferencesFile(home_));
    ASSERT_NO_FATAL_FAILURE(RunInstalledUntilQuit("<mode value=\"Ovl\"/>"));
    EXPECT_TRUE(fs::exists(OrvelleMapping()));
    EXPECT_TRUE(fs::exists(home_.Config() / "Zelkor" / "MirovaneOvl.conf"));
    EXPECT_FALSE(fs::exists(home_.Config() / "Zelkor" / "Mirovane.conf"));
    EXPECT_EQ(ZelTest::ReadFileBytes(Log()).find("Pravion Library not found"), std::string::npos);
}

TEST_F(MirovaneModeProgramTest, AnUnknownCodeWorksForNeitherProduct)
{
    ASSERT_NO_FATAL_FAILURE(RunInstalledUntilQuit("<mode value=\"jyr\"/>"));
    // Mode 2: the VJ product's folder, not the media server's library.
    EXPECT_TRUE(fs::exists(OrvelleMapping()));
    EXPECT_FALSE(fs::exists(Mapping()));
    EXPECT_FALSE(fs::exists(home_.Config() / "Zelkor" / "MirovaneOvl.conf"));
    EXPECT_FALSE(fs::exists(home_.Config() / "Zelkor" / "Mirovane.conf"));
}

TEST_F(MirovaneModeProgramTest, ABadModeFileEndsTheStartWithItsBoxAndMinusOne)
{
    struct Case {
        const char* name;
        const char* content;
        const char* line;
    };
    const Case cases[] = {
        {"declaration", "<?xml version=\"1.0\"?>\n<mode value=\"Jyr\"/>", "Could not Get element from resource node"},
        {"missing", nullptr, "Could not specify Qox Mode to Ovl or Jyr due to missing resource file, Exiting"},
        {"broken", "<mode value=", "Could not parse XML file with Qox mode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(dir_.path() / "tree");
        fs::remove(Log());
        ASSERT_NO_FATAL_FAILURE(InstallProgram(c.content));
        ASSERT_NO_FATAL_FAILURE(StartInstalled());
        ASSERT_TRUE(AnswerBox("Mirovane", "Return")) << Transcript();
        EXPECT_EQ(ExitStatus(), std::optional<int>(255)) << Transcript();
        const std::string log = ZelTest::ReadFileBytes(Log());
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        EXPECT_EQ(log.find("Initialized"), std::string::npos) << log;
    }
}

TEST_F(MirovaneModeProgramTest, AMissingLibraryAsksAgainAfterACancelledChooserAndQuitEndsTheStart)
{
    fs::remove(PravionProgram::PravionPreferencesFile(home_));
    ASSERT_NO_FATAL_FAILURE(InstallProgram("<mode value=\"Jyr\"/>"));
    ASSERT_NO_FATAL_FAILURE(StartInstalled());
    // The box has no title of its own and is the only window: "Choose" is
    // its default, the chooser is cancelled, the box comes back and "Quit"
    // is its escape.
    ASSERT_TRUE(WaitForLog("Pravion Library not found")) << Transcript();
    ASSERT_TRUE(AnswerBox("", "Return")) << Transcript();
    ASSERT_TRUE(AnswerBox("working directory", "Escape")) << Transcript();
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (ZelTest::IsWindowShown("working directory") && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    ASSERT_TRUE(AnswerBox("", "Escape")) << Transcript();
    EXPECT_EQ(ExitStatus(), std::optional<int>(255)) << Transcript();
    const std::string log = ZelTest::ReadFileBytes(Log());
    EXPECT_NE(log.find("Cannot open Zelkor Pravion preferences"), std::string::npos) << log;
    EXPECT_NE(log.find("Pravion Library not found"), std::string::npos) << log;
    EXPECT_NE(log.find("Shutting down because Pravion libary is missing"), std::string::npos) << log;
    EXPECT_EQ(log.find("Initialized"), std::string::npos) << log;
}

TEST_F(MirovaneProgramTest, ForceCrashRecordsAReportBeforeTheGPUServiceAndEndsTheProgram)
{
    program_.emplace(std::vector<std::string>{ZEL_MIROVANE_PATH, "-forcecrash"},
                     home_.Environment({{"QT_QPA_PLATFORM", "xcb"}}), Output().string());
    ASSERT_TRUE(program_->Started());
    const std::optional<int> status = program_->Wait(60s);
    ASSERT_TRUE(status.has_value()) << Transcript();
    ASSERT_TRUE(WIFSIGNALED(*status)) << Transcript();
    EXPECT_EQ(WTERMSIG(*status), SIGABRT);
    std::vector<fs::path> reports;
    for (const fs::directory_entry& entry : fs::directory_iterator(Log().parent_path() / "crashlogs"))
        if (entry.path().filename().string().starts_with("crash-"))
            reports.push_back(entry.path());
    ASSERT_EQ(reports.size(), 1u);
    const std::string log = ZelTest::ReadFileBytes(Log());
    EXPECT_EQ(log.find("Initialized QoxOutputManager"), std::string::npos) << log;
}

TEST_F(MirovaneProgramTest, DraggedTreeRowsMoveASurfaceToAnotherGroupAndMergeAGroupEachOneUndoStep)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    ASSERT_TRUE(WaitForWindow());
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());
    // The group of the server's own display, without surfaces; "Wall" with
    // its two displays and three surfaces; the draft display with its one
    // surface. One-display groups do not show their display's row.
    const std::string shape = "GGSSSGS";
    std::vector<TreeRow> rows = tree.WaitForShape(shape);
    ASSERT_EQ(Shape(rows), shape) << Places(rows);
    const auto save = [this](const char* what) {
        fs::remove(Mapping());
        EXPECT_TRUE(ZelTest::PressKeyIn(OutputTreeDriver::kTitle, "s", "Control_L")) << what;
        EXPECT_TRUE(WaitForFile(Mapping())) << what;
        std::this_thread::sleep_for(300ms);
        return ReadSavedGroups(Mapping());
    };
    // The group that holds that display (a merge names its group anew).
    const auto holding = [](const std::vector<SavedGroup>& groups, const std::string& output) {
        const auto found = std::find_if(groups.begin(), groups.end(), [&](const SavedGroup& g) {
            return std::find(g.outputs.begin(), g.outputs.end(), output) != g.outputs.end();
        });
        return found != groups.end() ? *found : SavedGroup{};
    };
    const std::vector<SavedGroup> start = save("at the start");
    ASSERT_EQ(start.size(), 3u);
    ASSERT_EQ(holding(start, "Panel 1").outputs.size(), 2u);
    ASSERT_EQ(holding(start, "Draft OutPut").surfaces, std::vector<std::string>{"Surface 4"});

    // The draft's surface onto the upper half of the wall's top surface.
    tree.Click(tree.Name(rows[6]));
    rows = tree.DragUntil(tree.Name(rows[6]), tree.Upper(rows[2]), "GGSSSSG");
    ASSERT_EQ(Shape(rows), "GGSSSSG") << Places(rows);
    std::vector<SavedGroup> saved = save("after the surface moved");
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(holding(saved, "Panel 1").surfaces.size(), 4u);
    const std::vector<std::string> wallSurfaces = holding(saved, "Panel 1").surfaces;
    EXPECT_NE(std::find(wallSurfaces.begin(), wallSurfaces.end(), "Surface 4"), wallSurfaces.end());
    EXPECT_TRUE(holding(saved, "Draft OutPut").surfaces.empty());

    ASSERT_TRUE(ZelTest::PressKeyIn(OutputTreeDriver::kTitle, "z", "Control_L"));
    rows = tree.WaitForShape(shape);
    ASSERT_EQ(Shape(rows), shape) << Places(rows);
    EXPECT_EQ(save("after its undo"), start);

    // The server display's group dropped on the wall's row joins the wall.
    // Groups show in descending order of their names: the merged group,
    // named anew after its three displays ("A1 X1 X2 Group"), goes below
    // the draft's ("Draft Display 1").
    tree.Click(tree.Name(rows[0]));
    rows = tree.DragUntil(tree.Name(rows[0]), tree.Name(rows[1]), "GSGSSS");
    ASSERT_EQ(Shape(rows), "GSGSSS") << Places(rows);
    std::this_thread::sleep_for(500ms);
    KeepScreenshot(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle), "mirovane-output-tree.png");
    saved = save("after the merge");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(holding(saved, "Panel 1").outputs.size(), 3u);
    EXPECT_EQ(holding(saved, "Panel 1").surfaces.size(), 3u);

    ASSERT_TRUE(ZelTest::PressKeyIn(OutputTreeDriver::kTitle, "z", "Control_L"));
    rows = tree.WaitForShape(shape);
    EXPECT_EQ(Shape(rows), shape) << Places(rows);
    saved = save("after its undo");
    EXPECT_EQ(saved.size(), 3u);
    EXPECT_EQ(holding(saved, "Panel 1").outputs.size(), 2u);

    ASSERT_TRUE(ZelTest::PressKeyIn(OutputTreeDriver::kTitle, "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

TEST_F(MirovaneProgramTest, TheMouseMovesResizesAndTurnsASurfaceInTheOutputEditorAsThreeUndoSteps)
{
    ASSERT_NO_FATAL_FAILURE(StartWithOneEditableSurface());
    ASSERT_TRUE(WaitForWindow());
    // The start selects the tree's first group, the server's own display:
    // "Surface 2", the wall's top surface, is picked in the tree.
    ASSERT_NO_FATAL_FAILURE(PickTheWallsTopSurface());

    ZelTest::CapturedWindow view;
    std::pair<int, int> origin;
    ASSERT_TRUE(WaitForOutputView(view, origin));
    const PixelBox canvas = CanvasOf(view);
    ASSERT_FALSE(canvas.Empty());
    const double cw = canvas.right - canvas.left + 1;
    const double ch = canvas.bottom - canvas.top + 1;
    // Screen point of an identity-space point of the canvas.
    const auto screen = [&](double x, double y) {
        return std::pair<int, int>{origin.first + canvas.left + int(std::lround((x + 1.0) * 0.5 * cw)),
                                   origin.second + canvas.top + int(std::lround((1.0 - y) * 0.5 * ch))};
    };
    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    const auto drag = [&](std::pair<int, int> from, std::pair<int, int> to) {
        pointer.MoveTo(from.first, from.second);
        std::this_thread::sleep_for(200ms);
        pointer.Button(1, true);
        std::this_thread::sleep_for(200ms);
        for (int step = 1; step <= 10; ++step) {
            pointer.MoveTo(from.first + (to.first - from.first) * step / 10,
                           from.second + (to.second - from.second) * step / 10);
            std::this_thread::sleep_for(50ms);
        }
        std::this_thread::sleep_for(200ms);
        pointer.Button(1, false);
        std::this_thread::sleep_for(300ms);
    };
    // Each save replaces the file; the geometry is read from the new one.
    const auto save = [&]() {
        fs::remove(Mapping());
        EXPECT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "s", "Control_L"));
        EXPECT_TRUE(WaitForFile(Mapping()));
        std::this_thread::sleep_for(300ms);
        return SavedOutputSide(Mapping(), "Surface 2");
    };
    const SavedRectangle start{0.0f, 0.0f, 0.6f, 0.6f, 0.0f, true};

    // 1. A drag from the middle of the surface moves it right.
    drag(screen(0.0, 0.0), screen(0.4, 0.0));
    const SavedRectangle moved = save();
    ASSERT_TRUE(moved.found);
    EXPECT_NEAR(moved.x, 0.4f, 0.02f);
    EXPECT_NEAR(moved.y, 0.0f, 0.02f);
    EXPECT_NEAR(moved.width, 0.6f, 1e-4f);

    // 2. Its own right edge handle widens it; the left edge stays.
    drag(screen(moved.x + moved.width / 2, moved.y), screen(moved.x + moved.width / 2 + 0.1, moved.y));
    const SavedRectangle widened = save();
    EXPECT_NEAR(widened.width, moved.width + 0.1f, 0.01f);
    EXPECT_NEAR(widened.x - widened.width / 2, moved.x - moved.width / 2, 0.005f);
    EXPECT_NEAR(widened.height, moved.height, 1e-4f);

    // 3. The rotation handle, 15 screen pixels above the top edge's middle, turns it.
    std::pair<int, int> handle = screen(widened.x, widened.y + widened.height / 2);
    handle.second -= 15;
    const std::pair<int, int> turnTo{handle.first + int(0.35 * cw * widened.width), handle.second + 10};
    drag(handle, turnTo);
    const SavedRectangle turned = save();
    EXPECT_GT(std::fabs(turned.rotation), 0.2f);
    EXPECT_NEAR(turned.x, widened.x, 0.01f);

    // The view shows the surface at its new place and angle: the middle of
    // where it stood is bare canvas, its new middle is covered, and so is a
    // point of its turned corner that the unturned one does not reach.
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(WaitForOutputView(view, origin));
    const auto pixelAt = [&](double x, double y) {
        return view.At(canvas.left + int(std::lround((x + 1.0) * 0.5 * cw)),
                       canvas.top + int(std::lround((1.0 - y) * 0.5 * ch)));
    };
    const auto covered = [&](double x, double y) {
        const ZelTest::Bgra& pixel = pixelAt(x, y);
        return !Near(pixel, 0, 0, 0) && !Near(pixel, 51, 58, 67);
    };
    EXPECT_FALSE(covered(-0.2, 0.0)) << "the old place is uncovered";
    EXPECT_TRUE(covered(turned.x, turned.y));
    {
        // A point near the turned top-right corner, in screen proportions.
        const double hx = 0.45 * turned.width * 0.5 * cw;
        const double hy = 0.45 * turned.height * 0.5 * ch;
        const double c = std::cos(turned.rotation);
        const double sn = std::sin(turned.rotation);
        const double px = hx * c - hy * sn;
        const double py = hx * sn + hy * c;
        const double x = turned.x + px / (0.5 * cw);
        const double y = turned.y + py / (0.5 * ch);
        EXPECT_TRUE(covered(x, y)) << "the turned surface covers its own corner region";
    }

    // Exactly three steps: two undos leave the first move, the third brings
    // the saved geometry back and a fourth finds nothing more.
    const auto undo = [](int times) {
        for (int i = 0; i < times; ++i) {
            EXPECT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "z", "Control_L"));
            std::this_thread::sleep_for(300ms);
        }
    };
    undo(2);
    const SavedRectangle twice = save();
    EXPECT_NEAR(twice.x, moved.x, 1e-4f);
    EXPECT_NEAR(twice.width, moved.width, 1e-4f);
    EXPECT_NEAR(twice.rotation, 0.0f, 1e-5f);
    undo(2);
    const SavedRectangle back = save();
    EXPECT_NEAR(back.x, start.x, 1e-5f);
    EXPECT_NEAR(back.y, start.y, 1e-5f);
    EXPECT_NEAR(back.width, start.width, 1e-5f);
    EXPECT_NEAR(back.height, start.height, 1e-5f);
    EXPECT_NEAR(back.rotation, start.rotation, 1e-6f);

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

namespace {

// The place on the screen of the picture's first sight in the window's
// picture, or nothing.
std::optional<QPoint> FindIcon(const ZelTest::CapturedWindow& shot, const RowIcon& icon)
{
    for (int y = 0; y + icon.picture.height() < shot.height; ++y) {
        for (int x = 0; x + icon.picture.width() < shot.width; ++x) {
            if (icon.At(shot, x, y)) {
                return QPoint(x, y);
            }
        }
    }
    return std::nullopt;
}

// A click on the rectangle button of the group's row adds a surface to the
// display's one group: the tree then shows the group and that surface.
void AddASurfaceFromTheGroupsRow(OutputTreeDriver& tree)
{
    int wx = 0;
    int wy = 0;
    ASSERT_TRUE(WindowOrigin("Zelkor Mirovane", wx, wy));
    ASSERT_EQ(Shape(tree.WaitForShape("G")), "G") << Places(tree.rows);
    static const RowIcon addRectangle("addRectangleButton");
    std::optional<QPoint> add;
    const auto found = std::chrono::steady_clock::now() + 60s;
    while (!(add = FindIcon(ZelTest::CaptureWindowTitled("Zelkor Mirovane"), addRectangle)) &&
           std::chrono::steady_clock::now() < found) {
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(add.has_value());
    tree.Click({wx + add->x() + 8, wy + add->y() + 8});
    ASSERT_EQ(Shape(tree.WaitForShape("GS")), "GS") << Places(tree.rows);
}

// The pixels of the whole screen in the colour of the display labels.
int LabelPixelsOnTheScreen()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return 0;
    }
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    const std::vector<ZelTest::Bgra> pixels =
        ZelTest::Detail::ReadImage(display, DefaultRootWindow(display), width, height);
    XCloseDisplay(display);
    return int(std::count_if(pixels.begin(), pixels.end(), [](const ZelTest::Bgra& pixel) {
        return std::abs(pixel.r - 91) <= 3 && std::abs(pixel.g - 189) <= 3 && std::abs(pixel.b - 211) <= 3;
    }));
}

} // namespace

// The editor as a user meets it: a surface added from the tree and dragged
// in the output editor, the displays labelled, the mapping saved and the
// program quit, all through the X server's own input.
TEST_F(MirovaneProgramTest, ASurfaceIsAddedMovedSavedAndTheDisplaysAreLabelledBeforeQuitting)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
    ASSERT_TRUE(WaitForWindow());
    int wx = 0;
    int wy = 0;
    ASSERT_TRUE(WindowOrigin("Zelkor Mirovane", wx, wy));
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());

    // 1. The group row's rectangle button adds a surface to the display's group.
    ASSERT_NO_FATAL_FAILURE(AddASurfaceFromTheGroupsRow(tree));
    tree.Click(tree.Name(tree.rows[1]));

    const auto save = [&]() {
        fs::remove(Mapping());
        EXPECT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "s", "Control_L"));
        EXPECT_TRUE(WaitForFile(Mapping()));
        std::this_thread::sleep_for(300ms);
    };
    save();
    std::vector<SavedGroup> groups = ReadSavedGroups(Mapping());
    ASSERT_EQ(groups.size(), 1u);
    ASSERT_EQ(groups[0].surfaces.size(), 1u);
    const std::string name = groups[0].surfaces[0];
    const SavedRectangle added = SavedOutputSide(Mapping(), name.c_str());
    ASSERT_TRUE(added.found);

    // 2. Dragged from its middle in the output editor's view, it moves.
    ZelTest::CapturedWindow view;
    std::pair<int, int> origin;
    ASSERT_TRUE(WaitForOutputView(view, origin));
    const PixelBox canvas = CanvasOf(view);
    ASSERT_FALSE(canvas.Empty());
    const double cw = canvas.right - canvas.left + 1;
    const double ch = canvas.bottom - canvas.top + 1;
    const auto screen = [&](double x, double y) {
        return QPoint(origin.first + canvas.left + int(std::lround((x + 1.0) * 0.5 * cw)),
                      origin.second + canvas.top + int(std::lround((1.0 - y) * 0.5 * ch)));
    };
    tree.Drag(screen(added.x, added.y), screen(added.x + 0.3, added.y - 0.2));
    save();
    const SavedRectangle moved = SavedOutputSide(Mapping(), name.c_str());
    ASSERT_TRUE(moved.found);
    EXPECT_NEAR(moved.x, added.x + 0.3f, 0.03f);
    EXPECT_NEAR(moved.y, added.y - 0.2f, 0.03f);
    EXPECT_NEAR(moved.width, added.width, 1e-4f);
    std::this_thread::sleep_for(500ms);
    KeepScreenshot(ZelTest::CaptureWindowTitled("Zelkor Mirovane"), "mirovane-end-to-end.png");

    // 3. The "i" button of the display map, above the output tree on the
    // "Mapping Setup" page, labels the display for a while.
    const int before = LabelPixelsOnTheScreen();
    tree.Click({wx + 160, wy + 81});
    tree.Click({wx + 25, wy + 140});
    int labelled = 0;
    const auto shown = std::chrono::steady_clock::now() + 30s;
    while ((labelled = LabelPixelsOnTheScreen()) < before + 2000 && std::chrono::steady_clock::now() < shown) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_GE(labelled, before + 2000) << "the \"A1\" label over the display";
    const auto gone = std::chrono::steady_clock::now() + 30s;
    while (LabelPixelsOnTheScreen() > before + 200 && std::chrono::steady_clock::now() < gone) {
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_LE(LabelPixelsOnTheScreen(), before + 200) << "the label goes after its three seconds";

    // 4. Saved and quit: the file holds the moved surface, the settings are stored.
    save();
    EXPECT_NEAR(SavedOutputSide(Mapping(), name.c_str()).x, moved.x, 1e-4f);
    fs::remove(Mapping());
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
    groups = ReadSavedGroups(Mapping());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].surfaces, std::vector<std::string>{name});
    EXPECT_NEAR(SavedOutputSide(Mapping(), name.c_str()).x, moved.x, 1e-4f);
    const std::string settings = ZelTest::ReadFileBytes(home_.Config() / "Zelkor" / "Mirovane.conf");
    EXPECT_NE(settings.find("DisplayTopLeftPosition=true"), std::string::npos) << settings;
    EXPECT_NE(settings.find("GlobalFullScreen=false"), std::string::npos) << settings;
}

namespace {

// The output ids the saved mapping places in the arrangement of its group of
// two outputs, in their order.
std::vector<std::string> SavedWallArrangement(const fs::path& file)
{
    std::vector<std::string> ids;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(file.string().c_str()) != tinyxml2::XML_SUCCESS) {
        return ids;
    }
    const tinyxml2::XMLElement* mapping = document.FirstChildElement("MIROVANE");
    mapping = mapping != nullptr ? mapping->FirstChildElement("OUTPUTMANAGER") : nullptr;
    mapping = mapping != nullptr ? mapping->FirstChildElement("MAPPING") : nullptr;
    for (const tinyxml2::XMLElement* group = mapping != nullptr ? mapping->FirstChildElement("OUTPUT_GROUP") : nullptr;
         group != nullptr; group = group->NextSiblingElement("OUTPUT_GROUP")) {
        const tinyxml2::XMLElement* arrangement = group->FirstChildElement("SCREEN_ARRANGEMENT");
        std::vector<std::string> cells;
        for (const auto* cell = arrangement != nullptr ? arrangement->FirstChildElement("ARRANGEMENT") : nullptr;
             cell != nullptr; cell = cell->NextSiblingElement("ARRANGEMENT")) {
            cells.emplace_back(cell->Attribute("uid") != nullptr ? cell->Attribute("uid") : "");
        }
        if (cells.size() == 2) {
            ids = cells;
        }
    }
    return ids;
}

// The strip the display selection widget draws between two displays side
// by side: its left and right column and its middle row, in the window.
std::optional<QRect> DisplayStrip(const ZelTest::CapturedWindow& shot)
{
    const auto is = [&](int x, int y, uint8_t value) {
        const ZelTest::Bgra& p = shot.At(x, y);
        return p.r == value && p.g == value && p.b == value;
    };
    for (int x = 1; x + 14 < shot.width; ++x) {
        for (int y = 0; y < shot.height; ++y) {
            if (!is(x - 1, y, 49) || !is(x, y, 72)) {
                continue;
            }
            int right = x;
            while (right + 1 < shot.width && is(right + 1, y, 72)) {
                ++right;
            }
            if (right - x + 1 > 12 || right + 1 >= shot.width || !is(right + 1, y, 49)) {
                continue;
            }
            int bottom = y;
            while (bottom + 1 < shot.height && is(x - 1, bottom + 1, 49) && is(x, bottom + 1, 72)) {
                ++bottom;
            }
            if (bottom - y >= 20) {
                return QRect(QPoint(x, y), QPoint(right, bottom));
            }
        }
    }
    return std::nullopt;
}

} // namespace

TEST_F(MirovaneProgramTest, DraggingOneDisplayOfTheWallOntoTheOtherSwapsTheOutputsInTheSavedMapping)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    ASSERT_TRUE(WaitForWindow());
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());
    const std::vector<TreeRow> rows = tree.WaitForShape("GGSSSGS");
    ASSERT_EQ(Shape(rows), "GGSSSGS") << Places(rows);
    const auto save = [this] {
        fs::remove(Mapping());
        EXPECT_TRUE(ZelTest::PressKeyIn(OutputTreeDriver::kTitle, "s", "Control_L"));
        EXPECT_TRUE(WaitForFile(Mapping()));
        std::this_thread::sleep_for(300ms);
        return SavedWallArrangement(Mapping());
    };
    const std::vector<std::string> before = save();
    ASSERT_EQ(before.size(), 2u);

    // The wall's row: its two displays show side by side.
    tree.Click(tree.Name(rows[1]));
    std::optional<QRect> strip;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!(strip = DisplayStrip(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle))) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(strip.has_value());
    int x = 0;
    int y = 0;
    ASSERT_TRUE(WindowOrigin(OutputTreeDriver::kTitle, x, y));
    const QPoint origin(x, y);
    const QPoint left = origin + QPoint(strip->left() - 25, strip->center().y());
    const QPoint right = origin + QPoint(strip->right() + 25, strip->center().y());

    std::vector<std::string> after;
    // A drag whose start a busy machine let pass unseen is made again.
    for (int attempt = 0; attempt < 3 && after != std::vector<std::string>{before[1], before[0]}; ++attempt) {
        tree.Drag(left, right);
        after = save();
    }
    EXPECT_EQ(after, (std::vector<std::string>{before[1], before[0]}));
    tree.Click(left);
    std::this_thread::sleep_for(500ms);
    KeepScreenshot(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle), "mirovane-display-selection.png");
    ASSERT_TRUE(ZelTest::PressKeyIn(OutputTreeDriver::kTitle, "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

namespace {

// A surface's sampling side as the saved mapping holds it.
SavedRectangle SavedSamplingSide(const fs::path& mapping, const char* name)
{
    SavedRectangle saved;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(mapping.string().c_str()) != tinyxml2::XML_SUCCESS) {
        return saved;
    }
    std::vector<const tinyxml2::XMLElement*> pending{document.RootElement()};
    while (!pending.empty()) {
        const tinyxml2::XMLElement* element = pending.back();
        pending.pop_back();
        if (element == nullptr) {
            continue;
        }
        const char* type = element->Attribute("TYPE");
        const char* own = element->Attribute("NAME");
        if (std::string(element->Name()) == "VIRTUAL_SCREEN" && type != nullptr && std::string(type) == "Sampling" &&
            own != nullptr && std::string(own) == name) {
            std::vector<const tinyxml2::XMLElement*> inner{element};
            while (!inner.empty()) {
                const tinyxml2::XMLElement* at = inner.back();
                inner.pop_back();
                if (std::string(at->Name()) == "SIZE") {
                    return {at->FloatAttribute("X"), at->FloatAttribute("Y"), at->FloatAttribute("WIDTH"),
                            at->FloatAttribute("HEIGHT"), at->FloatAttribute("ROTATION"), true};
                }
                for (const tinyxml2::XMLElement* child = at->FirstChildElement(); child != nullptr;
                     child = child->NextSiblingElement()) {
                    inner.push_back(child);
                }
            }
            return saved;
        }
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement()) {
            pending.push_back(child);
        }
    }
    return saved;
}

// Pixels of the cropped picture, a red top over a green bottom, as the
// sampling view veils it over the canvas: at about a third of its
// brightness (the output view shows it at full brightness).
int Veiled(const ZelTest::CapturedWindow& view, bool red)
{
    int count = 0;
    for (const ZelTest::Bgra& pixel : view.pixels) {
        const int lit = red ? pixel.r : pixel.g;
        const int other = red ? pixel.g : pixel.r;
        count += lit > 60 && lit < 130 && other < 25 && pixel.b < 25 ? 1 : 0;
    }
    return count;
}

} // namespace

TEST_F(MirovaneProgramTest, ADoubleClickedSurfaceIsCroppedOnTheLivePictureAndItsCornerDragReshapesItsSampling)
{
    // The fixture with only "Surface 2" shown and unlocked; its sampling
    // side covers the middle half of the group's canvas.
    std::string mapping = Version2WithOnlySurface2();
    const std::string sampling = "ID=\"1596872793\"";
    const size_t side = mapping.find(sampling);
    ASSERT_NE(side, std::string::npos);
    const std::string whole = "<SIZE X=\"0\" Y=\"0\" WIDTH=\"2\" HEIGHT=\"2\" ROTATION=\"0\"/>";
    const size_t size = mapping.find(whole, side);
    ASSERT_NE(size, std::string::npos);
    mapping.replace(size, whole.size(), "<SIZE X=\"0\" Y=\"0\" WIDTH=\"1\" HEIGHT=\"1\" ROTATION=\"0\"/>");
    fs::create_directories(Mapping().parent_path());
    std::ofstream(Mapping()) << mapping;
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
    ASSERT_TRUE(WaitForWindow());

    // A media server on the editor's shared memory, whose zone of "Surface
    // 2" is published as a live picture at the size the editor asks for.
    ZelTest::StandInEditor server(MIROVANE_STAND_IN_MEDIA_SERVER);
    ASSERT_TRUE(server.Started());
    server.Send("connect");
    const auto deadline = [] { return std::chrono::steady_clock::now() + 60s; };
    for (auto until = deadline(); server.Send("poll") != "ok 1" && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(server.Send("poll"), "ok 1");
    const std::string zone = "1596872793";
    const auto zoneSize = [&](std::pair<int, int>& wh) {
        server.Send("poll");
        std::istringstream words(server.Send("sizes"));
        std::string word;
        while (words >> word) {
            if (word.rfind(zone + "=", 0) == 0 &&
                std::sscanf(word.c_str() + zone.size() + 1, "%dx%d", &wh.first, &wh.second) == 2) {
                return wh.first > 0 && wh.second > 0;
            }
        }
        return false;
    };
    std::pair<int, int> frame{0, 0};
    for (auto until = deadline(); !zoneSize(frame) && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_GT(frame.first, 0) << server.Send("sizes");
    Publisher publisher;
    const std::string name = "_" + std::to_string(server.Pid()) + "_" + zone;
    ASSERT_TRUE(publisher.Named(name));

    // "Surface 2" is picked in the tree: the sampling editor edits it.
    ASSERT_NO_FATAL_FAILURE(PickTheWallsTopSurface());
    // The sampling view once it shows the live picture veiled, and where it
    // lies on the screen.
    const auto samplingView = [&](ZelTest::CapturedWindow& view, std::pair<int, int>& origin) {
        const auto until = deadline();
        while (std::chrono::steady_clock::now() < until) {
            server.Send("poll");
            publisher.Frame(name, frame.first, frame.second, "FF0000", "00FF00");
            std::vector<std::pair<int, int>> origins;
            std::vector<ZelTest::CapturedWindow> views = CaptureViewWindows(&origins);
            int best = -1;
            for (size_t i = 0; i < views.size(); ++i) {
                if (Veiled(views[i], true) > 200 && Veiled(views[i], false) > 200) {
                    best = int(i);
                }
            }
            if (best >= 0) {
                view = std::move(views[size_t(best)]);
                origin = origins[size_t(best)];
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    ZelTest::CapturedWindow view;
    std::pair<int, int> origin;
    ASSERT_TRUE(samplingView(view, origin)) << "the sampling view never shows the live picture";
    const PixelBox canvas = CanvasOf(view);
    ASSERT_FALSE(canvas.Empty());
    const double cw = canvas.right - canvas.left + 1;
    const double ch = canvas.bottom - canvas.top + 1;
    const auto screen = [&](double x, double y) {
        return std::pair<int, int>{origin.first + canvas.left + int(std::lround((x + 1.0) * 0.5 * cw)),
                                   origin.second + canvas.top + int(std::lround((1.0 - y) * 0.5 * ch))};
    };
    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    // 1. A double click on the surface: the editor crops it (its model
    // starts cropping), and the view is reset.
    const std::pair<int, int> middle = screen(0.0, 0.0);
    pointer.MoveTo(middle.first, middle.second);
    std::this_thread::sleep_for(200ms);
    for (int click = 0; click < 2; ++click) {
        pointer.Button(1, true);
        pointer.Button(1, false);
    }
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(samplingView(view, origin));
    const PixelBox again = CanvasOf(view);
    EXPECT_NEAR(again.left, canvas.left, 2);
    EXPECT_NEAR(again.right, canvas.right, 2);

    {
        const ZelTest::Bgra& outside = view.At(canvas.left + int(std::lround(1.6 * 0.5 * cw)),
                                               canvas.top + int(std::lround(0.45 * 0.5 * ch)));
        EXPECT_LT(outside.r, 150) << "before the drag (0.6, 0.55) lies outside the area";
    }
    // 2. The top-right corner of its sampling area dragged up and right:
    // the bottom-left corner stays.
    const std::pair<int, int> from = screen(0.5, 0.5);
    const std::pair<int, int> to = screen(0.7, 0.6);
    pointer.MoveTo(from.first, from.second);
    std::this_thread::sleep_for(200ms);
    pointer.Button(1, true);
    std::this_thread::sleep_for(200ms);
    for (int step = 1; step <= 10; ++step) {
        pointer.MoveTo(from.first + (to.first - from.first) * step / 10, from.second + (to.second - from.second) * step / 10);
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(200ms);
    pointer.Button(1, false);
    std::this_thread::sleep_for(300ms);

    fs::remove(Mapping());
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "s", "Control_L"));
    ASSERT_TRUE(WaitForFile(Mapping()));
    std::this_thread::sleep_for(300ms);
    const SavedRectangle saved = SavedSamplingSide(Mapping(), "Surface 2");
    ASSERT_TRUE(saved.found);
    EXPECT_NEAR(saved.x - saved.width / 2, -0.5f, 0.01f);
    EXPECT_NEAR(saved.y - saved.height / 2, -0.5f, 0.01f);
    EXPECT_NEAR(saved.x + saved.width / 2, 0.7f, 0.02f);
    EXPECT_NEAR(saved.y + saved.height / 2, 0.6f, 0.02f);
    EXPECT_NEAR(saved.rotation, 0.0f, 1e-5f);

    // 3. The media server renders the reshaped zone at the size the editor
    // now asks for; the view shows the cropped picture bright over the
    // grown sampling area, veiled around it.
    ASSERT_TRUE(zoneSize(frame)) << server.Send("sizes");
    const auto pixelAt = [&](double x, double y) {
        return view.At(canvas.left + int(std::lround((x + 1.0) * 0.5 * cw)),
                       canvas.top + int(std::lround((1.0 - y) * 0.5 * ch)));
    };
    const auto bright = [&] { return pixelAt(0.6, 0.55).r > 200 && pixelAt(-0.3, -0.3).g > 200; };
    for (auto until = deadline(); !(samplingView(view, origin) && bright()) && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_TRUE(bright()) << "the grown area shows the picture: " << int(pixelAt(0.6, 0.55).r) << ","
                          << int(pixelAt(-0.3, -0.3).g);
    EXPECT_LT(pixelAt(0.85, 0.85).r, 150) << "outside the area the picture is veiled";
    KeepScreenshot(view, "mirovane-sampling-crop.png");

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

namespace {

// The display's canvas in the correction view: what is not the clear colour
// along a third of its height and width, off the box's edge handles.
PixelBox CorrectionCanvasOf(const ZelTest::CapturedWindow& view)
{
    PixelBox box;
    const auto clear = [&](int x, int y) { return Near(view.At(x, y), 51, 58, 67); };
    const int row = view.height / 3;
    const int column = view.width / 3;
    for (box.left = 0; box.left < view.width && clear(box.left, row); ++box.left) {
    }
    for (box.right = view.width - 1; box.right > box.left && clear(box.right, row); --box.right) {
    }
    for (box.top = 0; box.top < view.height && clear(column, box.top); ++box.top) {
    }
    for (box.bottom = view.height - 1; box.bottom > box.top && clear(column, box.bottom); --box.bottom) {
    }
    return box;
}

// The correction view drawn for an edited display: the view's clear colour
// around the display's black canvas, with the light box handle over the
// canvas's bottom-left corner.
bool IsTheCorrectionView(const ZelTest::CapturedWindow& view)
{
    if (!Near(view.At(2, 2), 51, 58, 67)) {
        return false;
    }
    const PixelBox canvas = CorrectionCanvasOf(view);
    if (canvas.Empty() || canvas.right - canvas.left < 100 || !Near(view.At(view.width / 2 + 20, view.height / 2 + 20), 0, 0, 0)) {
        return false;
    }
    int light = 0;
    for (int dy = -6; dy <= 6; ++dy) {
        for (int dx = -6; dx <= 6; ++dx) {
            const int x = std::clamp(canvas.left + dx, 0, view.width - 1);
            const int y = std::clamp(canvas.bottom + dy, 0, view.height - 1);
            const ZelTest::Bgra& pixel = view.At(x, y);
            light += pixel.r > 200 && pixel.g > 200 && pixel.b > 200 ? 1 : 0;
        }
    }
    return light > 10;
}

// The engine's full-screen window: a viewable top-level window as large as
// the screen, other than the editor's own; its picture and the window.
bool CaptureFullScreen(ZelTest::CapturedWindow& shot, Window* shown = nullptr)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
    const Window root = DefaultRootWindow(display);
    const Window editor = ZelTest::Detail::FindTitled(display, root, "Zelkor Mirovane");
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    Window up = 0;
    Window top = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool found = false;
    if (XQueryTree(display, root, &top, &up, &children, &count) != 0) {
        // Topmost first.
        for (unsigned i = count; i-- > 0 && !found;) {
            std::vector<Window> pending{children[i]};
            while (!pending.empty() && !found) {
                const Window window = pending.back();
                pending.pop_back();
                XWindowAttributes attributes{};
                if (window == editor || XGetWindowAttributes(display, window, &attributes) == 0 ||
                    attributes.map_state != IsViewable) {
                    continue;
                }
                if (attributes.width == width && attributes.height == height) {
                    shot.width = width;
                    shot.height = height;
                    shot.pixels = ZelTest::Detail::ReadImage(display, window, width, height);
                    found = !shot.Empty();
                    if (found && shown != nullptr) {
                        *shown = window;
                    }
                    continue;
                }
                Window r = 0;
                Window p = 0;
                Window* inner = nullptr;
                unsigned n = 0;
                if (XQueryTree(display, window, &r, &p, &inner, &n) != 0 && inner != nullptr) {
                    pending.insert(pending.end(), inner, inner + n);
                    XFree(inner);
                }
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found;
}

bool IsGrey(const ZelTest::Bgra& pixel)
{
    return pixel.r > 60 && std::abs(pixel.r - pixel.g) < 8 && std::abs(pixel.g - pixel.b) < 8;
}

bool IsDark(const ZelTest::Bgra& pixel) { return pixel.r < 20 && pixel.g < 20 && pixel.b < 20; }

} // namespace

TEST_F(MirovaneProgramTest, ADraggedCornerOfTheCorrectionGridWarpsTheFullScreenPictureAndOneUndoPutsItBack)
{
    // The display's group on in grey, with its display's correction on.
    ASSERT_NO_FATAL_FAILURE(StartWithTheDisplaysGroupOnInGrey(
        {{"<GEOMETRY_CORRECTION enabled=\"false\"", "<GEOMETRY_CORRECTION enabled=\"true\""}}));
    // The start selects the group, whose display the correction view edits.
    ZelTest::CapturedWindow view;
    std::pair<int, int> origin;
    const auto correctionView = [&] {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            std::vector<std::pair<int, int>> origins;
            std::vector<ZelTest::CapturedWindow> views = CaptureViewWindows(&origins);
            for (size_t i = 0; i < views.size(); ++i) {
                if (IsTheCorrectionView(views[i])) {
                    view = std::move(views[i]);
                    origin = origins[i];
                    return true;
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    ASSERT_TRUE(correctionView());
    const PixelBox canvas = CorrectionCanvasOf(view);
    const double cw = canvas.right - canvas.left + 1;
    const double ch = canvas.bottom - canvas.top + 1;
    const auto screen = [&](double x, double y) {
        return std::pair<int, int>{origin.first + canvas.left + int(std::lround((x + 1.0) * 0.5 * cw)),
                                   origin.second + canvas.top + int(std::lround((1.0 - y) * 0.5 * ch))};
    };
    // The bottom-left corner point dragged half way to the middle.
    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    const std::pair<int, int> from{origin.first + canvas.left, origin.second + canvas.bottom};
    const std::pair<int, int> to = screen(-0.5, -0.5);
    pointer.MoveTo(from.first, from.second);
    std::this_thread::sleep_for(300ms);
    pointer.Button(1, true);
    std::this_thread::sleep_for(200ms);
    for (int step = 1; step <= 10; ++step) {
        pointer.MoveTo(from.first + (to.first - from.first) * step / 10,
                       from.second + (to.second - from.second) * step / 10);
        std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(200ms);
    pointer.Button(1, false);
    std::this_thread::sleep_for(500ms);

    // Full screen: the grey picture has left the display's bottom-left corner.
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "f", "Control_L"));
    ZelTest::CapturedWindow shot;
    const auto fullScreenShows = [&](const std::function<bool(const ZelTest::CapturedWindow&)>& look) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (CaptureFullScreen(shot) && look(shot)) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    const auto corner = [](const ZelTest::CapturedWindow& s) { return s.At(s.width / 10, s.height * 9 / 10); };
    const auto middle = [](const ZelTest::CapturedWindow& s) { return s.At(s.width * 2 / 3, s.height / 3); };
    EXPECT_TRUE(fullScreenShows([&](const ZelTest::CapturedWindow& s) {
        return IsDark(corner(s)) && IsGrey(middle(s));
    })) << "corner " << int(corner(shot).r) << "," << int(corner(shot).g) << "," << int(corner(shot).b) << " middle "
        << int(middle(shot).r) << "," << int(middle(shot).g) << "," << int(middle(shot).b);

    // One undo: the picture reaches the corner again.
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "z", "Control_L"));
    EXPECT_TRUE(fullScreenShows([&](const ZelTest::CapturedWindow& s) {
        return IsGrey(corner(s)) && IsGrey(middle(s));
    })) << "corner " << int(corner(shot).r) << "," << int(corner(shot).g) << "," << int(corner(shot).b);

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

// Another X client destroys the full-screen window under the running
// editor: its present fails, the engine restarts itself and a new window
// shows the picture again.
TEST_F(MirovaneProgramTest, AFullScreenWindowDestroyedByAnotherClientComesBackWithItsPicture)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheDisplaysGroupOnInGrey());
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "f", "Control_L"));
    ZelTest::CapturedWindow shot;
    Window window = 0;
    const auto middle = [&] { return shot.At(shot.width / 2, shot.height / 2); };
    const auto showsGrey = [&](Window other) {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (CaptureFullScreen(shot, &window) && window != other && IsGrey(middle()) &&
                IsGrey(shot.At(shot.width / 10, shot.height * 9 / 10))) {
                return true;
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    };
    ASSERT_TRUE(showsGrey(0)) << "middle " << int(middle().r) << "," << int(middle().g) << "," << int(middle().b);
    const Window first = window;

    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, first);
    XSync(other, 0);
    XCloseDisplay(other);
    EXPECT_TRUE(WaitForLog("EngineAdapter: Present Failed!")) << ZelTest::ReadFileBytes(Log());
    EXPECT_TRUE(WaitForLog("Trying to restart the engine because the engine failed!"));
    EXPECT_TRUE(showsGrey(first)) << "middle " << int(middle().r) << "," << int(middle().g) << "," << int(middle().b)
                                  << "\n" << ZelTest::ReadFileBytes(Log());
    EXPECT_NE(window, first);

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

namespace {

// The widths of the soft-edge columns the saved mapping keeps for its
// group of that name, left to right.
std::vector<int> SavedColumnWidths(const fs::path& file, const std::string& name)
{
    std::vector<int> widths;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(file.string().c_str()) != tinyxml2::XML_SUCCESS) {
        return widths;
    }
    const tinyxml2::XMLElement* mapping = document.FirstChildElement("MIROVANE");
    mapping = mapping != nullptr ? mapping->FirstChildElement("OUTPUTMANAGER") : nullptr;
    mapping = mapping != nullptr ? mapping->FirstChildElement("MAPPING") : nullptr;
    for (const tinyxml2::XMLElement* group = mapping != nullptr ? mapping->FirstChildElement("OUTPUT_GROUP") : nullptr;
         group != nullptr; group = group->NextSiblingElement("OUTPUT_GROUP")) {
        if (group->Attribute("NAME") == nullptr || name != group->Attribute("NAME")) {
            continue;
        }
        const tinyxml2::XMLElement* matrix = group->FirstChildElement("matrix");
        const tinyxml2::XMLElement* columns = matrix != nullptr ? matrix->FirstChildElement("columns") : nullptr;
        for (const auto* column = columns != nullptr ? columns->FirstChildElement("row_colum") : nullptr;
             column != nullptr; column = column->NextSiblingElement("row_colum")) {
            widths.push_back(column->IntAttribute("width", -1));
        }
    }
    return widths;
}

// The top bar of the soft-edge view: the first row of the window holding a
// run of 150 to 160 pixels of one bar colour (blending or not) that the
// row 8 pixels below holds too; the display selection's outline is wider.
std::optional<QRect> SoftEdgeTopBar(const ZelTest::CapturedWindow& shot)
{
    const auto isBar = [&](int x, int y) { return Near(shot.At(x, y), 100, 100, 100) || Near(shot.At(x, y), 62, 139, 210); };
    for (int y = 0; y + 8 < shot.height; ++y) {
        int run = 0;
        for (int x = 0; x < shot.width; ++x) {
            run = isBar(x, y) ? run + 1 : 0;
            if (run < 150 || run > 160 || (x + 1 < shot.width && isBar(x + 1, y))) {
                continue;
            }
            const int left = x - run + 1;
            if (isBar(left + 2, y + 8) && isBar(x - 2, y + 8)) {
                return QRect(left, y, run, 13);
            }
        }
    }
    return std::nullopt;
}

} // namespace

TEST_F(MirovaneProgramTest, ALeftSoftEdgeTypedIntoTheCorrectionTabIsSavedAndItsBarTurnsBlue)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    ASSERT_TRUE(WaitForWindow());
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());
    const std::vector<TreeRow> rows = tree.WaitForShape("GGSSSGS");
    ASSERT_EQ(Shape(rows), "GGSSSGS") << Places(rows);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(WindowOrigin(OutputTreeDriver::kTitle, x, y));
    const QPoint origin(x, y);

    // The wall's row, then its left display: the soft-edge view shows it.
    tree.Click(tree.Name(rows[1]));
    std::optional<QRect> strip;
    auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!(strip = DisplayStrip(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle))) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(strip.has_value());
    tree.Click(origin + QPoint(strip->left() - 25, strip->center().y()));
    std::optional<QRect> top;
    deadline = std::chrono::steady_clock::now() + 60s;
    while (!(top = SoftEdgeTopBar(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle))) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
    }
    ASSERT_TRUE(top.has_value());
    // The four bars frame a 187 x 120 box centred in the 217 x 150 view,
    // whose top is 15 pixels above the top bar; the width's box sits right
    // below the view's right half.
    const int centreX = top->center().x();
    const QPoint leftBar(centreX - 86, top->top() + 60);
    const QPoint widthBox(centreX + 80, top->top() + 135 + 18);
    const auto leftBarColour = [&] {
        return ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle).At(leftBar.x(), leftBar.y());
    };
    EXPECT_TRUE(Near(leftBarColour(), 100, 100, 100));

    tree.Click(origin + leftBar);
    // The width typed into its box, as the user does.
    tree.Click(origin + widthBox);
    ASSERT_TRUE(ZelTest::PressKeyIn(OutputTreeDriver::kTitle, "a", "Control_L"));
    for (const char* key : {"3", "0", "0", "Return"}) {
        tree.Key(key);
        std::this_thread::sleep_for(100ms);
    }
    deadline = std::chrono::steady_clock::now() + 30s;
    while (!Near(leftBarColour(), 62, 139, 210) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(Near(leftBarColour(), 62, 139, 210));
    KeepScreenshot(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle), "mirovane-correction-tab.png");

    fs::remove(Mapping());
    ASSERT_TRUE(ZelTest::PressKeyIn(OutputTreeDriver::kTitle, "s", "Control_L"));
    ASSERT_TRUE(WaitForFile(Mapping()));
    std::this_thread::sleep_for(300ms);
    const std::vector<int> widths = SavedColumnWidths(Mapping(), "Wall");
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths.front(), 300);
    EXPECT_EQ(widths[1], 240);
    ASSERT_TRUE(ZelTest::PressKeyIn(OutputTreeDriver::kTitle, "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

// The editor's soft edge as the projector shows it: a left edge typed into
// the Correction tab ramps the full-screen picture towards the display's
// left border and leaves the rest of it alone.
TEST_F(MirovaneProgramTest, ALeftSoftEdgeTypedIntoTheCorrectionTabRampsTheFullScreenPicture)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheDisplaysGroupOnInGrey());
    int x = 0;
    int y = 0;
    ASSERT_TRUE(WindowOrigin(OutputTreeDriver::kTitle, x, y));
    const QPoint origin(x, y);
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());

    // The start selects the group; its one display is picked in the
    // display map above the tabs, and the soft-edge view shows its bars.
    std::optional<QRect> top;
    for (int attempt = 0; attempt < 3 && !top; ++attempt) {
        tree.Click(origin + QPoint(652, 185));
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (!(top = SoftEdgeTopBar(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle))) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
        }
    }
    ASSERT_TRUE(top.has_value());
    const int centreX = top->center().x();
    const QPoint leftBar(centreX - 86, top->top() + 60);
    const QPoint widthBox(centreX + 80, top->top() + 135 + 18);
    tree.Click(origin + leftBar);
    tree.Click(origin + widthBox);
    ASSERT_TRUE(ZelTest::PressKeyIn(OutputTreeDriver::kTitle, "a", "Control_L"));
    for (const char* key : {"3", "0", "0", "Return"}) {
        tree.Key(key);
        std::this_thread::sleep_for(100ms);
    }
    {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (!Near(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle).At(leftBar.x(), leftBar.y()), 62, 139,
                     210) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(200ms);
        }
    }

    // The soft-edge panel's switch in its title row, right of the view.
    tree.Click(origin + QPoint(top->right() + 38, top->top() - 35));
    // Full screen: dark at the left border, rising across the 300 pixels,
    // the grey of the picture beyond them.
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "f", "Control_L"));
    ZelTest::CapturedWindow shot;
    const auto ramps = [](const ZelTest::CapturedWindow& s) {
        const int row = s.height / 2;
        const int border = s.At(3, row).r;
        const int inside = s.At(150, row).r;
        const int beyond = s.At(400, row).r;
        const int middle = s.At(s.width / 2, row).r;
        return IsGrey(s.At(s.width / 2, row)) && border + 20 < inside && inside + 20 < beyond &&
               std::abs(beyond - middle) <= 6;
    };
    bool shown = false;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (!shown && std::chrono::steady_clock::now() < deadline) {
        shown = CaptureFullScreen(shot) && ramps(shot);
        if (!shown) {
            std::this_thread::sleep_for(100ms);
        }
    }
    EXPECT_TRUE(shown) << (shot.Empty() ? std::string("no full-screen window")
                                        : "left " + std::to_string(shot.At(3, shot.height / 2).r) + " at 150 " +
                                              std::to_string(shot.At(150, shot.height / 2).r) + " at 400 " +
                                              std::to_string(shot.At(400, shot.height / 2).r) + " middle " +
                                              std::to_string(shot.At(shot.width / 2, shot.height / 2).r));

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

namespace {

// A window's picture as the X server shows it now.
ZelTest::CapturedWindow CaptureWindow(Window window)
{
    ZelTest::CapturedWindow shot;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return shot;
    }
    XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) != 0) {
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.pixels = ZelTest::Detail::ReadImage(display, window, shot.width, shot.height);
    }
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return shot;
}

// The square the test paints into a window the engine draws, as any other
// program could: only a frame the engine draws there covers it again.
constexpr int kMarkLeft = 8;
constexpr int kMarkTop = 8;
constexpr int kMarkSize = 24;

bool InMark(int x, int y)
{
    return x >= kMarkLeft && x < kMarkLeft + kMarkSize && y >= kMarkTop && y < kMarkTop + kMarkSize;
}

void Mark(Window window)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const GC gc = XCreateGC(display, window, 0, nullptr);
    XSetForeground(display, gc, 0xFF00FF);
    XFillRectangle(display, window, gc, kMarkLeft, kMarkTop, kMarkSize, kMarkSize);
    XFreeGC(display, gc);
    XSync(display, 0);
    XCloseDisplay(display);
}

bool IsMarked(const ZelTest::CapturedWindow& shot)
{
    if (shot.width < kMarkLeft + kMarkSize || shot.height < kMarkTop + kMarkSize) {
        return false;
    }
    for (int y = kMarkTop; y < kMarkTop + kMarkSize; ++y) {
        for (int x = kMarkLeft; x < kMarkLeft + kMarkSize; ++x) {
            const ZelTest::Bgra& pixel = shot.At(x, y);
            if (pixel.r != 255 || pixel.g != 0 || pixel.b != 255) {
                return false;
            }
        }
    }
    return true;
}

// The pixels, the mark's square left out, in which two pictures of one
// window differ; all of them when the sizes differ.
int DifferingPixels(const ZelTest::CapturedWindow& a, const ZelTest::CapturedWindow& b)
{
    if (a.width != b.width || a.height != b.height) {
        return std::max(a.width * a.height, b.width * b.height);
    }
    int count = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const ZelTest::Bgra& p = a.At(x, y);
            const ZelTest::Bgra& q = b.At(x, y);
            count += !InMark(x, y) && (p.r != q.r || p.g != q.g || p.b != q.b) ? 1 : 0;
        }
    }
    return count;
}

// Covers the window with one of the test's own for a moment: the X server
// then asks the window's owner to paint what was covered.
void Uncover(Window window)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display, window, &attributes), 0);
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    XSetWindowAttributes cover{};
    cover.override_redirect = 1;
    cover.background_pixel = BlackPixel(display, DefaultScreen(display));
    const Window above = XCreateWindow(display, DefaultRootWindow(display), x, y, unsigned(attributes.width),
                                       unsigned(attributes.height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWOverrideRedirect | CWBackPixel, &cover);
    XMapRaised(display, above);
    XSync(display, 0);
    std::this_thread::sleep_for(300ms);
    XDestroyWindow(display, above);
    XSync(display, 0);
    XCloseDisplay(display);
}

// Whether the window keeps its picture while nothing changes. What the last
// change started may still draw it for a while (a zoom glides; a moment
// after a new selection the editor lets go of the surface edited before and
// draws once more), so the window is looked at until two looks agree and is
// then marked; a mark covered within two seconds is put back, a few times
// at most. It keeps its picture once a mark stays two seconds with the
// picture around it unchanged. `before` is that picture.
testing::AssertionResult KeepsItsPicture(Window window, ZelTest::CapturedWindow& before)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    for (int attempt = 0; attempt < 4; ++attempt) {
        before = CaptureWindow(window);
        for (;;) {
            std::this_thread::sleep_for(300ms);
            const ZelTest::CapturedWindow again = CaptureWindow(window);
            if (DifferingPixels(before, again) == 0 && !IsMarked(again)) {
                break;
            }
            before = again;
            if (std::chrono::steady_clock::now() > deadline) {
                return testing::AssertionFailure() << "the window never keeps one picture";
            }
        }
        Mark(window);
        // Looked at again once marked: a frame drawn between the last look
        // and the mark is under the mark, not a change while it stays.
        const ZelTest::CapturedWindow marked = CaptureWindow(window);
        std::this_thread::sleep_for(2s);
        const ZelTest::CapturedWindow after = CaptureWindow(window);
        if (!IsMarked(marked) || !IsMarked(after)) {
            continue;
        }
        before = marked;
        if (const int differing = DifferingPixels(before, after); differing != 0) {
            return testing::AssertionFailure() << differing << " pixels changed while nothing changed";
        }
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << "drawn again while nothing changed";
}

// The window once the engine drew it again, covering the mark, and it shows
// what the change should show.
testing::AssertionResult DrawnAgain(Window window, ZelTest::CapturedWindow& shot,
                                    const std::function<bool(const ZelTest::CapturedWindow&)>& shows = {})
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    do {
        shot = CaptureWindow(window);
        if (!shot.Empty() && !IsMarked(shot) && (!shows || shows(shot))) {
            return testing::AssertionSuccess();
        }
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < deadline);
    return testing::AssertionFailure() << "not drawn again after the change";
}

// The window keeps its picture while nothing changes; uncovered, it is drawn
// again as it was; a Delete by key then draws the picked surface's removal,
// which `removed` tells from the picture shown before it.
void ExposureAndDeletionAreDrawn(
    Window window,
    const std::function<bool(const ZelTest::CapturedWindow& shown, const ZelTest::CapturedWindow& shot)>& removed)
{
    ZelTest::CapturedWindow before;
    ZelTest::CapturedWindow after;
    ASSERT_TRUE(KeepsItsPicture(window, before));
    Uncover(window);
    const auto same = [&before](const ZelTest::CapturedWindow& shot) { return DifferingPixels(before, shot) == 0; };
    EXPECT_TRUE(DrawnAgain(window, after, same)) << "the exposure is not drawn";
    ASSERT_TRUE(KeepsItsPicture(window, after));
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "BackSpace"));
    EXPECT_TRUE(DrawnAgain(window, before, [&](const ZelTest::CapturedWindow& shot) { return removed(after, shot); }))
        << "the deletion is not drawn";
    ASSERT_TRUE(KeepsItsPicture(window, after));
}

} // namespace

// The output view shows the same picture, undrawn, while nothing changes;
// an exposure draws it again as it was, and an edit by a key draws the edit.
TEST_F(MirovaneProgramTest, TheOutputViewIsDrawnAgainOnlyAfterAChange)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    ASSERT_TRUE(WaitForWindow());
    ASSERT_NO_FATAL_FAILURE(PickTheWallsTopSurface());
    Window output = 0;
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;
         output == 0 && std::chrono::steady_clock::now() < deadline;) {
        std::vector<Window> windows;
        const std::vector<ZelTest::CapturedWindow> views = CaptureViewWindows(nullptr, &windows);
        for (size_t i = 0; i < views.size(); ++i) {
            if (IsTheOutputView(views[i]) && SurfacePixels(views[i]) > 20) {
                output = windows[i];
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(output, 0u) << "the output view is never drawn";
    ASSERT_NO_FATAL_FAILURE(ExposureAndDeletionAreDrawn(
        output, [](const ZelTest::CapturedWindow& shown, const ZelTest::CapturedWindow& shot) {
            return SurfacePixels(shot) < SurfacePixels(shown);
        }));

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

// A selection from the keyboard and a zoom by the wheel over the output view
// are each drawn by the next frame, and the view keeps each new picture. The
// zoom reaches the engine only as a message: it moves at once, without an
// animation, and the toolkit paints no window of the views for it.
TEST_F(MirovaneProgramTest, ASelectionAndAZoomInTheOutputViewAreDrawnByTheNextFrame)
{
    ASSERT_NO_FATAL_FAILURE(StartWithOneEditableSurface());
    ASSERT_TRUE(WaitForWindow());
    // "Surface 2" picked in the tree: the view shows it with its box and
    // handles.
    ASSERT_NO_FATAL_FAILURE(PickTheWallsTopSurface());
    Window output = 0;
    ZelTest::CapturedWindow selected;
    std::pair<int, int> origin;
    ASSERT_TRUE(WaitForOutputView(selected, origin, &output)) << "the output view is never drawn";
    const PixelBox canvas = CanvasOf(selected);
    ASSERT_FALSE(canvas.Empty());
    const int width = canvas.right - canvas.left + 1;
    // The pointer rests over the middle of the canvas from now on.
    ZelTest::XPointer pointer;
    ASSERT_TRUE(pointer.IsOpen());
    pointer.MoveTo(origin.first + (canvas.left + canvas.right) / 2, origin.second + (canvas.top + canvas.bottom) / 2);
    ASSERT_TRUE(KeepsItsPicture(output, selected));

    // Select All from the keyboard takes in the wall's hidden surfaces: one
    // box for them all, without the handles of the one surface.
    ZelTest::CapturedWindow all;
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "a", "Control_L"));
    EXPECT_TRUE(DrawnAgain(output, all, [&selected](const ZelTest::CapturedWindow& shot) {
        return DifferingPixels(selected, shot) > 0;
    })) << "the selection is not drawn";
    ASSERT_TRUE(KeepsItsPicture(output, all));

    // The wheel turned up over the canvas zooms in: the canvas grows.
    pointer.Button(4, true);
    pointer.Button(4, false);
    ZelTest::CapturedWindow zoomed;
    EXPECT_TRUE(DrawnAgain(output, zoomed, [width](const ZelTest::CapturedWindow& shot) {
        const PixelBox grown = CanvasOf(shot);
        return grown.right - grown.left + 1 > width + 10;
    })) << "the zoom is not drawn";
    ASSERT_TRUE(KeepsItsPicture(output, zoomed));

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

// With the full-screen output on, the output keeps its picture on the
// display while nothing changes; an exposure draws it again as it was, and
// an edit by a key draws the edit.
TEST_F(MirovaneProgramTest, TheFullScreenOutputKeepsItsPictureUntilAChange)
{
    ASSERT_NO_FATAL_FAILURE(StartWithTheDisplaysGroupOnInGrey());
    // A surface added from the group's row, then picked in the tree: the
    // output shows it with its handles.
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());
    ASSERT_NO_FATAL_FAILURE(AddASurfaceFromTheGroupsRow(tree));
    tree.Click(tree.Name(tree.rows[1]));

    // The window is shown, in its white, before the engine restarted for
    // full screen draws the grey picture into it.
    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "f", "Control_L"));
    ZelTest::CapturedWindow before;
    Window output = 0;
    const auto drawn = [](const ZelTest::CapturedWindow& shot) {
        const ZelTest::Bgra& pixel = shot.At(shot.width / 10, shot.height / 10);
        return !shot.Empty() && IsGrey(pixel) && pixel.r < 200;
    };
    for (const auto deadline = std::chrono::steady_clock::now() + 60s;
         !(output != 0 && drawn(before)) && std::chrono::steady_clock::now() < deadline;) {
        std::this_thread::sleep_for(100ms);
        CaptureFullScreen(before, &output);
    }
    ASSERT_NE(output, 0u) << "no full-screen output";
    ASSERT_TRUE(drawn(before)) << "the full-screen output is never drawn";
    // The picked surface's place then shows the group's grey around it.
    ASSERT_NO_FATAL_FAILURE(ExposureAndDeletionAreDrawn(
        output, [](const ZelTest::CapturedWindow& shown, const ZelTest::CapturedWindow& shot) {
            const ZelTest::Bgra& inside = shot.At(shot.width * 3 / 10, shot.height * 3 / 10);
            const ZelTest::Bgra& outside = shot.At(shot.width / 10, shot.height / 10);
            return DifferingPixels(shown, shot) > 0 && inside.r == outside.r && inside.g == outside.g &&
                   inside.b == outside.b;
        }));

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

TEST_F(MirovaneProgramTest, TheTreeButtonsCollapseAndExpandEveryGroupByRealClicks)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    ASSERT_TRUE(WaitForWindow());
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());
    const std::vector<TreeRow> rows = tree.WaitForShape("GGSSSGS");
    ASSERT_EQ(Shape(rows), "GGSSSGS") << Places(rows);
    // "Collapse all" is drawn at its picture's size; "Expand all" stands just
    // left of it.
    const std::optional<QPoint> collapse =
        FindIcon(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle), RowIcon("collapseAllButton-off"));
    ASSERT_TRUE(collapse.has_value());
    int x = 0;
    int y = 0;
    ASSERT_TRUE(WindowOrigin(OutputTreeDriver::kTitle, x, y));
    const QPoint collapseAt(x + collapse->x() + 15, y + collapse->y() + 12);
    const QPoint expandAt(collapseAt.x() - 30, collapseAt.y());

    tree.Click(collapseAt);
    EXPECT_EQ(Shape(tree.WaitForShape("GGG", 20s)), "GGG") << Places(tree.rows);
    tree.Click(expandAt);
    EXPECT_EQ(Shape(tree.WaitForShape("GGSSSGS", 20s)), "GGSSSGS") << Places(tree.rows);

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

namespace {

// The X server's one monitor as programs read it: with EDID bytes, another
// monitor in its place; without, the first one back. The work area changes
// with it, as a desktop's does when its monitors change: that is what the
// toolkit tells the editor. A work area of the full height has 0 cut off.
bool PlugMonitor(const std::vector<unsigned char>& edid, int cutOff)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    const Window root = DefaultRootWindow(display);
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
    const bool changed = resources != nullptr && resources->noutput > 0;
    if (changed) {
        const Atom atom = XInternAtom(display, RR_PROPERTY_RANDR_EDID, 0);
        if (edid.empty()) {
            XRRDeleteOutputProperty(display, resources->outputs[0], atom);
        } else {
            XRRChangeOutputProperty(display, resources->outputs[0], atom, XA_INTEGER, 8, PropModeReplace, edid.data(),
                                    static_cast<int>(edid.size()));
        }
        const int screen = DefaultScreen(display);
        const long area[4] = {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen) - cutOff};
        XChangeProperty(display, root, XInternAtom(display, "_NET_WORKAREA", 0), XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(area), 4);
    }
    if (resources != nullptr) {
        XRRFreeScreenResources(resources);
    }
    XSync(display, 0);
    XCloseDisplay(display);
    return changed;
}

// The text pixels of the output rows of the group shown with three
// surfaces (its outputs are listed between its row and its first surface):
// white ones for outputs with a display, red ones for outputs without.
struct RowColours {
    int white = 0;
    int red = 0;
};

std::optional<RowColours> OutputRowColours(const ZelTest::CapturedWindow& shot)
{
    const std::vector<TreeRow> rows = ReadTree(shot);
    for (size_t i = 0; i + 3 < rows.size(); ++i) {
        if (rows[i].kind != 'G' || rows[i + 1].kind != 'S' || rows[i + 2].kind != 'S' || rows[i + 3].kind != 'S') {
            continue;
        }
        // Past the group's own name, up to the first surface's row.
        RowColours colours;
        for (int y = rows[i].y + 20; y < rows[i + 1].y - 12; ++y) {
            for (int x = std::max(0, rows[i].x - 5); x < std::min(shot.width, rows[i].x + 300); ++x) {
                const ZelTest::Bgra& pixel = shot.At(x, y);
                colours.white += pixel.r > 200 && pixel.g > 200 && pixel.b > 200 ? 1 : 0;
                colours.red += pixel.r > 150 && pixel.g < 70 && pixel.b < 70 ? 1 : 0;
            }
        }
        return colours;
    }
    return std::nullopt;
}

} // namespace

// The server's monitor replaced by another on the X server, then plugged
// back: the row of its output turns red, an output without its display, and
// white again, while the wall's own outputs, which have no display, stay red.
TEST_F(MirovaneProgramTest, AnOutputRowTurnsRedWhileItsDisplayIsGoneAndWhiteOnceItIsBack)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    ASSERT_TRUE(WaitForWindow());
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());
    std::vector<TreeRow> rows = tree.WaitForShape("GGSSSGS");
    ASSERT_EQ(Shape(rows), "GGSSSGS") << Places(rows);
    // The server display's group dropped on the wall: the wall's rows list
    // its outputs, the server display's among them, below the draft's group
    // (the groups' names in descending order).
    tree.Click(tree.Name(rows[0]));
    rows = tree.DragUntil(tree.Name(rows[0]), tree.Name(rows[1]), "GSGSSS");
    ASSERT_EQ(Shape(rows), "GSGSSS") << Places(rows);
    tree.Park();
    const auto waitFor = [&](const std::function<bool(const RowColours&)>& wanted, RowColours& seen) {
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        do {
            const std::optional<RowColours> colours =
                OutputRowColours(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle));
            if (colours) {
                seen = *colours;
                if (wanted(seen)) {
                    return true;
                }
            }
            std::this_thread::sleep_for(200ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    };
    RowColours before;
    ASSERT_TRUE(waitFor([](const RowColours& c) { return c.white > 30 && c.red > 30; }, before))
        << before.white << " white, " << before.red << " red";

    // A change told within a second of the engine's start only places its
    // windows again: it is told again until it is seen.
    const auto plugUntil = [&](const std::vector<unsigned char>& edid, int cutOff,
                               const std::function<bool(const RowColours&)>& wanted, RowColours& seen) {
        for (int attempt = 0; attempt < 4; ++attempt) {
            if (!PlugMonitor(edid, cutOff + attempt % 2)) {
                return false;
            }
            if (waitFor(wanted, seen)) {
                return true;
            }
            std::this_thread::sleep_for(1500ms);
        }
        return false;
    };
    RowColours gone;
    EXPECT_TRUE(plugUntil(std::vector<unsigned char>(128, 0x5A), 40,
                          [&](const RowColours& c) { return c.white < 5 && c.red > before.red + 20; }, gone))
        << gone.white << " white, " << gone.red << " red";
    KeepScreenshot(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle), "mirovane-output-without-display.png");

    std::this_thread::sleep_for(1500ms);
    RowColours back;
    EXPECT_TRUE(plugUntil({}, 0, [](const RowColours& c) { return c.white > 30; }, back))
        << back.white << " white, " << back.red << " red";
    EXPECT_NEAR(back.red, before.red, 10);

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

// The pixels of the tree's selection mark on the row's line of the window:
// the blue band a picked row shows at its left.
int SelectionPixels(const ZelTest::CapturedWindow& shot, const TreeRow& row)
{
    int count = 0;
    for (int y = std::max(0, row.y - 2); y < std::min(shot.height, row.y + 18); ++y) {
        for (int x = 0; x < shot.width; ++x) {
            const ZelTest::Bgra& pixel = shot.At(x, y);
            count += pixel.r >= 55 && pixel.r <= 104 && pixel.g >= 98 && pixel.g <= 159 && pixel.b >= 174 &&
                             pixel.b <= 217
                         ? 1
                         : 0;
        }
    }
    return count;
}

// File > New Mapping, asked from the keyboard and confirmed: the editor
// starts again from the one group of its display and picks it, shown
// selected in the tree.
TEST_F(MirovaneProgramTest, ANewMappingFromTheKeyboardPicksItsFirstGroup)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    ASSERT_TRUE(WaitForWindow());
    OutputTreeDriver tree;
    ASSERT_TRUE(tree.Ready());
    ASSERT_EQ(Shape(tree.WaitForShape("GGSSSGS")), "GGSSSGS") << Places(tree.rows);

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "n", "Control_L"));
    ASSERT_TRUE(AnswerBox("New Mapping", "Return")) << Transcript();
    const std::vector<TreeRow> rows = tree.WaitForShape("G");
    ASSERT_EQ(Shape(rows), "G") << Places(rows);
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    int selected = 0;
    while ((selected = SelectionPixels(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle), rows.front())) < 100 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_GE(selected, 100) << "the new mapping's group is not selected";
    KeepScreenshot(ZelTest::CaptureWindowTitled(OutputTreeDriver::kTitle), "mirovane-new-mapping.png");

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

// While a media server is linked, the views follow each new picture of its
// zones, and only those: polling alone draws nothing.
TEST_F(MirovaneProgramTest, WhileLinkedTheViewsFollowEachNewLivePicture)
{
    ASSERT_NO_FATAL_FAILURE(StartWithMapping("Version2.xml"));
    ASSERT_TRUE(WaitForWindow());
    ZelTest::StandInEditor server(MIROVANE_STAND_IN_MEDIA_SERVER);
    ASSERT_TRUE(server.Started());
    server.Send("connect");
    const auto deadline = [] { return std::chrono::steady_clock::now() + 60s; };
    for (auto until = deadline(); server.Send("poll") != "ok 1" && std::chrono::steady_clock::now() < until;) {
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_EQ(server.Send("poll"), "ok 1");
    // The zone of "Surface 2", published at the size the editor asks for.
    const std::string zone = "1596872793";
    const auto zoneSize = [&] {
        std::pair<int, int> size{0, 0};
        for (auto until = deadline(); std::chrono::steady_clock::now() < until; std::this_thread::sleep_for(100ms)) {
            server.Send("poll");
            std::istringstream words(server.Send("sizes"));
            std::string word;
            while (words >> word) {
                if (word.rfind(zone + "=", 0) == 0) {
                    std::sscanf(word.c_str() + zone.size() + 1, "%dx%d", &size.first, &size.second);
                }
            }
            if (size.first > 0 && size.second > 0) {
                break;
            }
        }
        return size;
    };
    std::pair<int, int> frame = zoneSize();
    ASSERT_GT(frame.first, 0) << server.Send("sizes");
    Publisher publisher;
    const std::string name = "_" + std::to_string(server.Pid()) + "_" + zone;
    ASSERT_TRUE(publisher.Named(name));
    ASSERT_NO_FATAL_FAILURE(PickTheWallsTopSurface());
    // The view that shows the zone's picture.
    const auto showing = [](const ZelTest::CapturedWindow& view, bool red) {
        int count = 0;
        for (const ZelTest::Bgra& pixel : view.pixels) {
            count += (red ? pixel.r : pixel.b) > 60 && pixel.g < 25 && (red ? pixel.b : pixel.r) < 25 ? 1 : 0;
        }
        return count > 200;
    };
    ASSERT_TRUE(publisher.Frame(name, frame.first, frame.second, "FF0000", "FF0000"));
    Window view = 0;
    for (auto until = deadline(); view == 0 && std::chrono::steady_clock::now() < until;) {
        server.Send("poll");
        std::vector<Window> windows;
        const std::vector<ZelTest::CapturedWindow> views = CaptureViewWindows(nullptr, &windows);
        for (size_t i = 0; i < views.size(); ++i) {
            if (showing(views[i], true)) {
                view = windows[i];
            }
        }
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_NE(view, 0u) << "no view shows the live picture";

    // The media server polls on, with no new picture: nothing is drawn.
    // It polls from a thread of its own, as a running one does.
    class Poller {
    public:
        explicit Poller(ZelTest::StandInEditor& server)
            : thread_([this, &server] {
                  while (on_) {
                      server.Send("poll");
                      std::this_thread::sleep_for(30ms);
                  }
              })
        {
        }
        ~Poller()
        {
            on_ = false;
            thread_.join();
        }

    private:
        std::atomic<bool> on_{true};
        std::thread thread_;
    };
    ZelTest::CapturedWindow before;
    ZelTest::CapturedWindow after;
    {
        const Poller poller(server);
        EXPECT_TRUE(KeepsItsPicture(view, before));
    }
    // New pictures of the zone, at the size the editor asks for now (the
    // selection changed it): the views show each. The second has the size
    // of the first, so only its being new tells it apart.
    frame = zoneSize();
    const Poller poller(server);
    for (const bool red : {false, true}) {
        SCOPED_TRACE(red ? "red again" : "blue");
        if (red) {
            ASSERT_TRUE(KeepsItsPicture(view, before));
        }
        ASSERT_TRUE(publisher.Frame(name, frame.first, frame.second, red ? "FF0000" : "0000FF", red ? "FF0000" : "0000FF"));
        bool shown = false;
        for (auto until = deadline(); !shown && std::chrono::steady_clock::now() < until;) {
            after = CaptureWindow(view);
            shown = !IsMarked(after) && showing(after, red);
            std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(shown) << "the new picture is not shown";
    }

    ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

// SIGTERM and SIGINT end the editor as Quit does: the mapping is saved, its
// shared memory goes with it, and the status is 0.
TEST_F(MirovaneProgramTest, SigtermAndSigintEndTheEditorAsQuitDoes)
{
    const fs::path segment = "/dev/shm/Mirovane_SharedMemory";
    fs::create_directories(Mapping().parent_path());
    fs::copy_file(fs::path(MIROVANE_MAPPING_FIXTURES) / "Mappings" / "Version2.xml", Mapping());
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        fs::remove(Log());
        ASSERT_NO_FATAL_FAILURE(Start());
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
        ASSERT_TRUE(WaitForWindow());
        ASSERT_TRUE(fs::exists(segment));
        // Gone, it can only come back from the save.
        fs::remove(Mapping());
        ASSERT_TRUE(program_->Signal(signal));
        EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
        EXPECT_TRUE(fs::exists(Mapping()));
        EXPECT_FALSE(fs::exists(segment));
        ASSERT_TRUE(fs::exists(Mapping()));
    }
}

// An image source in a folder under a name with an accent and under one with
// a byte that is not UTF-8, in the C locale and a UTF-8 one, its file named
// alike: Load Image... of the sources panel opens the file dialog, where the
// folder and the picture are picked from the lists; the picture is shown,
// Ctrl+S writes its path as the file system holds it, a restart shows it
// again from the saved mapping, and both runs end with status 0.
TEST_F(MirovaneProgramTest, AnImageSourceOfAnyNameIsPickedShownAndKeptAcrossARestartInEveryLocale)
{
    // Colours none of the built-in pictures or the window holds.
    const QRgb left = qRgb(201, 17, 163);
    const QRgb right = qRgb(17, 201, 120);
    const QImage halves = ZelTest::LeftRightHalves(left, right);
    const auto counted = [](const std::vector<ZelTest::CapturedWindow>& views, QRgb colour) {
        int n = 0;
        for (const ZelTest::CapturedWindow& view : views) {
            for (const ZelTest::Bgra& pixel : view.pixels) {
                n += Near(pixel, qRed(colour), qGreen(colour), qBlue(colour)) ? 1 : 0;
            }
        }
        return n;
    };
    const auto shown = [&] {
        const std::vector<ZelTest::CapturedWindow> views = CaptureViewWindows();
        return counted(views, left) > 200 && counted(views, right) > 200;
    };
    const auto clean = [&] {
        EXPECT_EQ(Transcript().find("Sanitizer"), std::string::npos) << Transcript();
        EXPECT_EQ(Transcript().find("runtime error"), std::string::npos) << Transcript();
    };
    constexpr const char* kDialog = "Open Image";
    // The sources panel's first image row, where the picked picture is
    // listed: its text on the row's own background, inside its frame.
    // The row once it is settled: the same in two reads 300 ms apart (a
    // loaded machine repaints the list some time after the picture shows).
    const auto firstImageRow = [] {
        const auto read = [] {
            const ZelTest::CapturedWindow window = ZelTest::CaptureWindowTitled("Zelkor Mirovane");
            std::vector<ZelTest::Bgra> row;
            for (int y = 196; y < 216 && y < window.height; ++y) {
                for (int x = 26; x < 330 && x < window.width; ++x) {
                    row.push_back(window.At(x, y));
                }
            }
            return row;
        };
        std::vector<ZelTest::Bgra> row = read();
        ZelTest::WaitUntil([&] {
            std::this_thread::sleep_for(300ms);
            std::vector<ZelTest::Bgra> next = read();
            const bool settled = next == row;
            row = std::move(next);
            return settled;
        }, 20s, 0ms);
        return row;
    };
    // One run of the editor on the mapping of one surface: the folder and
    // its picture are picked from the dialog's lists, and shown.
    std::string mapping = Version2WithOnlySurface2();
    ReplaceAll(mapping, "<SIZE X=\"0.25\" Y=\"0.5\" WIDTH=\"1\" HEIGHT=\"1\" ROTATION=\"0\"/>",
               "<SIZE X=\"0\" Y=\"0\" WIDTH=\"0.6\" HEIGHT=\"0.6\" ROTATION=\"0\"/>");
    const auto pickAndShow = [&](const char* locale, const std::string& name) {
        const fs::path folder = home_.Home() / ("images-" + name);
        fs::create_directories(folder);
        // Written under plain names: this test program keeps the toolkit's
        // own file-name encoding. A black picture follows the pattern in the
        // list, so that the list's keys always move.
        ASSERT_TRUE(halves.save(QString::fromStdString((dir_.path() / "halves.png").string()), "PNG"));
        fs::rename(dir_.path() / "halves.png", folder / (name + ".png"));
        QImage black(10, 10, QImage::Format_RGB32);
        black.fill(Qt::black);
        ASSERT_TRUE(black.save(QString::fromStdString((dir_.path() / "black.png").string()), "PNG"));
        fs::rename(dir_.path() / "black.png", folder / "rest.png");
        // One surface in the middle of the canvas shows the current source.
        fs::create_directories(Mapping().parent_path());
        ASSERT_TRUE(ZelTest::WriteFileBytes(Mapping(), mapping));

        ASSERT_NO_FATAL_FAILURE(Start({{"LC_ALL", locale}}));
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
        ASSERT_TRUE(WaitForWindow());
        // The surface's editing views show the current source.
        ASSERT_NO_FATAL_FAILURE(PickTheWallsTopSurface());
        std::this_thread::sleep_for(1s);
        EXPECT_FALSE(shown());
        int x = 0;
        int y = 0;
        ASSERT_TRUE(WindowOrigin("Zelkor Mirovane", x, y));
        ZelTest::XPointer pointer;
        const auto click = [&](int atX, int atY) {
            pointer.MoveTo(x + atX, y + atY);
            std::this_thread::sleep_for(200ms);
            pointer.Button(1, true);
            std::this_thread::sleep_for(100ms);
            pointer.Button(1, false);
            std::this_thread::sleep_for(500ms);
        };
        // The Sources tab, then its Load Image... button; the picture is the
        // first entry of the home's only folder.
        EXPECT_TRUE(ZelTest::PickFirstFileOfTheHomesFirstFolder(kDialog, [&] {
            click(58, 81);
            click(180, 128);
            return ZelTest::WaitUntil([&] { return ZelTest::IsWindowShown(kDialog); }, 10s, 50ms);
        })) << "the folder or its picture is not listed\n" << Transcript();
        EXPECT_TRUE(WhileRunning(shown)) << Transcript();
    };
    InEveryLocaleAndFolder([&](const char* locale) {
        // The folder's own name, as the file system holds it.
        const std::string name = home_.root.filename().string();
        const fs::path picture = home_.Home() / ("images-" + name) / (name + ".png");
        ASSERT_NO_FATAL_FAILURE(pickAndShow(locale, name));
        const std::vector<ZelTest::Bgra> row = firstImageRow();

        // Written well-formed: the name as shown, its bytes beside it.
        const std::wstring wide = Zel::WidePath(picture);
        std::string saved = "path=\"" + Zel::FileNameBytes(Zel::ShownFileName(wide)) + "\"";
        if (Zel::ShownFileName(wide) != wide) {
            saved += " path_BYTES=\"" + Zel::EscapedFileNameBytes(wide) + "\"";
        }
        saved += " selected=\"true\"";
        fs::remove(Mapping());
        ASSERT_TRUE(ZelTest::PressKeyIn("Zelkor Mirovane", "s", "Control_L"));
        ASSERT_TRUE(WaitForFile(Mapping())) << Transcript();
        std::this_thread::sleep_for(200ms);
        EXPECT_NE(ZelTest::ReadFileBytes(Mapping()).find(saved), std::string::npos) << ZelTest::ReadFileBytes(Mapping());
        QuitWithStatusZero();
        clean();
        EXPECT_NE(ZelTest::ReadFileBytes(Mapping()).find(saved), std::string::npos) << ZelTest::ReadFileBytes(Mapping());

        ASSERT_NO_FATAL_FAILURE(Start({{"LC_ALL", locale}}));
        ASSERT_TRUE(WaitForLog("Launched engine")) << Transcript();
        ASSERT_TRUE(WaitForWindow());
        ASSERT_NO_FATAL_FAILURE(PickTheWallsTopSurface());
        EXPECT_TRUE(WhileRunning(shown)) << Transcript();
        QuitWithStatusZero();
        clean();
        EXPECT_NE(ZelTest::ReadFileBytes(Mapping()).find(saved), std::string::npos) << ZelTest::ReadFileBytes(Mapping());

        // A byte outside UTF-8 is shown as U+FFFD: the row reads as that of
        // a picture whose name holds U+FFFD itself, picked alike.
        const std::string readable = Zel::FileNameBytes(Zel::ShownFileName(Zel::WideFileName(name)));
        if (readable != name) {
            fs::remove_all(home_.Home() / ("images-" + name));
            ASSERT_NO_FATAL_FAILURE(pickAndShow(locale, readable));
            const std::vector<ZelTest::Bgra> expected = firstImageRow();
            QuitWithStatusZero();
            clean();
            ASSERT_FALSE(expected.empty());
            EXPECT_NE(std::count(expected.begin(), expected.end(), expected.front()),
                      static_cast<std::ptrdiff_t>(expected.size()))
                << "the row shows no text";
            EXPECT_TRUE(row == expected) << "the name outside UTF-8 is not shown as " << readable;
        }
    });
}
