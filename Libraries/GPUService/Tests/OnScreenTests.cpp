/*
 * Checks the renderer against a real X window: what it presents, how it follows the window's size,
 * how it reports OpenGL errors and which refresh rate it answers. The fixture starts a wx
 * application, installs the service and shows a frame, and skips the test where there is no
 * display. A renderer is made on a second thread while the test's own thread runs the tasks that
 * creation queues for it. The tests then wait in loops that handle window events, because the X
 * server and the toolkit answer in their own time. Rounding of refresh rates is tested apart from
 * the window.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "GPUTestSupport.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/GraphicalObject.h"
#include "Renderer/Mapping.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/Linux/LinuxGLView.h"
#include "System/MainThreadTasks.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/TextSearch.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WindowScreenshot.h"
#include "ZelTest/WxGuiApp.h"

namespace {

using namespace GPU_OLD;
using namespace std::chrono_literals;
using GPUTest::Bgra;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

// Refresh ticks given by the test.
class FakeTicks final : public RefreshTickSource {
public:
    explicit FakeTicks(std::vector<double> times, std::atomic<int>* starts)
        : times_(std::move(times))
        , starts_(starts)
    {
    }
    void Start(Tick tick) override
    {
        // Counted before any tick goes out, so a start counts even when too few ticks follow to
        // measure anything.
        ++*starts_;
        // The ticks are delivered inside Start, on the caller's thread, so the caller must be
        // ready to receive them before it calls. After the last time in the list no more come.
        for (const double time : times_) {
            tick(time);
        }
    }
    void Stop() override {}

private:
    std::vector<double> times_;
    // Borrowed from the test: the counter must still exist whenever Start is called.
    std::atomic<int>* starts_;
};

using ZelTest::Screenshot;

class OnScreenTest : public testing::Test {
protected:
    void SetUp() override
    {
        // A skip returns from SetUp at once, with the pointers below still null, and TearDown runs
        // all the same. That is why TearDown asks for frame_ before using it.
        if (!ZelTest::WxGuiApp::HasDisplay()) {
            GTEST_SKIP() << "no X display";
        }
        app_ = std::make_unique<ZelTest::WxGuiApp>();
        ASSERT_TRUE(app_->IsRunning());
        bool a = false;
        bool b = false;
        bool c = false;
        ASSERT_EQ(CreateGPUService(a, b, c), 0);
        // The raw pointer is right for wx: a top-level window is ended with Destroy, not with
        // delete.
        frame_ = new wxFrame(nullptr, wxID_ANY, "GPU", wxDefaultPosition, wxSize(kWidth, kHeight));
        // The size given to the constructor includes the window's decorations. This call makes the
        // drawable area itself 160 x 120, which the pixel comparisons count on.
        frame_->SetClientSize(kWidth, kHeight);
        frame_->Show();
        // Show only asks for the window. The toolkit creates and maps it while events are handled,
        // so the wait has to yield to it in each round.
        ASSERT_TRUE(ZelTest::WaitUntil([this] {
            wxTheApp->Yield(true);
            return frame_->GTKGetDrawingWindow() != nullptr && frame_->IsShownOnScreen();
        }));
        // The rectangle takes the height before the width, the other way round from the sizes
        // handed to CreateRenderer.
        display_ = std::make_unique<LinuxDisplayProperties>(frame_, DisplayRect{0, 0, kHeight, kWidth}, 0);
    }

    void TearDown() override
    {
        // The renderer goes first, while its service, its window and the application are still
        // there. The application goes last, since destroying the frame needs it.
        renderer_.reset();
        Service::Release();
        if (frame_ != nullptr) {
            // Destroy only queues the deletion of a top-level window; yielding gives the
            // application a chance to handle what is queued before it is taken down.
            frame_->Destroy();
            wxTheApp->Yield(true);
        }
        SingletonRegistry::GetInstance()->RemoveAll(true);
        app_.reset();
    }

    // Made on another thread while this one, the user-interface thread, runs its tasks.
    std::unique_ptr<Renderer> CreateFromEngineThread(Service& service)
    {
        auto made = std::async(std::launch::async, [&] {
            return service.CreateRenderer(display_.get(), {kWidth, kHeight}, RendererOptions{});
        });
        // Creation needs a task run by this thread. Blocking in get() straight away would leave
        // that task waiting, and the renderer would come back null, as the test with the 50 ms
        // limit shows.
        EXPECT_TRUE(ZelTest::WaitUntil([&] {
            MainThreadTasks::Instance()->RunPending();
            // A wait of zero only asks whether the result is there, so the loop gets back to the
            // pending tasks.
            return made.wait_for(0ms) == std::future_status::ready;
        }));
        return made.get();
    }

    // The casts are unchecked: renderer_ must be set, must come from the OpenGL service and must
    // have a native view.
    Window ViewWindow() const { return static_cast<LinuxGLView*>(static_cast<RendererOGL&>(*renderer_).GetNativeView())->GetWindow(); }

    std::unique_ptr<ZelTest::WxGuiApp> app_;
    wxFrame* frame_ = nullptr;
    std::unique_ptr<LinuxDisplayProperties> display_;
    std::unique_ptr<Renderer> renderer_;
};

TEST_F(OnScreenTest, ARendererInAWindowPresentsThePictureUpright)
{
    renderer_ = CreateFromEngineThread(*Service::Get());
    ASSERT_NE(renderer_, nullptr);
    // ViewWindow goes through this pointer below, so the test must stop here if it is null.
    ASSERT_NE(static_cast<RendererOGL&>(*renderer_).GetNativeView(), nullptr);
    auto bitmap = GPUTest::QuadrantBitmap(kWidth, kHeight);
    auto texture = BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), 0);
    auto mapping = Mapping::Create(renderer_.get(), 1);
    mapping->SetTexture(0, texture.get());
    // Nearest texels, so that a pixel on the screen can be compared exactly with one of the
    // bitmap.
    mapping->SetFilter(0, {0, 0});
    Quad quad(renderer_.get(), mapping.get(), VertexFormat::Make(false, false, {2}), {1, 1}, {2.0F, 2.0F});
    auto drawFrame = [&] {
        // A failed ASSERT leaves only this lambda; the test records the failure and carries on
        // after the call.
        ASSERT_EQ(renderer_->BeginFrame(), 0);
        ASSERT_EQ(renderer_->BeginRender(-1), 0);
        renderer_->SetViewport({0, 0}, {kWidth, kHeight});
        renderer_->Clear({0.0F, 0.0F, 0.0F, 1.0F});
        EXPECT_EQ(renderer_->Draw(&quad), 0);
        EXPECT_EQ(renderer_->EndRender(), 0);
        EXPECT_EQ(renderer_->Present(), 0);
        EXPECT_EQ(renderer_->EndFrame(), 0);
    };
    drawFrame();

    std::vector<Bgra> shot;
    // Rows follow each other from the top: (159, 119) is 119 * 160 + 159 = 19199, the last of
    // 19200 pixels. Callers must know that shot has its full size.
    auto at = [&](int x, int y) { return shot[static_cast<size_t>(y * kWidth + x)]; };
    auto opaque = [&](int x, int y) {
        Bgra expected = GPUTest::PixelOf(*bitmap, x, y);
        // The window's picture is compared as opaque, whatever alpha the bitmap holds.
        expected.a = 255;
        return expected;
    };
    // The shared test display has no backing store and other tests' windows
    // may lie over ours for a while: keep the window on top and present
    // again until the picture can be read back.
    const bool shown = ZelTest::WaitUntil([&] {
        frame_->Raise();
        wxTheApp->Yield(true);
        shot = Screenshot(ViewWindow(), kWidth, kHeight);
        // The size is tested first because at() would read past a shot that is too short. One
        // corner is enough to end the wait; the whole picture is compared afterwards.
        if (shot.size() == static_cast<size_t>(kWidth * kHeight) && at(0, 0) == opaque(0, 0)) {
            return true;
        }
        drawFrame();
        shot = Screenshot(ViewWindow(), kWidth, kHeight);
        return shot.size() == static_cast<size_t>(kWidth * kHeight) && at(0, 0) == opaque(0, 0);
    }, 10s, 10ms);
    // Written before the assertion on shown, so that a failed run leaves its picture behind too.
    if (const char* keep = std::getenv("ZEL_GPU_SCREENSHOT"); keep != nullptr && !shot.empty()) {
        ZelTest::AddPngHandler();
        wxImage image(kWidth, kHeight);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                image.SetRGB(x, y, at(x, y).r, at(x, y).g, at(x, y).b);
            }
        }
        image.SaveFile(keep, wxBITMAP_TYPE_PNG);
    }
    ASSERT_TRUE(shown);
    EXPECT_EQ(at(kWidth - 1, 0), opaque(kWidth - 1, 0));
    EXPECT_EQ(at(0, kHeight - 1), opaque(0, kHeight - 1));
    EXPECT_EQ(at(kWidth - 1, kHeight - 1), opaque(kWidth - 1, kHeight - 1));
    // Wrong pixels are counted and reported once; an expectation for each could print 19200
    // failures.
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            wrong += at(x, y) == opaque(x, y) ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(OnScreenTest, TheViewFollowsTheSizeOfItsWindow)
{
    renderer_ = CreateFromEngineThread(*Service::Get());
    ASSERT_NE(renderer_, nullptr);
    frame_->SetClientSize(200, 150);
    // The size is asked over a connection of the test's own, so the answer comes from the X server
    // and not from anything the toolkit or the renderer remembers.
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XWindowAttributes attributes{};
    const bool followed = ZelTest::WaitUntil([&] {
        wxTheApp->Yield(true);
        renderer_->BeginFrame();
        renderer_->Present();
        renderer_->EndFrame();
        XGetWindowAttributes(display, ViewWindow(), &attributes);
        return attributes.width == 200 && attributes.height == 150;
    }, 10s, 10ms);
    XCloseDisplay(display);
    EXPECT_TRUE(followed) << attributes.width << " x " << attributes.height;
}

TEST_F(OnScreenTest, AnOpenGLErrorAfterAViewportChangeIsLoggedOnceAndDrawingGoesOn)
{
    // Capturing starts before the renderer is made, so the first count below covers its creation
    // as well as the first resize.
    ZelTest::CapturedLog log;
    renderer_ = CreateFromEngineThread(*Service::Get());
    ASSERT_NE(renderer_, nullptr);
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Presents until the view has the size; before the first present, bad
    // makes an invalid call on purpose.
    auto resize = [&](int width, int height, bool bad) {
        frame_->SetClientSize(width, height);
        bool first = true;
        XWindowAttributes attributes{};
        return ZelTest::WaitUntil([&] {
            wxTheApp->Yield(true);
            EXPECT_EQ(renderer_->BeginFrame(), 0);
            if (bad && first) {
                // No capability has this number, so the call only raises GL_INVALID_ENUM. OpenGL
                // keeps the error until it is asked for, which lets the renderer find it later.
                glEnable(0xFFFF);
            }
            first = false;
            EXPECT_EQ(renderer_->Present(), 0);
            EXPECT_EQ(renderer_->EndFrame(), 0);
            XGetWindowAttributes(display, ViewWindow(), &attributes);
            return attributes.width == width && attributes.height == height;
        }, 10s, 10ms);
    };
    EXPECT_TRUE(resize(200, 150, false));
    EXPECT_EQ(ZelTest::CountOccurrences(log.TakeNew(), "OpenGL error"), 0);
    EXPECT_TRUE(resize(180, 140, true));
    // Another new size after the bad one: the view must still follow, and the error must not be
    // logged a second time.
    EXPECT_TRUE(resize(170, 130, false)) << "drawing goes on";
    const std::string text = log.TakeNew();
    // The first count takes any OpenGL error, the second only the one made on purpose. Both being
    // 1 means nothing else went wrong.
    EXPECT_EQ(ZelTest::CountOccurrences(text, "OpenGL error: "), 1) << text;
    EXPECT_EQ(ZelTest::CountOccurrences(text, "OpenGL error: invalid enumerant\n"), 1) << text;
    XCloseDisplay(display);
}

TEST_F(OnScreenTest, AViewNotMadeInTimeFailsTheRendererAndIsNeverMadeLater)
{
    ServiceOGL service(GLPlatformOptions{50ms});
    // This thread does not run its tasks while the renderer is made.
    auto made = std::async(std::launch::async, [&] {
        return service.CreateRenderer(display_.get(), {kWidth, kHeight}, RendererOptions{});
    });
    // get() blocks this thread, so the queued work stays untouched until creation has given up
    // after 50 ms.
    EXPECT_EQ(made.get(), nullptr);
    // Nothing may be left in the queue: a task run now would make a view for a renderer that does
    // not exist.
    EXPECT_EQ(MainThreadTasks::Instance()->RunPending(), 0u);
}

TEST_F(OnScreenTest, TheRefreshIsMeasuredFromTwoTicksOnce)
{
    renderer_ = CreateFromEngineThread(*Service::Get());
    ASSERT_NE(renderer_, nullptr);
    std::atomic<int> starts{0};
    auto& renderer = static_cast<RendererOGL&>(*renderer_);
    // Times are in seconds. The two ticks lie 1 / 59.94 apart, which measures as 59.94 Hz and is
    // rounded to 60.
    renderer.SetRefreshTickSource(std::make_unique<FakeTicks>(std::vector<double>{10.0, 10.0 + 1.0 / 59.94}, &starts));
    EXPECT_EQ(renderer.GetDisplayRefreshRate(), 60.0F);
    // The second question must be answered from the first measurement, so the count of starts
    // stays at 1.
    EXPECT_EQ(renderer.GetDisplayRefreshRate(), 60.0F);
    EXPECT_EQ(starts, 1);
}

TEST_F(OnScreenTest, WithoutTicksTheMeasurementGivesUpAt60Hz)
{
    renderer_ = CreateFromEngineThread(*Service::Get());
    ASSERT_NE(renderer_, nullptr);
    std::atomic<int> starts{0};
    auto& renderer = static_cast<RendererOGL&>(*renderer_);
    // A single tick gives no interval to measure, so the rate falls back to 60.
    renderer.SetRefreshTickSource(std::make_unique<FakeTicks>(std::vector<double>{10.0}, &starts));
    EXPECT_EQ(renderer.GetDisplayRefreshRate(), 60.0F);
    EXPECT_EQ(starts, 1);
}

TEST_F(OnScreenTest, ADisplayWithAKnownRefreshIsNeverMeasured)
{
    // Set before the renderer is made from this display.
    display_->refreshRate = 75;
    renderer_ = CreateFromEngineThread(*Service::Get());
    ASSERT_NE(renderer_, nullptr);
    std::atomic<int> starts{0};
    auto& renderer = static_cast<RendererOGL&>(*renderer_);
    // These ticks are 0.02 s apart and would measure as 50 Hz, so an answer of 75 can only come
    // from the display's own rate.
    renderer.SetRefreshTickSource(std::make_unique<FakeTicks>(std::vector<double>{1.0, 1.02}, &starts));
    EXPECT_EQ(renderer.GetDisplayRefreshRate(), 75.0F);
    EXPECT_EQ(starts, 0);
}

TEST(RefreshRateTest, MeasuredRatesSnapToMultiplesOf25Or30)
{
    struct Case {
        double measured;
        float rate;
    };
    // The nearest multiple of 25 or 30 wins. 144 is 6 away from 150 but 19 from 125 and 24 from
    // 120, so it gives 150. 28 is 2 from 30 and 3 from 25. 27.5 lies halfway between 25 and 30,
    // and the tie goes to the lower one.
    for (const Case& c : {Case{59.94, 60}, Case{50, 50}, Case{24, 25}, Case{144, 150}, Case{120, 120},
                          Case{75.2, 75}, Case{30, 30}, Case{27.5, 25}, Case{28, 30}}) {
        EXPECT_EQ(SnapRefreshRate(c.measured), c.rate) << c.measured;
    }
}

} // namespace
