/*
 * Drives the OpenGL/EGL renderer on a real X server and checks its work by reading back window
 * pixels, context bindings, CRTC sizes and the display switches a scripted provider records. The
 * tests that draw or switch first make a layout, then build settings and full-screen windows from
 * it, and only then create the renderer, because the settings are synced to the layout and the
 * renderer takes windows that already exist. Two helpers talk to the server's RandR extension
 * directly, so mode switches are checked apart from the service. The fixture holds the layout,
 * settings, windows and renderer, and takes them down in a fixed order.
 */
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "GPU/FullscreenWindowManager.h"
#include "GPU/Renderer/OGL_EGL/OGLEGLRenderer.h"
#include "GPU/Renderer/ShaderProgram.h"
#include "GPU/Service/X11/X11OutputWindow.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/WaitUntil.h"
#include "ZelTest/WindowPixel.h"

#include <EGL/egl.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>

namespace {

using GPU::DisplaySettingsOutputUsage;

using ZelTest::WindowPixel;

// The service's renderer on the suite's X server, over displays of the X
// server itself or of a script.
class EGLRendererTest : public GPU2Test::MesaTest {
protected:
    // The renderer is shut down while the windows it presents to still exist, and the scripted
    // service goes after the renderer it created. A test that has already shut its renderer down
    // also resets renderer_, so the null check keeps Shutdown from being called again here.
    void TearDown() override
    {
        if (renderer_) {
            renderer_->Shutdown();
            renderer_.reset();
        }
        windows_.DestroyFullScreenWindows();
        settings_.reset();
        layout_.reset();
        scripted_.reset();
        MesaTest::TearDown();
    }

    // One output per display of the layout, those named enabled with the usage and size given.
    void Settings(const std::vector<std::tuple<size_t, DisplaySettingsOutputUsage, int32_t, int32_t>>& enabled)
    {
        settings_.reset(new GPU::DisplaySettings());
        // Fills outputs_ from the layout, so layout_ must be set by now; an index beyond its
        // displays makes at() below throw.
        settings_->ResyncWithGPULayout(*layout_);
        for (const auto& [index, usage, width, height] : enabled) {
            auto& output = *settings_->outputs_.at(index);
            output.enabled_ = true;
            // Windows come from the full-screen window manager; views take theirs over.
            output.usageType_ = DisplaySettingsOutputUsage::FullscreenDesktopMode;
            output.width_ = width;
            output.height_ = height;
        }
        windows_.CreateFullScreenWindows(*layout_, *settings_, GPU::ZEL_OUTPUTWINDOW_PROPS{}, nullptr);
        // The wanted usage goes in only after the windows are created. A GUIView output thus
        // reaches the renderer with a window already attached.
        for (const auto& [index, usage, width, height] : enabled) {
            settings_->outputs_[index]->usageType_ = usage;
        }
    }

    // renderer_ takes its own reference, as the local handle lets go on return. When creation
    // fails the handle is empty, the cast gives null and renderer_ ends up empty, so callers check
    // the result before using it.
    int32_t CreateRenderer(GPU::GPUService& service)
    {
        GPU::ZEL_GPU_DESC_RENDERER desc;
        GPU::RendererPtr renderer;
        const int32_t result = service.CreateRenderer(layout_, settings_, desc, renderer);
        renderer_.reset(dynamic_cast<GPU::OGLEGLRenderer*>(renderer.get()));
        return result;
    }

    // The renderer's copy of an output.
    GPU::DisplaySettingsOutputPtr OutputOf(uint32_t key) const { return renderer_->GetContexts().at(key)->output; }

    // The output must have a window. The cast is to a reference, so a window of another type
    // throws std::bad_cast instead of giving a null pointer.
    static unsigned long WindowOf(const GPU::DisplaySettingsOutput& output)
    {
        return dynamic_cast<const GPU::X11OutputWindow&>(*output.outputWindow_).GetWindow();
    }

    // A two-display script, its second display to the right of the first.
    void UseScriptedDisplays()
    {
        auto provider = std::make_unique<GPU::ScriptedDisplayProvider>();
        // Output index 0 is display 7 and index 1 is display 8. Display 7 also offers 160x100, so
        // it has a mode to switch to; display 8 offers only the mode it is in.
        provider->SetDisplays({{7, "First", 0, 0, 320, 200, 60, 8, true, true},
                               {8, "Second", 320, 0, 320, 200, 60, 8, true, false}});
        provider->SetModes(7, {{320, 200, 60, 32}, {160, 100, 60, 32}});
        provider->SetModes(8, {{320, 200, 60, 32}});
        // Taken before the move into the service, which leaves the local pointer empty.
        scriptedProvider_ = provider.get();
        scripted_ = std::make_unique<GPU::GPUService>(std::move(provider));
        bool a = false;
        bool b = false;
        bool c = false;
        // A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_EQ(scripted_->Init(a, b, c), 0);
        ASSERT_EQ(scripted_->CreateGPULayout(layout_), 0);
    }

    GPU::GPULayoutPtr layout_;
    GPU::DisplaySettingsPtr settings_;
    GPU::FullscreenWindowManager windows_;
    boost::intrusive_ptr<GPU::OGLEGLRenderer> renderer_;
    std::unique_ptr<GPU::GPUService> scripted_;
    // Not owned: the provider belongs to scripted_, so this may be used only while that service
    // lives.
    GPU::ScriptedDisplayProvider* scriptedProvider_ = nullptr;
};

TEST_F(EGLRendererTest, UnbindingResourcesBeforeCreateHasNoContext)
{
    // Built directly rather than through the service, so nothing has created its contexts.
    boost::intrusive_ptr<GPU::OGLEGLRenderer> renderer(new GPU::OGLEGLRenderer(GPU::kApiOpenGL, &service_));
    EXPECT_EQ(renderer->UnBindResources(), -10);
}

TEST_F(EGLRendererTest, AViewAloneGetsAWindowlessMainContextAndATargetOfItsSizeThatPresentShows)
{
    ASSERT_EQ(service_.CreateGPULayout(layout_), 0);
    Settings({{0, DisplaySettingsOutputUsage::GUIView, 64, 48}});
    ASSERT_EQ(CreateRenderer(service_), 0);
    ASSERT_TRUE(renderer_);
    // With only a view enabled, key 0 is a main context without output or swap chain, and the
    // view's output comes at key 1. OutputOf(1) below relies on this numbering.
    const auto& contexts = renderer_->GetContexts();
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_TRUE(contexts.at(0)->main);
    EXPECT_FALSE(contexts.at(0)->output);
    EXPECT_FALSE(contexts.at(0)->swapChain);
    const GPU::OGLEGLRendererContext& view = *contexts.at(1);
    ASSERT_TRUE(view.swapChain);
    EXPECT_EQ(view.swapChain->contextIndex, 1u);
    ASSERT_NE(view.viewRenderTarget, nullptr);
    EXPECT_EQ(view.viewRenderTarget->GetDesc().width, 64u);
    EXPECT_EQ(view.viewRenderTarget->GetDesc().height, 48u);
    EXPECT_EQ(renderer_->GetMemory().swapChains.count, 1u);
    // Five bytes are counted for a pixel: 64 * 48 * 5 = 15360.
    EXPECT_EQ(renderer_->GetMemory().swapChains.bytes, 64u * 48u * 5u);

    renderer_->BeginFrame();
    // The view's swap chain binds its target in the main context.
    ASSERT_EQ(renderer_->SetRenderTarget(renderer_->GetSwapChain(*OutputOf(1)->uniqueIdentifier_)), 0);
    EXPECT_EQ(renderer_->GetCurrentContext(), contexts.at(0));
    ASSERT_NE(renderer_->GetCurrentFBO(), nullptr);
    EXPECT_EQ(renderer_->GetCurrentFBO()->colorTargets[0], view.viewRenderTarget);
    renderer_->SetViewport({0, 0, 64, 48});
    renderer_->Clear(0x1, {0, 1, 0, 1}, 1.0f);
    renderer_->EndFrame();
    ASSERT_EQ(renderer_->Present(), 0);
    // The clear went to the view's own render target, so green at the window's centre shows that
    // Present carried the target over to the window.
    EXPECT_EQ(WindowPixel(WindowOf(*OutputOf(1)), 32, 24), (std::array<int, 3>{0, 255, 0}));
}

// Positions pass through unchanged, so a quad from -1 to 1 fills whatever viewport is set.
constexpr const char* kVertex = R"(
attribute vec3 POSITION;
void main() { gl_Position = vec4(POSITION, 1.0); }
)";
constexpr const char* kPixel = R"(
void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }
)";

TEST_F(EGLRendererTest, AFullScreenOutputIsTheMainContextAndItsWindowShowsTheFrame)
{
    ASSERT_EQ(service_.CreateGPULayout(layout_), 0);
    Settings({{0, DisplaySettingsOutputUsage::FullscreenDesktopMode, 200, 100}});
    ASSERT_EQ(CreateRenderer(service_), 0);
    ASSERT_EQ(renderer_->GetContexts().size(), 1u);
    EXPECT_TRUE(renderer_->GetContexts().at(0)->main);
    auto swapChain = renderer_->GetFirstActiveSwapChain();
    ASSERT_TRUE(swapChain);
    EXPECT_EQ(swapChain->width, 200u);
    // A full-screen output is ready as soon as the renderer exists; no frame has to be drawn
    // first.
    EXPECT_EQ(renderer_->IsSwapchainReadyForDrawing(settings_->outputs_[0]), 0);

    std::shared_ptr<GPU::ShaderProgram> program;
    ASSERT_EQ(renderer_->CreateShaderProgram(kVertex, kPixel, "Red", {}, program), 0);
    std::shared_ptr<GPU::GPUMesh> mesh;
    ASSERT_EQ(renderer_->CreateMesh(GPU::layoutTexCoord, {6, 0}, mesh), 0);
    // Two triangles that share the diagonal from (-1, -1) to (1, 1). Each of the six vertices has
    // five floats, three for the position and two left at zero, which makes 30 floats or 120
    // bytes. The count of six passed to CreateMesh has to match, since the copy below does no
    // bounds check.
    const std::array<float, 30> quad = {-1, -1, 0, 0, 0, 1, -1, 0, 0, 0, 1, 1, 0, 0, 0,
                                        -1, -1, 0, 0, 0, 1, 1, 0, 0, 0, -1, 1, 0, 0, 0};
    std::memcpy(mesh->GetVertexBuffer()->GetData(), quad.data(), sizeof(quad));
    // The copy only changes the memory GetData returned; the update has to come before the first
    // draw.
    mesh->GetVertexBuffer()->UpdateBuffer();
    for (int frame = 0; frame < 2; ++frame) {
        renderer_->BeginFrame();
        ASSERT_EQ(renderer_->SetRenderTarget(swapChain), 0);
        renderer_->SetViewport({0, 0, 200, 100});
        renderer_->Clear(0x1, {0, 0, 1, 1}, 1.0f);
        // The left half, top-left origin: it stays on the left.
        renderer_->SetViewport({0, 0, 100, 100});
        renderer_->SetShaderProgram(program);
        renderer_->ApplyShaderParameters();
        ASSERT_EQ(renderer_->DrawMesh(mesh.get(), -1), 0);
        renderer_->EndFrame();
        ASSERT_EQ(renderer_->Present(), 0);
    }
    // The frames went straight to the window's swap chain, and no framebuffer was counted for
    // them.
    EXPECT_EQ(renderer_->GetFramebufferCount(), 0u);
    // The blue clear came first, then the quad in a viewport covering x from 0 to 99. So x = 20 is
    // red, while x = 180 lies outside the quad and keeps the blue.
    EXPECT_EQ(WindowPixel(WindowOf(*settings_->outputs_[0]), 20, 50), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(WindowPixel(WindowOf(*settings_->outputs_[0]), 180, 50), (std::array<int, 3>{0, 0, 255}));
}

// Another X client destroys the full-screen output's window: the window
// manager hears it and asks for a new frame, whose present reports the
// failure; the window is not destroyed a second time (the X error would end
// this process).
TEST_F(EGLRendererTest, AFullScreenWindowDestroyedByAnotherClientFailsThePresent)
{
    ASSERT_EQ(service_.CreateGPULayout(layout_), 0);
    Settings({{0, DisplaySettingsOutputUsage::FullscreenDesktopMode, 200, 100}});
    ASSERT_EQ(CreateRenderer(service_), 0);
    const auto swapChain = renderer_->GetFirstActiveSwapChain();
    ASSERT_TRUE(swapChain);
    renderer_->BeginFrame();
    ASSERT_EQ(renderer_->SetRenderTarget(swapChain), 0);
    renderer_->SetViewport({0, 0, 200, 100});
    renderer_->Clear(0x1, {0, 0, 1, 1}, 1.0f);
    renderer_->EndFrame();
    ASSERT_EQ(renderer_->Present(), 0);
    // The window's mapping is heard first.
    const auto exposed = [&] {
        return ZelTest::WaitUntil([&] {
            windows_.PumpEvents();
            return windows_.TakeExposure();
        }, std::chrono::seconds(30), std::chrono::milliseconds(10));
    };
    // This takes the exposure caused by mapping the window. Left pending, it would satisfy the
    // second wait below even if the destruction were not noticed.
    ASSERT_TRUE(exposed());
    EXPECT_EQ(renderer_->Present(), 0);

    // A connection of its own makes this a different X client from the one that created the
    // window.
    Display* other = XOpenDisplay(nullptr);
    ASSERT_NE(other, nullptr);
    XDestroyWindow(other, WindowOf(*settings_->outputs_[0]));
    // Waits until the server has carried out the destruction, so it is done before the events are
    // pumped.
    XSync(other, False);
    XCloseDisplay(other);
    EXPECT_TRUE(exposed());
    EXPECT_LT(renderer_->Present(), 0);
    // The failure lasts: a second present reports it again instead of succeeding or ending the
    // process.
    EXPECT_LT(renderer_->Present(), 0);
}

TEST_F(EGLRendererTest, OwnModeOutputsSwitchTheirDisplayOnlyWhenTheModeDiffersAndSwitchBackAtShutdown)
{
    UseScriptedDisplays();
    Settings({{0, DisplaySettingsOutputUsage::FullscreenOwnMode, 160, 100},
              {1, DisplaySettingsOutputUsage::FullscreenOwnMode, 320, 200}});
    ASSERT_EQ(CreateRenderer(*scripted_), 0);
    // A reference into the renderer, so it must not be used after renderer_ is reset at the end of
    // the test.
    const auto& contexts = renderer_->GetContexts();
    ASSERT_EQ(contexts.size(), 2u);
    EXPECT_TRUE(contexts.at(0)->main);
    EXPECT_EQ(contexts.at(1)->swapChain->contextIndex, 1u);
    // Display 7 runs at 320x200 and its output asks for 160x100, so it is switched. The output on
    // display 8 asks for the 320x200 it already has, so one switch is recorded, not two.
    ASSERT_EQ(scriptedProvider_->switches.size(), 1u);
    EXPECT_EQ(scriptedProvider_->switches[0].first, 7u);
    EXPECT_EQ(scriptedProvider_->switches[0].second.width, 160);
    EXPECT_EQ(scriptedProvider_->switches[0].second.height, 100);
    EXPECT_TRUE(contexts.at(0)->resolutionSwitched);
    EXPECT_FALSE(contexts.at(1)->resolutionSwitched);
    // Both windows sit at their displays' top-left corners.
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    int left = -1;
    int top = -1;
    ::Window child = 0;
    // Translates the window's own (0, 0) into root coordinates. The second display starts at x =
    // 320, so that is where the window must be; the starting values of -1 cannot be taken for a
    // correct answer.
    XTranslateCoordinates(x, WindowOf(*settings_->outputs_[1]), DefaultRootWindow(x), 0, 0, &left, &top, &child);
    XCloseDisplay(x);
    EXPECT_EQ(left, 320);
    EXPECT_EQ(top, 0);
    // A full-screen output's swap chain makes its own context current.
    renderer_->BeginFrame();
    ASSERT_EQ(renderer_->SetRenderTarget(contexts.at(1)->swapChain), 0);
    EXPECT_EQ(renderer_->GetCurrentContext(), contexts.at(1));
    EXPECT_EQ(eglGetCurrentContext(), contexts.at(1)->context);
    renderer_->EndFrame();
    renderer_->Present();
    // Present leaves the main context current, whichever context the frame was drawn in.
    EXPECT_EQ(eglGetCurrentContext(), contexts.at(0)->context);

    renderer_->Shutdown();
    renderer_.reset();
    // Shutdown adds one switch, display 7 back to 320x200. Display 8 was never switched, so
    // nothing is restored there.
    ASSERT_EQ(scriptedProvider_->switches.size(), 2u);
    EXPECT_EQ(scriptedProvider_->switches[1].first, 7u);
    EXPECT_EQ(scriptedProvider_->switches[1].second.width, 320);
    EXPECT_EQ(scriptedProvider_->switches[1].second.height, 200);
}

// The size of the virtual server's only CRTC.
std::pair<unsigned, unsigned> CrtcSize(::Display* x)
{
    // Asks for the server's current configuration without polling the hardware for changes. The
    // result must be freed by the caller, and so must the CRTC info, which is why the size is
    // copied out before both are released.
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x));
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(x, resources, resources->crtcs[0]);
    const std::pair<unsigned, unsigned> size{crtc->width, crtc->height};
    XRRFreeCrtcInfo(crtc);
    XRRFreeScreenResources(resources);
    return size;
}

// Offers a mode on the virtual server's only output, as a display would
// (the server starts with one): the timings give the rate asked for.
void AddMode(::Display* x, unsigned width, unsigned height, uint32_t rate)
{
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(x, DefaultRootWindow(x));
    std::string name = std::to_string(width) + "x" + std::to_string(height) + "_test";
    XRRModeInfo mode{};
    mode.width = width;
    mode.height = height;
    mode.hSyncStart = width + 16;
    mode.hSyncEnd = width + 48;
    mode.hTotal = width + 160;
    mode.vSyncStart = height + 3;
    mode.vSyncEnd = height + 9;
    mode.vTotal = height + 30;
    // The refresh rate is the dot clock divided by the total pixels of a frame, blanking included,
    // so the clock is the product of all three. For 1024x640 at 60 the totals are 1184 and 670,
    // giving 1184 * 670 * 60 = 47596800.
    mode.dotClock = static_cast<unsigned long>(mode.hTotal) * mode.vTotal * rate;
    // The mode only borrows the characters, so the string must live until XRRCreateMode has been
    // called.
    mode.name = name.data();
    mode.nameLength = static_cast<unsigned>(name.size());
    const RRMode id = XRRCreateMode(x, DefaultRootWindow(x), &mode);
    // Creating a mode only makes it known to the server; a display offers it once it is added to
    // the output.
    XRRAddOutputMode(x, resources->outputs[0], id);
    // The service uses a different connection, so the requests must have reached the server before
    // it looks for the mode.
    XSync(x, False);
    XRRFreeScreenResources(resources);
}

// On the server's own display: the switch sets its CRTC to the mode, and the
// renderer's shutdown sets the mode it found back. Sizes the display does not
// offer are refused.
TEST_F(EGLRendererTest, AnOwnModeOutputSwitchesTheServersDisplayAndBackAtShutdown)
{
    ::Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    ASSERT_EQ(service_.CreateGPULayout(layout_), 0);
    // Read before anything switches, as the size that the shutdown has to bring back.
    const std::pair<unsigned, unsigned> desktop = CrtcSize(x);
    const uint32_t rate = layout_->adapters.at(0)->outputs.at(0)->refreshRate;
    // The layout was made before this mode existed, and the switch still finds it.
    AddMode(x, 1024, 640, rate);
    Settings({{0, DisplaySettingsOutputUsage::FullscreenOwnMode, 1024, 640}});
    ASSERT_EQ(CreateRenderer(service_), 0);
    EXPECT_TRUE(renderer_->GetContexts().at(0)->resolutionSwitched);
    EXPECT_EQ(CrtcSize(x), (std::pair<unsigned, unsigned>{1024, 640}));

    GPU::DisplayProvider& provider = *service_.GetDisplayProvider();
    const uint32_t identifier =
        dynamic_cast<const GPU::OGLX11GPUAdapterOutput&>(*layout_->adapters.at(0)->outputs.at(0)).displayIdentifier;
    // Three refusals for different reasons: a size that is not offered, an offered size at a rate
    // that is not, and an identifier of no display. A rate of 0 asks for no particular one, as the
    // successful switches below show.
    EXPECT_FALSE(provider.SwitchMode(identifier, {999, 333, 0, 32}));
    EXPECT_FALSE(provider.SwitchMode(identifier, {1024, 640, static_cast<int32_t>(rate) + 7, 32}));
    EXPECT_FALSE(provider.SwitchMode(identifier + 1, {1024, 640, 0, 32}));
    EXPECT_EQ(CrtcSize(x), (std::pair<unsigned, unsigned>{1024, 640}));
    // A mode larger than the screen grows the screen first (the virtual
    // server's screen cannot grow past its starting size: it is shrunk here).
    XRRSetScreenSize(x, DefaultRootWindow(x), 1024, 640, DisplayWidthMM(x, 0) * 1024 / 1280,
                     DisplayHeightMM(x, 0) * 640 / 800);
    XSync(x, False);
    EXPECT_TRUE(provider.SwitchMode(identifier, {static_cast<int32_t>(desktop.first),
                                                 static_cast<int32_t>(desktop.second), 0, 32}));
    EXPECT_EQ(CrtcSize(x), desktop);
    // Returns to the smaller mode so that the shutdown has something to undo; otherwise the last
    // check would pass without it.
    EXPECT_TRUE(provider.SwitchMode(identifier, {1024, 640, 0, 32}));
    EXPECT_EQ(CrtcSize(x), (std::pair<unsigned, unsigned>{1024, 640}));

    renderer_->Shutdown();
    renderer_.reset();
    EXPECT_EQ(CrtcSize(x), desktop);
    XCloseDisplay(x);
}

TEST_F(EGLRendererTest, AHostsContextSharesItsObjectsWithTheRenderersContexts)
{
    ASSERT_EQ(service_.CreateGPULayout(layout_), 0);
    // No output is enabled, so the renderer has just its main context.
    Settings({});
    // The host's texture, made in the host's context current on this thread.
    GLuint hostTexture = 0;
    glGenTextures(1, &hostTexture);
    // A generated name becomes a texture only when it is first bound; before that glIsTexture
    // would say no even in this context.
    glBindTexture(GL_TEXTURE_2D, hostTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // Completes the host's commands before another context looks at the shared texture.
    glFinish();
    GPU::ZEL_GPU_DESC_RENDERER desc;
    desc.shareContext = eglGetCurrentContext();
    GPU::RendererPtr renderer;
    ASSERT_EQ(service_.CreateRenderer(layout_, settings_, desc, renderer), 0);
    renderer_.reset(dynamic_cast<GPU::OGLEGLRenderer*>(renderer.get()));
    ASSERT_TRUE(renderer_);
    ASSERT_EQ(renderer_->GetContexts().size(), 1u);
    EXPECT_NE(eglGetCurrentContext(), desc.shareContext);
    EXPECT_EQ(eglGetCurrentContext(), renderer_->GetMainEGLContext());
    // The renderer's main context is current now, and it knows the host's name only because the
    // two share objects.
    EXPECT_TRUE(glIsTexture(hostTexture));
    glDeleteTextures(1, &hostTexture);
}

TEST_F(EGLRendererTest, AnOutputWithoutASizeIsNotReadyUntilAResizeGivesItOne)
{
    UseScriptedDisplays();
    Settings({{0, DisplaySettingsOutputUsage::FullscreenDesktopMode, 100, 80},
              {1, DisplaySettingsOutputUsage::FullscreenDesktopMode, 120, 90}});
    // The second output's size is lost before the renderer starts.
    settings_->outputs_[1]->width_ = 0;
    ASSERT_EQ(CreateRenderer(*scripted_), 0);
    const GPU::DisplaySettingsOutputPtr output = OutputOf(1);
    // A zero width alone makes the renderer's copy 1x1, replacing the valid height of 90 as well.
    EXPECT_EQ(output->width_, 1);
    EXPECT_EQ(output->height_, 1);
    // An output that is known but has no usable size gives -10; one the renderer has never seen
    // gives -3.
    EXPECT_EQ(renderer_->IsSwapchainReadyForDrawing(settings_->outputs_[1]), -10);
    EXPECT_EQ(renderer_->IsSwapchainReadyForDrawing(settings_->outputs_[0]), 0);
    GPU::DisplaySettingsOutputPtr absent(new GPU::DisplaySettingsOutput());
    EXPECT_EQ(renderer_->IsSwapchainReadyForDrawing(absent), -3);
    // Its window still has its size: a resize reads it back.
    ASSERT_EQ(renderer_->ResizeSwapChain(settings_->outputs_[1]), 0);
    EXPECT_EQ(renderer_->IsSwapchainReadyForDrawing(settings_->outputs_[1]), 0);
    EXPECT_EQ(renderer_->GetContexts().at(1)->swapChain->width, 120u);
    EXPECT_EQ(renderer_->GetContexts().at(1)->swapChain->height, 90u);
    // The resized chain is counted at its new size: (8000 + 10800) * 5 = 94000 bytes.
    EXPECT_EQ(renderer_->GetMemory().swapChains.bytes, (100u * 80u + 120u * 90u) * 5u);
}

} // namespace
