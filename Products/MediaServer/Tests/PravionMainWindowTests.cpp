/*
 * Runs the real program once per edition on a display of its own and polls captures of its main
 * window until enough pixels of two exact colours appear. Each case supplies the start option and
 * the window title to capture. The log must report initialization before polling begins, and the
 * program must then quit with status 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WindowScreenshot.h"
#include "ZelTest/PrivateDisplay.h"

namespace {

struct MainWindowCase {
    // Also ends up in the test's name, where gtest accepts only letters, digits and underscores,
    // and in the kept screenshot's file name.
    const char* name;
    const char* option;
    const char* title;
};

// gtest finds this by argument-dependent lookup; without it, failures would print the struct's raw
// bytes.
void PrintTo(const MainWindowCase& edition, std::ostream* out)
{
    *out << edition.name;
}

// Matches exactly, with no tolerance, so blended edge pixels don't count; an empty capture gives
// 0.
int CountColour(const ZelTest::CapturedWindow& shot, int r, int g, int b)
{
    return static_cast<int>(std::count_if(shot.pixels.begin(), shot.pixels.end(), [&](const ZelTest::Bgra& p) {
        return p.r == r && p.g == g && p.b == b;
    }));
}

class PravionMainWindowTest : public PravionProgram::ProgramTest, public testing::WithParamInterface<MainWindowCase> {};

// The status strip's unlit lamps and the master panel's knob rings show in
// the running program's main window.
TEST_P(PravionMainWindowTest, ShowsTheStatusStripAndTheMasterControls)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    // A screen of its own: on a shared one another test's window may lie
    // over this one when it is read back.
    const ZelTest::PrivateDisplay display("1920x1080x24");
    ASSERT_TRUE(display.IsRunning()) << "Xvfb did not start";
    const MainWindowCase& edition = GetParam();
    Start({edition.option});
    ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    ZelTest::CapturedWindow shot;
    // Both colours must reach their minimum in the same capture. The last capture outlives the
    // wait, so the dump and the failure message below describe it even after a timeout.
    const bool shown = ZelTest::WaitUntil(
        [&] {
            shot = ZelTest::CaptureWindowTitled(edition.title);
            // Unlit lamps; the knobs' rings.
            return !shot.Empty() && CountColour(shot, 70, 72, 78) >= 40 && CountColour(shot, 47, 47, 47) >= 600;
        },
        std::chrono::seconds(20), std::chrono::milliseconds(200));
    // The variable's value is a path prefix: "/tmp/main-" gives "/tmp/main-Brisa.ppm". The picture
    // is kept on success and failure alike.
    if (const char* keep = std::getenv("ZEL_MAIN_WINDOW_SHOT")) {
        FILE* out = std::fopen((std::string(keep) + edition.name + ".ppm").c_str(), "wb");
        // Binary PPM takes red, green, blue per pixel, hence the reordering and the dropped fourth
        // byte.
        std::fprintf(out, "P6 %d %d 255\n", shot.width, shot.height);
        for (const ZelTest::Bgra& p : shot.pixels) {
            std::fputc(p.r, out);
            std::fputc(p.g, out);
            std::fputc(p.b, out);
        }
        std::fclose(out);
    }
    // Not an ASSERT, so the program is still asked to quit after a failure.
    EXPECT_TRUE(shown) << "lamps " << CountColour(shot, 70, 72, 78) << ", knob rings " << CountColour(shot, 47, 47, 47);
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

INSTANTIATE_TEST_SUITE_P(Editions, PravionMainWindowTest,
                         testing::Values(MainWindowCase{"Brisa", "-simple", "Zelkor Pravion Ultor 5.3.1 / Theater mode"},
                                         MainWindowCase{"Ultor", "-fixture", "Pravion Ultor 5.3.1 / Fixture mode"}),
                         [](const testing::TestParamInfo<MainWindowCase>& info) { return std::string(info.param.name); });

} // namespace
