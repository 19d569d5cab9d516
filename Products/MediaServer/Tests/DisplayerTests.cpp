#include <gtest/gtest.h>

#include <unistd.h>

#include <boost/interprocess/shared_memory_object.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

#include "Application/EngineAdapter.h"
#include "DebugVariables/ZelDebugVariables.h"
#include "Engine/GPU/DisplayerService.h"
#include "EngineTestSupport.h"
#include "System/SysThreadExecuter.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "SystemAdapters/WXW/WXWSysThreadExecuter.h"
#include "SystemAdapters/WXW/WXWSysTime.h"
#include "Engine/GPU/FastPreviewDisplayer.h"
#include "Engine/GPU/platform_specific/OGL/DisplayerServiceOGL.h"
#include "Engine/GPU/platform_specific/OGL/DisplayersOGL.h"
#include "FrameSharing/NDIVideoSender.h"
#include "FrameSharing/SharedFrameSegment.h"
#include "FrameSharing/syphon_server.h"
#include "GPU/GPUResourceService.h"
#include "Model/MasterControl.h"
#include "ProjectTestFixture.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/Linux/LinuxGLView.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Service/GPULevelService.h"
#include "Service/GPUService.h"
#include "System/MainThreadTasks.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"
#include "Effects/Contrast/Contrast.h"
#include "Effects/EffectLibrary.h"
#include "Transitions/TransitionLibrary.h"
#include "Transitions/TransitionTransparency.h"
#include "System/Path.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "SystemAdapters/Linux/LinuxDisplayProperties.h"
#include "SystemAdapters/Linux/LinuxMonitorService.h"
#include "SystemAdapters/Linux/ViewWithHiddenCursor.h"
#include "ZelTest/BgraPixels.h"
#include "ZelTest/GLDriver.h"
#include "ZelTest/Journal.h"
#include "ZelTest/PngImage.h"
#include "ZelTest/PrivateDisplay.h"
#include "ZelTest/PublishingEditor.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WxGuiApp.h"

// Last: X11 defines words that other headers use as names.
#include "ZelTest/WindowScreenshot.h"
#include "UI/XevFastLayerPreviewsPanel.h"
#include "UI/XevDeckPreview.h"
#include "UI/XevFrame.h"
#include "WidgetInput.h"

namespace {

using namespace std::chrono_literals;
using FrameSharing::ChannelKind;
using FrameSharing::SharedFrame;
using FrameSharing::SharedFrameClient;
using ZelTest::Bgra;

constexpr int kSide = 16;
constexpr Bgra kRed{0, 0, 255, 255};
constexpr Bgra kBlue{255, 0, 0, 255};
constexpr Bgra kGreen{0, 255, 0, 255};
// The master's soft-edge set-up values of the alignment grid over white and
// of the test chart: patterns an empty output shows.
constexpr float kAlignmentGrid = 0.2F;
constexpr float kTestChart = 0.4F;
constexpr Bgra kBlack{0, 0, 0, 255};

bool AllOf(const ZelTest::CapturedWindow& shot, Bgra colour)
{
    return !shot.Empty() && std::all_of(shot.pixels.begin(), shot.pixels.end(), [&](Bgra p) { return p == colour; });
}

// The share of the picture in that colour.
double ShareOf(const ZelTest::CapturedWindow& shot, Bgra colour)
{
    if (shot.Empty()) {
        return 0.0;
    }
    const auto n = std::count(shot.pixels.begin(), shot.pixels.end(), colour);
    return static_cast<double>(n) / static_cast<double>(shot.pixels.size());
}

// One colour, or the top half in one and the bottom half in another.
std::unique_ptr<PixelBuffer> Picture(Bgra top, Bgra bottom)
{
    auto bitmap = PixelBuffer::Create(kSide, kSide, 3, true);
    for (int y = 0; y < kSide; ++y) {
        for (int x = 0; x < kSide; ++x) {
            const Bgra& p = y < kSide / 2 ? top : bottom;
            uint8_t* q = bitmap->GetData() + y * bitmap->GetPitch() + x * 4;
            q[0] = p.b;
            q[1] = p.g;
            q[2] = p.r;
            q[3] = p.a;
        }
    }
    return bitmap;
}

using ZelTest::Screenshot;

Window ViewWindow(GPU_OLD::Renderer* renderer)
{
    auto* view = static_cast<GPU_OLD::LinuxGLView*>(static_cast<GPU_OLD::RendererOGL*>(renderer)->GetNativeView());
    return view != nullptr ? view->GetWindow() : 0;
}

Bgra PixelOf(const SharedFrame& frame, int x, int y)
{
    const uint8_t* p = frame.pixels.data() + (static_cast<size_t>(y) * frame.width + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

const int32_t kSelf = static_cast<int32_t>(::getpid());

// The centre of a texture of the running engine's renderer, read on the
// engine thread through a frame buffer of its own, as a library that shares
// the renderer's context would sample it.
Bgra CentreOfEngineTexture(uint32_t name, int32_t width, int32_t height)
{
    EngineAdapter* engine = EngineAdapter::Existing();
    auto* renderer = dynamic_cast<GPU_OLD::RendererOGL*>(engine != nullptr ? engine->GetRenderer() : nullptr);
    if (renderer == nullptr) {
        return {};
    }
    const GPU_OLD::ScopedCurrentContext current(renderer->GetMainContext());
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint frameBuffer = 0;
    glGenFramebuffers(1, &frameBuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
    Bgra pixel{};
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
        glReadPixels(width / 2, height / 2, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, &pixel);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    glDeleteFramebuffers(1, &frameBuffer);
    return pixel;
}

// Heard by the engine's frame observers at the start of every frame: while
// held, the engine thread waits there until the test lets it run more. What
// the test changes while it waits, the next frame is the first to see, and
// what the windows show then is what that frame drew.
class FrameGate final : public Observer {
public:
    // The frame that runs goes on; the next one waits.
    void Hold()
    {
        const std::lock_guard lock(mutex_);
        held_ = true;
        allowed_ = started_;
    }
    // The engine waits at the start of the frame after that many more;
    // returns the number of the frame it then waits at.
    uint64_t Let(uint64_t frames)
    {
        const std::lock_guard lock(mutex_);
        allowed_ = started_ + frames - 1;
        changed_.notify_all();
        return started_ + frames;
    }
    bool WaitsAt(uint64_t frame) const
    {
        const std::lock_guard lock(mutex_);
        return waiting_ && started_ == frame;
    }
    bool Waits() const
    {
        const std::lock_guard lock(mutex_);
        return waiting_;
    }
    void Free()
    {
        const std::lock_guard lock(mutex_);
        held_ = false;
        changed_.notify_all();
    }

protected:
    void Update(Observable*, ObservableData*) override
    {
        std::unique_lock lock(mutex_);
        ++started_;
        if (held_ && started_ > allowed_) {
            waiting_ = true;
            changed_.wait(lock, [&] { return !held_ || started_ <= allowed_; });
            waiting_ = false;
        }
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    uint64_t started_ = 0;
    uint64_t allowed_ = 0;
    bool held_ = false;
    bool waiting_ = false;
};

// Displayers on an X server of the test's own, with the engine's side run on
// a thread of its own while this thread, the user-interface thread, runs the
// toolkit and its task queue.
class DisplayerTest : public ProjectTestBase {
protected:
    static void SetUpTestSuite()
    {
        if (ZelTest::WxGuiApp::HasDisplay()) {
            ZelTest::StartProcessDisplay();
        }
        app_ = std::make_unique<ZelTest::WxGuiApp>();
    }
    static void TearDownTestSuite() { app_.reset(); }

    void SetUp() override
    {
        if (!app_->IsRunning()) {
            GTEST_SKIP() << "no X display";
        }
        ZelTest::KeepGLDriverLoaded();
        ProjectTestBase::SetUp();
        MainThreadTasks::Instance()->BindToCurrentThread();
        // The engine's set-up compiles the program's shader files.
        Path::SetAlias(L"shaders", Utf8ToWide(std::string(ZEL_PRAVION_RESOURCES_DIR) + "/Shaders/CG"));
        ZelResourcesService::Create();
        bool a = false;
        bool b = false;
        bool c = false;
        ASSERT_EQ(CreateGPUService(a, b, c), 0);
        auto monitors = std::make_shared<LinuxMonitorService>();
        ASSERT_TRUE(monitors->Init());
        MonitorService::Install(monitors);
        GPUResourceService::Install(std::make_shared<GPUResourceService>());
        service_ = std::make_shared<DisplayerServiceOGL>();
        DisplayerService::Install(service_);
        // The program measures the GPU level before it fills its libraries,
        // which take only what the level allows; without it the first
        // transition, through which the blenders draw, is refused.
        {
            std::unique_ptr<DisplayProperties> display = monitors->GetDisplayProperties(nullptr);
            ASSERT_TRUE(GPULevelService::Instance()->DetectLevel(display.get()));
        }
        // The master effect the graph runs over its output, and the first
        // transition, as the program registers them at start.
        EffectLibrary::GetInstance()->AddEffect(std::make_unique<Contrast>(), L"Color");
        ASSERT_EQ(EffectLibrary::GetInstance()->GetEffectCount(), 1);
        std::unique_ptr<Transition> fade = std::make_unique<TransitionTransparency>(0);
        TransitionLibrary::GetInstance()->AddTransition(fade, L"Fade");
        ASSERT_EQ(fade, nullptr) << "the GPU level refused the first transition";
    }

    void TearDown() override
    {
        if (!app_->IsRunning()) {
            return;
        }
        OnEngineThread([&] {
            if (main_) {
                main_->BeginFrame();
                service_->DestroyDisplayers();
                red_.reset();
                blue_.reset();
                GPUResourceService::Get()->ReleaseResources();
                main_->EndFrame();
            }
            service_->DestroyRenderer();
            main_.reset();
        });
        DisplayerService::Release();
        service_.reset();
        GPUResourceService::Release();
        MonitorService::Release();
        GPU_OLD::Service::Release();
        ZelResourcesService::Release();
        while (!wxTopLevelWindows.empty()) {
            delete wxTopLevelWindows.GetFirst()->GetData();
        }
        wxTheApp->Yield(true);
        ProjectTestBase::TearDown();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    static void Pump()
    {
        MainThreadTasks::Instance()->RunPending();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
    }

    // Runs the step on another thread, as the engine does, and waits for it.
    void OnEngineThread(const std::function<void()>& step)
    {
        auto done = std::async(std::launch::async, step);
        ASSERT_TRUE(ZelTest::WaitUntil([&] {
            Pump();
            return done.wait_for(0ms) == std::future_status::ready;
        }, 20s, 1ms));
        done.get();
    }

    // The main renderer (off screen unless display is given) and two
    // pictures: red over blue, and blue.
    void MakeMainRenderer(DisplayProperties* display, GPU_OLD::Int2 size)
    {
        OnEngineThread([&] {
            main_ = GPU_OLD::Service::Get()->CreateRenderer(display, size, GPU_OLD::RendererOptions{});
            ASSERT_NE(main_, nullptr);
            main_->BeginFrame();
            GPUResourceService::Get()->CreateResources(main_.get());
            redBitmap_ = Picture(kRed, kBlue);
            blueBitmap_ = Picture(kBlue, kBlue);
            red_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(main_.get(), redBitmap_.get(), 0);
            blue_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(main_.get(), blueBitmap_.get(), 0);
            main_->EndFrame();
        });
    }

    wxPanel* ShowPanel(int width, int height)
    {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "previews");
        auto* panel = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(width, height));
        frame->SetClientSize(width, height);
        frame->Show();
        EXPECT_TRUE(ZelTest::WaitUntil([&] {
            Pump();
            return panel->GTKGetDrawingWindow() != nullptr && panel->IsShownOnScreen();
        }));
        return panel;
    }

    // The panel's layer previews, with the fonts their arrangement takes, for
    // a project of that many layers; null when either cannot be made. The
    // panel's ready events are counted in readyEvents_.
    FastPreviewDisplayer* MakePreviews(wxPanel* panel, int32_t layers)
    {
        FastPreviewDisplayer* previews = service_->CreateFastPreviewDisplayer(panel);
        panel->Bind(EVT_FAST_PREVIEW_READY, [this](wxCommandEvent&) { ++readyEvents_; });
        Path::SetAlias(L"font", (std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "fonts").wstring());
        return Project::Instance()->Initialize(layers, true, 0, 0) ? previews : nullptr;
    }

    // The fonts' measures, which an arrangement takes, come with the panel's
    // first ready event.
    bool WaitForPreviewsReady()
    {
        return ZelTest::WaitUntil([&] {
            Pump();
            return readyEvents_ == 1;
        });
    }

    // Draws (on the engine thread) and reads the window back until the
    // check holds; the last screenshot stays in shot_.
    bool DrawUntilShown(const std::function<void()>& draw, Window window, int width, int height,
                        const std::function<bool()>& check)
    {
        return ZelTest::WaitUntil([&] {
            OnEngineThread(draw);
            shot_ = Screenshot(window, width, height);
            return shot_.size() == static_cast<size_t>(width * height) && check();
        }, 10s, 10ms);
    }

    // With ZEL_DISPLAYER_SCREENSHOTS set to a folder, the last screenshot
    // is kept there as a picture to look at.
    void KeepScreenshot(const char* name, int width, int height) const
    {
        const char* folder = std::getenv("ZEL_DISPLAYER_SCREENSHOTS");
        if (folder == nullptr || shot_.size() != static_cast<size_t>(width * height)) {
            return;
        }
        ZelTest::AddPngHandler();
        wxImage image(width, height);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                image.SetRGB(x, y, At(x, y, width).r, At(x, y, width).g, At(x, y, width).b);
            }
        }
        image.SaveFile(wxString(folder) + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }

    Bgra At(int x, int y, int width) const { return shot_[static_cast<size_t>(y * width + x)]; }

    // What the engine needs besides the displays: a clock, debug
    // variables, a thread executer, a project of two layers and a library
    // whose slot 1 holds the picture, shown on layer 0.
    void PrepareEngine(EngineTest::TestVisual& picture, int32_t width, int32_t height)
    {
        PrepareEngine({&picture}, width, height, 0);
        EngineTest::Show(*Project::Instance()->GetLayer(0), 1);
    }

    // The pictures in slots 1, 2, ... of folder 1; in video-mapping mode
    // (1) the size is the mapping canvas.
    void PrepareEngine(const std::vector<EngineTest::TestVisual*>& pictures, int32_t width, int32_t height,
                       uint8_t displayOutputMode)
    {
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.width = width;
        record.height = height;
        record.videoMappingResolutionX = width;
        record.videoMappingResolutionY = height;
        record.displayOrder = 0;
        record.displayOutputMode = displayOutputMode;
        record.selectedMonitor = MonitorService::Get()->GetLastMonitor()->GetName();
        Preferences::Instance()->SetSettings(record);
        SysTime::Install(std::make_shared<WXWSysTime>());
        TimeService::Instance();
        Zel::Singleton<Zel::DebugVariables>::Create();
        SysThreadExecuter::Install(std::make_shared<WXWSysThreadExecuter>());
        ASSERT_TRUE(Project::Instance()->Initialize(2, true, 0, 0));
        pictures_ = pictures;
        library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(
            std::vector<VisualSource*>(pictures.begin(), pictures.end()));
    }

    void ReleaseEngine(EngineAdapter* engine, EngineTest::TestVisual& picture)
    {
        engine->StopEngine();
        picture.DropTexture();
        for (EngineTest::TestVisual* other : pictures_) {
            other->DropTexture();
        }
        delete engine;
        library_.reset();
        SysThreadExecuter::Release();
        Zel::Singleton<Zel::DebugVariables>::instance_.reset();
        SysTime::Release();
    }

    // Runs the user interface until the engine made that many more frames.
    static bool RunFrames(EngineAdapter& engine, uint64_t frames)
    {
        const uint64_t until = engine.GetFrameCount() + frames;
        return ZelTest::WaitUntil([&] {
            Pump();
            return engine.GetFrameCount() >= until || engine.GetState() == EngineAdapter::kSetupFailed;
        }, 20s, 1ms);
    }

    // Runs the user interface until the client reads a frame newer than after.
    static bool PumpUntilRead(SharedFrameClient& client, SharedFrame& frame, uint64_t after = 0)
    {
        return ZelTest::WaitUntil([&] {
            Pump();
            return client.ReadFrame(frame, after);
        }, 20s, 1ms);
    }

    static void SetDisplayOutputMode(uint8_t mode)
    {
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.displayOutputMode = mode;
        Preferences::Instance()->SetSettings(record);
    }

    static inline std::unique_ptr<ZelTest::WxGuiApp> app_;
    std::shared_ptr<DisplayerServiceOGL> service_;
    std::unique_ptr<GPU_OLD::Renderer> main_;
    std::unique_ptr<PixelBuffer> redBitmap_;
    std::unique_ptr<PixelBuffer> blueBitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> red_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> blue_;
    std::vector<Bgra> shot_;
    int readyEvents_ = 0;
    std::unique_ptr<EngineTest::ScopedMediaLibrary> library_;
    std::vector<EngineTest::TestVisual*> pictures_;
};

TEST_F(DisplayerTest, TheFullScreenWindowIsABorderlessWindowOnTopShowingTheOutput)
{
    constexpr int kWidth = 160;
    constexpr int kHeight = 120;
    Monitor* monitor = MonitorService::Get()->GetLastMonitor();
    ASSERT_NE(monitor, nullptr);
    MonitorCaptureRequest request;
    request.width = kWidth;
    request.height = kHeight;
    request.hideDockAndMenuBar = true;
    request.hidePointer = true;
    ASSERT_TRUE(monitor->Capture(request));
    auto* display = static_cast<LinuxDisplayProperties*>(monitor->GetDisplayProperties());
    ASSERT_TRUE(display->fullScreen);
    ASSERT_NE(display->nativeView, nullptr);
    wxWindow* top = wxGetTopLevelParent(display->nativeView);
    EXPECT_TRUE(top->HasFlag(wxSTAY_ON_TOP));
    EXPECT_TRUE(top->HasFlag(wxBORDER_NONE));
    // One screen: the pointer is hidden over the whole output.
    auto* content = dynamic_cast<ViewWithHiddenCursor*>(display->nativeView);
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(content->IsCursorHidden());
    ASSERT_TRUE(ZelTest::WaitUntil([&] {
        Pump();
        return display->nativeView->GTKGetDrawingWindow() != nullptr && display->nativeView->IsShownOnScreen();
    }));
    MakeMainRenderer(display, {kWidth, kHeight});
    bool created = false;
    OnEngineThread([&] { created = service_->CreateDisplayers(main_.get()); });
    ASSERT_TRUE(created);
    EXPECT_TRUE(service_->HasActiveFullscreenOutput());
    int32_t result = -1;
    // Red over blue, upright.
    const bool shown = DrawUntilShown([&] { result = service_->GetFullscreenDisplayer()->Draw(red_.get()); },
                                      ViewWindow(main_.get()), kWidth, kHeight, [&] {
                                          return At(0, 0, kWidth) == kRed &&
                                                 At(kWidth - 1, kHeight - 1, kWidth) == kBlue;
                                      });
    EXPECT_TRUE(shown);
    KeepScreenshot("fullscreen", kWidth, kHeight);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(At(kWidth / 2, kHeight / 4, kWidth), kRed);
    EXPECT_EQ(At(kWidth / 2, kHeight * 3 / 4, kWidth), kBlue);
    // No texture: opaque black, still presented.
    const bool black = DrawUntilShown([&] { result = service_->GetFullscreenDisplayer()->Draw(nullptr); },
                                      ViewWindow(main_.get()), kWidth, kHeight,
                                      [&] { return At(kWidth / 2, kHeight / 2, kWidth) == (Bgra{0, 0, 0, 255}); });
    EXPECT_TRUE(black);
    EXPECT_EQ(result, 0);
    OnEngineThread([&] {
        main_->BeginFrame();
        service_->DestroyDisplayers();
        main_->EndFrame();
    });
    EXPECT_TRUE(monitor->Release());
}

TEST_F(DisplayerTest, TheMasterPreviewDrawsThePreviewIntoItsPanelWithARendererOfItsOwn)
{
    constexpr int kWidth = 120;
    constexpr int kHeight = 90;
    wxPanel* panel = ShowPanel(kWidth, kHeight);
    ASSERT_NE(service_->CreateMasterDisplayer(panel), nullptr);
    MakeMainRenderer(nullptr, {64, 48});
    auto* master = static_cast<MasterDisplayerOGL*>(service_->GetMasterDisplayer());
    OnEngineThread([&] {
        ASSERT_TRUE(service_->CreateDisplayers(main_.get()));
        // Not enabled yet: nothing drawn, no renderer of its own.
        EXPECT_EQ(master->Draw(red_.get()), 0);
        EXPECT_FALSE(master->OwnsRenderer());
    });
    service_->EnableMasterPreview(true);
    int32_t result = -1;
    OnEngineThread([&] { result = master->Draw(red_.get()); });
    ASSERT_EQ(result, 0);
    ASSERT_TRUE(master->OwnsRenderer());
    const bool shown = DrawUntilShown([&] { result = master->Draw(red_.get()); },
                                      ViewWindow(master->GetImplRenderer()), kWidth, kHeight, [&] {
                                          return At(kWidth / 2, kHeight / 4, kWidth) == kRed &&
                                                 At(kWidth / 2, kHeight * 3 / 4, kWidth) == kBlue;
                                      });
    EXPECT_TRUE(shown);
    KeepScreenshot("master", kWidth, kHeight);
    EXPECT_EQ(result, 0);
    // Disabled again: the own renderer goes.
    service_->EnableMasterPreview(false);
    OnEngineThread([&] { EXPECT_EQ(master->Draw(red_.get()), 0); });
    EXPECT_FALSE(master->OwnsRenderer());
}

TEST_F(DisplayerTest, TheFastPreviewGridShowsEachLayerAndOnlyBackgroundPastTheLastLayer)
{
    constexpr int kWidth = 400;
    constexpr int kHeight = 260;
    wxPanel* panel = ShowPanel(kWidth, kHeight);
    FastPreviewDisplayer* previews = MakePreviews(panel, 4);
    ASSERT_NE(previews, nullptr);
    MakeMainRenderer(nullptr, {64, 48});
    bool previewRenderer = false;
    OnEngineThread([&] {
        previewRenderer = service_->CreateFastPreviewRenderer(main_.get());
        ASSERT_TRUE(service_->CreateDisplayers(main_.get()));
    });
    ASSERT_TRUE(previewRenderer);
    EXPECT_TRUE(previews->IsInitialised());
    EXPECT_TRUE(WaitForPreviewsReady());
    PreviewArrangement arrangement;
    // Arranged for six layers while the engine has records of four.
    arrangement.Setup(kWidth, kHeight, 6, false, false, true, 0.5F, true, true, false, 0);
    arrangement.Arrange(PreviewFonts::Shared().GetMeasures(0));
    ASSERT_GT(arrangement.rows * arrangement.columns, 4U);
    previews->SetArrangement(arrangement);
    // Layers 0 and 2 show pictures, layers 1 and 3 nothing; further cells
    // have no layer.
    LayerPreviewRecords records;
    for (uint64_t i = 0; i < 4; ++i) {
        LayerPreviewRecord record;
        record.layerIndex = i;
        record.texture = i == 0 ? red_.get() : i == 2 ? blue_.get() : nullptr;
        // Layer 0 plays a movie at 75.34 s of 100 s.
        record.level = i == 0 ? 1.0F : 0.0F;
        record.elapsedSeconds = i == 0 ? 75.34F : 0.0F;
        record.remainingSeconds = i == 0 ? 24.66F : 0.0F;
        records.Add(record);
    }
    auto centre = [&](int64_t cell) {
        const PreviewArrangement::Rect rect = arrangement.GetCellRect(cell);
        return std::pair<int, int>{static_cast<int>(rect.x + rect.width / 2), static_cast<int>(rect.y + rect.height / 4)};
    };
    int32_t result = -1;
    const Bgra background{31, 27, 25, 255};
    const bool shown = DrawUntilShown(
        [&] {
            result = previews->Draw(records);
            if (result == 0) {
                result = service_->Present();
            }
        },
        ViewWindow(service_->GetRenderer()), kWidth, kHeight, [&] {
            const auto [x, y] = centre(0);
            return At(x, y, kWidth) == kRed;
        });
    EXPECT_TRUE(shown);
    KeepScreenshot("previews", kWidth, kHeight);
    EXPECT_EQ(result, 0);
    const auto [x0, y0] = centre(0);
    const auto [x1, y1] = centre(1);
    const auto [x2, y2] = centre(2);
    const auto [x4, y4] = centre(4);
    EXPECT_EQ(At(x0, y0, kWidth), kRed);
    EXPECT_EQ(At(x1, y1, kWidth), (Bgra{0, 0, 0, 255}));
    EXPECT_EQ(At(x2, y2, kWidth), kBlue);
    EXPECT_EQ(At(x4, y4, kWidth), background);
    // The frame bands around the cells.
    EXPECT_EQ(At(11, kHeight / 2, kWidth), (Bgra{47, 47, 47, 255}));
    EXPECT_EQ(At(2, 2, kWidth), background);
    // The texts: "E:" and "R:" in the highlight colour, the rest and the
    // layer number in the text colour; the play cursor in its blue.
    auto count = [&](const PreviewArrangement::Point& from, int width, int height, Bgra colour) {
        int n = 0;
        for (int y = static_cast<int>(from.y); y < from.y + height && y < kHeight; ++y) {
            for (int x = static_cast<int>(from.x); x < from.x + width && x < kWidth; ++x) {
                n += x >= 0 && y >= 0 && At(x, y, kWidth) == colour ? 1 : 0;
            }
        }
        return n;
    };
    const Bgra highlight{255, 143, 26, 255};
    const Bgra text{166, 166, 166, 255};
    EXPECT_GT(count(arrangement.GetElapsedPosition(0), 20, 20, highlight), 0);
    EXPECT_GT(count(arrangement.GetRemainingPosition(0), 20, 20, highlight), 0);
    EXPECT_GT(count({arrangement.GetElapsedPosition(0).x + 20, arrangement.GetElapsedPosition(0).y}, 60, 20, text), 0);
    EXPECT_GT(count(arrangement.GetLabelPosition(0), 20, 20, text), 0);
    // No texts over the cells past the last layer.
    EXPECT_EQ(count(arrangement.GetLabelPosition(4), 20, 20, text), 0);
    const auto [bar, cursor] = arrangement.GetPlayCursorRects(0, 75.34 / 100.0);
    EXPECT_GT(count({cursor.x, cursor.y}, static_cast<int>(cursor.width), static_cast<int>(cursor.height),
                    Bgra{231, 122, 26, 255}),
              0);
}

// The engine may set up while the frame is still laid out: a layer-previews
// panel without a size then is no failure of the set-up, and the previews
// show in it once it has one.
TEST_F(DisplayerTest, APanelWithoutASizeAtTheSetUpShowsThePreviewsOnceItHasOne)
{
    constexpr int kWidth = 300;
    constexpr int kHeight = 200;
    wxPanel* panel = ShowPanel(kWidth, kHeight);
    panel->SetSize(0, 0);
    Pump();
    ASSERT_EQ(panel->GetSize(), wxSize(0, 0));
    FastPreviewDisplayer* previews = MakePreviews(panel, 6);
    ASSERT_NE(previews, nullptr);
    MakeMainRenderer(nullptr, {64, 48});
    OnEngineThread([&] {
        EXPECT_TRUE(service_->CreateFastPreviewRenderer(main_.get()));
        EXPECT_TRUE(service_->CreateDisplayers(main_.get()));
    });
    ASSERT_TRUE(WaitForPreviewsReady());

    panel->SetSize(kWidth, kHeight);
    Pump();
    PreviewArrangement arrangement;
    arrangement.Setup(kWidth, kHeight, 6, false, false, true, 0.5F, true, true, false, 0);
    arrangement.Arrange(PreviewFonts::Shared().GetMeasures(0));
    previews->SetArrangement(arrangement);
    LayerPreviewRecords records;
    LayerPreviewRecord record;
    record.layerIndex = 0;
    record.texture = red_.get();
    records.Add(record);
    int32_t result = -1;
    const auto draw = [&] {
        result = previews->Draw(records);
        if (result == 0) {
            result = service_->Present();
        }
    };
    OnEngineThread(draw);
    ASSERT_NE(service_->GetRenderer(), nullptr);
    const PreviewArrangement::Rect cell = arrangement.GetCellRect(0);
    const int x = static_cast<int>(cell.x + cell.width / 2);
    const int y = static_cast<int>(cell.y + cell.height / 4);
    EXPECT_TRUE(DrawUntilShown(draw, ViewWindow(service_->GetRenderer()), kWidth, kHeight,
                               [&] { return At(x, y, kWidth) == kRed; }));
    EXPECT_EQ(result, 0);
}

TEST_F(DisplayerTest, AnEmptyPanelDrawsNothing)
{
    wxPanel* panel = ShowPanel(40, 30);
    FastPreviewDisplayer* previews = service_->CreateFastPreviewDisplayer(panel);
    MakeMainRenderer(nullptr, {64, 48});
    OnEngineThread([&] {
        ASSERT_TRUE(service_->CreateFastPreviewRenderer(main_.get()));
        ASSERT_TRUE(service_->CreateDisplayers(main_.get()));
        PreviewArrangement arrangement;
        arrangement.Setup(0, 30, 4, false, false, true, 0.0F, false, false, false, 0);
        previews->SetArrangement(arrangement);
        EXPECT_EQ(previews->Draw(LayerPreviewRecords{}), 0);
        EXPECT_EQ(previews->GetPreviewTarget(), nullptr);
    });
}

TEST(FastPreviewTimeTest, TimesShowHoursMinutesSecondsAndTenths)
{
    struct Case {
        const char* prefix;
        double seconds;
        const char* text;
    };
    for (const Case& c : {Case{"E:", 75.34, "E:00:01'15\"3"}, Case{"R:", 24.66, "R:00:00'24\"6"},
                          Case{"E:", 3600.0 * 2 + 59 * 60 + 59.95, "E:02:59'59\"9"}, Case{"R:", -1.0, "R:00:00'00\"0"}}) {
        EXPECT_EQ(FastPreviewDisplayer::FormatTime(c.prefix, c.seconds), c.text);
    }
}

TEST(LayerPreviewRecordsTest, TheThirtySeventhRecordThrows)
{
    LayerPreviewRecords records;
    for (size_t i = 0; i < LayerPreviewRecords::kCapacity; ++i) {
        records.Add({});
    }
    EXPECT_THROW(records.Add({}), std::length_error);
}

TEST_F(DisplayerTest, TheWholeOutputIsSharedOnlyWhileSomeoneReadsIt)
{
    MakeMainRenderer(nullptr, {kSide, kSide});
    auto* shared = static_cast<VirtualFullscreenDisplayerOGL*>(service_->GetVirtualFullscreenDisplayer());
    OnEngineThread([&] {
        // Without a layer-previews panel the engine runs without previews.
        EXPECT_TRUE(service_->CreateFastPreviewRenderer(main_.get()));
        EXPECT_EQ(service_->GetRenderer(), nullptr);
        EXPECT_EQ(service_->Present(), 0);
        ASSERT_TRUE(service_->CreateDisplayers(main_.get()));
    });
    ASSERT_TRUE(service_->IsVirtualOutputActive());
    ASSERT_NE(shared->GetServer(), nullptr);
    ASSERT_NE(shared->GetSender(), nullptr);
    // The sender exists: the engine publishes, but nothing is read back.
    EXPECT_TRUE(shared->HasClients());
    OnEngineThread([&] { EXPECT_EQ(shared->Publish(red_.get(), 0), 0); });
    EXPECT_EQ(shared->GetServer()->publishedCount(), 0U);
    EXPECT_EQ(shared->GetSender()->GetSentCount(), 0U);

    auto server = SharedFrameClient::Connect(ChannelKind::kServer, "Main Output", kSelf);
    auto sender = SharedFrameClient::Connect(ChannelKind::kSender, "Pravion output", kSelf);
    ASSERT_NE(server, nullptr);
    ASSERT_NE(sender, nullptr);
    OnEngineThread([&] { EXPECT_EQ(shared->Publish(red_.get(), 0), 0); });
    for (SharedFrameClient* client : {server.get(), sender.get()}) {
        SharedFrame frame;
        // The sender's frame reaches its channel asynchronously.
        ASSERT_TRUE(PumpUntilRead(*client, frame));
        EXPECT_EQ(frame.width, kSide);
        EXPECT_EQ(frame.height, kSide);
        EXPECT_EQ(PixelOf(frame, 0, 0), kRed);
        EXPECT_EQ(PixelOf(frame, kSide - 1, kSide - 1), kBlue);
    }
    OnEngineThread([&] {
        main_->BeginFrame();
        service_->DestroyDisplayers();
        main_->EndFrame();
    });
    EXPECT_FALSE(server->IsPublished());
    EXPECT_EQ(SharedFrameClient::Connect(ChannelKind::kServer, "Main Output", kSelf), nullptr);
}

TEST_F(DisplayerTest, InVideoMappingModeEachZoneIsSharedOnItsOwnAndFollowsTheZones)
{
    SetDisplayOutputMode(1);
    // A full-screen surface without a window: still no full-screen output.
    LinuxDisplayProperties fullScreen(60);
    fullScreen.fullScreen = true;
    MakeMainRenderer(&fullScreen, {kSide, kSide});
    auto* zonesOut = static_cast<VirtualMirovaneEditDisplayerOGL*>(service_->GetVirtualEditDisplayer());
    OnEngineThread([&] { ASSERT_TRUE(service_->CreateDisplayers(main_.get())); });
    EXPECT_TRUE(service_->IsFullscreenRenderer());
    EXPECT_FALSE(service_->HasActiveFullscreenOutput());
    EXPECT_FALSE(service_->IsVirtualOutputActive());
    EXPECT_EQ(static_cast<VirtualFullscreenDisplayerOGL*>(service_->GetVirtualFullscreenDisplayer())->GetServer(),
              nullptr);

    RenderZoneList zones;
    zones.Update({{7896, RenderZoneEntry::kWholeOutput, "Fullscreen Display", blue_.get()},
                  {3, RenderZoneEntry::kMappingZone, "Left wall", red_.get()},
                  {5, RenderZoneEntry::kMappingZone, "Right wall", blue_.get()}});
    OnEngineThread([&] { zonesOut->UpdateOutputs(zones); });
    ASSERT_EQ(zonesOut->GetOutputs().size(), 2U);
    EXPECT_EQ(zonesOut->GetOutputs().at(3).server->name(), VirtualMirovaneEditDisplayerOGL::ServerName(kSelf, 3));
    EXPECT_EQ(VirtualMirovaneEditDisplayerOGL::ServerName(512, 3), "_512_3");
    // A surface id above the signed range is still digits only.
    EXPECT_EQ(VirtualMirovaneEditDisplayerOGL::ServerName(512, static_cast<int32_t>(0xC0000001U)), "_512_3221225473");
    EXPECT_EQ(zonesOut->GetOutputs().at(5).sender->GetName(), "Right wall");
    EXPECT_TRUE(zonesOut->HasClients());

    const std::string left = VirtualMirovaneEditDisplayerOGL::ServerName(kSelf, 3);
    auto leftServer = SharedFrameClient::Connect(ChannelKind::kServer, left, kSelf);
    auto right = SharedFrameClient::Connect(ChannelKind::kServer, VirtualMirovaneEditDisplayerOGL::ServerName(kSelf, 5),
                                            kSelf);
    ASSERT_NE(leftServer, nullptr);
    ASSERT_NE(right, nullptr);
    // Senders open their channels with their first frame.
    EXPECT_EQ(SharedFrameClient::Connect(ChannelKind::kSender, "Left wall", kSelf), nullptr);
    bool blackout = false;
    OnEngineThread([&] { EXPECT_EQ(zonesOut->Publish(zones, &blackout), 0); });
    SharedFrame frame;
    ASSERT_TRUE(leftServer->ReadFrame(frame));
    EXPECT_EQ(PixelOf(frame, 0, 0), kRed);
    EXPECT_EQ(PixelOf(frame, 0, kSide - 1), kBlue);
    ASSERT_TRUE(right->ReadFrame(frame));
    EXPECT_EQ(PixelOf(frame, 0, 0), kBlue);
    auto leftSender = SharedFrameClient::Connect(ChannelKind::kSender, "Left wall", kSelf);
    ASSERT_NE(leftSender, nullptr);
    // Blackout: the servers' frames are transparent black, the senders keep
    // the zones' pictures.
    blackout = true;
    OnEngineThread([&] { EXPECT_EQ(zonesOut->Publish(zones, &blackout), 0); });
    ASSERT_TRUE(leftServer->ReadFrame(frame, 1));
    EXPECT_EQ(PixelOf(frame, 0, 0), (Bgra{0, 0, 0, 0}));
    ASSERT_TRUE(PumpUntilRead(*leftSender, frame));
    EXPECT_EQ(PixelOf(frame, 0, 0), kRed);

    // Zone 5 leaves the mapping: its channels go at the version change.
    zones.Update({{7896, RenderZoneEntry::kWholeOutput, "Fullscreen Display", blue_.get()},
                  {3, RenderZoneEntry::kMappingZone, "Left wall", red_.get()}});
    OnEngineThread([&] { zonesOut->UpdateOutputs(zones); });
    EXPECT_EQ(zonesOut->GetOutputs().size(), 1U);
    EXPECT_FALSE(right->IsPublished());
    EXPECT_TRUE(leftServer->IsPublished());
    // Not ready after Uninit.
    OnEngineThread([&] {
        main_->BeginFrame();
        service_->DestroyDisplayers();
        main_->EndFrame();
        EXPECT_EQ(zonesOut->Publish(zones, &blackout), DisplayResult::kNotReady);
    });
    EXPECT_FALSE(leftServer->IsPublished());
}

// Zones may share a name: the zone after two of one name still gets its
// frame, and publishing reports no failure.
TEST_F(DisplayerTest, ZonesOfOneNameAllKeepPublishing)
{
    SetDisplayOutputMode(1);
    MakeMainRenderer(nullptr, {kSide, kSide});
    auto* zonesOut = static_cast<VirtualMirovaneEditDisplayerOGL*>(service_->GetVirtualEditDisplayer());
    OnEngineThread([&] { ASSERT_TRUE(service_->CreateDisplayers(main_.get())); });
    RenderZoneList zones;
    zones.Update({{3, RenderZoneEntry::kMappingZone, "Wall", red_.get()},
                  {5, RenderZoneEntry::kMappingZone, "Wall", blue_.get()},
                  {7, RenderZoneEntry::kMappingZone, "Floor", blue_.get()}});
    OnEngineThread([&] { zonesOut->UpdateOutputs(zones); });
    ASSERT_EQ(zonesOut->GetOutputs().size(), 3U);
    auto floor = SharedFrameClient::Connect(ChannelKind::kServer, VirtualMirovaneEditDisplayerOGL::ServerName(kSelf, 7),
                                            kSelf);
    ASSERT_NE(floor, nullptr);
    bool blackout = false;
    // The first frame opens the senders' channels, the second sends.
    for (int frame = 0; frame < 2; ++frame) {
        OnEngineThread([&] { EXPECT_EQ(zonesOut->Publish(zones, &blackout), 0); });
    }
    auto wall = SharedFrameClient::Connect(ChannelKind::kSender, "Wall", kSelf);
    ASSERT_NE(wall, nullptr);
    OnEngineThread([&] { EXPECT_EQ(zonesOut->Publish(zones, &blackout), 0); });
    SharedFrame frame;
    ASSERT_TRUE(floor->ReadFrame(frame));
    EXPECT_EQ(frame.number, 3U);
    EXPECT_EQ(PixelOf(frame, 0, 0), kBlue);
    // The first zone of the name is the one reached by it.
    ASSERT_TRUE(PumpUntilRead(*wall, frame));
    EXPECT_EQ(PixelOf(frame, 0, 0), kRed);
    OnEngineThread([&] {
        main_->BeginFrame();
        service_->DestroyDisplayers();
        main_->EndFrame();
    });
}

// The engine itself, drawing a red layer: the whole output reaches a client
// of "Main Output" and a receiver of "Pravion output", each only once one is
// attached.
TEST_F(DisplayerTest, TheRunningEngineSharesItsWholeOutputWithAnAttachedClient)
{
    EngineTest::TestVisual picture(0, 0.0, kRed);
    PrepareEngine(picture, 32, 16);
    ASSERT_NE(service_->CreateFastPreviewDisplayer(ShowPanel(200, 120)), nullptr);
    EngineAdapter* engine = EngineAdapter::Instance();
    auto* shared = static_cast<VirtualFullscreenDisplayerOGL*>(service_->GetVirtualFullscreenDisplayer());
    ASSERT_TRUE(engine->StartEngine());
    ASSERT_TRUE(RunFrames(*engine, 5));
    ASSERT_EQ(engine->GetState(), EngineAdapter::kRunning);
    ASSERT_NE(shared->GetServer(), nullptr);
    // Nobody attached: nothing read back.
    EXPECT_EQ(shared->GetServer()->publishedCount(), 0U);
    EXPECT_EQ(shared->GetSender()->GetSentCount(), 0U);
    EXPECT_EQ(shared->GetSender()->GetReadCount(), 0U);
    // The sender's channel is open from its first frame on.
    EXPECT_EQ(shared->GetSender()->GetWidth(), 32);
    auto client = SharedFrameClient::Connect(ChannelKind::kServer, "Main Output", kSelf);
    ASSERT_NE(client, nullptr);
    SharedFrame frame;
    ASSERT_TRUE(PumpUntilRead(*client, frame));
    EXPECT_EQ(frame.width, 32);
    EXPECT_EQ(frame.height, 16);
    EXPECT_EQ(PixelOf(frame, 16, 8), kRed);
    EXPECT_EQ(shared->GetSender()->GetReadCount(), 0U);

    auto receiver = SharedFrameClient::Connect(ChannelKind::kSender, "Pravion output", kSelf);
    ASSERT_NE(receiver, nullptr);
    SharedFrame sent;
    ASSERT_TRUE(PumpUntilRead(*receiver, sent));
    // And frame after frame.
    ASSERT_TRUE(PumpUntilRead(*receiver, sent, sent.number));
    EXPECT_EQ(sent.width, 32);
    EXPECT_EQ(sent.height, 16);
    EXPECT_EQ(PixelOf(sent, 0, 0), kRed);
    EXPECT_EQ(PixelOf(sent, 31, 15), kRed);
    ReleaseEngine(engine, picture);
    EXPECT_FALSE(client->IsPublished());
    EXPECT_FALSE(receiver->IsPublished());
}

// In video-mapping mode each render zone is an output of its own, shared
// under its id: a layer draws into the zones of the render layer that its
// OUTPUT chooses, and choosing another moves its picture there.
TEST_F(DisplayerTest, EachZoneOfTheRunningEngineShowsTheLayersWhoseOutputChoosesIt)
{
    EngineTest::TestVisual red(0, 0.0, kRed);
    EngineTest::TestVisual blue(0, 0.0, kBlue);
    PrepareEngine({&red, &blue}, 32, 16, 1);
    RenderLayerManager& manager = *Project::Instance()->GetRenderLayerManager();
    // The mapping's two zones arrive as the integration client announces
    // them; the manager gives each a layer, which the outputs service numbers.
    EngineTest::ZoneFeed feed(manager);
    feed.Add(3, L"Left wall", kSide, kSide);
    feed.Add(5, L"Right wall", kSide, kSide);
    const int32_t left = manager.GetLayerIndex(3);
    const int32_t right = manager.GetLayerIndex(5);
    ASSERT_GT(left, 0);
    ASSERT_GT(right, 0);
    ASSERT_NE(left, right);
    Layer& below = *Project::Instance()->GetLayer(0);
    Layer& above = *Project::Instance()->GetLayer(1);
    EngineTest::Show(below, 1);
    EngineTest::Show(above, 2);
    below.SetOutput(static_cast<uint8_t>(left));
    above.SetOutput(static_cast<uint8_t>(right));

    EngineAdapter* engine = EngineAdapter::Instance();
    ASSERT_TRUE(engine->StartEngine());
    ASSERT_TRUE(RunFrames(*engine, 3));
    ASSERT_EQ(engine->GetState(), EngineAdapter::kRunning);
    std::unique_ptr<SharedFrameClient> leftOut;
    std::unique_ptr<SharedFrameClient> rightOut;
    ASSERT_TRUE(ZelTest::WaitUntil([&] {
        Pump();
        leftOut = leftOut ? std::move(leftOut)
                          : SharedFrameClient::Connect(ChannelKind::kServer,
                                                       VirtualMirovaneEditDisplayerOGL::ServerName(kSelf, 3), kSelf);
        rightOut = rightOut ? std::move(rightOut)
                            : SharedFrameClient::Connect(ChannelKind::kServer,
                                                         VirtualMirovaneEditDisplayerOGL::ServerName(kSelf, 5), kSelf);
        return leftOut != nullptr && rightOut != nullptr;
    }, 20s, 1ms));
    Bgra leftShows{};
    Bgra rightShows{};
    // Whether the outputs' centres show those colours within a few frames.
    const auto show = [&](Bgra wantedLeft, Bgra wantedRight) {
        return ZelTest::WaitUntil([&] {
            Pump();
            SharedFrame frame;
            if (leftOut->ReadFrame(frame) && frame.width == kSide && frame.height == kSide) {
                leftShows = PixelOf(frame, kSide / 2, kSide / 2);
            }
            if (rightOut->ReadFrame(frame) && frame.width == kSide && frame.height == kSide) {
                rightShows = PixelOf(frame, kSide / 2, kSide / 2);
            }
            return leftShows == wantedLeft && rightShows == wantedRight;
        }, 20s, 1ms);
    };
    EXPECT_TRUE(show(kRed, kBlue)) << "left " << leftShows << ", right " << rightShows;

    // Each zone's sender, named after the zone, sends the zone's picture to
    // a receiver attached to it.
    for (const auto& [zoneName, wanted] : {std::pair{"Left wall", kRed}, std::pair{"Right wall", kBlue}}) {
        SCOPED_TRACE(zoneName);
        auto receiver = SharedFrameClient::Connect(ChannelKind::kSender, zoneName, kSelf);
        ASSERT_NE(receiver, nullptr);
        SharedFrame frame;
        ASSERT_TRUE(PumpUntilRead(*receiver, frame));
        EXPECT_EQ(frame.width, kSide);
        EXPECT_EQ(frame.height, kSide);
        EXPECT_EQ(PixelOf(frame, kSide / 2, kSide / 2), wanted);
    }

    // The upper layer joins the left zone: it covers the lower one there,
    // and the right zone, which no layer feeds any more, is cleared.
    above.SetOutput(static_cast<uint8_t>(left));
    EXPECT_TRUE(show(kBlue, (Bgra{0, 0, 0, 0}))) << "left " << leftShows << ", right " << rightShows;

    // The lower layer moves to the right zone.
    below.SetOutput(static_cast<uint8_t>(right));
    EXPECT_TRUE(show(kBlue, kRed)) << "left " << leftShows << ", right " << rightShows;
    ReleaseEngine(engine, red);
}

// The editor beside the program publishes a mapping of two zones: the
// program's heartbeat links the integration client to it, the zones become
// render layers and graph entries, and the library holds every zone's
// picture between its frame's begin and its present, while the zone's
// channel shares the same picture.
TEST_F(DisplayerTest, TheEditorsZonesReachTheLibraryAndTheirChannelsWithTheirLayersPictures)
{
    const std::string segment = "MappingEndToEnd_" + std::to_string(kSelf);
    auto editor = ZelTest::StartPublishingEditor(segment, 2, kSide, kSide, 2 * kSide, kSide);
    ASSERT_NE(editor, nullptr);

    // What the library sees on the engine thread, in order, with the
    // number of the last picture zone 1's channel shared at that moment, and
    // the centres of the zone textures it holds, read when it presents, as a
    // library samples them. The fake library keeps it past the test.
    struct Held {
        uint32_t texture = 0;
        int32_t width = 0;
        int32_t height = 0;
    };
    struct LibrarySide {
        ZelTest::Journal journal;
        std::unique_ptr<SharedFrameClient> zoneOne;
        std::mutex mutex;
        std::map<uint32_t, Bgra> handed;
        // Touched on the engine thread alone.
        std::map<uint32_t, Held> held;

        uint64_t SharedSoFar()
        {
            if (!zoneOne) {
                zoneOne = SharedFrameClient::Connect(ChannelKind::kServer, "_" + std::to_string(kSelf) + "_1", kSelf);
            }
            SharedFrame frame;
            return zoneOne && zoneOne->ReadFrame(frame) ? frame.number : 0;
        }
        std::map<uint32_t, Bgra> Handed()
        {
            const std::lock_guard lock(mutex);
            return handed;
        }
    };
    auto library = std::make_shared<LibrarySide>();
    FakeQoxIntegration::Behaviour behaviour;
    behaviour.fullscreenWindows = true;
    behaviour.canvas = {2 * kSide, kSide, 0, 0, 0, {0, 0}};
    behaviour.observe = [library](const std::string& name) {
        if (name == "BeginFrame" || name == "EndFrameAndPresent") {
            library->journal.Add(name + " " + std::to_string(library->SharedSoFar()));
        } else if (name == "ResetRenderZoneTextures" || name == "SetRenderZoneTexture") {
            library->journal.Add(name);
        }
        if (name == "ResetRenderZoneTextures") {
            library->held.clear();
        } else if (name == "EndFrameAndPresent") {
            std::map<uint32_t, Bgra> centres;
            for (const auto& [zone, texture] : library->held) {
                centres[zone] = CentreOfEngineTexture(texture.texture, texture.width, texture.height);
            }
            const std::lock_guard lock(library->mutex);
            library->handed = centres;
        }
    };
    behaviour.onZoneTexture = [library](uint32_t zone, uint32_t texture, int32_t width, int32_t height) {
        library->held[zone] = {texture, width, height};
    };
    FakeQoxIntegration::Reset(behaviour);

    EngineTest::TestVisual red(0, 0.0, kRed);
    EngineTest::TestVisual blue(0, 0.0, kBlue);
    red.onTexture = [&] { library->journal.Add("graph"); };
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.mirovaneSharedMemoryName = std::wstring(segment.begin(), segment.end());
    Preferences::Instance()->SetSettings(record);
    PrepareEngine({&red, &blue}, 2 * kSide, kSide, 1);

    // The heartbeat, as the program's frame runs it, until the editor's
    // zones have their layers.
    QoxIntegrationService& link = *Project::Instance()->GetIntegrationLink();
    RenderLayerManager& manager = *Project::Instance()->GetRenderLayerManager();
    const auto heartbeat = [] {
        const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
        Project::Instance()->Update(&now);
    };
    ASSERT_TRUE(ZelTest::WaitUntil([&] {
        heartbeat();
        return link.GetLinkState() == QoxIntegrationService::kLinkEditor && manager.GetLayerIndex(1) > 0 &&
               manager.GetLayerIndex(2) > 0;
    }, 20s, 35ms));
    ASSERT_EQ(link.GetRenderZones().size(), 2u);
    EXPECT_EQ(std::wstring(link.GetRenderZones()[1].name), L"Zone 2");
    Layer& below = *Project::Instance()->GetLayer(0);
    Layer& above = *Project::Instance()->GetLayer(1);
    EngineTest::Show(below, 1);
    EngineTest::Show(above, 2);
    below.SetOutput(static_cast<uint8_t>(manager.GetLayerIndex(1)));
    above.SetOutput(static_cast<uint8_t>(manager.GetLayerIndex(2)));

    EngineAdapter* engine = EngineAdapter::Instance();
    engine->SetFullscreen(true, nullptr);
    ASSERT_TRUE(engine->StartEngine());
    ASSERT_TRUE(RunFrames(*engine, 3));
    ASSERT_EQ(engine->GetState(), EngineAdapter::kRunning);

    // A frame-sharing client of each zone's channel sees its layer's picture,
    // and the library was handed textures that hold the same.
    std::map<uint32_t, std::unique_ptr<SharedFrameClient>> channels;
    std::map<uint32_t, Bgra> shared;
    const std::map<uint32_t, Bgra> wanted{{1, kRed}, {2, kBlue}};
    const bool shown = ZelTest::WaitUntil([&] {
        heartbeat();
        Pump();
        for (const uint32_t zone : {1U, 2U}) {
            std::unique_ptr<SharedFrameClient>& channel = channels[zone];
            channel = channel ? std::move(channel)
                              : SharedFrameClient::Connect(
                                    ChannelKind::kServer, "_" + std::to_string(kSelf) + "_" + std::to_string(zone), kSelf);
            SharedFrame frame;
            if (channel && channel->ReadFrame(frame) && frame.width == kSide && frame.height == kSide) {
                shared[zone] = PixelOf(frame, kSide / 2, kSide / 2);
            }
        }
        return shared == wanted && library->Handed() == wanted;
    }, 20s, 10ms);
    EXPECT_TRUE(shown);
    EXPECT_EQ(shared, wanted);
    EXPECT_EQ(library->Handed(), wanted);
    // A few whole frames with the channel read from the engine thread.
    ASSERT_TRUE(RunFrames(*engine, 3));
    engine->StopEngine();

    const std::vector<FakeQoxIntegration::Call> calls = FakeQoxIntegration::Calls();
    const int64_t firstFrame = FakeQoxIntegration::IndexOf(calls, "BeginFrame");
    ASSERT_GE(firstFrame, 0);
    const std::thread::id engineThread = calls[static_cast<size_t>(firstFrame)].thread;
    EXPECT_NE(engineThread, std::this_thread::get_id());
    // The library's engine is made on the user-interface thread; its graph
    // goes and its engine stops on the engine thread, last.
    const auto threadOf = [&](const char* name) {
        const auto named = FakeQoxIntegration::CallsNamed(name);
        return named.size() == 1 ? named[0].thread : std::thread::id{};
    };
    EXPECT_EQ(threadOf("InitEngine"), std::this_thread::get_id());
    EXPECT_EQ(threadOf("DestroyQoxGraph"), engineThread);
    EXPECT_EQ(threadOf("StopEngine"), engineThread);
    std::vector<std::string> last;
    for (const FakeQoxIntegration::Call& call : calls) {
        if (call.thread == engineThread && call.name != "EngineNeedsToBeCreatedInMessagePumpThread") {
            last.push_back(call.name);
        }
    }
    ASSERT_GE(last.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(last.end() - 2, last.end()),
              (std::vector<std::string>{"DestroyQoxGraph", "StopEngine"}));
    // The last zone textures are those of the editor's zones, at their size.
    const auto zones = FakeQoxIntegration::CallsNamed("SetRenderZoneTexture");
    ASSERT_GE(zones.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::vector<int64_t>& arguments = zones[zones.size() - 2 + i].arguments;
        ASSERT_EQ(arguments.size(), 4u);
        EXPECT_EQ(arguments[0], static_cast<int64_t>(i + 1));
        EXPECT_GT(arguments[1], 0) << "no texture name";
        EXPECT_EQ(arguments[2], kSide);
        EXPECT_EQ(arguments[3], kSide);
    }

    // Every whole frame: the library's frame opens before the graph draws,
    // takes the two zones after it when their pictures changed (the library
    // keeps them otherwise) and presents once the zone channel has shared
    // this frame's picture.
    std::vector<std::vector<std::string>> frames;
    for (const std::string& line : library->journal.Lines()) {
        if (line.rfind("BeginFrame", 0) == 0) {
            frames.emplace_back();
        }
        if (!frames.empty()) {
            frames.back().push_back(line);
        }
    }
    ASSERT_GE(frames.size(), 5u);
    int checked = 0;
    for (size_t i = 0; i + 1 < frames.size(); ++i) {
        const std::vector<std::string>& frame = frames[i];
        SCOPED_TRACE(::testing::PrintToString(frame));
        ASSERT_TRUE(frame.size() == 6u || frame.size() == 3u);
        std::vector<std::string> names;
        for (const std::string& line : frame) {
            names.push_back(line.substr(0, line.find(' ')));
        }
        EXPECT_EQ(names, frame.size() == 6u
                             ? (std::vector<std::string>{"BeginFrame", "graph", "ResetRenderZoneTextures",
                                                         "SetRenderZoneTexture", "SetRenderZoneTexture",
                                                         "EndFrameAndPresent"})
                             : (std::vector<std::string>{"BeginFrame", "graph", "EndFrameAndPresent"}));
        const uint64_t before = std::stoull(frame.front().substr(frame.front().find(' ') + 1));
        const uint64_t after = std::stoull(frame.back().substr(frame.back().find(' ') + 1));
        if (before > 0) {
            EXPECT_EQ(after, before + 1);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0) << "zone 1's channel was never seen from the engine thread";

    library->zoneOne.reset();
    ReleaseEngine(engine, red);
    editor.reset();
    boost::interprocess::shared_memory_object::remove(segment.c_str());
}

// Full screen asked for: the engine takes the monitor with a borderless
// window on top, draws its output there and gives the monitor back at stop.
TEST_F(DisplayerTest, TheEngineDrawsItsOutputIntoItsFullScreenWindow)
{
    constexpr int kWidth = 96;
    constexpr int kHeight = 64;
    EngineTest::TestVisual picture(0, 0.0, kGreen);
    PrepareEngine(picture, kWidth, kHeight);
    EngineAdapter* engine = EngineAdapter::Instance();
    engine->SetFullscreen(true, nullptr);
    ASSERT_TRUE(engine->StartEngine());
    ASSERT_TRUE(RunFrames(*engine, 3));
    ASSERT_EQ(engine->GetState(), EngineAdapter::kRunning);
    EXPECT_TRUE(service_->HasActiveFullscreenOutput());
    EXPECT_DOUBLE_EQ(engine->GetFramePeriod(), static_cast<double>(8.333F));
    const Window window = ViewWindow(engine->GetRenderer());
    ASSERT_NE(window, 0U);
    const bool shown = ZelTest::WaitUntil([&] {
        RunFrames(*engine, 1);
        shot_ = Screenshot(window, kWidth, kHeight);
        return shot_.size() == static_cast<size_t>(kWidth * kHeight) && At(kWidth / 2, kHeight / 2, kWidth) == kGreen;
    }, 10s, 10ms);
    KeepScreenshot("engine-fullscreen", kWidth, kHeight);
    EXPECT_TRUE(shown);
    EXPECT_EQ(At(0, 0, kWidth), kGreen);
    EXPECT_EQ(At(kWidth - 1, kHeight - 1, kWidth), kGreen);
    auto* display = static_cast<LinuxDisplayProperties*>(MonitorService::Get()->GetLastMonitor()->GetDisplayProperties());
    EXPECT_TRUE(display->fullScreen);
    ReleaseEngine(engine, picture);
    EXPECT_FALSE(display->fullScreen);
    EXPECT_EQ(display->nativeView, nullptr);
}

// Nothing plays: once its first state is drawn the engine stops drawing into
// its full-screen window, and the window keeps its picture. The window painted
// again by the toolkit (exposed), uncovered by another window or given a new
// size is drawn again by the next frames, and the engine then settles once
// more.
TEST_F(DisplayerTest, AnIdleEngineKeepsItsWindowAndDrawsAgainWhenExposedOrChanged)
{
    constexpr int kWidth = 96;
    constexpr int kHeight = 64;
    EngineTest::TestVisual picture(0, 0.0, kGreen);
    // Nothing is shown on any layer; the master's soft-edge set-up draws its
    // alignment grid over white, which no window of the server shows by itself.
    PrepareEngine({&picture}, kWidth, kHeight, 0);
    MasterControl::Instance()->GetVariable(MasterControl::kSoftEdgeSetup)->SetValue(kAlignmentGrid);
    EngineAdapter* engine = EngineAdapter::Instance();
    engine->SetFullscreen(true, nullptr);
    ASSERT_TRUE(engine->StartEngine());
    ASSERT_TRUE(RunFrames(*engine, 3));
    ASSERT_EQ(engine->GetState(), EngineAdapter::kRunning);
    auto* display = static_cast<LinuxDisplayProperties*>(MonitorService::Get()->GetLastMonitor()->GetDisplayProperties());
    ASSERT_NE(display->nativeView, nullptr);
    wxWindow* view = display->nativeView;
    const Window window = ViewWindow(engine->GetRenderer());
    ASSERT_NE(window, 0U);
    // Idle: 20 frames in a row draw nothing (the window's own first paints
    // and sizes come before).
    const auto settles = [&] {
        return ZelTest::WaitUntil([&] {
            const uint64_t drawn = engine->GetDrawnFrameCount();
            return RunFrames(*engine, 20) && engine->GetDrawnFrameCount() == drawn;
        }, 10s, 1ms);
    };
    ASSERT_TRUE(settles());
    const uint64_t frames = engine->GetFrameCount();
    const uint64_t idle = engine->GetDrawnFrameCount();
    ASSERT_TRUE(RunFrames(*engine, 10));
    EXPECT_GE(engine->GetFrameCount(), frames + 10);
    EXPECT_EQ(engine->GetDrawnFrameCount(), idle);
    // What the idle engine keeps in its window: the grid over white.
    const ZelTest::CapturedWindow idleShot = ZelTest::CaptureWindow(window);
    const Bgra white{255, 255, 255, 255};
    EXPECT_GT(ShareOf(idleShot, white), 0.5) << "the window does not show the alignment grid";

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"exposed", [&] {
             view->Refresh();
             view->Update();
         }},
        // Another client's window laid over the output and taken away: the
        // server drops what it covered and tells only the renderer's window.
        {"uncovered", [&] {
             Display* other = XOpenDisplay(nullptr);
             ASSERT_NE(other, nullptr);
             XSetWindowAttributes attributes{};
             attributes.override_redirect = 1;
             const Window cover = XCreateWindow(other, DefaultRootWindow(other), 0, 0, kWidth, kHeight, 0,
                                                CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect,
                                                &attributes);
             XMapRaised(other, cover);
             XSync(other, 0);
             std::this_thread::sleep_for(100ms);
             XDestroyWindow(other, cover);
             XCloseDisplay(other);
         }},
        {"resized", [&] { view->SetSize(view->GetSize() - wxSize(8, 8)); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const uint64_t before = engine->GetDrawnFrameCount();
        change.apply();
        EXPECT_TRUE(ZelTest::WaitUntil([&] {
            Pump();
            return engine->GetDrawnFrameCount() > before;
        }, 10s, 1ms)) << "not drawn again";
        EXPECT_TRUE(settles()) << "still drawing";
        // The window shows the output again, at its size now.
        const ZelTest::CapturedWindow shown = ZelTest::CaptureWindow(window);
        if (shown.width == idleShot.width && shown.height == idleShot.height) {
            EXPECT_TRUE(shown.pixels == idleShot.pixels) << "the window lost its picture";
        } else {
            EXPECT_GT(ShareOf(shown, white), 0.5) << "the window lost its picture";
        }
    }
    ReleaseEngine(engine, picture);
}

// Each kind of change of the idle engine's frame state, made while the
// engine, started full screen as the program starts it on its real clock,
// waits between two frames: what the very next frame drew is read back from
// the X server, from the output window or, where the change shows only
// there, from the layer previews' or the master preview's window; once
// nothing moves any more the engine stops drawing again.
TEST_F(DisplayerTest, EachChangeOfAnIdleEngineShowsInItsWindowsOnTheNextFrame)
{
    constexpr int kWidth = 96;
    constexpr int kHeight = 64;
    constexpr int kPreviewsWidth = 200;
    constexpr int kPreviewsHeight = 120;
    constexpr int kSettle = FrameChangeDetector::kSettleFrames;
    EngineTest::TestVisual picture(0, 0.0, kBlue);
    // The master mask: mid grey halves what it covers.
    EngineTest::TestVisual mask(0, 0.0, Bgra{128, 128, 128, 255});
    PrepareEngine({&picture, &mask}, kWidth, kHeight, 0);
    {
        // The output window at the output's own size, so that it leaves the
        // previews' windows beside it uncovered.
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.fitToScreen = false;
        Preferences::Instance()->SetSettings(record);
    }
    {
        auto masks = std::make_unique<EngineTest::TestFolder>();
        masks->Put(1, &mask);
        Zel::Singleton<MediaLibrary>::instance_->InstallFolder(MasterControl::kMaskFolder, std::move(masks));
    }
    Project* project = Project::Instance();
    Layer& lower = *project->GetLayer(0);
    Layer& upper = *project->GetLayer(1);
    EngineTest::Show(lower, 0);
    EngineTest::Show(upper, 0);
    MasterControl* master = MasterControl::Instance();
    ControlVariable& setup = *master->GetVariable(MasterControl::kSoftEdgeSetup);
    ControlVariable& blackout = *master->GetVariable(MasterControl::kMasterBlackout);
    ControlVariable& maskSlot = *master->GetVariable(MasterControl::kMask);
    // The empty output shows the soft-edge alignment grid over white; the
    // soft edges' width shows once the projectors make a wall.
    setup.SetValue(kAlignmentGrid);
    master->GetVariable(MasterControl::kSoftEdgeWidth)->SetValue(0.3F);
    auto setPreviewStyle = [](int32_t style) {
        Preferences::Record record = Preferences::Instance()->GetSettings();
        record.layerPreviewStyle = style;
        Preferences::Instance()->SetSettings(record);
    };
    ASSERT_EQ(Preferences::Instance()->GetLayerPreviewStyle(), 1);
    // The layer previews of the smaller edition, whose selection fades out,
    // with play cursors, arranged for six layers while the project has two.
    // Their window away from the output window, which lies on top at the
    // monitor's top left.
    wxPanel* panel = ShowPanel(kPreviewsWidth, kPreviewsHeight);
    wxGetTopLevelParent(panel)->Move(kWidth * 3, kHeight * 3);
    FastPreviewDisplayer* previews = service_->CreateFastPreviewDisplayer(panel);
    ASSERT_NE(previews, nullptr);
    Path::SetAlias(L"font", (std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "fonts").wstring());
    auto arrange = [&](uint64_t page, int64_t cell) {
        PreviewArrangement arrangement;
        arrangement.Setup(kPreviewsWidth, kPreviewsHeight, 6, false, false, true, 0.0F, true, false, false, 0);
        arrangement.Arrange(PreviewFonts::Measures{12, 16, 10, 60, 11, 0});
        arrangement.page = page;
        if (cell >= 0) {
            arrangement.SetSelectedCell(cell);
        }
        previews->SetArrangement(arrangement);
        return arrangement.rows * arrangement.columns;
    };
    ASSERT_GE(arrange(0, -1), 2U) << "both layers on the first page";
    // The master preview, beside the previews, made before the engine starts
    // as the program makes it.
    constexpr int kMasterWidth = 80;
    constexpr int kMasterHeight = 60;
    wxPanel* masterPanel = ShowPanel(kMasterWidth, kMasterHeight);
    wxWindow* masterFrame = wxGetTopLevelParent(masterPanel);
    masterFrame->Move(kWidth * 3 + kPreviewsWidth + 40, kHeight * 3);
    auto* masterPreview = static_cast<MasterDisplayerOGL*>(service_->CreateMasterDisplayer(masterPanel));
    ASSERT_NE(masterPreview, nullptr);

    FrameGate gate;
    EngineAdapter* engine = EngineAdapter::Instance();
    engine->GetFrameNotifier().AddObserver(&gate);
    engine->SetFullscreen(true, nullptr);
    ASSERT_TRUE(engine->StartEngine());
    engine->ObservePreferences();
    // However the test ends, the engine runs free and stops.
    struct Release {
        std::function<void()> release;
        ~Release() { release(); }
    } const stop{[&] {
        gate.Free();
        engine->StopObservingPreferences();
        engine->GetFrameNotifier().RemoveObserver(&gate);
        ReleaseEngine(engine, picture);
    }};
    ASSERT_TRUE(RunFrames(*engine, 3));
    ASSERT_EQ(engine->GetState(), EngineAdapter::kRunning);
    // Past the windows' own first paints and sizes: 20 frames in a row draw nothing.
    ASSERT_TRUE(ZelTest::WaitUntil([&] {
        const uint64_t drawn = engine->GetDrawnFrameCount();
        return RunFrames(*engine, 20) && engine->GetDrawnFrameCount() == drawn;
    }, 20s, 1ms));
    gate.Hold();
    ASSERT_TRUE(ZelTest::WaitUntil([&] {
        Pump();
        return gate.Waits();
    }, 20s, 1ms));
    const Window output = ViewWindow(engine->GetRenderer());
    const Window previewsWindow = ViewWindow(service_->GetRenderer());
    ASSERT_NE(output, 0U);
    ASSERT_NE(previewsWindow, 0U);
    const auto read = [](Window window) { return ZelTest::CaptureWindow(window); };
    const auto centre = [](const ZelTest::CapturedWindow& shot) { return shot.At(shot.width / 2, shot.height / 2); };
    const ZelTest::CapturedWindow firstOutput = read(output);
    ASSERT_EQ(firstOutput.width, kWidth);
    ASSERT_EQ(firstOutput.height, kHeight);
    ASSERT_GT(ShareOf(firstOutput, Bgra{255, 255, 255, 255}), 0.5) << "the output shows no alignment grid";
    const ZelTest::CapturedWindow firstPreviews = read(previewsWindow);
    ASSERT_EQ(firstPreviews.width, kPreviewsWidth);
    ASSERT_EQ(firstPreviews.height, kPreviewsHeight);

    // What the window shows after the next frame, and what it showed before.
    struct Shown {
        const ZelTest::CapturedWindow& now;
        const ZelTest::CapturedWindow& before;
    };
    std::vector<Bgra> levelShown;
    std::vector<Bgra> selected;
    std::vector<Bgra> fadingFrom;
    struct Change {
        const char* name;
        std::function<void()> apply;
        // The window read after the next frame.
        int window;
        // Whether what it shows is right.
        std::function<bool(const Shown&)> shows;
        // Nothing moves after it: the engine settles again.
        bool settles = true;
    };
    constexpr int kPreviews = 0;
    constexpr int kOutput = 1;
    constexpr int kMaster = 2;
    // The master preview's panel asks for the preview made anew at its new
    // size, as the program's main windows do.
    const auto masterPanelSized = std::make_shared<bool>(false);
    masterPanel->Bind(wxEVT_SIZE, [masterPanelSized](wxSizeEvent& event) {
        *masterPanelSized = true;
        if (DisplayerService* displays = DisplayerService::Get()) {
            displays->InvalidateMainDisplayer();
        }
        event.Skip();
    });
    const std::vector<Change> changes{
        // A layer without a picture shows its level in its preview cell.
        {"layer value", [&] { upper.SetTransparency(0.6F); }, kPreviews,
         [&](const Shown& s) {
             levelShown = s.now.pixels;
             return s.now.pixels != s.before.pixels;
         }},
        // The preview style, set with all the preferences, renews the render
        // layers too.
        {"preferences: no pictures in the previews", [&] { setPreviewStyle(0); }, kPreviews,
         [&](const Shown& s) { return s.now.pixels != levelShown; }},
        {"preferences back", [&] { setPreviewStyle(1); }, kPreviews,
         [&](const Shown& s) { return s.now.pixels == levelShown; }},
        {"layer value back", [&] { upper.SetTransparency(0.0F); }, kPreviews,
         [&](const Shown& s) { return s.now.pixels == firstPreviews.pixels; }},
        {"previews paged", [&] { arrange(1, -1); }, kPreviews,
         [&](const Shown& s) { return s.now.pixels != firstPreviews.pixels; }},
        {"previews paged back", [&] { arrange(0, -1); }, kPreviews,
         [&](const Shown& s) { return s.now.pixels == firstPreviews.pixels; }},
        // The highlight fades out over a second, drawn frame by frame past
        // the frames that settle a change.
        {"preview selected", [&] { arrange(0, 1); }, kPreviews,
         [&](const Shown& s) {
             selected = s.now.pixels;
             return s.now.pixels != firstPreviews.pixels;
         },
         false},
        {"preview selection fading",
         [&] {
             const uint64_t at = gate.Let(kSettle);
             EXPECT_TRUE(ZelTest::WaitUntil([&] {
                 Pump();
                 return gate.WaitsAt(at);
             }, 20s, 1ms));
             std::this_thread::sleep_for(400ms);
             // What the frames that settled the selection left.
             fadingFrom = read(previewsWindow).pixels;
         },
         kPreviews,
         [&](const Shown& s) {
             return s.now.pixels != firstPreviews.pixels && s.now.pixels != selected && s.now.pixels != fadingFrom;
         },
         false},
        {"preview selection faded", [&] { std::this_thread::sleep_for(1100ms); }, kPreviews,
         [&](const Shown& s) { return s.now.pixels == firstPreviews.pixels; }},
        {"master blackout", [&] { blackout.SetValue(1.0F); }, kOutput,
         [&](const Shown& s) { return AllOf(s.now, kBlack); }},
        {"master blackout off", [&] { blackout.SetValue(0.0F); }, kOutput,
         [&](const Shown& s) { return s.now.pixels == firstOutput.pixels; }},
        {"master test chart", [&] { setup.SetValue(kTestChart); }, kOutput,
         [&](const Shown& s) { return !s.now.Empty() && s.now.pixels != firstOutput.pixels && !AllOf(s.now, kBlack); }},
        {"master alignment grid", [&] { setup.SetValue(kAlignmentGrid); }, kOutput,
         [&](const Shown& s) { return s.now.pixels == firstOutput.pixels; }},
        // Set on its own, the projector grid leaves the render layers as
        // they are: only the preferences tell the frame.
        {"preferences: two projectors", [&] { Preferences::Instance()->SetProjectorGrid(2, 1); }, kOutput,
         [&](const Shown& s) { return !s.now.Empty() && s.now.pixels != firstOutput.pixels && !AllOf(s.now, kBlack); }},
        {"preferences: one projector", [&] { Preferences::Instance()->SetProjectorGrid(1, 1); }, kOutput,
         [&](const Shown& s) { return s.now.pixels == firstOutput.pixels; }},
        {"master set-up off", [&] { setup.SetValue(0.0F); }, kOutput,
         [&](const Shown& s) { return AllOf(s.now, kBlack); }},
        // The program's window, resized while nothing plays: its master
        // preview's panel, told its new size by the toolkit, asks for the
        // preview made anew at that size, which the next frame draws.
        {"master preview resized",
         [&] {
             *masterPanelSized = false;
             masterFrame->SetClientSize(kMasterWidth + 40, kMasterHeight + 30);
             masterPanel->SetSize(kMasterWidth + 40, kMasterHeight + 30);
             EXPECT_TRUE(ZelTest::WaitUntil([&] {
                 Pump();
                 return *masterPanelSized;
             }, 20s, 1ms));
         },
         kMaster,
         [&](const Shown& s) {
             return s.now.width == kMasterWidth + 40 && s.now.height == kMasterHeight + 30 && AllOf(s.now, kBlack);
         }},
        // A visual plays: every frame draws while it is shown.
        {"visual shown", [&] { EngineTest::Show(lower, 1); }, kOutput,
         [&](const Shown& s) { return centre(s.now) == kBlue; }, false},
        {"master preview shows the picture", [] {}, kMaster,
         [&](const Shown& s) {
             return s.now.width == kMasterWidth + 40 && s.now.height == kMasterHeight + 30 && AllOf(s.now, kBlue);
         },
         false},
        // The mask may be a movie: every frame draws while it is set.
        {"master mask", [&] { maskSlot.SetValue(1.0F / 255.0F); }, kOutput,
         [&](const Shown& s) {
             const Bgra c = centre(s.now);
             return c.g == 0 && c.r == 0 && c.b >= 120 && c.b <= 136;
         },
         false},
        {"master mask off", [&] { maskSlot.SetValue(0.0F); }, kOutput,
         [&](const Shown& s) { return centre(s.now) == kBlue; }, false},
        {"visual gone", [&] { EngineTest::Show(lower, 0); }, kOutput,
         [&](const Shown& s) { return AllOf(s.now, kBlack); }},
    };
    // The master preview's window is made anew with its renderer.
    const auto masterWindow = [&] {
        GPU_OLD::Renderer* own = masterPreview->GetImplRenderer();
        return own != nullptr ? ViewWindow(own) : Window{0};
    };
    ASSERT_NE(masterWindow(), 0U) << "the master preview draws nothing";
    ZelTest::CapturedWindow before[3] = {firstPreviews, firstOutput, read(masterWindow())};
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        const uint64_t drawn = engine->GetDrawnFrameCount();
        const uint64_t next = gate.Let(1);
        ASSERT_TRUE(ZelTest::WaitUntil([&] {
            Pump();
            return gate.WaitsAt(next);
        }, 20s, 1ms));
        EXPECT_EQ(engine->GetDrawnFrameCount(), drawn + 1) << "not drawn by the next frame";
        // The engine waits before its next frame: what the window comes to
        // show is what that frame drew, once the server has it.
        ZelTest::CapturedWindow now;
        const bool shown = ZelTest::WaitUntil([&] {
            Pump();
            const Window windows[3] = {previewsWindow, output, masterWindow()};
            now = read(windows[change.window]);
            return !now.Empty() && change.shows(Shown{now, before[change.window]});
        }, 3s, 10ms);
        EXPECT_TRUE(shown) << "the window does not show the change";
        before[change.window] = now;
        if (change.settles) {
            const uint64_t settled = gate.Let(kSettle + 1);
            ASSERT_TRUE(ZelTest::WaitUntil([&] {
                Pump();
                return gate.WaitsAt(settled);
            }, 20s, 1ms));
            const uint64_t idle = engine->GetDrawnFrameCount();
            const uint64_t later = gate.Let(3);
            ASSERT_TRUE(ZelTest::WaitUntil([&] {
                Pump();
                return gate.WaitsAt(later);
            }, 20s, 1ms));
            EXPECT_EQ(engine->GetDrawnFrameCount(), idle) << "still drawing";
        }
    }
}

// The only monitor taken exclusively for the output: an output window that
// covers the whole monitor hides the previews, and neither the master preview
// nor the layer previews are drawn; an output of a size the monitor has no
// mode of is a custom size, never exclusive, and both are drawn.
struct ExclusiveOutput {
    const char* name;
    bool coversTheMonitor;
};

class ExclusiveFullScreenTest : public DisplayerTest, public testing::WithParamInterface<ExclusiveOutput> {};

TEST_P(ExclusiveFullScreenTest, TheOnlyMonitorInExclusiveFullScreenHidesThePreviewsOnlyWhenTheOutputCoversIt)
{
    ASSERT_EQ(MonitorService::Get()->GetCount(), 1);
    const MonitorDescription& monitor = MonitorService::Get()->GetLastMonitor()->GetDescription();
    ASSERT_GT(monitor.width, 96);
    ASSERT_GT(monitor.height, 64);
    EngineTest::TestVisual picture(0, 0.0, kGreen);
    if (GetParam().coversTheMonitor) {
        PrepareEngine(picture, monitor.width, monitor.height);
    } else {
        PrepareEngine(picture, 96, 64);
    }
    Preferences::Record record = Preferences::Instance()->GetSettings();
    record.exclusiveMode = true;
    Preferences::Instance()->SetSettings(record);
    auto* master = static_cast<MasterDisplayerOGL*>(service_->CreateMasterDisplayer(ShowPanel(80, 60)));
    wxPanel* panel = ShowPanel(200, 120);
    FastPreviewDisplayer* previews = service_->CreateFastPreviewDisplayer(panel);
    PreviewArrangement arrangement;
    arrangement.Setup(200, 120, 6, false, false, true, 0.0F, false, false, false, 0);
    arrangement.Arrange(PreviewFonts::Measures{12, 16, 10, 60, 11, 0});
    previews->SetArrangement(arrangement);
    EngineAdapter* engine = EngineAdapter::Instance();
    engine->SetFullscreen(true, nullptr);
    ASSERT_TRUE(engine->StartEngine());
    ASSERT_TRUE(RunFrames(*engine, 5));
    ASSERT_EQ(engine->GetState(), EngineAdapter::kRunning);
    EXPECT_TRUE(service_->HasActiveFullscreenOutput());
    EXPECT_TRUE(service_->IsMasterPreviewEnabled());
    const bool drawn = !GetParam().coversTheMonitor;
    EXPECT_EQ(master->OwnsRenderer(), drawn);
    EXPECT_EQ(previews->GetPreviewTarget() != nullptr, drawn);
    ReleaseEngine(engine, picture);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ExclusiveFullScreenTest,
                         testing::Values(ExclusiveOutput{"CoveringTheMonitor", true},
                                         ExclusiveOutput{"SmallerThanTheMonitor", false}),
                         [](const testing::TestParamInfo<ExclusiveOutput>& info) { return info.param.name; });

TEST(RenderZoneListTest, TheVersionMovesOnlyWhenTheZonesChange)
{
    RenderZoneList zones;
    zones.Update({{3, 3, "a", nullptr}});
    const int32_t first = zones.version;
    zones.Update({{3, 3, "a", reinterpret_cast<GPU_OLD::Texture2D*>(8)}});
    EXPECT_EQ(zones.version, first);
    zones.Update({{3, 3, "b", nullptr}});
    EXPECT_EQ(zones.version, first + 1);
    zones.Update({{3, 3, "b", nullptr}, {4, 3, "c", nullptr}});
    EXPECT_EQ(zones.version, first + 2);
}

// A main frame made as the program makes its window; it records what the
// layer previews report.
class PreviewsFrame final : public XevFrame {
public:
    PreviewsFrame()
        : XevFrame(wxSize(1200, 800))
    {
    }

    bool Make() { return CreateFrameWindow("previews"); }
    using XevFrame::GetLayerPreviewsPanel;
    using XevFrame::GetMasterPreview;

    XevMasterControlPanel* GetMasterControlPanel() override { return nullptr; }
    XevStatusPanel* GetStatusPanel() override { return nullptr; }
    void ShowCuePlayer(bool) override {}
    void OnPreviewClicked(int layer, const wxPoint&) override { clicks.push_back(layer); }
    void OnPreviewDoubleClicked(int layer, const wxPoint&) override { doubleClicks.push_back(layer); }
    void OnPreviewContextMenu(int layer, const wxPoint&) override { menus.push_back(layer); }
    void OnOutputsChanged() override {}
    void Update(Observable*, ObservableData*) override {}

    std::vector<int> clicks;
    std::vector<int> doubleClicks;
    std::vector<int> menus;

protected:
    void OnHeartbeat() override {}
};

// The layer previews of that frame, 12 layers, once the fast preview drawn
// into them is ready; paged and clicked with real input.
class LayerPreviewsTest : public DisplayerTest {
protected:
    void ShowFrame(int32_t preferredArrangement)
    {
        Path::SetAlias(L"font", (std::filesystem::path(ZEL_PRAVION_RESOURCES_DIR) / "fonts").wstring());
        ASSERT_TRUE(Project::Instance()->Initialize(kLayers, true, 0, 0));
        frame_ = new PreviewsFrame(); // the toolkit owns top-level windows
        ASSERT_TRUE(frame_->Make());
        frame_->Show();
        panel_ = frame_->GetLayerPreviewsPanel();
        ASSERT_NE(panel_, nullptr);
        scroller_ = dynamic_cast<XevFastLayerPreviewsPanelScroller*>(panel_->GetParent());
        ASSERT_NE(scroller_, nullptr);
        ASSERT_TRUE(ZelTest::WaitUntil([&] {
            Pump();
            return panel_->IsShownOnScreen() && panel_->GetClientSize().GetHeight() > 100;
        }));
        previews_ = service_->CreateFastPreviewDisplayer(panel_);
        ASSERT_NE(previews_, nullptr);
        MakeMainRenderer(nullptr, {64, 48});
        OnEngineThread([&] {
            ASSERT_TRUE(service_->CreateFastPreviewRenderer(main_.get()));
            ASSERT_TRUE(service_->CreateDisplayers(main_.get()));
        });
        panel_->SetDisplaySettings(0, false, false, true, true, false, preferredArrangement);
        // The ready event lays the grid out.
        ASSERT_TRUE(ZelTest::WaitUntil([&] {
            Pump();
            return previews_->GetArrangement().rows > 0;
        }));
    }

    uint64_t CellsPerPage() const { return panel_->GetArrangement().rows * panel_->GetArrangement().columns; }

    // The middle of the cell's frame, in the panel.
    wxPoint CellCentre(int64_t cell) const
    {
        const PreviewArrangement::Rect frame = panel_->GetArrangement().GetCellFrame(cell);
        return {static_cast<int>(frame.x + frame.width / 2), static_cast<int>(frame.y + frame.height / 2)};
    }

    // The page the displayer was handed, once it is the wanted one.
    bool ShowsPage(uint64_t page)
    {
        return PumpToolkitUntil([&] { return previews_->GetArrangement().page == page; }, 3s);
    }

    void Wheel(bool down)
    {
        input_.MoveTo(*panel_, CellCentre(0));
        WidgetInput::WheelNotch(down);
    }

    void Key(int key)
    {
        input_.Simulator().Char(key);
    }

    static constexpr int32_t kLayers = 12;
    PreviewsFrame* frame_ = nullptr;
    XevFastLayerPreviewsPanel* panel_ = nullptr;
    XevFastLayerPreviewsPanelScroller* scroller_ = nullptr;
    FastPreviewDisplayer* previews_ = nullptr;
    WidgetInput input_;
};

// Six cells a page: two pages, reached by the wheel and the paging keys,
// and never left at either end.
TEST_F(LayerPreviewsTest, TheWheelAndThePagingKeysPageThroughTwoPagesAndStayInside)
{
    ShowFrame(1);
    ASSERT_EQ(CellsPerPage(), 6U);
    EXPECT_EQ(scroller_->GetScrollRange(wxVERTICAL), 2);
    EXPECT_EQ(previews_->GetArrangement().page, 0U);
    Wheel(true);
    EXPECT_TRUE(ShowsPage(1));
    Wheel(true);
    Pump();
    EXPECT_TRUE(ShowsPage(1)) << "past the last page";
    EXPECT_EQ(scroller_->GetScrollPos(wxVERTICAL), 1);
    Wheel(false);
    EXPECT_TRUE(ShowsPage(0));
    Wheel(false);
    Pump();
    EXPECT_TRUE(ShowsPage(0)) << "before the first page";
    // The keys, with the keyboard in the grid.
    input_.ClickUntil(*panel_, wxPoint(2, 2), [] { return true; });
    panel_->SetFocus();
    ASSERT_TRUE(PumpToolkitUntil([&] { return wxWindow::FindFocus() == panel_; }, 2s));
    Key(WXK_PAGEDOWN);
    EXPECT_TRUE(ShowsPage(1));
    EXPECT_EQ(panel_->GetPage(), 1);
    Key(WXK_PAGEDOWN);
    Pump();
    EXPECT_TRUE(ShowsPage(1));
    Key(WXK_PAGEUP);
    EXPECT_TRUE(ShowsPage(0));
    Key(WXK_PAGEUP);
    Pump();
    EXPECT_TRUE(ShowsPage(0));
    // To the top is one page up, not the first page.
    Key(WXK_END);
    EXPECT_TRUE(ShowsPage(1));
    Key(WXK_HOME);
    EXPECT_TRUE(ShowsPage(0));
    // A new size or setting goes back to the first page.
    Key(WXK_PAGEDOWN);
    ASSERT_TRUE(ShowsPage(1));
    panel_->SetTextBold(true);
    EXPECT_TRUE(ShowsPage(0));
    EXPECT_EQ(scroller_->GetScrollPos(wxVERTICAL), 0);
}

// Clicks report the layer of the cell on the shown page; a press that
// leaves the grid and is released elsewhere reports nothing.
TEST_F(LayerPreviewsTest, ClicksReportTheLayerOfTheCellOnTheShownPage)
{
    ShowFrame(1);
    ASSERT_EQ(CellsPerPage(), 6U);
    Wheel(true);
    ASSERT_TRUE(ShowsPage(1));
    EXPECT_TRUE(input_.ClickUntil(*panel_, CellCentre(2), [&] { return !frame_->clicks.empty(); }));
    EXPECT_EQ(frame_->clicks, (std::vector<int>{8}));
    input_.MoveTo(*panel_, CellCentre(4));
    input_.Simulator().MouseClick(wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(PumpToolkitUntil([&] { return !frame_->menus.empty(); }, 3s));
    EXPECT_EQ(frame_->menus, (std::vector<int>{10}));
    // Pressed over cell 1, out over the master preview and back, released
    // over cell 2.
    frame_->clicks.clear();
    input_.MoveTo(*panel_, CellCentre(1));
    input_.Simulator().MouseDown(wxMOUSE_BTN_LEFT);
    Pump();
    input_.MoveTo(*frame_->GetMasterPreview(), wxPoint(20, 20));
    PumpToolkitUntil([] { return false; }, 100ms);
    input_.MoveTo(*panel_, CellCentre(2));
    input_.Simulator().MouseUp(wxMOUSE_BTN_LEFT);
    PumpToolkitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(frame_->clicks.empty());
}

// Nine cells a page do not divide twelve layers: the second page holds the
// last three, and its further cells reach no layer.
TEST_F(LayerPreviewsTest, TheLastPartPageHoldsTheLastLayers)
{
    ShowFrame(8);
    ASSERT_EQ(CellsPerPage(), 9U);
    EXPECT_EQ(scroller_->GetScrollRange(wxVERTICAL), 2);
    Wheel(true);
    ASSERT_TRUE(ShowsPage(1));
    for (const int cell : {0, 2}) {
        frame_->clicks.clear();
        EXPECT_TRUE(input_.ClickUntil(*panel_, CellCentre(cell), [&] { return !frame_->clicks.empty(); }));
        EXPECT_EQ(frame_->clicks, (std::vector<int>{9 + cell}));
    }
    frame_->clicks.clear();
    input_.MoveTo(*panel_, CellCentre(3));
    input_.Simulator().MouseClick(wxMOUSE_BTN_LEFT);
    PumpToolkitUntil([] { return false; }, 300ms);
    EXPECT_TRUE(frame_->clicks.empty()) << "a cell past the last layer";
}

} // namespace
