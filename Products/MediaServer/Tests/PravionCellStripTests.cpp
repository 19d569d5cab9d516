#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>
#include <string>
#include <vector>

#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/mstream.h>

#include "ZelTest/PravionProgram.h"
// Before the screenshot header: it needs the X headers first.
#include "ZelTest/XKeyboard.h"
#include "ZelTest/ArtNetDatagrams.h"
#include "ZelTest/FileBytes.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/UdpEndpoint.h"
#include "ZelTest/WaitUntil.h"
#include "Utf16File.h"
#ifdef ZEL_TEST_MOVIES
#include "ZelTest/TestMovies.h"
#endif
// Last: it takes back Xlib's macros.
#include "ZelTest/XPointer.h"

namespace {

using namespace PravionProgram;

constexpr const char* kMainWindowTitle = "Zelkor Pravion";
constexpr const char* kOutputWindowTitle = "Pravion Output";
// The still of folder 1, slot 1.
constexpr uint8_t kStill[3] = {230, 120, 40};
constexpr int kTolerance = 12;

bool Near(const ZelTest::Bgra& p, const uint8_t (&colour)[3])
{
    return std::abs(p.r - colour[0]) <= kTolerance && std::abs(p.g - colour[1]) <= kTolerance &&
           std::abs(p.b - colour[2]) <= kTolerance;
}

int Count(const ZelTest::CapturedWindow& shot, int r, int g, int b)
{
    return static_cast<int>(std::count_if(shot.pixels.begin(), shot.pixels.end(), [&](const ZelTest::Bgra& p) {
        return p.r == r && p.g == g && p.b == b;
    }));
}

bool WritePng(wxImage& image, const fs::path& file)
{
    // A handler of its own: without a running toolkit nobody would free a registered one.
    wxPNGHandler png;
    wxMemoryOutputStream out;
    if (!png.SaveFile(&image, out, false)) {
        return false;
    }
    std::string bytes(out.GetSize(), '\0');
    out.CopyTo(bytes.data(), bytes.size());
    return ZelTest::WriteFileBytes(file, bytes);
}

// The program in simple mode, its output on the left of a wide screen of its
// own and its main window moved beside it, over a library whose folder 1
// holds a still in slot 1 (and a movie in slot 2), cell 1 of patch 1 on the
// still without fade time.
class PravionCellStripTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        const fs::path clips = LibraryRoot() / "001_Clips";
        fs::create_directories(clips);
        wxImage still(320, 180);
        still.SetRGB(wxRect(0, 0, 320, 180), kStill[0], kStill[1], kStill[2]);
        ASSERT_TRUE(WritePng(still, clips / "001_still.png"));
#ifdef ZEL_TEST_MOVIES
        ZelTest::TestMovies::MovieSpec movie;
        movie.width = 320;
        movie.height = 180;
        movie.frameCount = 25;
        ASSERT_EQ(ZelTest::TestMovies::WriteMovie((clips / "002_countdown.mp4").string(), movie), "");
#endif
        fs::create_directories(LibraryRoot() / "SimpleModeShow");
        ASSERT_TRUE(ZelTest::WriteFileBytes(
            LibraryRoot() / "SimpleModeShow" / "Patch_0.xml",
            "<Patch><Cell><PARAMETER name=\"VISUALLIBRARY\" value=\"0.00392157\"/>"
            "<PARAMETER name=\"VISUALFILE\" value=\"0.00392157\"/><PARAMETER name=\"FADETIME\" value=\"0\"/>"
            "</Cell></Patch>"));
        WritePreferences("APPLICATIONMODE=\"1\" EXCLUSIVEMODE=\"0\" AUTOFULLSCREEN=\"1\" FITTOSCREEN=\"0\" "
                         "WIDTH=\"1280\" HEIGHT=\"720\"");
    }

    // The main window beside the output window; its origin on the screen.
    // A program still busy with its start centres its window on the screen
    // after a move made early, over the output window: a drag moves it back
    // first.
    bool MoveMainWindow()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr) {
            return false;
        }
        const Window main = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kMainWindowTitle);
        if (main != 0) {
            XMoveWindow(display, main, 1600, 0);
            XSync(display, 0);
            Window child = 0;
            XTranslateCoordinates(display, main, DefaultRootWindow(display), 0, 0, &originX_, &originY_, &child);
        }
        XCloseDisplay(display);
        return main != 0 && originX_ == 1600 && originY_ == 0;
    }

    // The leftmost place of the main window where every opaque pixel of the
    // slider's caret picture shows: cell 1's caret.
    bool FindCaret(const ZelTest::CapturedWindow& shot, wxPoint& found, int onlyX = -100)
    {
        if (!caret_.IsOk()) {
            const std::string bytes = ZelTest::ReadFileBytes(fs::path(ZEL_PRAVION_RESOURCES_DIR) / "bitmaps" /
                                                             "sliders" / "slider-caret.png");
            wxMemoryInputStream in(bytes.data(), bytes.size());
            wxPNGHandler png;
            if (!png.LoadFile(&caret_, in, false)) {
                return false;
            }
        }
        const int w = caret_.GetWidth();
        const int h = caret_.GetHeight();
        for (int x = -2; x + w - 2 <= shot.width; ++x) {
            if (onlyX != -100 && x != onlyX) {
                continue;
            }
            for (int y = shot.height / 3; y + h <= shot.height; ++y) {
                bool all = true;
                for (int cy = 0; cy < h && all; ++cy) {
                    // The caret is 4 pixels wider than the slider: its edges are cut.
                    for (int cx = 2; cx < w - 2 && all; ++cx) {
                        if (caret_.HasAlpha() && caret_.GetAlpha(cx, cy) < 250) {
                            continue;
                        }
                        const ZelTest::Bgra& p = shot.At(x + cx, y + cy);
                        all = std::abs(p.r - caret_.GetRed(cx, cy)) <= 3 &&
                              std::abs(p.g - caret_.GetGreen(cx, cy)) <= 3 &&
                              std::abs(p.b - caret_.GetBlue(cx, cy)) <= 3;
                    }
                }
                // The cell's own colour left of its slider: no slider of the
                // master panel.
                if (all && x >= 2 && onlyX == -100) {
                    const ZelTest::Bgra& left = shot.At(x, y + h / 2);
                    all = left.r == 15 && left.g == 16 && left.b == 18;
                }
                if (all) {
                    found = wxPoint(x + w / 2, y + h / 2);
                    caretLeft_ = x;
                    return true;
                }
            }
        }
        return false;
    }

    // The program on a wide screen of the test's own with the pointer, its
    // main window beside the output, and cell 1's caret found in it.
    void StartAndFindCaret(ZelTest::CapturedWindow& shot, wxPoint& caret)
    {
        display_.emplace("3200x1080x24");
        ASSERT_TRUE(display_->IsRunning()) << "Xvfb did not start";
        pointer_.emplace();
        Start();
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
        ASSERT_TRUE(ZelTest::WaitUntil([&] { return MoveMainWindow(); }, 60s, 200ms)) << "no main window";
        ASSERT_TRUE(ZelTest::WaitUntil([&] {
            shot = ZelTest::CaptureWindowTitled(kMainWindowTitle);
            return !shot.Empty() && FindCaret(shot, caret);
        }, 60s, 200ms)) << "no slider caret in the main window, " << shot.width << "x" << shot.height;
    }

    // A real press on the caret, a drag by dy in steps, and the release.
    void Drag(const wxPoint& from, int dy)
    {
        EXPECT_TRUE(ZelTest::WaitUntil([&] { return MoveMainWindow(); }, 10s, 200ms))
            << "the main window is not beside the output but at " << originX_ << "," << originY_;
        const int x = originX_ + from.x;
        const int y = originY_ + from.y;
        pointer_->MoveTo(x, y);
        std::this_thread::sleep_for(100ms);
        pointer_->Button(1, true);
        for (int step = 1; step <= 10; ++step) {
            std::this_thread::sleep_for(50ms);
            pointer_->MoveTo(x, y + dy * step / 10);
        }
        // The last motion reaches the slider before the release does.
        std::this_thread::sleep_for(500ms);
        pointer_->MoveTo(x, y + dy);
        std::this_thread::sleep_for(500ms);
        pointer_->Button(1, false);
    }

    bool OutputShowsTheStill()
    {
        output_shot_ = ZelTest::CaptureWindowTitled(kOutputWindowTitle);
        return !output_shot_.Empty() && Near(output_shot_.At(output_shot_.width / 2, output_shot_.height / 2), kStill);
    }
    std::string OutputCentre() const
    {
        if (output_shot_.Empty()) {
            return "no output window";
        }
        const ZelTest::Bgra& p = output_shot_.At(output_shot_.width / 2, output_shot_.height / 2);
        return std::to_string(output_shot_.width) + "x" + std::to_string(output_shot_.height) + " centre " +
               std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
    }
    ZelTest::CapturedWindow output_shot_;
    bool OutputIsBlack()
    {
        const ZelTest::CapturedWindow output = ZelTest::CaptureWindowTitled(kOutputWindowTitle);
        const uint8_t black[3] = {0, 0, 0};
        return !output.Empty() && Near(output.At(output.width / 2, output.height / 2), black);
    }

    int caretLeft_ = 0;
    int originX_ = 0;
    int originY_ = 0;
    wxImage caret_;
    // A screen of the test's own, wide enough for the output window and the
    // main window side by side; the pointer on it goes first.
    std::optional<ZelTest::PrivateDisplay> display_;
    std::optional<ZelTest::XPointer> pointer_;
};

TEST_F(PravionCellStripTest, DraggingCellOnesSliderFadesItsStillInOnTheOutputAndOutAgain)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::CapturedWindow shot;
    wxPoint caret;
    StartAndFindCaret(shot, caret);
    if (HasFatalFailure()) {
        return;
    }
    EXPECT_EQ(Count(shot, 56, 85, 130), 0);

    // To the track's top, inside the slider. A busy server can hand the
    // press to the window before the slider takes it: the drag is made
    // again, from the caret where it then is.
    const auto playing = [&] {
        shot = ZelTest::CaptureWindowTitled(kMainWindowTitle);
        return Count(shot, 56, 85, 130) > 153 * 300;
    };
    // The cell plays: its background, the output and the master preview.
    bool played = false;
    for (int attempt = 0; attempt < 3 && !played; ++attempt) {
        wxPoint from = caret;
        if (attempt > 0 && !FindCaret(shot, from, caretLeft_))
            from = caret;
        Drag(from, -104);
        played = ZelTest::WaitUntil(playing, 20s, 200ms);
    }
    EXPECT_TRUE(played) << Count(shot, 56, 85, 130) << " pixels of the playing colour";
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return OutputShowsTheStill(); }, 60s, 200ms)) << OutputCentre();
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        shot = ZelTest::CaptureWindowTitled(kMainWindowTitle);
        return std::count_if(shot.pixels.begin(), shot.pixels.end(),
                             [](const ZelTest::Bgra& p) { return Near(p, kStill); }) > 10000;
    }, 60s, 200ms)) << "the master preview never shows the still";
    if (const char* keep = std::getenv("ZEL_CELL_STRIP_SCREENSHOT")) {
        wxImage image(shot.width, shot.height);
        for (int y = 0; y < shot.height; ++y) {
            for (int x = 0; x < shot.width; ++x) {
                const ZelTest::Bgra& p = shot.At(x, y);
                image.SetRGB(x, y, p.r, p.g, p.b);
            }
        }
        EXPECT_TRUE(WritePng(image, keep));
    }

    // The caret now near the top: dragged down, the cell fades out.
    wxPoint top;
    ASSERT_TRUE(FindCaret(shot, top, caretLeft_));
    EXPECT_LT(top.y, caret.y - 60);
    const auto stopped = [&] {
        shot = ZelTest::CaptureWindowTitled(kMainWindowTitle);
        return Count(shot, 56, 85, 130) == 0;
    };
    bool faded = false;
    for (int attempt = 0; attempt < 3 && !faded; ++attempt) {
        Drag(top, 104);
        faded = ZelTest::WaitUntil(stopped, 20s, 200ms);
        // A drag that was not taken leaves the caret where it was.
        if (!faded)
            FindCaret(shot, top, caretLeft_);
    }
    EXPECT_TRUE(faded) << Count(shot, 56, 85, 130) << " pixels of the playing colour";
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return OutputIsBlack(); }, 60s, 200ms));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// A console's fader on cell 1's channel plays it: the show's control
// mappings bind the cell's intensity to DMX channel 12.
TEST_F(PravionCellStripTest, ArtDmxOnCellOnesChannelFadesItsStillInOnTheOutputAndOutAgain)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ASSERT_TRUE(ZelTest::WriteFileBytes(
        LibraryRoot() / "SimpleModeShow" / "Controls.xml",
        "<Controls><Description>console</Description><Patches><Patch><Index>0</Index><Cell><Index>0</Index>"
        "<Control><Target>INTENSITY</Target><Dmx><Channel>dmx:0:%d:12</Channel></Dmx></Control></Cell></Patch>"
        "</Patches></Controls>"));
    display_.emplace("3200x1080x24");
    ASSERT_TRUE(display_->IsRunning()) << "Xvfb did not start";
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ZelTest::UdpEndpoint console{"127.0.0.1", 0};
    // A console repeats its universe, so a datagram sent before the input
    // listens is sent again.
    auto send = [&](uint8_t level) {
        std::vector<uint8_t> levels(512, 0);
        levels[11] = level;
        console.SendTo("127.0.0.1", 6454, ArtNetTest::ArtDmx(0, 0, levels));
    };
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        send(255);
        return OutputShowsTheStill();
    }, 60s, 200ms)) << OutputCentre();
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        send(0);
        return OutputIsBlack();
    }, 60s, 200ms));
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// The cell parameter dialog on cell 1 of the running program: a double
// click on the cell opens it, typed keys edit the cell, Escape closes it and
// the cell's patch is saved with the edit.
TEST_F(PravionCellStripTest, ADoubleClickOnACellEditsItsParametersAndClosingSavesThePatch)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    ZelTest::CapturedWindow shot;
    wxPoint caret;
    StartAndFindCaret(shot, caret);
    if (HasFatalFailure()) {
        return;
    }
    const fs::path patch = LibraryRoot() / "SimpleModeShow" / "Patch_0.xml";

    // On the cell's own background, left of its slider.
    constexpr const char* kDialogTitle = "Visual Preset Parameters";
    // Each attempt places the main window again and clicks where it then
    // stands: a window the program placed again since would take the clicks
    // elsewhere.
    ASSERT_TRUE(ZelTest::WaitUntil([&] {
        MoveMainWindow();
        pointer_->MoveTo(originX_ + caretLeft_, originY_ + caret.y);
        std::this_thread::sleep_for(100ms);
        for (int click = 0; click < 2; ++click) {
            pointer_->Button(1, true);
            pointer_->Button(1, false);
        }
        return ZelTest::WaitUntil([&] { return ZelTest::IsWindowShown(kDialogTitle); }, 5s, 100ms);
    }, 60s, 200ms)) << "no parameter dialog, main window at " << originX_ << "," << originY_ << "\n"
                    << ZelTest::ReadFileBytes(LogFile());
    // A click into the library folder's field, where the layout places it,
    // then the folder typed over its number.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window dialog = ZelTest::Detail::FindTitled(display, DefaultRootWindow(display), kDialogTitle);
    ASSERT_NE(dialog, 0u);
    // Where the dialog stands once it has been centred: the same place twice in a row.
    const auto place = [&] {
        int x = 0;
        int y = 0;
        Window child = 0;
        XTranslateCoordinates(display, dialog, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return std::pair{x, y};
    };
    std::pair<int, int> at = place();
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        const std::pair<int, int> before = at;
        std::this_thread::sleep_for(300ms);
        at = place();
        return at == before;
    }, 30s));
    pointer_->MoveTo(at.first + 172, at.second + 76);
    std::this_thread::sleep_for(200ms);
    pointer_->Button(1, true);
    pointer_->Button(1, false);
    XCloseDisplay(display);
    // A busy server gives the field the focus late: keys sent before it
    // went elsewhere and left the number in front of the typed one.
    std::this_thread::sleep_for(1s);
    for (const char* key : {"End", "BackSpace", "BackSpace", "2"}) {
        pointer_->Key(key);
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(ZelTest::PressKeyIn(kDialogTitle, "Escape"));
    EXPECT_TRUE(ZelTest::WaitUntil([&] { return !ZelTest::IsWindowShown(kDialogTitle); }, 60s, 100ms));
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        return Utf16FileAsUtf8(patch).find("\"VISUALLIBRARY\" value=\"0.00784") != std::string::npos;
    }, 60s, 200ms)) << Utf16FileAsUtf8(patch);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

} // namespace
