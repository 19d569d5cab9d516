/*
 * Checks how settings follow a layout of displays, where full-screen windows land, how they are
 * owned and left, and how a render target is replaced during a draw. LayoutOf builds layouts from
 * plain numbers, so the displays in them need not exist. The window tests share one private X
 * server per suite, and each opens a connection of its own, through which it looks at the windows
 * and sends events as another client would. Those events reach the manager only when a test calls
 * PumpEvents.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "GPU/DisplaySettings.h"
#include "GPU/FullscreenWindowManager.h"
#include "GPU/Service/X11/X11OutputWindow.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/WaitUntil.h"

namespace {

using GPU::DisplaySettings;
using GPU::DisplaySettingsOutput;
using GPU::DisplaySettingsOutputUsage;

// A layout of displays given by their identifiers and rectangles.
GPU::GPULayoutPtr LayoutOf(const std::vector<std::array<int64_t, 5>>& displays)
{
    GPU::GPULayoutPtr layout(new GPU::GPULayout(GPU::kApiOpenGL));
    auto adapter = std::make_unique<GPU::OGLX11GPUAdapter>();
    int64_t bottom = 0;
    for (const auto& [id, x, y, width, height] : displays) {
        auto output = std::make_unique<GPU::OGLX11GPUAdapterOutput>(adapter.get());
        output->displayIdentifier = static_cast<uint32_t>(id);
        // Comes after displayIdentifier is set, the value IdOf reads back from the settings'
        // outputs.
        output->GenerateUniqueIdentifier();
        output->desktopLeft = x;
        output->desktopTop = y;
        output->desktopRight = x + width;
        output->desktopBottom = y + height;
        output->width = static_cast<int32_t>(width);
        output->height = static_cast<int32_t>(height);
        output->refreshRate = 50;
        // The extent is the lowest bottom edge of all displays: 500 for one at y 100 with height
        // 400 beside one of 400 at y 0. It is known only after the last display, hence the second
        // loop.
        bottom = std::max(bottom, y + height);
        adapter->outputs.push_back(std::move(output));
    }
    for (auto& output : adapter->outputs) {
        output->desktopExtentBottom = bottom;
    }
    layout->adapters.push_back(std::move(adapter));
    return layout;
}

uint32_t IdOf(const DisplaySettingsOutput& output)
{
    // A cast to a reference throws when the identifier is of another type, which fails the test.
    // The output must have an identifier, so a default-made one cannot be passed.
    return dynamic_cast<const GPU::OGLX11DispSet_UniqueIdentifier_GPUAdapterOutput&>(*output.uniqueIdentifier_)
        .displayIdentifier;
}

TEST(DisplaySettingsTest, ResyncKeepsOutputsOfGoneDisplaysAndAddsNewOnesOnce)
{
    DisplaySettings settings;
    settings.ResyncWithGPULayout(*LayoutOf({{1, 0, 0, 800, 600}, {2, 800, 0, 800, 600}}));
    ASSERT_EQ(settings.outputs_.size(), 2u);
    settings.outputs_[0]->enabled_ = true;

    // Display 1 is gone, 2 has moved to the origin and 3 is new, so one layout covers all three
    // cases.
    auto layout = LayoutOf({{2, 0, 0, 800, 600}, {3, 800, 0, 1024, 768}});
    EXPECT_EQ(settings.ResyncWithGPULayout(*layout), 0);
    ASSERT_EQ(settings.outputs_.size(), 3u);
    EXPECT_EQ(IdOf(*settings.outputs_[0]), 1u);
    // The user's choice for a display that is gone must survive until it returns.
    EXPECT_TRUE(settings.outputs_[0]->enabled_);
    EXPECT_EQ(IdOf(*settings.outputs_[1]), 2u);
    const DisplaySettingsOutput& added = *settings.outputs_[2];
    EXPECT_EQ(IdOf(added), 3u);
    EXPECT_FALSE(added.enabled_);
    EXPECT_EQ(added.usageType_, DisplaySettingsOutputUsage::FullscreenOwnMode);
    EXPECT_EQ(added.width_, 1024);
    EXPECT_EQ(added.height_, 768);
    EXPECT_EQ(added.refreshRate_, 50u);

    // The same layout again: display 3 is now known and must not be added twice.
    settings.ResyncWithGPULayout(*layout);
    EXPECT_EQ(settings.outputs_.size(), 3u);

    int adapterIndex = -1;
    int outputIndex = -1;
    // Display 3 is third in the settings but second in the layout, so an index taken from the
    // wrong list would show.
    EXPECT_EQ(DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout, added, &adapterIndex, &outputIndex),
              layout->adapters[0]->outputs[1].get());
    EXPECT_EQ(adapterIndex, 0);
    EXPECT_EQ(outputIndex, 1);
    EXPECT_EQ(settings.GetDisplaySettingsOutputWithSameUniqueId(added), settings.outputs_[2]);
    // Without an identifier there is nothing to match by, and both lookups must come back empty.
    DisplaySettingsOutput anonymous;
    EXPECT_EQ(DisplaySettings::GetCorrespondingGPUAdapterOutput(*layout, anonymous), nullptr);
    EXPECT_FALSE(settings.GetDisplaySettingsOutputWithSameUniqueId(anonymous));
}

TEST(DisplaySettingsTest, CloneCopiesEveryOutputWithItsIdentifier)
{
    DisplaySettings settings;
    settings.ResyncWithGPULayout(*LayoutOf({{4, 0, 0, 800, 600}}));
    // Differs from a fresh output, so the check below shows that the value was copied and not just
    // defaulted.
    settings.outputs_[0]->spareFlag_ = true;
    auto copy = settings.clone();
    ASSERT_EQ(copy->outputs_.size(), 1u);
    // The copy must hold objects of its own; sharing them would let a change in one set of
    // settings reach the other.
    EXPECT_NE(copy->outputs_[0], settings.outputs_[0]);
    EXPECT_TRUE(copy->outputs_[0]->spareFlag_);
    EXPECT_EQ(IdOf(*copy->outputs_[0]), 4u);
}

TEST(FullScreenFrameTest, TheContentRectanglePutsTheWindowsTopOnTheDisplaysTop)
{
    auto layout = LayoutOf({{1, 0, 0, 1920, 1080}});
    const auto& first = *layout->adapters[0]->outputs[0];
    EXPECT_EQ(GPU::FullScreenContentRect(first, 1920, 1080), (GPU::FrameRect{0, 0, 1920, 1080}));

    // A display to the right whose top lies 200 above the desktop's origin, where mixing up the
    // two directions of y would show.
    GPU::OGLX11GPUAdapterOutput second(nullptr);
    second.desktopLeft = 1920;
    second.desktopTop = -200;
    second.desktopBottom = 520;
    second.height = 720;
    second.desktopExtentBottom = 1080;
    const GPU::FrameRect frame = GPU::FullScreenContentRect(second, 1280, 720);
    // 1080 - 520 + 720 - 720 is 560; turned back for X11, 1080 - 560 - 720 is -200, the desktopTop
    // set above.
    EXPECT_EQ(frame, (GPU::FrameRect{1920, 560, 1280, 720}));
    EXPECT_EQ(GPU::FrameToX11(frame, 1080), (GPU::FrameRect{1920, -200, 1280, 720}));
    // The top edge stays at 900: 300 + 600 before, 100 + 800 after.
    EXPECT_EQ(GPU::ResizedFrameOriginY(300, 600, 800), 100);
}

// Full-screen windows on the suite's own X server.
class FullScreenWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        display_ = std::make_unique<ZelTest::PrivateDisplay>("1280x800x24");
        keeper_ = std::make_unique<ZelTest::ServerKeeper>();
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of set-up, while the display still stands.
        keeper_.reset();
        display_.reset();
    }

    void SetUp() override
    {
        ASSERT_TRUE(display_->IsRunning());
        // A null name means the server named by the DISPLAY variable.
        x_ = XOpenDisplay(nullptr);
        ASSERT_NE(x_, nullptr);
    }
    void TearDown() override
    {
        // TearDown also runs when an assertion in SetUp has failed, and then there may be no
        // connection to close.
        if (x_ != nullptr) {
            XCloseDisplay(x_);
        }
    }

    GPU::DisplaySettingsPtr SettingsFor(const GPU::GPULayout& layout)
    {
        GPU::DisplaySettingsPtr settings(new DisplaySettings());
        settings->ResyncWithGPULayout(layout);
        return settings;
    }

    // A window property of 32-bit items.
    std::vector<long> Property(unsigned long window, const char* name)
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0;
        unsigned long after = 0;
        unsigned char* data = nullptr;
        std::vector<long> items;
        // The length is in units of 32 bits, so at most 16 items are read, enough for the five
        // hints.
        if (XGetWindowProperty(x_, window, XInternAtom(x_, name, False), 0, 16, False, AnyPropertyType, &type, &format,
                               &count, &after, &data) == Success &&
            data != nullptr) {
            // Xlib hands out items of format 32 as long, whatever the size of long.
            const auto* values = reinterpret_cast<const long*>(data);
            items.assign(values, values + count);
            XFree(data);
        }
        return items;
    }

    // One enabled output on one display, its window opened by the manager.
    unsigned long OpenOneWindow(bool showCursor)
    {
        // Layout and settings are kept in the fixture: the output owns the window, which would be
        // destroyed with local settings on return.
        layout_ = LayoutOf({{1, 0, 0, 640, 400}});
        settings_ = SettingsFor(*layout_);
        // A resync adds outputs disabled, and a disabled one gets no window.
        settings_->outputs_[0]->enabled_ = true;
        manager_.CreateFullScreenWindows(*layout_, *settings_, GPU::ZEL_OUTPUTWINDOW_PROPS{showCursor}, nullptr);
        return WindowOf(*settings_->outputs_[0]).GetWindow();
    }

    static GPU::X11OutputWindow& WindowOf(const DisplaySettingsOutput& output)
    {
        return dynamic_cast<GPU::X11OutputWindow&>(*output.outputWindow_);
    }

    // Position on the root window and size, as the X server has them.
    std::array<int, 4> Geometry(unsigned long window)
    {
        XWindowAttributes attributes = {};
        XGetWindowAttributes(x_, window, &attributes);
        int x = 0;
        int y = 0;
        Window child = 0;
        // The position in the attributes is relative to the parent; translating the window's
        // corner gives the place on the root window even if a window manager has put a frame
        // around it.
        XTranslateCoordinates(x_, window, DefaultRootWindow(x_), 0, 0, &x, &y, &child);
        return {x, y, attributes.width, attributes.height};
    }

    static inline std::unique_ptr<ZelTest::PrivateDisplay> display_;
    static inline std::unique_ptr<ZelTest::ServerKeeper> keeper_;
    ::Display* x_ = nullptr;
    GPU::GPULayoutPtr layout_;
    GPU::DisplaySettingsPtr settings_;
    // Declared last and so destroyed first, while the layout and settings it worked with still
    // exist.
    GPU::FullscreenWindowManager manager_;
};

TEST_F(FullScreenWindowTest, OnlyEnabledFullScreenOutputsOfPresentDisplaysGetAWindowAtTheirRectangle)
{
    auto layout = LayoutOf({{1, 0, 0, 640, 400}, {2, 640, 100, 640, 400}});
    auto settings = SettingsFor(*layout);
    settings->outputs_[0]->enabled_ = true;
    // Smaller than its display of 640 x 400, so the window must take the output's size and sit at
    // the display's top left.
    settings->outputs_[0]->width_ = 320;
    settings->outputs_[0]->height_ = 200;
    settings->outputs_[1]->enabled_ = true;
    settings->outputs_[1]->usageType_ = DisplaySettingsOutputUsage::FullscreenDesktopMode;
    // A copy of an enabled output that differs only in its usage, so a window for it could only
    // come from ignoring that. The second copy likewise differs only in enabled_.
    auto view = settings->outputs_[0]->clone();
    view->usageType_ = DisplaySettingsOutputUsage::GUIView;
    settings->outputs_.push_back(view);
    auto disabled = settings->outputs_[1]->clone();
    disabled->enabled_ = false;
    settings->outputs_.push_back(disabled);

    GPU::FullscreenWindowManager manager;
    EXPECT_EQ(manager.CreateFullScreenWindows(*layout, *settings, GPU::ZEL_OUTPUTWINDOW_PROPS{true}, nullptr), 0);
    ASSERT_NE(WindowOf(*settings->outputs_[0]).GetWindow(), 0u);
    ASSERT_NE(WindowOf(*settings->outputs_[1]).GetWindow(), 0u);
    // Outputs that get no window still have a window object, whose id stays 0.
    EXPECT_EQ(WindowOf(*view).GetWindow(), 0u);
    EXPECT_EQ(WindowOf(*disabled).GetWindow(), 0u);
    EXPECT_EQ(Geometry(WindowOf(*settings->outputs_[0]).GetWindow()), (std::array<int, 4>{0, 0, 320, 200}));
    EXPECT_EQ(Geometry(WindowOf(*settings->outputs_[1]).GetWindow()), (std::array<int, 4>{640, 100, 640, 400}));
    EXPECT_FALSE(WindowOf(*settings->outputs_[0]).IsCursorHidden());
    // Asked of a window manager: no frame, above the other windows.
    const unsigned long first = WindowOf(*settings->outputs_[0]).GetWindow();
    EXPECT_EQ(Property(first, "_MOTIF_WM_HINTS"), (std::vector<long>{2, 0, 0, 0, 0}));
    EXPECT_EQ(Property(first, "_NET_WM_STATE"),
              (std::vector<long>{static_cast<long>(XInternAtom(x_, "_NET_WM_STATE_ABOVE", False))}));

    // Resized keeping its top edge, then moved back onto a display that moved.
    EXPECT_EQ(manager.ResizeFullScreenWindow(*settings->outputs_[0], 400, 300), 0);
    EXPECT_EQ(Geometry(WindowOf(*settings->outputs_[0]).GetWindow()), (std::array<int, 4>{0, 0, 400, 300}));
    // Only display 2 moves, from y 100 to y 300, and its window has to follow with its size
    // unchanged.
    auto moved = LayoutOf({{1, 0, 0, 640, 400}, {2, 640, 300, 640, 400}});
    manager.RepositionFullscreenWindows(*moved, *settings);
    EXPECT_EQ(Geometry(WindowOf(*settings->outputs_[1]).GetWindow()), (std::array<int, 4>{640, 300, 640, 400}));
}

TEST_F(FullScreenWindowTest, AClonedOutputNeverDestroysTheWindowItsOriginalOwns)
{
    const unsigned long window = OpenOneWindow(false);
    ASSERT_NE(window, 0u);
    EXPECT_TRUE(WindowOf(*settings_->outputs_[0]).IsCursorHidden());
    {
        // The clone dies at the end of this block while the original still holds the window.
        auto clone = settings_->clone();
        EXPECT_EQ(WindowOf(*clone->outputs_[0]).GetWindow(), window);
        EXPECT_FALSE(WindowOf(*clone->outputs_[0]).OwnsNativeObjects());
    }
    XWindowAttributes attributes = {};
    // Asked through the test's own connection, so the answer is the server's and not the window
    // object's.
    EXPECT_NE(XGetWindowAttributes(x_, window, &attributes), 0);
    EXPECT_EQ(attributes.map_state, IsViewable);
    // Destroys the output that owns the window. The handler set below is needed because Xlib's
    // default one would end the program on the BadWindow expected there.
    settings_.reset();
    XSync(x_, False);
    // Gone with the output that owned it: the server answers BadWindow.
    auto previous = XSetErrorHandler([](::Display*, XErrorEvent*) { return 0; });
    EXPECT_EQ(XGetWindowAttributes(x_, window, &attributes), 0);
    // The handler belongs to the whole process, so later tests would otherwise miss their X
    // errors.
    XSetErrorHandler(previous);
}

TEST_F(FullScreenWindowTest, EscapeInTheFocusedWindowAsksOnceToLeaveFullScreen)
{
    const unsigned long window = OpenOneWindow(false);
    ASSERT_NE(window, 0u);
    // Takes the events caused by opening the window, which must not count as a request to leave.
    manager_.PumpEvents();
    EXPECT_FALSE(manager_.TakeLeaveFullScreenRequest());

    // The server sends key events to the window with the focus, and focus can be given only to a
    // viewable one.
    XSetInputFocus(x_, window, RevertToParent, CurrentTime);
    const KeyCode escape = XKeysymToKeycode(x_, XK_Escape);
    // Press and release are both sent, as for a real key; the release must not ask a second time.
    ASSERT_TRUE(XTestFakeKeyEvent(x_, escape, True, CurrentTime));
    ASSERT_TRUE(XTestFakeKeyEvent(x_, escape, False, CurrentTime));
    XSync(x_, False);
    bool asked = false;
    // The events travel over another connection, so one pump may come too early; it is repeated
    // until the request shows.
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        manager_.PumpEvents();
        asked = manager_.TakeLeaveFullScreenRequest();
        return asked;
    }));
    // Pumps once more, so that a release arriving late would still be noticed by the last check.
    manager_.PumpEvents();
    EXPECT_FALSE(manager_.TakeLeaveFullScreenRequest());
}

TEST_F(FullScreenWindowTest, ACloseRequestAsksToLeaveFullScreen)
{
    const unsigned long window = OpenOneWindow(true);
    ASSERT_NE(window, 0u);
    // As a window manager sends it.
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(x_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    // The message type says that a protocol is meant and the first item which one; the window
    // announced it when it was made.
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(x_, "WM_DELETE_WINDOW", False));
    // With an empty event mask the server delivers the event to the client that created the
    // window, whatever events that client selected.
    XSendEvent(x_, window, False, NoEventMask, &event);
    XSync(x_, False);
    EXPECT_TRUE(ZelTest::WaitUntil([&] {
        manager_.PumpEvents();
        return manager_.TakeLeaveFullScreenRequest();
    }));
}

} // namespace

namespace {

TEST(ViewRenderTargetTest, AReplacementWaitsForTheDrawUnderWayWhichKeepsItsTarget)
{
    // No connection is given and no X window made: the render target of a view works without
    // either.
    GPU::X11OutputWindow window;
    GPU::ViewRenderTarget& view = window.GetViewRenderTarget();
    // The false takes over the reference a new target starts with instead of adding one, so the
    // counts checked below are exact.
    boost::intrusive_ptr<GPU::RenderTarget2D> first(new GPU::RenderTarget2D(GPU::kApiNone), false);
    boost::intrusive_ptr<GPU::RenderTarget2D> second(new GPU::RenderTarget2D(GPU::kApiNone), false);
    view.Set(first);

    // The two promises fix the order: the first tells that the draw has begun, the second lets it
    // end.
    std::promise<void> drawing;
    std::promise<void> finish;
    std::atomic<bool> replaced{false};
    GPU::RenderTarget2D* drawnAtEnd = nullptr;
    std::thread ui([&] {
        view.Draw([&](GPU::RenderTarget2D* target) {
            drawing.set_value();
            finish.get_future().wait();
            drawnAtEnd = target;
            // Still held by the draw even if the view let it go.
            EXPECT_GE(target->GetRefCount(), 2);
        });
    });
    // Set must start during the draw; started earlier, it would find no draw under way and return
    // at once.
    drawing.get_future().wait();
    std::thread renderer([&] {
        view.Set(second);
        replaced = true;
    });
    // Gives the renderer time to enter Set. If Set did not wait for the draw, replaced would be
    // true by now.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(replaced.load());
    finish.set_value();
    // Both threads are joined before drawnAtEnd is read, since it is a plain pointer without a
    // lock.
    ui.join();
    renderer.join();
    EXPECT_TRUE(replaced.load());
    EXPECT_EQ(drawnAtEnd, first.get());
    // The view's reference went when Set returned and the draw's when Draw did, leaving the test's
    // own.
    EXPECT_EQ(first->GetRefCount(), 1);
    GPU::RenderTarget2D* shown = nullptr;
    view.Draw([&](GPU::RenderTarget2D* target) { shown = target; });
    EXPECT_EQ(shown, second.get());
    // Setting null empties the view and drops its reference to the second target.
    view.Set(nullptr);
    EXPECT_EQ(second->GetRefCount(), 1);
}

} // namespace
