/*
 * Checks the AweSome renderer facade against a real OpenGL renderer: what Init creates, what the
 * start and end of a frame change, and what the debug overlays draw. The first suite inspects the
 * facade's parts and the render state directly. The second opens a full-screen X11 window,
 * presents a frame and reads the window's pixels back from the X server. Its helpers build on each
 * other: Watch registers a thumbnail, Frame runs and captures one frame, and LitRows reduces the
 * picture to the rows that hold something.
 */
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include <QColor>

#include "AweSome/AweSomeRenderer.h"
#include "AweSome/Debug/DebugPerfMonitor.h"
#include "AweSome/Debug/DebugTextureMonitor.h"
#include "AweSome/Fonts/FontBMFont.h"
#include "AweSome/Shaders/ShaderProgramPool.h"
#include "AweSome/Textures/TexturePool.h"
#include "AweSomeTestSupport.h"
#include "GPU/FullscreenWindowManager.h"
#include "GPU/Renderer/OGL_EGL/OGLEGLRenderer.h"
#include "GPU/Service/X11/X11OutputWindow.h"
#include "ZelTest/CapturedLog.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using AweSome::AweSomeRenderer;

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
};

// A window's picture as the X server holds it, top row first.
struct Captured {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    bool Empty() const { return pixels.empty(); }
    // Pixels are stored row by row, so in a 640 wide picture At(3, 2) is entry 2 * 640 + 3 = 1283.
    // The index is not checked; tests assert that the capture is not empty first.
    const Rgb& At(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Uses its own connection to the X server, apart from the renderer's. On failure the size is set
// but pixels stays empty, which is how callers notice it.
Captured Capture(unsigned long window, int width, int height)
{
    Captured captured;
    captured.width = width;
    captured.height = height;
    ::Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return captured;
    }
    if (XImage* image = XGetImage(display, window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                                  AllPlanes, ZPixmap)) {
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const unsigned long value = XGetPixel(image, x, y);
                // Expects eight bits per channel with red highest: 0xFF8000 becomes 255, 128, 0.
                captured.pixels.push_back({static_cast<int>((value >> 16) & 0xFF),
                                           static_cast<int>((value >> 8) & 0xFF), static_cast<int>(value & 0xFF)});
            }
        }
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return captured;
}
using AweSome::ShaderProgramPool;

// Adds nothing to the shared fixture but a suite name of its own.
class AweSomeRendererTest : public AweSomeTest::AweSomeMesaTest {};

TEST_F(AweSomeRendererTest, InitWithTheBuiltArchiveMakesEveryPartAndFillsTheWholePool)
{
    AweSomeRenderer facade;
    // Fatal on failure, because the lines below dereference the parts that Init makes.
    ASSERT_EQ(facade.Init(Renderer(), BuiltFolder()), 0);
    ASSERT_TRUE(facade.shaderProgramPool);
    for (const auto& slot : ShaderProgramPool::kSlots) {
        // Each slot holds a pointer to a member of the pool, so the loop covers every entry of the
        // table, and the pass name tells which one failed.
        EXPECT_TRUE((*facade.shaderProgramPool).*slot.program) << slot.pass;
    }
    EXPECT_TRUE(facade.texturePool);
    ASSERT_TRUE(facade.fontPool);
    EXPECT_TRUE(facade.fontPool->font);
    EXPECT_TRUE(facade.textureMonitor);
    EXPECT_TRUE(facade.perfMonitor);
    EXPECT_FALSE(facade.AreDebugToolsEnabled());
    // Created after, the monitors start enabled: the facade's flag alone decides.
    EXPECT_TRUE(facade.perfMonitor->enabled);
    EXPECT_TRUE(facade.textureMonitor->enabled);
    // The facade's flag is already false here, yet the call must still reach both monitors and
    // switch them off.
    facade.EnableDebugTools(false);
    EXPECT_FALSE(facade.perfMonitor->enabled);
    EXPECT_FALSE(facade.textureMonitor->enabled);
    facade.Destroy();
    EXPECT_FALSE(facade.shaderProgramPool);
    EXPECT_FALSE(facade.renderer);
    // A second Destroy must be harmless after the first has released everything.
    facade.Destroy();
}

TEST_F(AweSomeRendererTest, WithoutTheArchiveInitStopsAtThePoolAndFramesStillWork)
{
    AweSomeRenderer facade;
    // Set before Init, while there are no monitors yet to pass the flag to.
    facade.EnableDebugTools(true);
    // Must exist before Init runs, so that the message is captured.
    ZelTest::CapturedLog log;
    EXPECT_EQ(facade.Init(Renderer(), Folder()), -10);
    const std::string text = log.Text();
    EXPECT_NE(text.find("AweSomeRenderer: Error: Failed to initialize shader pool!"), std::string::npos) << text;
    // The pool object remains although its initialisation failed; the parts that come after it
    // were not created.
    EXPECT_TRUE(facade.shaderProgramPool);
    EXPECT_FALSE(facade.texturePool);
    EXPECT_FALSE(facade.fontPool);
    EXPECT_FALSE(facade.textureMonitor);
    EXPECT_FALSE(facade.perfMonitor);
    // Tools are on but both monitors are null, so the two frame calls have to cope with that.
    EXPECT_EQ(facade.BeginAweSomeFrame(), 0);
    EXPECT_EQ(facade.EndAweSomeFrame(), 0);
}

TEST_F(AweSomeRendererTest, AFacadeNeverInitialisedHasNoFrameToEnd)
{
    AweSomeRenderer facade;
    EXPECT_EQ(facade.BeginAweSomeFrame(), 0);
    // Without any Init the end of a frame is an error, while its start still returns 0. After an
    // Init that failed at the pool, as in the test before, both return 0.
    EXPECT_EQ(facade.EndAweSomeFrame(), -10);
    facade.Destroy();
    facade.Destroy();
}

TEST_F(AweSomeRendererTest, TheFrameStartRestartsBothMonitorsWhateverTheFlag)
{
    AweSomeRenderer facade;
    ASSERT_EQ(facade.Init(Renderer(), BuiltFolder()), 0);
    GPU::RenderTarget2D* target = nullptr;
    GPU::ZEL_GPU_DESC_TEXTURE desc;
    desc.width = 4;
    desc.height = 4;
    ASSERT_EQ(renderer_->CreateRenderTarget(desc, &target), 0);
    // From here to the events, both monitors are filled with leftovers of an earlier frame, for
    // BeginAweSomeFrame to clear or reset. The tools flag stays off throughout.
    facade.textureMonitor->AddThumbnail(target, "watched");
    facade.textureMonitor->shown[0] = true;
    facade.textureMonitor->frames = {1, 2};
    facade.perfMonitor->variables.push_back({"x", 1});
    facade.perfMonitor->events.push_back({"draw", 1, 2, 3});
    ASSERT_EQ(facade.BeginAweSomeFrame(), 0);
    // Kept to check that the next frame start moves this time into previousFrameStart.
    const double first = facade.perfMonitor->frameStart;
    EXPECT_EQ(facade.perfMonitor->previousFrameEnd, 0.0);
    EXPECT_FALSE(facade.textureMonitor->shown[0]);
    EXPECT_TRUE(facade.textureMonitor->frames.empty());
    EXPECT_TRUE(facade.perfMonitor->variables.empty());
    // Variables are removed at the frame start, but events stay listed and just have their times
    // and level reset. The values 1, 2 and 3 given above must be gone.
    ASSERT_EQ(facade.perfMonitor->events.size(), 1u);
    EXPECT_FLOAT_EQ(facade.perfMonitor->events[0].start, -999999.0f);
    EXPECT_FLOAT_EQ(facade.perfMonitor->events[0].end, 999999.0f);
    EXPECT_EQ(facade.perfMonitor->events[0].level, 0);
    ASSERT_EQ(facade.EndAweSomeFrame(), 0);
    // Tools off: the end of the frame takes no end time.
    EXPECT_EQ(facade.perfMonitor->frameEnd, 0.0);
    ASSERT_EQ(facade.BeginAweSomeFrame(), 0);
    EXPECT_EQ(facade.perfMonitor->previousFrameStart, first);
    // Not strictly greater, since the two starts may fall on the same clock reading.
    EXPECT_GE(facade.perfMonitor->frameStart, first);
}

TEST_F(AweSomeRendererTest, TheFirstFramePresentsFromTheStartAndAnEmptyFrameCountsAMicrosecond)
{
    AweSomeRenderer facade;
    ASSERT_EQ(facade.Init(Renderer(), BuiltFolder()), 0);
    facade.EnableDebugTools(true);
    ASSERT_EQ(facade.BeginAweSomeFrame(), 0);
    ASSERT_EQ(facade.EndAweSomeFrame(), 0);
    AweSome::DebugPerfMonitor& monitor = *facade.perfMonitor;
    EXPECT_GE(monitor.frameStart, 0.0);
    EXPECT_GE(monitor.frameEnd, monitor.frameStart);
    const auto first = monitor.GetTimes();
    // No earlier frame has ended, so previousFrameEnd is still 0 and the present time is the whole
    // of frameStart.
    EXPECT_FLOAT_EQ(first.present, static_cast<float>(monitor.frameStart));
    EXPECT_FLOAT_EQ(first.frame, static_cast<float>(monitor.frameEnd - monitor.frameStart));
    // Two frames at the same moment.
    monitor.previousFrameEnd = monitor.frameStart = monitor.frameEnd = 5.0;
    // With all three times at 5.0 the plain difference is 0; the expected total is one microsecond
    // instead.
    EXPECT_FLOAT_EQ(monitor.GetTimes().total, 0.000001f);
}

TEST_F(AweSomeRendererTest, TheFrameEndResetsDepthAndRasterizerStatesWithToolsOff)
{
    AweSomeRenderer facade;
    ASSERT_EQ(facade.Init(Renderer(), BuiltFolder()), 0);
    // Three states are set away from their defaults, so that a reset can be told from a state that
    // was left alone.
    renderer_->SetDepthStencilState(GPU::DepthStencilState{1});
    renderer_->SetRasterizerState(GPU::RasterizerState{0x0101});
    renderer_->SetBlendState(GPU::BlendState{GPU::BlendState::kAlpha});
    // Called without a frame start, which the facade accepts once it is initialised.
    ASSERT_EQ(facade.EndAweSomeFrame(), 0);
    const auto& state = renderer_->GetCurrentRenderState();
    EXPECT_EQ(state->depthStencilState.value, 0);
    EXPECT_EQ(state->rasterizerState.value, 0u);
    // Blending is not part of the reset and must come through unchanged.
    EXPECT_EQ(state->blendState.value, GPU::BlendState::kAlpha);
    // Asks OpenGL itself, so a reset of the recorded state alone would not pass.
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));
}

// The renderer the service makes, on one full-screen window of the suite's X server.
class AweSomeOverlayTest : public GPU2Test::MesaTest {
protected:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 400;

    void SetUp() override
    {
        MesaTest::SetUp();
        // The steps depend on each other: the settings take their outputs from the layout, the
        // windows need an enabled output with a size, and the renderer is created from both layout
        // and settings.
        ASSERT_EQ(service_.CreateGPULayout(layout_), 0);
        settings_.reset(new GPU::DisplaySettings());
        settings_->ResyncWithGPULayout(*layout_);
        auto& output = *settings_->outputs_.at(0);
        output.enabled_ = true;
        output.usageType_ = GPU::DisplaySettingsOutputUsage::FullscreenDesktopMode;
        output.width_ = kWidth;
        output.height_ = kHeight;
        windows_.CreateFullScreenWindows(*layout_, *settings_, GPU::ZEL_OUTPUTWINDOW_PROPS{}, nullptr);
        GPU::RendererPtr renderer;
        GPU::ZEL_GPU_DESC_RENDERER desc;
        ASSERT_EQ(service_.CreateRenderer(layout_, settings_, desc, renderer), 0);
        // The tests need the concrete class. renderer_ takes its own reference, so the object
        // survives the local pointer at the end of SetUp.
        renderer_.reset(dynamic_cast<GPU::OGLEGLRenderer*>(renderer.get()));
        ASSERT_TRUE(renderer_);
        swapChain_ = renderer_->GetFirstActiveSwapChain();
        ASSERT_TRUE(swapChain_);
        // The pixel positions in the tests rely on this height, so a window of another size stops
        // the setup here.
        ASSERT_EQ(swapChain_->height, static_cast<uint32_t>(kHeight));
        ASSERT_EQ(facade_.Init(GPU::RendererPtr(renderer_.get()), std::filesystem::path(QOX_SHADER_ARCHIVE_DIR).wstring()), 0);
    }
    void TearDown() override
    {
        // Taken down in reverse order: the facade first, while the renderer behind its resources
        // still exists, then the renderer, then the windows it presents to.
        facade_.Destroy();
        // Null when SetUp stopped at an assertion before the renderer was stored; TearDown runs
        // even then.
        if (renderer_) {
            renderer_->Shutdown();
            renderer_.reset();
        }
        windows_.DestroyFullScreenWindows();
        settings_.reset();
        layout_.reset();
        MesaTest::TearDown();
    }

    // A thumbnail of one colour, as the monitor's own.
    void Watch(const QColor& colour, const char* label, bool shown)
    {
        GPU::RenderTarget2D* target = nullptr;
        GPU::ZEL_GPU_DESC_TEXTURE desc;
        desc.width = AweSome::DebugTextureMonitor::kThumbnailWidth;
        desc.height = AweSome::DebugTextureMonitor::kThumbnailHeight;
        ASSERT_EQ(renderer_->CreateRenderTarget(desc, &target), 0);
        // The target is filled by a clear alone, so each of its pixels has the given colour and
        // any sample inside the thumbnail can be compared exactly.
        std::array<GPU::RenderTarget2D*, 1> targets{target};
        ASSERT_EQ(renderer_->SetRenderTarget(targets, nullptr), 0);
        renderer_->SetViewport({0, 0, static_cast<int32_t>(desc.width), static_cast<int32_t>(desc.height)});
        renderer_->Clear(0x1, {static_cast<float>(colour.redF()), static_cast<float>(colour.greenF()),
                               static_cast<float>(colour.blueF()), 1},
                         1.0f);
        renderer_->UnBindRenderTargets();
        facade_.textureMonitor->AddThumbnail(target, label);
        // Only remembered here, because the start of a frame sets the monitor's shown flags to
        // false. Frame puts them back.
        shownAfterStart_.push_back(shown);
    }

    // One frame of the engine: black, the facade's bracket, presented.
    Captured Frame(const std::function<void()>& draw = {})
    {
        renderer_->BeginFrame();
        facade_.BeginAweSomeFrame();
        // Has to follow BeginAweSomeFrame, which would wipe the flags. Entry i belongs to the
        // thumbnail added by the i-th call of Watch.
        for (size_t i = 0; i < shownAfterStart_.size(); ++i) {
            facade_.textureMonitor->shown[i] = shownAfterStart_[i];
        }
        renderer_->SetRenderTarget(swapChain_);
        renderer_->SetViewport({0, 0, kWidth, kHeight});
        renderer_->Clear(0x1, {0, 0, 0, 1}, 1.0f);
        // Runs after the clear and before the overlays, so a test can draw, change render state or
        // add variables in the middle of the frame.
        if (draw) {
            draw();
        }
        EXPECT_EQ(facade_.EndAweSomeFrame(), 0);
        renderer_->EndFrame();
        EXPECT_EQ(renderer_->Present(), 0);
        const auto& output = *renderer_->GetContexts().at(0)->output;
        // The cast to a reference throws if the output window is not an X11 one, which fails the
        // test instead of capturing something else.
        const auto window = dynamic_cast<const GPU::X11OutputWindow&>(*output.outputWindow_).GetWindow();
        return Capture(window, kWidth, kHeight);
    }

    // The frame is cleared to black, so any channel above 0 means that something was drawn.
    static bool Lit(const Rgb& p) { return p.r > 0 || p.g > 0 || p.b > 0; }
    // Rows (from the top) holding a lit pixel between the columns.
    static std::vector<int> LitRows(const Captured& w, int fromX, int toX)
    {
        // Column toX itself is not included. Each row is entered once and in ascending order, so
        // front() is the topmost lit row and back() the lowest.
        std::vector<int> rows;
        for (int y = 0; y < w.height; ++y) {
            for (int x = fromX; x < toX; ++x) {
                if (Lit(w.At(x, y))) {
                    rows.push_back(y);
                    break;
                }
            }
        }
        return rows;
    }

    GPU::GPULayoutPtr layout_;
    GPU::DisplaySettingsPtr settings_;
    GPU::FullscreenWindowManager windows_;
    boost::intrusive_ptr<GPU::OGLEGLRenderer> renderer_;
    std::shared_ptr<GPU::SwapChain> swapChain_;
    AweSomeRenderer facade_;
    // Runs parallel to the monitor's own list, one entry for each thumbnail.
    std::vector<bool> shownAfterStart_;
};

TEST_F(AweSomeOverlayTest, WithToolsOffNothingIsDrawn)
{
    // The thumbnail is marked as shown, so the disabled tools are what must keep the picture
    // black.
    Watch(QColor(255, 0, 0), "red", true);
    const Captured window = Frame();
    ASSERT_FALSE(window.Empty());
    EXPECT_TRUE(LitRows(window, 0, kWidth).empty());
}

TEST_F(AweSomeOverlayTest, BothOverlaysDrawAtTheirPlacesAndTheFrameGoesOnAsItWas)
{
    Watch(QColor(255, 0, 0), "red", true);
    // Hidden and placed between two shown ones, to see whether it leaves a gap.
    Watch(QColor(0, 255, 0), "green", false);
    Watch(QColor(0, 0, 255), "blue", true);
    facade_.EnableDebugTools(true);
    std::shared_ptr<GPU::ShaderProgram> program = facade_.shaderProgramPool->shader_textured;
    // Leaves a small viewport, blending off and a program of its own behind. The overlays drawn at
    // the end of the frame need other settings and must restore these.
    const Captured window = Frame([&] {
        renderer_->SetViewport({0, 0, 100, 50});
        renderer_->SetBlendState(GPU::BlendState{GPU::BlendState::kOff});
        renderer_->SetShaderProgram(program);
        renderer_->GetCurrentRenderState()->worldMatrix.SetMatrix(GPU::TransformationMatrix::Identity());
    });
    ASSERT_FALSE(window.Empty());
    const auto& state = *renderer_->GetCurrentRenderState();
    EXPECT_EQ(state.viewport, (GPU::GPURect{0, 0, 100, 50}));
    EXPECT_EQ(state.blendState.value, GPU::BlendState::kOff);
    EXPECT_EQ(state.shaderProgram, program);
    EXPECT_EQ(state.swapChain, swapChain_);
    // A depth of 0 shows that each matrix pushed for the overlays was popped again.
    EXPECT_EQ(state.worldMatrix.GetDepth(), 0u);
    EXPECT_EQ(state.projectionMatrix.GetDepth(), 0u);

    // Thumbnails: the shown ones from the top, 160 x 100 each, 110 apart, at the right edge.
    const auto& red = window.At(kWidth - 80, 60);
    EXPECT_EQ(red.r, 255);
    EXPECT_EQ(red.g, 0);
    // Row 170 is 110 below the red sample. Blue was added third but stands in the second place, so
    // the hidden green takes no room.
    const auto& blue = window.At(kWidth - 80, 170);
    EXPECT_EQ(blue.b, 255);
    EXPECT_EQ(blue.r, 0);
    // Row 155 lies in the gap between the two thumbnails, 45 above the first and 265 below the
    // second.
    EXPECT_FALSE(Lit(window.At(kWidth - 80, 155)));
    EXPECT_FALSE(Lit(window.At(kWidth - 80, 45)));
    EXPECT_FALSE(Lit(window.At(kWidth - 80, 265)));
    // The left edge to the pixel: column 479 is outside, column 480 is the first one inside.
    EXPECT_FALSE(Lit(window.At(kWidth - 161, 60)));
    EXPECT_TRUE(Lit(window.At(kWidth - 160, 60)));
    // Searches the whole strip at the right edge, so the hidden thumbnail would be found at any
    // height.
    for (int y = 0; y < kHeight; ++y) {
        for (int x = kWidth - 160; x < kWidth; ++x) {
            const auto& p = window.At(x, y);
            ASSERT_FALSE(p.g == 255 && p.r == 0 && p.b == 0) << "the hidden thumbnail at " << x << ", " << y;
        }
    }
    // Labels in white over each shown thumbnail's bottom, their baseline 146 from the top edge.
    bool labelled = false;
    // Covers the twelve rows above the baseline and the baseline itself. One pure white pixel is
    // enough, as the thumbnail beneath is red.
    for (int y = 146 - 12; y <= 146; ++y) {
        for (int x = kWidth - 158; x < kWidth - 100; ++x) {
            const auto& p = window.At(x, y);
            labelled = labelled || (p.r == 255 && p.g == 255 && p.b == 255);
        }
    }
    EXPECT_TRUE(labelled);

    // The frame times: baselines h - 66, then every 15 lower; the memory block from h - 130.
    const std::vector<int> rows = LitRows(window, 0, kWidth - 170);
    ASSERT_FALSE(rows.empty());
    // Heights in the overlay count from the bottom and captured rows from the top, so a baseline
    // at h - 66 is row 66. The top of its letters is expected between rows 54 and 60.
    const int firstBaseline = 66;
    EXPECT_GE(rows.front(), firstBaseline - 12);
    EXPECT_LE(rows.front(), firstBaseline - 6);
    const int memoryTop = 130 - 12;
    // The first memory line has its baseline at row 130, so row 118 + 4 = 122 runs through its
    // letters and must be lit.
    const bool memoryLine = std::find(rows.begin(), rows.end(), memoryTop + 4) != rows.end();
    EXPECT_TRUE(memoryLine);
    // Nothing between the blocks' lines beyond the two blocks: the memory block ends at h - 205 and below it
    // no stopwatch or variables are written.
    EXPECT_LE(rows.back(), 130 + 5 * 15 + 3);
    // Text starts at x = 10.
    bool left = false;
    // Columns 0 to 9 must stay black along the first line. Either column 10 or 11 may hold the
    // first lit pixel, since a letter need not fill its leftmost column.
    for (int y = firstBaseline - 12; y <= firstBaseline; ++y) {
        for (int x = 0; x < 10; ++x) {
            ASSERT_FALSE(Lit(window.At(x, y)));
        }
        left = left || Lit(window.At(10, y)) || Lit(window.At(11, y));
    }
    EXPECT_TRUE(left);
}

TEST_F(AweSomeOverlayTest, StopwatchAndVariablesFollowTheMemoryBlockOnlyWhenListed)
{
    facade_.EnableDebugTools(true);
    // No thumbnail is watched in this test, so every lit row across the full width comes from the
    // text.
    const Captured plain = Frame();
    const std::vector<int> plainRows = LitRows(plain, 0, kWidth);
    ASSERT_FALSE(plainRows.empty());
    // Events outlive the start of a frame and can be added before it. Variables are cleared there,
    // so the one below is added from inside the frame.
    facade_.perfMonitor->events.push_back({"draw", 0, 0, 1});
    const Captured listed = Frame([&] { facade_.perfMonitor->variables.push_back({"speed", 2}); });
    const std::vector<int> listedRows = LitRows(listed, 0, kWidth);
    ASSERT_FALSE(listedRows.empty());
    // "Stopwatch:" at h - 242, its event 16 lower, then "Variables:" 32 lower and its one line.
    EXPECT_GT(listedRows.back(), plainRows.back() + 60);
    // The last baseline is 242 + 48 = 290, counting the event, the second heading and the variable
    // at 16 each; 3 more rows allow for letters that reach below it.
    EXPECT_LE(listedRows.back(), 242 + 16 * 3 + 3);
}

} // namespace
