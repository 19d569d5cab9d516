#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

#include <wx/image.h>

#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WindowScreenshot.h"
#include "ZelTest/PrivateDisplay.h"

namespace {

using namespace PravionProgram;

// The theater edition's window: the cue player panel in its left panel.
constexpr const char* kTheaterWindowTitle = "Zelkor Pravion";

bool IsPageColour(const ZelTest::Bgra& p)
{
    return std::abs(p.r - 15) <= 2 && std::abs(p.g - 16) <= 2 && std::abs(p.b - 18) <= 2;
}

// The rows in which the tile strip and the properties page lie side by side:
// two runs of their background colour, each wider than the page. No cell is
// that wide, so the cells alone have none.
int RowsWithStripBesidePage(const ZelTest::CapturedWindow& window)
{
    constexpr int kWide = 250;
    int rows = 0;
    for (int y = 0; y < window.height; ++y) {
        int runs = 0;
        int run = 0;
        for (int x = 0; x < window.width; ++x) {
            run = IsPageColour(window.At(x, y)) ? run + 1 : 0;
            runs += run == kWide ? 1 : 0;
        }
        rows += runs >= 2 ? 1 : 0;
    }
    return rows;
}

// The share of two captures' pixels that differ; all for captures of
// different sizes.
double ShareDiffering(const ZelTest::CapturedWindow& a, const ZelTest::CapturedWindow& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.empty()) {
        return 1.0;
    }
    size_t differing = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        const ZelTest::Bgra& p = a.pixels[i];
        const ZelTest::Bgra& q = b.pixels[i];
        differing += p.r != q.r || p.g != q.g || p.b != q.b ? 1 : 0;
    }
    return static_cast<double>(differing) / static_cast<double>(a.pixels.size());
}

// With ZEL_CUE_PANEL_SCREENSHOT naming a PNG file, the window is kept there
// once it holds still: the previews beside the cells are laid out a moment
// after the cue player shows. The rates in the status strip change a few
// pixels between captures; a picture that never holds still is kept as it
// is last seen.
void KeepPicture(ZelTest::CapturedWindow window)
{
    const char* file = std::getenv("ZEL_CUE_PANEL_SCREENSHOT");
    if (file == nullptr || *file == '\0') {
        return;
    }
    ZelTest::WaitUntil([&] {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        ZelTest::CapturedWindow next = ZelTest::CaptureWindowTitled(kTheaterWindowTitle);
        if (next.Empty()) {
            return false;
        }
        const bool still = ShareDiffering(window, next) < 0.01;
        window = std::move(next);
        return still;
    }, std::chrono::seconds(10));
    wxImage image(window.width, window.height);
    for (int y = 0; y < window.height; ++y) {
        for (int x = 0; x < window.width; ++x) {
            const ZelTest::Bgra& p = window.At(x, y);
            image.SetRGB(x, y, p.r, p.g, p.b);
        }
    }
    wxInitAllImageHandlers();
    ASSERT_TRUE(image.SaveFile(file, wxBITMAP_TYPE_PNG));
}

class CuePanelProgramTest : public ProgramTest {};

TEST_F(CuePanelProgramTest, TheTheaterFrameShowsTheCuePanelAndSavesTheCueListsOnQuit)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // A screen of its own: on a shared one another test's window may lie
    // over this one when it is read back.
    const ZelTest::PrivateDisplay display("1920x1080x24");
    ASSERT_TRUE(display.IsRunning()) << "Xvfb did not start";
    // The cue player as a person left it on: shown from the start.
    WritePreferences("APPLICATIONMODE=\"1\" CUEPLAYERON=\"1\"");
    Start();
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);

    // The tile strip and, beside it, the properties panel's list page, in
    // most of the rows the page's labels and fields leave free (82 in the
    // window as it opens).
    ZelTest::CapturedWindow window;
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        window = ZelTest::CaptureWindowTitled(kTheaterWindowTitle);
        return !window.Empty() && RowsWithStripBesidePage(window) > 60;
    }, std::chrono::seconds(20), std::chrono::milliseconds(200)))
        << "no cue player panel in the window: " << window.width << "x" << window.height << ", "
        << RowsWithStripBesidePage(window) << " rows of its strip beside its page";
    if (!window.Empty()) {
        KeepPicture(window);
    }
    ASSERT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);

    // A library without cue lists gets its first list, written at the end.
    const std::string saved = ZelTest::ReadFileBytes(LibraryRoot() / "CueLists.xml");
    ASSERT_TRUE(saved.starts_with("\xFF\xFE")) << saved.size();
    std::string text;
    for (size_t i = 2; i + 1 < saved.size(); i += 2) {
        text += saved[i];
    }
    EXPECT_NE(text.find("Cue list 001"), std::string::npos) << text;
}

} // namespace
