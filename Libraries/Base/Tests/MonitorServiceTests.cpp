/*
 * Tests monitor handling in two layers. The first needs no display: mode lists, display properties
 * and the search through a monitor list built from ListedMonitor and ListOnlyService. The second,
 * on the fixture MonitorsOnDisplay, needs an X server and is skipped without one; it lists real
 * displays, captures them and releases them. Capture publishes its window and sizes in the
 * monitor's LinuxDisplayProperties and Release resets them, so the tests hold one reference to
 * that object across both calls. Window checks go through the toolkit and through a separate X
 * connection.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/display.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "System/MonitorService.h"
#include "SystemAdapters/Linux/LinuxDisplayModes.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"
#include "SystemAdapters/Linux/LinuxMonitor.h"
#include "SystemAdapters/Linux/LinuxMonitorService.h"
#include "SystemAdapters/Linux/LinuxOpenGLRenderer.h"
#include "SystemAdapters/Linux/ViewWithHiddenCursor.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/GLDriver.h"
#include "ZelTest/WxGuiApp.h"

// Last: Xlib defines short macros (None, Bool, Status) that other headers use as names.
#include <GL/glx.h>
#include <X11/Xlib.h>

namespace {

// ---------------------------------------------------------------------------
// Helpers

std::string Narrow(const std::wstring& text)
{
    // Converts character by character without any encoding, so it suits ASCII names.
    return std::string(text.begin(), text.end());
}

// A monitor of a description, for the list logic of the service.
class ListedMonitor final : public Monitor {
public:
    ListedMonitor(const std::wstring& name, bool fallbackExcluded, bool* destroyed = nullptr)
        : Monitor(Describe(name), std::make_unique<LinuxDisplayProperties>(0))
        , destroyed_(destroyed)
    {
        // Has to be set here, since the Monitor constructor clears this flag in the description it
        // is given.
        description_.fallbackExcluded = fallbackExcluded;
    }
    // Places the monitor at a known spot, so that a test can decide which windows lie on it and
    // which refresh rate they should get.
    ListedMonitor(int x, int y, int width, int height, int refreshRate)
        : Monitor(Describe(L"placed"), std::make_unique<LinuxDisplayProperties>(refreshRate))
    {
        description_.x = x;
        description_.y = y;
        description_.width = width;
        description_.height = height;
        description_.refreshRate = refreshRate;
    }
    ~ListedMonitor() override
    {
        // The flag is optional and belongs to the test, so it must outlive the monitor.
        if (destroyed_ != nullptr) {
            *destroyed_ = true;
        }
    }
    bool Capture(const MonitorCaptureRequest&) override { return true; }
    bool Release() override { return true; }

private:
    // Static because it runs while the base class is being constructed, before this object's own
    // members exist.
    static MonitorDescription Describe(const std::wstring& name)
    {
        MonitorDescription description;
        description.name = name;
        return description;
    }

    bool* destroyed_ = nullptr;
};

// The list logic alone, without displays.
class ListOnlyService final : public MonitorService {
public:
    bool Init() override { return true; }
    // Empties the list without refilling it, as there are no displays behind this service.
    void Refresh() override { Clear(); }
    std::unique_ptr<DisplayProperties> GetDisplayProperties(wxWindow*) override
    {
        return std::make_unique<LinuxDisplayProperties>(60);
    }
};

// ---------------------------------------------------------------------------
// Mode lists

struct CollapseCase {
    // Names the case in failure output through SCOPED_TRACE.
    const char* what;
    std::vector<LinuxDisplayMode> modes;
    std::vector<std::pair<int, int>> resolutions;
};

TEST(DisplayModes, CollapseKeepsTrueColourModesWithoutConsecutiveRepeats)
{
    // Depths 24 and 32 count as true colour, while 16, 8 and 0 are skipped. Refresh rates play no
    // part in the comparison, so 1920x1080 at 60 and at 50 collapse into one. A mode is compared
    // with the last one kept, which is why 1920x1080 may come back after 1280x720.
    const std::vector<CollapseCase> cases = {
        {"only consecutive repeats go",
         {{1920, 1080, 32, 60}, {1920, 1080, 32, 50}, {1280, 720, 32, 60}, {1920, 1080, 32, 60}},
         {{1920, 1080}, {1280, 720}, {1920, 1080}}},
        {"no true-colour mode", {{1920, 1080, 16, 60}, {1280, 720, 8, 60}, {800, 600, 0, 60}}, {}},
        {"X reports 32-bit pixels as depth 24", {{1024, 768, 24, 60}}, {{1024, 768}}},
        {"a skipped mode does not break a run of repeats",
         {{1920, 1080, 24, 0}, {1920, 1080, 16, 0}, {1920, 1080, 32, 0}},
         {{1920, 1080}}},
        {"a size read as 0 x 0 equals the start", {{0, 0, 32, 0}, {640, 480, 32, 0}}, {{640, 480}}},
        {"same width, other height", {{1920, 1080, 32, 0}, {1920, 1200, 32, 0}}, {{1920, 1080}, {1920, 1200}}},
        {"empty list", {}, {}},
    };
    for (const CollapseCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, int>> got;
        for (const MonitorResolution& r : CollapseDisplayModes(c.modes)) {
            got.emplace_back(r.width, r.height);
        }
        EXPECT_EQ(got, c.resolutions);
    }
}

TEST(DisplayModes, SwitchTargetIsTheFirstTrueColourModeOfExactlyThatSize)
{
    const std::vector<LinuxDisplayMode> modes = {
        {1280, 720, 16, 60}, {1920, 1080, 32, 50}, {1280, 720, 24, 75}, {1280, 720, 32, 60}};
    // The first 1280x720 entry has 16 bits and is passed over. The 24-bit one at 75 Hz then wins
    // by its place in the list, although a deeper one follows.
    const std::optional<LinuxDisplayMode> found = FindDisplayMode(modes, 1280, 720);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bitsPerPixel, 24);
    EXPECT_EQ(found->refreshRate, 75);
    // Width 1280 and height 1080 both occur in the list but never in the same mode, so matching
    // them separately would go wrong here.
    EXPECT_FALSE(FindDisplayMode(modes, 1280, 1080));
    EXPECT_FALSE(FindDisplayMode({}, 1920, 1080));
}

TEST(DisplayModes, MaskHoldsOneBitPerDisplay)
{
    EXPECT_EQ(DisplayMaskFromIndex(0), 1u);
    EXPECT_EQ(DisplayMaskFromIndex(5), 32u);
    // An index past the last bit gives an empty mask; shifting a 32-bit value by 32 would be
    // undefined.
    EXPECT_EQ(DisplayMaskFromIndex(32), 0u);
    EXPECT_FALSE(DisplayIndexFromMask(0));
    // A mask of 3 has two bits set and so names no single display, just as 0 names none.
    EXPECT_FALSE(DisplayIndexFromMask(3));
}

TEST(MonitorResolution, TextShowsTheSpanCountOnlyAboveOne)
{
    const struct {
        int spanCount;
        const wchar_t* text;
    } cases[] = {{0, L"1920x1080"}, {1, L"1920x1080"}, {2, L"1920x1080x2"}, {3, L"1920x1080x3"}};
    for (const auto& c : cases) {
        EXPECT_EQ(MonitorResolution::ToText({1920, 1080}, c.spanCount), c.text) << c.spanCount;
    }
}

// ---------------------------------------------------------------------------
// Display properties

TEST(LinuxDisplayProperties, WindowSurfaceTakesItsSizeFromTheRectangle)
{
    // The rectangle's fields run top, left, bottom, right: the height is 700 - 100 = 600 and the
    // width 850 - 50 = 800.
    const LinuxDisplayProperties window(nullptr, DisplayRect{100, 50, 700, 850}, 75);
    EXPECT_EQ(window.width, 800);
    EXPECT_EQ(window.height, 600);
    EXPECT_EQ(window.refreshRate, 75);
    EXPECT_EQ(window.rectangle.top, 100);
    EXPECT_EQ(window.rectangle.left, 50);
    EXPECT_FALSE(window.fullScreen);
    EXPECT_FALSE(window.canvas);
    EXPECT_EQ(window.setting, 1);
    EXPECT_EQ(window.contextValue, 0u);

    // A canvas takes its size from the arguments, while its rectangle stays at one by one and has
    // no bearing on width or height. The wide constant shows that the context value keeps its full
    // 64 bits.
    const LinuxDisplayProperties sized(0x1122334455667788u, 640, 480);
    EXPECT_TRUE(sized.canvas);
    EXPECT_EQ(sized.width, 640);
    EXPECT_EQ(sized.height, 480);
    EXPECT_EQ(sized.nativeView, nullptr);
    EXPECT_EQ(sized.rectangle.bottom, 1);
    EXPECT_EQ(sized.rectangle.right, 1);
    EXPECT_EQ(sized.refreshRate, 0);
    EXPECT_EQ(sized.setting, 1);
    EXPECT_EQ(sized.contextValue, 0x1122334455667788u);

    const LinuxDisplayProperties rateOnly(60);
    EXPECT_EQ(rateOnly.width, 0);
    EXPECT_EQ(rateOnly.height, 0);
    EXPECT_EQ(rateOnly.refreshRate, 60);
    EXPECT_EQ(rateOnly.setting, 1);
    EXPECT_FALSE(rateOnly.canvas);
}

TEST(LinuxDisplayProperties, SetRectangleMovesItToTheOrigin)
{
    LinuxDisplayProperties properties(60);
    // The size is kept, 820 - 20 = 800 by 610 - 10 = 600, and the corner moves to 0, 0, so the old
    // position can't be read back.
    properties.SetRectangle(DisplayRect{10, 20, 610, 820});
    EXPECT_EQ(properties.width, 800);
    EXPECT_EQ(properties.height, 600);
    EXPECT_EQ(properties.rectangle.top, 0);
    EXPECT_EQ(properties.rectangle.left, 0);
    EXPECT_EQ(properties.rectangle.bottom, 600);
    EXPECT_EQ(properties.rectangle.right, 800);
}

// ---------------------------------------------------------------------------
// The monitor list

TEST(Monitor, KeepsTheDescriptionWithoutMainFallbackAndSpanFlags)
{
    MonitorDescription description;
    description.name = L"2 renderer";
    description.index = 1;
    description.width = 1280;
    description.isMain = true;
    description.fallbackExcluded = true;
    description.spanCount = 3;
    // Inherits the base constructor unchanged, so what the checks see is what Monitor itself made
    // of the description.
    struct Plain final : Monitor {
        using Monitor::Monitor;
        bool Capture(const MonitorCaptureRequest&) override { return true; }
        bool Release() override { return true; }
    } monitor(description, std::make_unique<LinuxDisplayProperties>(0));
    EXPECT_EQ(monitor.GetName(), L"2 renderer");
    EXPECT_EQ(monitor.GetDescription().index, 1);
    EXPECT_EQ(monitor.GetDescription().width, 1280);
    EXPECT_FALSE(monitor.GetDescription().isMain);
    EXPECT_FALSE(monitor.GetDescription().fallbackExcluded);
    EXPECT_EQ(monitor.GetDescription().spanCount, 0);
}

// One list of monitors and one search. The expected monitor is given by its place in the list
// because names may repeat.
struct FindCase {
    const char* what;
    std::vector<std::pair<std::wstring, bool>> monitors; // name, fallback excluded
    std::wstring wanted;
    int expected; // index into monitors, -1 for none
};

TEST(MonitorService, FindMonitorByNameOrFallback)
{
    // An exact name wins, even on an excluded monitor. Otherwise the last monitor that is not
    // excluded is taken, and if there is none of those, simply the last. Null comes back just for
    // an empty list.
    const std::vector<FindCase> cases = {
        {"exact name", {{L"1 a", false}, {L"2 b", false}, {L"3 c", false}}, L"2 b", 1},
        {"excluded monitors are found by name", {{L"1 a", false}, {L"2 b", true}}, L"2 b", 1},
        {"names compare case-sensitively", {{L"1 a", false}, {L"2 B", false}, {L"3 c", false}}, L"2 b", 2},
        {"no match: the last monitor", {{L"1 a", false}, {L"2 b", false}}, L"1 a 4.5", 1},
        {"no match: the last one that may be a fallback",
         {{L"1 a", false}, {L"2 b", false}, {L"3 c", true}},
         L"x",
         1},
        {"no match, all excluded: the last monitor", {{L"1 a", true}, {L"2 b", true}}, L"x", 1},
        {"the first of equal names", {{L"1 a", false}, {L"1 a", false}}, L"1 a", 0},
        {"empty list", {}, L"1 a", -1},
    };
    for (const FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        ListOnlyService service;
        std::vector<Monitor*> added;
        for (const auto& [name, excluded] : c.monitors) {
            // AddLast hands the monitor over to the service, which destroys it; the vector keeps
            // plain pointers for comparing and must not delete them.
            added.push_back(new ListedMonitor(name, excluded));
            service.AddLast(added.back());
        }
        Monitor* const expected = c.expected < 0 ? nullptr : added[static_cast<size_t>(c.expected)];
        EXPECT_EQ(service.FindMonitor(c.wanted), expected);
        // The last monitor is the one added last, whether or not it is excluded as a fallback.
        EXPECT_EQ(service.GetLastMonitor(), added.empty() ? nullptr : added.back());
    }
}

TEST(LinuxMonitorService, LoggedNamesStayReadableOutsideAscii)
{
    ZelTest::CapturedLog log;
    MonitorDescription description;
    // One accented letter and one arrow, each of which takes several bytes in UTF-8. The log must
    // show one question mark per character and not one per byte.
    description.name = L"1 Pil\u00f3to \u2192 GPU";
    description.x = -1280;
    description.y = 0;
    description.width = 1280;
    description.height = 1024;
    description.refreshRate = 75;
    LinuxMonitorService::LogDescription(description);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Monitor 1 Pil?to ? GPU, resolution: -1280,0,1280x1024@75Hz"), std::string::npos) << text;
}

TEST(LinuxMonitorService, InitFailsWithoutTheToolkit)
{
    // A running toolkit would let Init succeed, so the test has nothing to show in a process that
    // already has one.
    if (wxTheApp != nullptr) {
        GTEST_SKIP() << "the toolkit is running in this process";
    }
    ZelTest::CapturedLog log;
    LinuxMonitorService service;
    EXPECT_FALSE(service.Init());
    EXPECT_EQ(service.GetCount(), 0);
    // The line is logged before the failure, so a log reader can tell that the start was
    // attempted.
    EXPECT_NE(log.Text().find("Initializing monitor service"), std::string::npos);
}

// ---------------------------------------------------------------------------
// On an X display (xvfb-run -a -s "-screen 0 1920x1080x24 +extension GLX +extension RANDR")

// Whether the X server shows a top-level window with exactly that geometry.
bool XShowsWindowAt(const wxRect& rect)
{
    // Opens a connection of its own, so the answer is what the server knows and not what the
    // toolkit believes about its windows.
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    bool shown = false;
    // Looks at the direct children of the root window, whose x and y are therefore relative to the
    // screen.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !shown; ++i) {
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) != 0) {
                // IsViewable means that the window is mapped and not merely created, so a hidden
                // window of the right size does not count.
                shown = attributes.map_state == IsViewable && attributes.x == rect.x && attributes.y == rect.y &&
                    attributes.width == rect.width && attributes.height == rect.height;
            }
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return shown;
}

// Lets the toolkit talk to the X server until the condition holds or the
// deadline passes.
bool WaitFor(const std::function<bool()>& condition)
{
    // The steady clock keeps the ten seconds right even if the system time is changed during the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The condition is tested before the deadline, so one that already holds returns at once, and
    // one that came true in the last Yield still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Without handling events here, pending window requests might never be carried out and the
        // loop would just run to its deadline.
        wxTheApp->Yield(true);
    }
    return true;
}

// Shares one running toolkit among its tests. It is created before the first and released after
// the last, not left to the destruction of statics.
class MonitorsOnDisplay : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ZelTest::KeepGLDriverLoaded();
        app_ = std::make_unique<ZelTest::WxGuiApp>();
    }
    static void TearDownTestSuite() { app_.reset(); }

    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, so the bodies may use the toolkit
        // without checking for it.
        if (!ZelTest::WxGuiApp::HasDisplay()) {
            GTEST_SKIP() << "no X display (DISPLAY is not set)";
        }
        if (!app_->IsRunning()) {
            GTEST_SKIP() << "the toolkit did not start on DISPLAY";
        }
    }

    // The first display as the toolkit describes it.
    static wxRect FirstDisplay() { return wxDisplay(0u).GetGeometry(); }

    static int TopLevelWindowCount()
    {
        wxTheApp->ProcessIdle(); // deletes the windows whose deletion was deferred
        return static_cast<int>(wxTopLevelWindows.GetCount());
    }

    static std::unique_ptr<ZelTest::WxGuiApp> app_;
};

std::unique_ptr<ZelTest::WxGuiApp> MonitorsOnDisplay::app_;

TEST_F(MonitorsOnDisplay, InitListsAndLogsEveryDisplayWithItsModes)
{
    ZelTest::CapturedLog log;
    LinuxMonitorService service;
    ASSERT_TRUE(service.Init());
    ASSERT_EQ(service.GetCount(), static_cast<int32_t>(wxDisplay::GetCount()));
    ASSERT_GE(service.GetCount(), 1);

    // The iterator is a temporary, but the monitor belongs to the service and stays valid until
    // the list is cleared or refreshed.
    Monitor* first = service.CreateIterator()->Current();
    const MonitorDescription& description = first->GetDescription();
    const wxRect geometry = FirstDisplay();
    EXPECT_EQ(description.index, 0);
    EXPECT_EQ(description.displayMask, 1u);
    EXPECT_EQ(wxRect(description.x, description.y, description.width, description.height), geometry);

    // Asks the same probe again and takes either answer, so the test holds on machines with and
    // without OpenGL. The "1 " in front is the display index plus one.
    const std::optional<std::string> renderer = DescribeOpenGLRenderer();
    const std::string name = Narrow(first->GetName());
    if (renderer) {
        EXPECT_EQ(name, "1 " + *renderer);
        EXPECT_EQ(name.find("No OpenGL renderer"), std::string::npos);
    } else {
        EXPECT_EQ(name, "1 No OpenGL renderer");
    }
    // A name taken from the list must lead back to the same monitor, not to the fallback.
    EXPECT_EQ(service.FindMonitor(first->GetName()), first);

    // The display's own size is one of its modes, listed once in a row.
    std::vector<std::pair<int, int>> sizes;
    for (auto it = first->GetResolutions().CreateIterator(); !it->IsDone(); it->Next()) {
        sizes.emplace_back(it->Current()->width, it->Current()->height);
    }
    EXPECT_NE(std::find(sizes.begin(), sizes.end(), std::make_pair(geometry.width, geometry.height)), sizes.end());
    // adjacent_find reaches the end when no two neighbours are equal. The same size may still
    // appear twice further apart.
    EXPECT_EQ(std::adjacent_find(sizes.begin(), sizes.end()), sizes.end());

    char line[512];
    // Built from the toolkit's geometry and not from the description, so a wrong position or size
    // in the log would show.
    std::snprintf(line, sizeof line, "Monitor %s, resolution: %d,%d,%dx%d@%dHz", name.c_str(), geometry.x,
                  geometry.y, geometry.width, geometry.height, description.refreshRate);
    const std::string text = log.Text();
    EXPECT_NE(text.find("Initializing monitor service"), std::string::npos);
    EXPECT_NE(text.find(line), std::string::npos) << text;
}

TEST_F(MonitorsOnDisplay, RefreshReplacesTheMonitors)
{
    LinuxMonitorService service;
    bool destroyed = false;
    // A monitor that matches no display. Its flag proves that Refresh destroys the old entries and
    // does not merely unlink them.
    service.AddLast(new ListedMonitor(L"stale", false, &destroyed));
    service.Refresh();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(service.GetCount(), static_cast<int32_t>(wxDisplay::GetCount()));
    EXPECT_NE(service.GetLastMonitor()->GetName(), L"stale");
}

TEST_F(MonitorsOnDisplay, RendererProbeKeepsTheCurrentContext)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // A pbuffer allows a current context without any window. None ends the attribute list, here
    // and in the size list below.
    const int attributes[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
    if (configs == nullptr || count == 0) {
        XCloseDisplay(display);
        GTEST_SKIP() << "the X server offers no GLX pbuffer";
    }
    const int size[] = {GLX_PBUFFER_WIDTH, 4, GLX_PBUFFER_HEIGHT, 4, None};
    const GLXPbuffer pbuffer = glXCreatePbuffer(display, configs[0], size);
    const GLXContext context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
    ASSERT_TRUE(glXMakeContextCurrent(display, pbuffer, pbuffer, context));

    // The probe may need a context of its own, so this one is made current first. Context,
    // drawable and display must all be the same afterwards, or a caller that was rendering would
    // go on in the wrong place.
    EXPECT_TRUE(DescribeOpenGLRenderer());
    EXPECT_EQ(glXGetCurrentContext(), context);
    EXPECT_EQ(glXGetCurrentDrawable(), pbuffer);
    EXPECT_EQ(glXGetCurrentDisplay(), display);

    // The context is let go before it and its pbuffer are destroyed, and the connection they
    // belong to is closed last.
    glXMakeContextCurrent(display, None, None, nullptr);
    glXDestroyContext(display, context);
    glXDestroyPbuffer(display, pbuffer);
    XFree(configs);
    XCloseDisplay(display);
}

TEST_F(MonitorsOnDisplay, CaptureShowsABorderlessWindowAndReleaseRemovesIt)
{
    ZelTest::CapturedLog log;
    LinuxMonitorService service;
    ASSERT_TRUE(service.Init());
    Monitor* monitor = service.CreateIterator()->Current();
    const wxRect geometry = FirstDisplay();
    // Counts the windows that exist already, so the later checks do not depend on what other tests
    // or the toolkit keep open.
    const int before = TopLevelWindowCount();

    // The top-left 800 x 600 of the display, without taking the display.
    MonitorCaptureRequest request;
    request.width = 800;
    request.height = 600;
    request.hideDockAndMenuBar = true;
    request.hidePointer = true;
    ASSERT_TRUE(monitor->Capture(request));

    // The properties belong to the monitor, and Release changes this same object, so the reference
    // shows both states.
    auto& properties = static_cast<LinuxDisplayProperties&>(*monitor->GetDisplayProperties());
    ASSERT_NE(properties.nativeView, nullptr);
    EXPECT_TRUE(properties.fullScreen);
    EXPECT_EQ(properties.width, 800);
    EXPECT_EQ(properties.height, 600);
    EXPECT_EQ(properties.rectangle.top, 0);
    EXPECT_EQ(properties.rectangle.left, 0);
    EXPECT_EQ(properties.rectangle.bottom, 600);
    EXPECT_EQ(properties.rectangle.right, 800);

    auto* view = dynamic_cast<ViewWithHiddenCursor*>(properties.nativeView);
    ASSERT_NE(view, nullptr);
    // With a single display the pointer is hidden at once. With several it stays visible until it
    // enters the view.
    EXPECT_EQ(view->IsCursorHidden(), wxDisplay::GetCount() == 1);
    // The weak reference turns null when the frame is deleted, which is how the end of this test
    // can tell hidden from destroyed.
    wxWeakRef<wxFrame> frame = dynamic_cast<wxFrame*>(wxGetTopLevelParent(view));
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(frame->HasFlag(wxBORDER_NONE));
    EXPECT_TRUE(frame->HasFlag(wxSTAY_ON_TOP));
    EXPECT_EQ(frame->GetBackgroundColour(), *wxBLACK);
    const wxRect covered(geometry.GetPosition(), wxSize(800, 600));
    EXPECT_EQ(frame->GetRect(), covered);
    // Mapping happens in the X server some time after Show, so the server has to be asked
    // repeatedly.
    EXPECT_TRUE(WaitFor([&] { return XShowsWindowAt(covered); }));
    EXPECT_EQ(TopLevelWindowCount(), before + 1);

    ASSERT_TRUE(monitor->Release());
    EXPECT_FALSE(properties.fullScreen);
    EXPECT_EQ(properties.nativeView, nullptr);
    ASSERT_TRUE(frame);
    // Release hides the frame at once but leaves its deletion to idle time. The count on the next
    // line runs that idle work, and the reference is expected to be null just after it, so these
    // checks can't change places.
    EXPECT_FALSE(frame->IsShown());
    EXPECT_EQ(TopLevelWindowCount(), before);
    EXPECT_FALSE(frame);
    EXPECT_TRUE(WaitFor([&] { return !XShowsWindowAt(covered); }));

    // The display was not taken: no capture messages.
    const std::string text = log.Text();
    EXPECT_EQ(text.find("Capturing Display"), std::string::npos) << text;
}

TEST_F(MonitorsOnDisplay, CaptureTakesTheWholeDisplayAtItsOwnSize)
{
    ZelTest::CapturedLog log;
    LinuxMonitorService service;
    ASSERT_TRUE(service.Init());
    Monitor* monitor = service.CreateIterator()->Current();
    const wxRect geometry = FirstDisplay();

    // The display's own size: a mode switch, if any, changes nothing here.
    MonitorCaptureRequest request;
    request.width = geometry.width;
    request.height = geometry.height;
    // This flag takes the display itself, which brings the capture messages into the log; the
    // pointer is left alone, so the view is a plain one.
    request.capture = true;
    ASSERT_TRUE(monitor->Capture(request));
    auto& properties = static_cast<LinuxDisplayProperties&>(*monitor->GetDisplayProperties());
    ASSERT_NE(properties.nativeView, nullptr);
    EXPECT_EQ(dynamic_cast<ViewWithHiddenCursor*>(properties.nativeView), nullptr);
    EXPECT_EQ(properties.nativeView->GetRect(), geometry);
    EXPECT_TRUE(WaitFor([&] { return XShowsWindowAt(geometry); }));

    // Releasing twice is harmless and leaves the description as it was.
    EXPECT_TRUE(monitor->Release());
    EXPECT_TRUE(monitor->Release());
    // Compares with the geometry read before the capture, so a description altered by taking or
    // releasing the display would show.
    EXPECT_EQ(wxRect(monitor->GetDescription().x, monitor->GetDescription().y, monitor->GetDescription().width,
                     monitor->GetDescription().height),
              geometry);
    EXPECT_EQ(properties.nativeView, nullptr);

    const std::string text = log.Text();
    EXPECT_NE(text.find("Capturing Display done"), std::string::npos) << text;
    // No other resolution was set, so Release must not claim to restore one.
    EXPECT_EQ(text.find("switching back resolution"), std::string::npos) << text;
}

// Fitted to the screen, a smaller output keeps its size for the renderer
// while its window covers the whole display.
TEST_F(MonitorsOnDisplay, CaptureFittedToTheScreenCoversTheDisplayWithTheOutputsSize)
{
    LinuxMonitorService service;
    ASSERT_TRUE(service.Init());
    Monitor* monitor = service.CreateIterator()->Current();
    const wxRect geometry = FirstDisplay();
    // On a display of 800 x 600 or less the output and the window could not be told apart, and the
    // test would prove nothing.
    ASSERT_GT(geometry.width, 800);
    ASSERT_GT(geometry.height, 600);

    MonitorCaptureRequest request;
    request.width = 800;
    request.height = 600;
    request.fitToScreen = true;
    ASSERT_TRUE(monitor->Capture(request));
    auto& properties = static_cast<LinuxDisplayProperties&>(*monitor->GetDisplayProperties());
    ASSERT_NE(properties.nativeView, nullptr);
    EXPECT_EQ(properties.width, 800);
    EXPECT_EQ(properties.height, 600);
    EXPECT_EQ(properties.windowWidth, geometry.width);
    EXPECT_EQ(properties.windowHeight, geometry.height);
    EXPECT_EQ(wxGetTopLevelParent(properties.nativeView)->GetRect(), geometry);
    EXPECT_TRUE(WaitFor([&] { return XShowsWindowAt(geometry); }));

    EXPECT_TRUE(monitor->Release());
    // After Release the window size goes back to zero together with the view, so no stale size is
    // left behind.
    EXPECT_EQ(properties.nativeView, nullptr);
    EXPECT_EQ(properties.windowWidth, 0);
    EXPECT_EQ(properties.windowHeight, 0);
    EXPECT_TRUE(WaitFor([&] { return !XShowsWindowAt(geometry); }));
}

TEST_F(MonitorsOnDisplay, CaptureOfADisplayThatIsGoneLogsAndShowsNothing)
{
    ZelTest::CapturedLog log;
    MonitorDescription description;
    description.name = L"9 gone";
    // Bit 20 stands for a twenty-first display, which the test takes to be absent. The monitor is
    // built directly, as the service lists just the displays that exist.
    description.displayMask = DisplayMaskFromIndex(20);
    description.width = 1920;
    description.height = 1080;
    LinuxMonitor monitor(description);
    EXPECT_EQ(monitor.GetResolutions().GetCount(), 0);
    const int before = TopLevelWindowCount();

    MonitorCaptureRequest request;
    request.width = 1920;
    request.height = 1080;
    request.capture = true;
    request.hidePointer = true;
    // Capture reports success even though no display was found. A caller learns of the failure
    // from the null view and the log, not from the return value.
    EXPECT_TRUE(monitor.Capture(request));
    EXPECT_EQ(TopLevelWindowCount(), before);
    const auto& properties = static_cast<const LinuxDisplayProperties&>(*monitor.GetDisplayProperties());
    EXPECT_EQ(properties.nativeView, nullptr);
    EXPECT_FALSE(properties.fullScreen);
    EXPECT_TRUE(monitor.Release());

    EXPECT_NE(log.Text().find("Error Capturing Display 1000"), std::string::npos);
}

TEST_F(MonitorsOnDisplay, DisplayPropertiesFollowTheWindowsDisplay)
{
    LinuxMonitorService service;
    // A known refresh rate: a virtual display may report none.
    service.AddLast(new ListedMonitor(0, 0, 1920, 1080, 75));

    const std::unique_ptr<DisplayProperties> noWindow = service.GetDisplayProperties(nullptr);
    const auto* none = dynamic_cast<const LinuxDisplayProperties*>(noWindow.get());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->nativeView, nullptr);
    // Without a window the rate is the fixed 60, although the one listed monitor runs at 75.
    EXPECT_EQ(none->refreshRate, 60);
    EXPECT_EQ(none->width, 0);

    // A window object whose native window was never created.
    auto* unmade = new wxFrame();
    const std::unique_ptr<DisplayProperties> unmadeProperties = service.GetDisplayProperties(unmade);
    EXPECT_EQ(static_cast<LinuxDisplayProperties&>(*unmadeProperties).refreshRate, 60);
    EXPECT_EQ(static_cast<LinuxDisplayProperties&>(*unmadeProperties).nativeView, nullptr);
    delete unmade;

    // The first position lies inside the listed monitor, 0 to 1920 by 0 to 1080, and gets its 75.
    // The second lies on no monitor and gets 0, which differs from the 60 given without a window.
    const struct {
        wxPoint position;
        int refreshRate;
    } cases[] = {{{100, 200}, 75}, {{-3000, -3000}, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.refreshRate);
        auto* frame = new wxFrame(nullptr, wxID_ANY, "surface", c.position, wxSize(320, 240), wxBORDER_NONE);
        frame->Show();
        // The rectangle describes the client area in screen coordinates, so its origin is
        // converted instead of using the frame's position.
        const wxPoint origin = frame->ClientToScreen(wxPoint(0, 0));
        const wxSize client = frame->GetClientSize();

        const std::unique_ptr<DisplayProperties> made = service.GetDisplayProperties(frame);
        const auto& properties = static_cast<const LinuxDisplayProperties&>(*made);
        EXPECT_EQ(properties.nativeView, frame);
        EXPECT_EQ(properties.refreshRate, c.refreshRate);
        EXPECT_EQ(properties.width, client.GetWidth());
        EXPECT_EQ(properties.height, client.GetHeight());
        EXPECT_EQ(properties.rectangle.left, origin.x);
        EXPECT_EQ(properties.rectangle.top, origin.y);

        LinuxDisplayProperties filled(0u, 16, 16);
        // Filling sets the view and the refresh rate but leaves the size as it was: 16, not the
        // frame's 320.
        service.FillDisplayProperties(filled, frame);
        EXPECT_EQ(filled.nativeView, frame);
        EXPECT_EQ(filled.refreshRate, c.refreshRate);
        EXPECT_EQ(filled.width, 16);

        frame->Destroy();
    }
    // Called for its side effect: Destroy defers the deletion, and the idle work in here carries
    // it out before the next test counts windows.
    TopLevelWindowCount();
}

TEST_F(MonitorsOnDisplay, WithTwoScreensThePointerHidesOnlyOverTheView)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, "shield", wxPoint(0, 0), wxSize(64, 64), wxBORDER_NONE);
    // The last argument is the number of screens. It is passed in, so the behaviour for two
    // screens can be tested on a machine with one.
    auto* view = new ViewWithHiddenCursor(frame, wxRect(0, 0, 64, 64), 2);
    frame->Show();
    EXPECT_FALSE(view->IsCursorHidden());

    // The events are made by hand and handled directly, so the result does not depend on where the
    // real pointer is.
    wxMouseEvent entered(wxEVT_ENTER_WINDOW);
    entered.SetEventObject(view);
    view->ProcessWindowEvent(entered);
    EXPECT_TRUE(view->IsCursorHidden());
    // A second enter without a leave must not stack up: the single leave below has to bring the
    // pointer back.
    view->ProcessWindowEvent(entered);
    EXPECT_TRUE(view->IsCursorHidden());

    wxMouseEvent exited(wxEVT_LEAVE_WINDOW);
    exited.SetEventObject(view);
    view->ProcessWindowEvent(exited);
    EXPECT_FALSE(view->IsCursorHidden());

    auto* single = new ViewWithHiddenCursor(frame, wxRect(0, 0, 8, 8), 1);
    // With one screen the pointer is hidden from construction on, without any enter event.
    EXPECT_TRUE(single->IsCursorHidden());
    // Destroying the frame also deletes both views, which are its children, so they are not
    // deleted here.
    frame->Destroy();
    TopLevelWindowCount();
}

} // namespace
