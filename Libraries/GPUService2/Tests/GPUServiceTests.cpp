/*
 * Exercises the service's life cycle and its creation of renderers: calls before Init and after
 * Destroy fail, Init fails without an X server, and a renderer's own failure reaches the caller
 * with its text. A service that overrides NewRenderer supplies a recording renderer, so the
 * outcome of its creation can be chosen without OpenGL contexts being made by the real one.
 */
#include <gtest/gtest.h>

#include "GPU/GPUService.h"
#include "ZelTest/GPU2Mesa.h"
#include "ZelTest/CapturedLog.h"
#include "ZelTest/ScopedEnvironment.h"

namespace {

// A service whose API makes the recording renderer.
class RecordingService final : public GPU::GPUService {
public:
    int32_t createResult = 0;
    // Not owned; the handle returned by NewRenderer holds the reference.
    GPU::Renderer* made = nullptr;
    using GPUService::SetAPIForTesting;

protected:
    GPU::RendererPtr NewRenderer() override
    {
        boost::intrusive_ptr<GPU2Test::RecordingRenderer> renderer(new GPU2Test::RecordingRenderer(this));
        renderer->SetCreateResult(createResult, "no context");
        made = renderer.get();
        return renderer;
    }
};

TEST(GPUServiceTest, LayoutsNeedAnInitialisedService)
{
    GPU::GPUService service;
    GPU::GPULayoutPtr layout(new GPU::GPULayout(GPU::kApiOpenGL));
    // Kept to show that a failed call leaves the caller's layout in place.
    const GPU::GPULayout* before = layout.get();
    EXPECT_EQ(service.CreateGPULayout(layout), -10);
    EXPECT_EQ(layout.get(), before);
    EXPECT_EQ(service.GenerateAvailableDisplayModes(layout), -10);
    EXPECT_EQ(service.GetAPI(), GPU::kApiNone);
}

TEST(GPUServiceTest, WithoutAnXServerOpenGLFailsToLoad)
{
    // Names a display on which no X server is expected to listen; it must be set before Init opens
    // the connection.
    ZelTest::ScopedEnvironment environment("DISPLAY", ":65000");
    ZelTest::CapturedLog log;
    GPU::GPUService service;
    // The flags start as true so that Init has to clear them, even when it fails.
    bool a = true;
    bool b = true;
    bool c = true;
    EXPECT_EQ(service.Init(a, b, c), -2);
    EXPECT_FALSE(a || b || c);
    GPU::GPULayoutPtr layout;
    EXPECT_EQ(service.CreateGPULayout(layout), -10);
    EXPECT_NE(log.Text().find("Failed to load OpenGL. Update Video Drivers!"), std::string::npos);
}

TEST(GPUServiceTest, TheRendererIsCreatedOnTheEnginesOwnThreadOnlyForOpenGL)
{
    ZelTest::CapturedLog log;
    RecordingService service;
    const struct {
        GPU::SZELGPUAPI api;
        bool pumpThread;
    } cases[] = {{1, true}, {2, true}, {4, true}, {3, false}, {0, false}, {9, false}};
    for (const auto& c : cases) {
        service.SetAPIForTesting(c.api);
        EXPECT_EQ(service.EngineNeedsToBeCreatedInMessagePumpThread(), c.pumpThread) << int(c.api);
    }
    EXPECT_NE(log.Text().find("GPUService: wrong gpuApi_"), std::string::npos);
}

class GPUServiceOnMesaTest : public GPU2Test::MesaTest {};

TEST_F(GPUServiceOnMesaTest, InitTwiceRebuildsTheManagersAndClearsTheFlags)
{
    context_.reset();
    bool a = true;
    bool b = true;
    bool c = true;
    EXPECT_EQ(service_.Init(a, b, c), 0);
    EXPECT_FALSE(a || b || c);
    EXPECT_EQ(service_.GetAPI(), GPU::kApiOpenGL);
    GPU::GPULayoutPtr layout;
    EXPECT_EQ(service_.CreateGPULayout(layout), 0);
    // A second Destroy is harmless, and afterwards the service answers as one that was never
    // initialised.
    service_.Destroy();
    service_.Destroy();
    EXPECT_EQ(service_.CreateGPULayout(layout), -10);
}

TEST_F(GPUServiceOnMesaTest, CreateRendererPassesTheRenderersFailureOnAndKeepsNoRenderer)
{
    RecordingService service;
    bool a = false;
    bool b = false;
    bool c = false;
    ASSERT_EQ(service.Init(a, b, c), 0);
    GPU::GPULayoutPtr layout;
    ASSERT_EQ(service.CreateGPULayout(layout), 0);
    GPU::DisplaySettingsPtr settings(new GPU::DisplaySettings());
    settings->ResyncWithGPULayout(*layout);
    GPU::ZEL_GPU_DESC_RENDERER desc;

    GPU::RendererPtr renderer;
    EXPECT_EQ(service.CreateRenderer(layout, settings, desc, renderer), 0);
    ASSERT_TRUE(renderer);
    // The caller's handle is the only reference; the service keeps none that would prolong the
    // renderer's life.
    EXPECT_EQ(renderer->GetRefCount(), 1);
    EXPECT_EQ(renderer->GetLayout(), layout);
    // A clone of the settings, not the settings themselves.
    ASSERT_TRUE(renderer->GetDisplaySettings());
    EXPECT_NE(renderer->GetDisplaySettings(), settings);
    EXPECT_EQ(renderer->GetDisplaySettings()->outputs_.size(), settings->outputs_.size());
    // Emptied first, so the failing calls below start without a renderer.
    renderer.reset();

    service.createResult = -10;
    std::string error;
    EXPECT_EQ(service.CreateRenderer(layout, settings, desc, renderer, &error), -10);
    EXPECT_FALSE(renderer);
    EXPECT_EQ(error, "no context");
    // The error text is optional: the same failure comes back without a string to receive it.
    EXPECT_EQ(service.CreateRenderer(layout, settings, desc, renderer), -10);
    EXPECT_FALSE(renderer);

    // No renderer without an API.
    ZelTest::CapturedLog log;
    GPU::GPUService uninitialised;
    GPU::RendererPtr none;
    // Init was never called, so no API is chosen. A valid layout and settings do not help, and the
    // result is -3 rather than a renderer's own code.
    EXPECT_EQ(uninitialised.CreateRenderer(layout, settings, desc, none), -3);
    EXPECT_FALSE(none);
    EXPECT_NE(log.Text().find("GPUService: error, renderer not created"), std::string::npos);
}

} // namespace
