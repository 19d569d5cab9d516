#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <tinyxml2.h>

#include "ZelTest/ChildProcess.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/TempDir.h"
#include "ZelTest/XKeyboard.h"
#include "ZelTest/XPointer.h"
// After the X headers.
#include "KeptScreenshot.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kTitle = "Zelkor Mirovane";

bool Near(const ZelTest::Bgra& pixel, int r, int g, int b, int tolerance = 3)
{
    const auto near = [&](int value, int wanted) { return std::abs(value - wanted) <= tolerance; };
    return near(pixel.r, r) && near(pixel.g, g) && near(pixel.b, b);
}

// A window's place on the screen and its picture.
struct Placed {
    int x = 0;
    int y = 0;
    ZelTest::CapturedWindow shot;
};

// The editor's window, and its viewable child windows of some size: the
// editing views each have an X window of their own, drawn by the engine.
bool CaptureEditor(Placed& window, std::vector<Placed>* views = nullptr)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XErrorHandler previous = XSetErrorHandler(ZelTest::Detail::IgnoreError);
    const Window top = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kTitle);
    const auto capture = [&](Window from, Placed& placed) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, from, &attributes) == 0 || attributes.map_state != IsViewable)
            return false;
        Window child = 0;
        XTranslateCoordinates(display, from, DefaultRootWindow(display), 0, 0, &placed.x, &placed.y, &child);
        placed.shot.width = attributes.width;
        placed.shot.height = attributes.height;
        placed.shot.pixels = ZelTest::Detail::ReadImage(display, from, attributes.width, attributes.height);
        return !placed.shot.Empty();
    };
    bool found = top != 0 && capture(top, window);
    std::vector<Window> pending{top};
    while (found && views != nullptr && !pending.empty()) {
        const Window next = pending.back();
        pending.pop_back();
        Placed view;
        XWindowAttributes attributes{};
        if (next != top && XGetWindowAttributes(display, next, &attributes) != 0 && attributes.width >= 50 &&
            attributes.height >= 50 && capture(next, view))
            views->push_back(std::move(view));
        Window root = 0;
        Window up = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(display, next, &root, &up, &children, &count) != 0) {
            pending.insert(pending.end(), children, children + count);
            if (children != nullptr)
                XFree(children);
        }
    }
    XSync(display, 0);
    XSetErrorHandler(previous);
    XCloseDisplay(display);
    return found;
}

// The output view as the engine draws it: its clear colour around the
// shown group's canvas, with something on the canvas's middle.
bool IsTheOutputView(const ZelTest::CapturedWindow& view)
{
    return Near(view.At(2, 2), 51, 58, 67) && !Near(view.At(view.width / 4, view.height / 2), 51, 58, 67);
}

// The canvas in a view's picture: what is not the clear colour along its
// middle row and column.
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

// The number boxes of the window's picture: each has a bottom border of
// rgb(137, 146, 160) that is wider than anything else of that colour.
struct NumberBox {
    int left = 0;
    int right = 0;
    int bottom = 0;
};

std::vector<NumberBox> NumberBoxes(const ZelTest::CapturedWindow& shot)
{
    std::vector<NumberBox> boxes;
    for (int y = 0; y < shot.height; ++y) {
        int x = 0;
        while (x < shot.width) {
            if (!Near(shot.At(x, y), 137, 146, 160, 6)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < shot.width && Near(shot.At(x, y), 137, 146, 160, 6))
                ++x;
            if (x - start >= 60)
                boxes.push_back({start, x - 1, y});
        }
    }
    return boxes;
}

// The surface rows of the output tree as drawn: their eye icons, from the
// top down, as places in the window.
std::vector<std::pair<int, int>> SurfaceRows(const ZelTest::CapturedWindow& shot)
{
    static const QImage eyes[] = {
        QImage(QStringLiteral(MIROVANE_RESOURCES_DIR "/bitmaps/Bin/bitmaps/surfaceVisible-off.png")),
        QImage(QStringLiteral(MIROVANE_RESOURCES_DIR "/bitmaps/Bin/bitmaps/surfaceVisible-on.png"))};
    const auto drawn = [&](const QImage& picture, int x, int y) {
        int opaque = 0;
        for (int j = 0; j < picture.height(); ++j) {
            for (int i = 0; i < picture.width(); ++i) {
                const QRgb want = picture.pixel(i, j);
                if (qAlpha(want) != 255)
                    continue;
                if (!Near(shot.At(x + i, y + j), qRed(want), qGreen(want), qBlue(want)))
                    return false;
                ++opaque;
            }
        }
        return opaque > 0;
    };
    std::vector<std::pair<int, int>> rows;
    for (int y = 0; y + 16 < shot.height; ++y)
        for (int x = 0; x + 16 < shot.width; ++x)
            if (drawn(eyes[0], x, y) || drawn(eyes[1], x, y))
                rows.emplace_back(x, y);
    return rows;
}

// A surface's output side as the saved mapping holds it.
struct SavedShape {
    std::string type;
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float rotation = 0.0f;
    bool found = false;
};

SavedShape SavedOutputSide(const fs::path& mapping, const std::string& name)
{
    SavedShape saved;
    tinyxml2::XMLDocument document;
    if (document.LoadFile(mapping.string().c_str()) != tinyxml2::XML_SUCCESS)
        return saved;
    std::vector<const tinyxml2::XMLElement*> pending{document.RootElement()};
    while (!pending.empty()) {
        const tinyxml2::XMLElement* element = pending.back();
        pending.pop_back();
        if (element == nullptr)
            continue;
        if (std::string(element->Name()) == "VIRTUAL_SCREEN" && element->Attribute("TYPE", "Output") != nullptr &&
            element->Attribute("NAME", name.c_str()) != nullptr) {
            saved.type = element->Attribute("GEOM_TYPE") != nullptr ? element->Attribute("GEOM_TYPE") : "";
            const tinyxml2::XMLElement* geometry = element->FirstChildElement("GEOMETRY");
            if (geometry == nullptr)
                return saved;
            if (const tinyxml2::XMLElement* size = geometry->FirstChildElement("SIZE")) {
                saved = {saved.type,
                         size->FloatAttribute("X"),
                         size->FloatAttribute("Y"),
                         size->FloatAttribute("WIDTH"),
                         size->FloatAttribute("HEIGHT"),
                         size->FloatAttribute("ROTATION"),
                         true};
            } else if (const tinyxml2::XMLElement* box = geometry->FirstChildElement("OBB")) {
                saved = {saved.type,
                         box->FloatAttribute("c_x"),
                         box->FloatAttribute("c_y"),
                         box->FloatAttribute("w"),
                         box->FloatAttribute("h"),
                         box->FloatAttribute("angle"),
                         true};
            }
            return saved;
        }
        for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
             child = child->NextSiblingElement())
            pending.push_back(child);
    }
    return saved;
}

// The editor run as the program on an X server of the suite's own, on the
// library's mapping whose "Surface 2" stands alone in the middle of the
// canvas of the first group.
class SurfaceOutputInspectorProgramTest : public testing::Test {
protected:
    static void SetUpTestSuite() { display_ = std::make_unique<ZelTest::PrivateDisplay>("1400x1000x24"); }
    static void TearDownTestSuite() { display_.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(display_->IsRunning());
        fs::create_directories(Mapping().parent_path());
        PravionProgram::WritePravionPreferences(home_, Root());
        std::string mapping = ZelTest::ReadFileBytes(fs::path(MIROVANE_MAPPING_FIXTURES) / "Mappings" / "Version2.xml");
        const auto replace = [&](const std::string& from, const std::string& to) {
            const size_t at = mapping.find(from);
            ASSERT_NE(at, std::string::npos) << from;
            mapping.replace(at, from.size(), to);
        };
        replace("NAME=\"Surface 2\" LOCK=\"true\"", "NAME=\"Surface 2\" LOCK=\"false\"");
        replace("NAME=\"Surface 3\" LOCK=\"false\" VISIBLE=\"true\"", "NAME=\"Surface 3\" LOCK=\"false\" VISIBLE=\"false\"");
        replace("<SIZE X=\"0.25\" Y=\"0.5\" WIDTH=\"1\" HEIGHT=\"1\" ROTATION=\"0\"/>",
                "<SIZE X=\"0\" Y=\"0\" WIDTH=\"0.6\" HEIGHT=\"0.6\" ROTATION=\"0\"/>");
        std::ofstream(Mapping()) << mapping;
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

    void Start()
    {
        program_.emplace(std::vector<std::string>{ZEL_MIROVANE_PATH}, home_.Environment({{"QT_QPA_PLATFORM", "xcb"}}),
                         Output().string());
        ASSERT_TRUE(program_->Started());
        ASSERT_TRUE(PravionProgram::WaitForTextIn(Log(), "Launched engine", 60s, *program_)) << Transcript();
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!ZelTest::IsWindowShown(kTitle) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        ASSERT_TRUE(ZelTest::IsWindowShown(kTitle));
    }
    // The output view once the engine drew it, with its canvas.
    static bool OutputView(Placed& view, PixelBox& canvas)
    {
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < deadline) {
            Placed window;
            std::vector<Placed> views;
            if (CaptureEditor(window, &views)) {
                for (Placed& candidate : views) {
                    if (IsTheOutputView(candidate.shot)) {
                        canvas = CanvasOf(candidate.shot);
                        view = std::move(candidate);
                        if (!canvas.Empty())
                            return true;
                    }
                }
            }
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    void Click(int x, int y)
    {
        pointer_.MoveTo(x, y);
        std::this_thread::sleep_for(200ms);
        pointer_.Button(1, true);
        std::this_thread::sleep_for(100ms);
        pointer_.Button(1, false);
        std::this_thread::sleep_for(500ms);
    }
    // Each save replaces the file; the shape is read from the new one.
    SavedShape Save()
    {
        fs::remove(Mapping());
        EXPECT_TRUE(ZelTest::PressKeyIn(kTitle, "s", "Control_L"));
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(Mapping()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(20ms);
        std::this_thread::sleep_for(300ms);
        return SavedOutputSide(Mapping(), "Surface 2");
    }

    static inline std::unique_ptr<ZelTest::PrivateDisplay> display_;
    ZelTest::TempDir dir_;
    PravionProgram::FreshHome home_{dir_.path()};
    std::optional<ZelTest::ChildProcess> program_;
    ZelTest::XPointer pointer_;
};

// The reach of the surface along the canvas's middle row of the output view:
// its rightmost pixel that is not bare canvas.
int RightmostCovered(const Placed& view, const PixelBox& canvas)
{
    // Inside the canvas's frame line.
    const int y = (canvas.top + canvas.bottom) / 2;
    for (int x = canvas.right - 6; x > canvas.left; --x) {
        const ZelTest::Bgra& pixel = view.shot.At(x, y);
        if (!Near(pixel, 0, 0, 0, 8) && !Near(pixel, 51, 58, 67))
            return x;
    }
    return canvas.left;
}

// The number boxes of the output inspector, right of the output view and
// below its top, in two columns: each box is a pair of lines 30 pixels apart.
struct InspectorBoxes {
    std::vector<std::pair<int, int>> left;  // centres, from the top down
    std::vector<std::pair<int, int>> right;
};

InspectorBoxes OutputInspectorBoxes(const Placed& window, const Placed& view)
{
    InspectorBoxes found;
    const int viewRight = view.x - window.x + view.shot.width;
    const int viewTop = view.y - window.y;
    std::vector<NumberBox> lines;
    for (const NumberBox& line : NumberBoxes(window.shot))
        if (line.left > viewRight && line.bottom > viewTop)
            lines.push_back(line);
    if (lines.empty())
        return found;
    int firstColumn = lines.front().left;
    for (const NumberBox& line : lines)
        firstColumn = std::min(firstColumn, line.left);
    for (int column = 0; column < 2; ++column) {
        std::vector<NumberBox> own;
        for (const NumberBox& line : lines)
            if ((std::abs(line.left - firstColumn) < 20) == (column == 0))
                own.push_back(line);
        auto& centres = column == 0 ? found.left : found.right;
        // A box is 30 pixels high above its bottom border; the border's
        // rounded ends may add a row just above it.
        int last = -100;
        for (const NumberBox& line : own) {
            if (line.bottom - last > 3)
                centres.emplace_back(line.left + 40, line.bottom - 15);
            last = line.bottom;
        }
    }
    return found;
}

// The first place, right of the output view and below the given row of the
// window, where the left columns of the unchecked check box's picture are
// drawn over the indicator's bottom border (the panel's scroll bar may hide
// its right end). The number boxes' pictures hold the same pattern: the
// search starts below them.
std::optional<std::pair<int, int>> OutputCheckBox(const Placed& window, const Placed& view, int below)
{
    static const QImage box(QStringLiteral(MIROVANE_RESOURCES_DIR "/bitmaps/Bin/bitmaps/checkbox-uncheck.png"));
    const ZelTest::CapturedWindow& shot = window.shot;
    constexpr int kColumns = 12;
    const auto drawn = [&](int x, int y) {
        int opaque = 0;
        for (int i = 0; i < kColumns; ++i)
            if (!Near(shot.At(x + i, y + box.height()), 137, 146, 160))
                return false;
        for (int j = 0; j < box.height(); ++j) {
            for (int i = 0; i < kColumns; ++i) {
                const QRgb want = box.pixel(i, j);
                if (qAlpha(want) != 255)
                    continue;
                if (!Near(shot.At(x + i, y + j), qRed(want), qGreen(want), qBlue(want)))
                    return false;
                ++opaque;
            }
        }
        return opaque > 0;
    };
    for (int y = below; y + box.height() + 1 < shot.height; ++y)
        for (int x = view.x - window.x + view.shot.width; x + kColumns < shot.width; ++x)
            if (drawn(x, y))
                return std::pair<int, int>{x + 3, y + box.height() / 2};
    return std::nullopt;
}

TEST_F(SurfaceOutputInspectorProgramTest, TypedWidthAndRotationAndEditGridReachTheOutputViewAndTheMapping)
{
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(pointer_.IsOpen());
    // The tree's first surface row is "Surface 2", the wall's top surface.
    Placed window;
    std::vector<std::pair<int, int>> rows;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (rows.size() != 4 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(200ms);
        if (CaptureEditor(window))
            rows = SurfaceRows(window.shot);
    }
    ASSERT_EQ(rows.size(), 4u);
    Click(window.x + rows[0].first + 60, window.y + rows[0].second + 8);

    // The inspector shows the surface once the selection reached it: W, H
    // and R below X and Y.
    Placed view;
    PixelBox canvas;
    InspectorBoxes boxes;
    const auto shown = std::chrono::steady_clock::now() + 60s;
    while ((boxes.left.size() < 2 || boxes.right.size() < 3) && std::chrono::steady_clock::now() < shown) {
        std::this_thread::sleep_for(200ms);
        if (OutputView(view, canvas) && CaptureEditor(window))
            boxes = OutputInspectorBoxes(window, view);
    }
    ASSERT_GE(boxes.left.size(), 2u);
    ASSERT_GE(boxes.right.size(), 3u);
    const int before = RightmostCovered(view, canvas);
    const double halfCanvas = (canvas.right - canvas.left + 1) / 2.0;

    // Typed into a box: all of its text replaced, then Return.
    const auto type = [&](std::pair<int, int> box, const std::vector<const char*>& keys) {
        Click(window.x + box.first, window.y + box.second);
        // A busy editor takes the click's focus late: select all only once it has.
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(ZelTest::PressKeyIn(kTitle, "a", "Control_L"));
        std::this_thread::sleep_for(200ms);
        for (const char* key : keys) {
            pointer_.Key(key);
            std::this_thread::sleep_for(50ms);
        }
        pointer_.Key("Return");
        std::this_thread::sleep_for(500ms);
    };

    // 1. The width: 1920 of the wall's 3840 pixels is half of it, an
    // identity width of 1 where it was 0.6.
    type(boxes.left[1], {"1", "9", "2", "0"});
    const SavedShape wide = Save();
    ASSERT_TRUE(wide.found) << Transcript();
    EXPECT_EQ(wide.type, "RotRectangle");
    EXPECT_NEAR(wide.width, 1.0f, 1e-3f);
    EXPECT_NEAR(wide.height, 0.6f, 1e-4f);
    EXPECT_NEAR(wide.x, 0.0f, 1e-4f) << "the size changes around the centre";
    // The output view shows it reaching further right, by about 0.2 of the
    // canvas's half.
    int after = before;
    const auto drawn = std::chrono::steady_clock::now() + 60s;
    while (after - before < 0.15 * halfCanvas && std::chrono::steady_clock::now() < drawn) {
        std::this_thread::sleep_for(200ms);
        if (OutputView(view, canvas))
            after = RightmostCovered(view, canvas);
    }
    EXPECT_NEAR(after - before, 0.2 * halfCanvas, 0.05 * halfCanvas) << before << " to " << after;

    // 2. The rotation, in degrees.
    const ZelTest::CapturedWindow unturned = view.shot;
    type(boxes.right[2], {"3", "0"});
    const SavedShape turned = Save();
    EXPECT_NEAR(std::fabs(turned.rotation), 30.0f * 3.14159265f / 180.0f, 1e-3f);
    EXPECT_NEAR(turned.width, 1.0f, 1e-3f);
    bool changed = false;
    const auto redrawn = std::chrono::steady_clock::now() + 60s;
    while (!changed && std::chrono::steady_clock::now() < redrawn) {
        std::this_thread::sleep_for(200ms);
        changed = OutputView(view, canvas) && view.shot.pixels.size() == unturned.pixels.size() &&
                  !std::equal(view.shot.pixels.begin(), view.shot.pixels.end(), unturned.pixels.begin(),
                              [](const ZelTest::Bgra& a, const ZelTest::Bgra& b) {
                                  return a.r == b.r && a.g == b.g && a.b == b.b;
                              });
    }
    EXPECT_TRUE(changed) << "the output view shows the turned surface";

    // 3. "Edit Grid" makes it a warp grid of the same place and angle.
    ASSERT_TRUE(CaptureEditor(window));
    const std::optional<std::pair<int, int>> check = OutputCheckBox(window, view, boxes.right[2].second + 16);
    ASSERT_TRUE(check.has_value());
    Click(window.x + check->first, window.y + check->second);
    const SavedShape grid = Save();
    EXPECT_EQ(grid.type, "Grid") << "clicked at " << check->first << ", " << check->second;
    EXPECT_NEAR(grid.width, 1.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(grid.rotation), std::fabs(turned.rotation), 1e-4f);
    if (CaptureEditor(window))
        KeepScreenshot(window.shot, "mirovane-inspectors.png");

    // Each edit was one undo step. The tree takes the focus first, so that
    // no number box takes the keys as its own text undo.
    Click(window.x + rows[0].first + 60, window.y + rows[0].second + 8);
    const auto undo = [&] {
        EXPECT_TRUE(ZelTest::PressKeyIn(kTitle, "z", "Control_L"));
        std::this_thread::sleep_for(500ms);
        return Save();
    };
    const SavedShape noGrid = undo();
    EXPECT_EQ(noGrid.type, "RotRectangle");
    EXPECT_NEAR(noGrid.rotation, turned.rotation, 1e-4f);
    const SavedShape unturnedAgain = undo();
    EXPECT_NEAR(unturnedAgain.rotation, 0.0f, 1e-5f);
    EXPECT_NEAR(unturnedAgain.width, 1.0f, 1e-3f);
    const SavedShape first = undo();
    EXPECT_NEAR(first.width, 0.6f, 1e-4f);
    EXPECT_NEAR(first.x, 0.0f, 1e-5f);

    ASSERT_TRUE(ZelTest::PressKeyIn(kTitle, "q", "Control_L"));
    EXPECT_EQ(program_->WaitForExitCode(60s), 0) << Transcript();
}

} // namespace
