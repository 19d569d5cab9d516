#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "Effects/EffectLibrary.h"
#include "Engine/Graph/XevGraph.h"
#include "Transitions/TransitionLibrary.h"
#include "Transitions/TransitionProcessor.h"
#include "Transitions/TransitionTransparency.h"
#include "GPU/GPUResourceService.h"
#include "GPU/RenderTargetPool.h"
#include "ProjectTestFixture.h"
#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/GPULevelService.h"
#include "Service/GPUService.h"
#include "SourceController/SourceController.h"
#include "System/Path.h"
#include "System/SingletonRegistry.h"
#include "System/SysTime.h"
#include "System/TimeService.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "ZelTest/OffscreenGPU.h"

class GraphFakeClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return milliseconds.load(); }
    std::atomic<int64_t> milliseconds{5000};
};

// The project over a fake clock, for graphs built without a renderer.
class GraphTestBase : public ProjectTestBase {
protected:
    void SetUp() override
    {
        ProjectTestBase::SetUp();
        clock_ = std::make_shared<GraphFakeClock>();
        SysTime::Install(clock_);
        TimeService::Instance();
    }
    void TearDown() override
    {
        library_.reset();
        SysTime::Release();
        ProjectTestBase::TearDown();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    std::shared_ptr<GraphFakeClock> clock_;
    std::unique_ptr<EngineTest::ScopedMediaLibrary> library_;
};

// A main-out picture read back as the render target stores it: its bottom
// row first.
struct ReadPicture {
    int width = 0;
    int height = 0;
    std::vector<EngineTest::Colour> pixels;

    EngineTest::Colour At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// The media-server graph over an off-screen renderer of Width x Height on
// llvmpipe, run on the test thread, with the first transition ("Linear Fade")
// registered as the program does and the machine's GPU level forced (0
// unless a test sets level_ before SetUp). The media library's folder 1
// holds the visuals below.
template <int Width, int Height>
class GraphRenderFixture : public GraphTestBase {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    void SetUp() override
    {
        GraphTestBase::SetUp();
        translucent_.hasAlpha = true;
        GPULevelService::Instance()->ForceLevel(level_);
        Path::SetAlias(L"shaders", Utf8ToWide(std::string(ZEL_PRAVION_RESOURCES_DIR) + "/Shaders/CG"));
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        renderer_ = ZelTest::MakeOffscreenRenderer({kWidth, kHeight});
        ASSERT_NE(renderer_, nullptr);
        GPUResourceService::Install(std::make_shared<GPUResourceService>());
        renderer_->BeginFrame();
        GPUResourceService::Get()->CreateResources(renderer_.get());
        ASSERT_NE(GPUResourceService::Get()->GetBlackTexture(), nullptr);
        pool_ = std::make_unique<RenderTargetPool>(renderer_.get(), GPU_OLD::Int2{kWidth, kHeight});
        renderer_->EndFrame();
        service_ = std::make_unique<SourceControllerService>(renderer_.get(), pool_.get());
        const std::array<EngineTest::TestVisual*, 8> visuals = Visuals();
        library_ = std::make_unique<EngineTest::ScopedMediaLibrary>(
            std::vector<VisualSource*>(visuals.begin(), visuals.end()));
        std::unique_ptr<Transition> fade = std::make_unique<TransitionTransparency>(0);
        TransitionLibrary::GetInstance()->AddTransition(fade, L"Fade");
        ASSERT_EQ(fade, nullptr);
    }
    void TearDown() override
    {
        if (renderer_) {
            renderer_->BeginFrame();
            if (graph_) {
                graph_->Stop();
                graph_->Uninit();
            }
            for (EngineTest::TestVisual* visual : Visuals()) {
                visual->DropTexture();
            }
            service_.reset();
            EffectLibrary::GetInstance()->UninitializeAll();
            TransitionLibrary::GetInstance()->UninitializeAll();
            GPUResourceService::Get()->ReleaseResources();
            pool_.reset();
            renderer_->EndFrame();
        }
        graph_.reset();
        GPUResourceService::Release();
        renderer_.reset();
        GPU_OLD::Service::Release();
        ZelResourcesService::Release();
        GPULevelService::Instance()->ForceLevel(GPULevelService::kNotSupported);
        GraphTestBase::TearDown();
    }

    // Ends the graph and the project's layers, so the next Build starts anew.
    void DropGraph()
    {
        renderer_->BeginFrame();
        graph_->Stop();
        graph_->Uninit();
        renderer_->EndFrame();
        graph_.reset();
        Project::Instance()->Shutdown();
    }

    // Edition false: the simple-mode layers, whose effects come from cells.
    void Build(int layers, bool ultor = true, uint8_t displayOutputMode = 0)
    {
        ASSERT_TRUE(Project::Instance()->Initialize(layers, ultor, 0, 0));
        // Every layer at rest, as the program's fixture defaults leave it:
        // the mapping and masking elements draw nothing from all-zero values.
        for (int i = 0; i < layers; ++i) {
            EngineTest::SetNeutralLook(*Project::Instance()->GetLayer(i));
        }
        graph_ = std::make_unique<XevGraph>();
        const EngineContext context{renderer_.get(), pool_.get(), service_.get(), displayOutputMode};
        renderer_->BeginFrame();
        ASSERT_TRUE(EffectLibrary::GetInstance()->InitializeAll(context));
        ASSERT_TRUE(TransitionLibrary::GetInstance()->InitializeAll(context));
        ASSERT_TRUE(graph_->Init(context));
        ASSERT_TRUE(graph_->Start());
        renderer_->EndFrame();
    }

    // One frame; the whole main-out picture.
    ReadPicture Frame()
    {
        renderer_->BeginFrame();
        graph_->ProcessFrame();
        ReadPicture picture;
        if (GPU_OLD::Texture2D* out = graph_->GetMainOutTexture()) {
            picture.width = out->GetWidth();
            picture.height = out->GetHeight();
            picture.pixels.resize(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
            renderer_->BeginRenderToTexture(out);
            glReadPixels(0, 0, picture.width, picture.height, GL_BGRA, GL_UNSIGNED_BYTE, picture.pixels.data());
            renderer_->EndRender();
        }
        pool_->Recycle();
        renderer_->EndFrame();
        return picture;
    }

    // One frame of a main-out picture of one colour, which it answers.
    EngineTest::Colour RunFrame()
    {
        const ReadPicture picture = Frame();
        if (picture.pixels.empty()) {
            return {};
        }
        EXPECT_EQ(picture.width, kWidth);
        EXPECT_EQ(picture.height, kHeight);
        const EngineTest::Colour pixel = picture.At(kWidth / 2, kHeight / 2);
        for (const EngineTest::Colour& p : picture.pixels) {
            if (!(p == pixel)) {
                ADD_FAILURE() << "the picture is not one colour: " << p << " beside " << pixel;
                break;
            }
        }
        return pixel;
    }

    // Slots of folder 1.
    enum Slot : int { kBlue = 1, kMovie, kRed, kBelow, kAbove, kWide, kTall, kTranslucent };

    // The visuals of folder 1, in slot order.
    std::array<EngineTest::TestVisual*, 8> Visuals()
    {
        return {&picture_, &movie_, &red_, &below_, &above_, &wide_, &tall_, &translucent_};
    }

    uint8_t level_ = 0;
    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    std::unique_ptr<RenderTargetPool> pool_;
    std::unique_ptr<SourceControllerService> service_;
    std::unique_ptr<XevGraph> graph_;
    // Colours in memory order: blue, green, red, alpha.
    EngineTest::TestVisual picture_{0, 0.0, EngineTest::Colour{255, 0, 0, 255}};
    EngineTest::TestVisual movie_{1, 20.0, EngineTest::Colour{0, 200, 0, 255}};
    EngineTest::TestVisual red_{0, 0.0, EngineTest::Colour{0, 0, 255, 255}};
    EngineTest::TestVisual below_{0, 0.0, EngineTest::Colour{50, 100, 200, 255}};
    EngineTest::TestVisual above_{0, 0.0, EngineTest::Colour{25, 150, 100, 255}};
    // 16 x 4 and 4 x 16 pictures in red.
    EngineTest::TestVisual wide_{0, 0.0, EngineTest::Colour{0, 0, 255, 255}, 16, 4};
    EngineTest::TestVisual tall_{0, 0.0, EngineTest::Colour{0, 0, 255, 255}, 4, 16};
    // Half-transparent red that claims an alpha channel.
    EngineTest::TestVisual translucent_{0, 0.0, EngineTest::Colour{0, 0, 255, 128}, 8, 8};
};

using GraphRenderTest = GraphRenderFixture<64, 32>;
