// The layer previews of the running program as a person sees them: another
// window laid over them and taken away again, read back from the X server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ZelTest/PravionProgram.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PrivateNetwork.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WindowScreenshot.h"

namespace {

using namespace PravionProgram;

constexpr const char* kMainWindowTitle = "Pravion Ultor 5.3.1 / Fixture mode";
// The previews' background between and around their cells.
constexpr ZelTest::Bgra kPreviewBackground{31, 27, 25, 255};
// The window laid over them.
constexpr unsigned long kCoverPixel = 0xFF00FF;

bool Same(const ZelTest::Bgra& a, const ZelTest::Bgra& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

int Count(const std::vector<ZelTest::Bgra>& pixels, const ZelTest::Bgra& colour)
{
    return static_cast<int>(
        std::count_if(pixels.begin(), pixels.end(), [&](const ZelTest::Bgra& p) { return Same(p, colour); }));
}

// A window of the program as the X server holds it.
struct ShownWindow {
    Window window = 0;
    int width = 0;
    int height = 0;
    // In the root window.
    int x = 0;
    int y = 0;
    int background = 0;
};

// Depth first below the parent: each viewable window, with its attributes
// and its place on the screen.
template <typename Visit>
void ForEachViewable(Display* display, Window parent, const Visit& visit)
{
    Window root = 0;
    Window up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0) {
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) {
            continue;
        }
        ShownWindow shown{children[i], attributes.width, attributes.height, 0, 0, 0};
        Window ignored = 0;
        XTranslateCoordinates(display, children[i], DefaultRootWindow(display), 0, 0, &shown.x, &shown.y, &ignored);
        visit(shown);
        ForEachViewable(display, children[i], visit);
    }
    if (children != nullptr) {
        XFree(children);
    }
}

// The viewable window whose own picture holds the most of the previews'
// background.
void FindPreviews(Display* display, Window parent, ShownWindow& best)
{
    ForEachViewable(display, parent, [&](ShownWindow shown) {
        if (shown.width < 64 || shown.height < 64) {
            return;
        }
        const std::vector<ZelTest::Bgra> pixels =
            ZelTest::Detail::ReadImage(display, shown.window, shown.width, shown.height);
        shown.background = Count(pixels, kPreviewBackground);
        if (shown.background > best.background) {
            best = shown;
        }
    });
}

// The viewable window that another connection than the parent's made (the
// engine's own windows in the toolkit's) whose top lies lowest on the screen.
void FindLowestForeign(Display* display, Window top, Window parent, ShownWindow& lowest)
{
    // A connection's windows share the bits above the server's resource
    // mask, of 18 bits at least.
    constexpr unsigned long mask = (1UL << 18) - 1;
    ForEachViewable(display, parent, [&](const ShownWindow& shown) {
        if ((shown.window & ~mask) != (top & ~mask) && (lowest.window == 0 || shown.y > lowest.y)) {
            lowest = shown;
        }
    });
}

// A connection of the test's own, as another program on the same screen.
class OtherClient {
public:
    OtherClient()
        : display_(XOpenDisplay(nullptr))
    {
        if (display_ != nullptr) {
            XSetErrorHandler(ZelTest::Detail::IgnoreError);
        }
    }
    ~OtherClient()
    {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    Display* Get() const { return display_; }

    // The program's previews once they show their background on at least
    // half of their window.
    ShownWindow WaitForPreviews()
    {
        ShownWindow previews;
        ZelTest::WaitUntil(
            [&] {
                previews = {};
                const Window main =
                    ZelTest::Detail::FindTitled(display_, DefaultRootWindow(display_), kMainWindowTitle);
                if (main != 0) {
                    FindPreviews(display_, main, previews);
                }
                return previews.window != 0 && previews.background * 2 >= previews.width * previews.height;
            },
            std::chrono::seconds(60), std::chrono::milliseconds(200));
        return previews;
    }

    // The main window raised over every other, as a person brings it to
    // the front, and the layer previews' window in it: the engine's lowest.
    ShownWindow RaiseMainWindow()
    {
        ShownWindow previews;
        ZelTest::WaitUntil(
            [&] {
                previews = {};
                const Window main =
                    ZelTest::Detail::FindTitled(display_, DefaultRootWindow(display_), kMainWindowTitle);
                if (main != 0) {
                    XRaiseWindow(display_, main);
                    XSync(display_, 0);
                    FindLowestForeign(display_, main, main, previews);
                }
                return previews.window != 0;
            },
            std::chrono::seconds(60), std::chrono::milliseconds(200));
        return previews;
    }

    std::vector<ZelTest::Bgra> Read(const ShownWindow& shown)
    {
        return ZelTest::Detail::ReadImage(display_, shown.window, shown.width, shown.height);
    }

    // A plain window over the area, shown until Uncover; no window manager
    // places it elsewhere.
    void Cover(const ShownWindow& area)
    {
        XSetWindowAttributes attributes{};
        attributes.override_redirect = 1;
        attributes.background_pixel = kCoverPixel;
        cover_ = XCreateWindow(display_, DefaultRootWindow(display_), area.x, area.y,
                               static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel,
                               &attributes);
        XMapRaised(display_, cover_);
        XSync(display_, 0);
    }

    void Uncover()
    {
        XDestroyWindow(display_, cover_);
        XSync(display_, 0);
        cover_ = 0;
    }

    // The screen's pixels over the area.
    std::vector<ZelTest::Bgra> ReadScreen(const ShownWindow& area)
    {
        const std::vector<ZelTest::Bgra> screen = ZelTest::Detail::ReadImage(
            display_, DefaultRootWindow(display_), DisplayWidth(display_, 0), DisplayHeight(display_, 0));
        std::vector<ZelTest::Bgra> pixels;
        const int width = DisplayWidth(display_, 0);
        for (int y = area.y; y < area.y + area.height && !screen.empty(); ++y) {
            for (int x = area.x; x < area.x + area.width; ++x) {
                pixels.push_back(screen[static_cast<size_t>(y) * width + x]);
            }
        }
        return pixels;
    }

private:
    Display* display_;
    Window cover_ = 0;
};

class PravionPreviewsTest : public ProgramTest {
protected:
    // Fixture mode with two layers patched, nothing on them, the output in a
    // window of its own: the engine has nothing new to draw once started.
    // With the output full screen and exclusive, an output as large as the
    // screen covers it and hides the previews.
    void StartIdle(bool exclusiveFullScreen = false)
    {
        const std::string output = exclusiveFullScreen ? "EXCLUSIVEMODE=\"1\" AUTOFULLSCREEN=\"1\" "
                                                       : "EXCLUSIVEMODE=\"0\" AUTOFULLSCREEN=\"0\" ";
        WritePreferences("APPLICATIONMODE=\"0\" DMXINTERFACE=\"ArtNet\" SUBNET=\"0\" UNIVERSE=\"0\" "
                         "UNIVERSE_COUNT=\"1\" " +
                         output +
                         "WIDTH=\"1920\" HEIGHT=\"1080\" "
                         "LAYERSFIXTURE=\"Layer Full 1.1\" NUMBEROFLAYERS=\"2\" LAYERSUNIVERSE_0=\"0\" "
                         "LAYERSSTARTCHANNEL_0=\"1\" LAYERSUNIVERSE_1=\"0\" LAYERSSTARTCHANNEL_1=\"69\"");
        Start();
        ASSERT_TRUE(WaitForLog("] Application initialized\n")) << ZelTest::ReadFileBytes(output_);
    }
};

// Nothing plays: a window of another program laid over the layer previews
// and taken away again leaves the previews as they were, drawn again by the
// idle engine, not the blank the X server leaves where the window lay.
TEST_F(PravionPreviewsTest, LayerPreviewsUncoveredWhileNothingPlaysShowTheirCellsAgain)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay screen("1920x1080x24");
    ASSERT_TRUE(screen.IsRunning()) << "Xvfb did not start";
    StartIdle();
    if (HasFatalFailure()) {
        return;
    }
    OtherClient other;
    ASSERT_NE(other.Get(), nullptr);
    const ShownWindow previews = other.WaitForPreviews();
    ASSERT_NE(previews.window, 0U) << "no layer previews shown";
    const int area = previews.width * previews.height;
    ASSERT_GE(previews.background * 2, area) << "background on " << previews.background << " of " << area;
    // The engine settles on its first state within a few frames, and a
    // selection's highlight fades within a second.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::vector<ZelTest::Bgra> before = other.Read(previews);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        other.Cover(previews);
        EXPECT_TRUE(ZelTest::WaitUntil(
            [&] { return Count(other.ReadScreen(previews), ZelTest::Bgra{0xFF, 0x00, 0xFF, 255}) == area; },
            std::chrono::seconds(10), std::chrono::milliseconds(50)))
            << "the cover is not shown";
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        other.Uncover();
        std::vector<ZelTest::Bgra> after;
        const bool drawn = ZelTest::WaitUntil(
            [&] {
                after = other.Read(previews);
                return after.size() == before.size() &&
                       std::equal(after.begin(), after.end(), before.begin(), Same);
            },
            std::chrono::seconds(10), std::chrono::milliseconds(50));
        EXPECT_TRUE(drawn) << "background on " << Count(after, kPreviewBackground) << " of " << area << ", black on "
                           << Count(after, ZelTest::Bgra{0, 0, 0, 255});
    }
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

// Nothing plays, the exclusive output covers the only screen and the previews
// are hidden: the main window brought to the front over it shows, where the
// previews lie, only their window's own black, never a picture the previews'
// renderer was given to show but nobody drew.
TEST_F(PravionPreviewsTest, HiddenLayerPreviewsBroughtToTheFrontShowNoUndrawnPicture)
{
    ZEL_TEST_IN_PRIVATE_NETWORK();
    const ZelTest::PrivateDisplay screen("1920x1080x24");
    ASSERT_TRUE(screen.IsRunning()) << "Xvfb did not start";
    StartIdle(true);
    if (HasFatalFailure()) {
        return;
    }
    OtherClient other;
    ASSERT_NE(other.Get(), nullptr);
    ASSERT_TRUE(ZelTest::WaitUntil([] { return !ZelTest::CaptureWindowTitled("Pravion Output").Empty(); },
                                   std::chrono::seconds(60), std::chrono::milliseconds(200)))
        << "no full-screen output";
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const ShownWindow previews = other.RaiseMainWindow();
    ASSERT_NE(previews.window, 0U) << "no layer previews' window";
    // The exposed window is drawn again within a few frames.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::vector<ZelTest::Bgra> shown = other.Read(previews);
    ASSERT_EQ(shown.size(), static_cast<size_t>(previews.width) * previews.height);
    EXPECT_EQ(Count(shown, ZelTest::Bgra{0, 0, 0, 255}), previews.width * previews.height)
        << previews.width << " x " << previews.height << " at " << previews.x << ", " << previews.y;
    EXPECT_EQ(Quit(), 0) << ZelTest::ReadFileBytes(output_);
}

} // namespace
