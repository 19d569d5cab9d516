/*
 * Gives GPU tests a live OpenGL context on a private X server, and a renderer that logs calls
 * instead of drawing. The display and a connection that keeps its server up last for a suite,
 * while the service and context are made anew for each test. Setup goes from display to service to
 * context, and teardown goes back the same way. ScriptedDisplaysTest adds a second service on top
 * of this, and RecordingRenderer can read its limits from the current context or have them set by
 * the test.
 */
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GPU/GPUService.h"
#include "GPU/Renderer/OGL/GLHeaders.h"
#include "GPU/Renderer/OGL/OGLMesh.h"
#include "GPU/Renderer/Renderer.h"
#include "GPU/Service/OGL/OGLAPIManager.h"
#include "ZelTest/GLDriver.h"
#include "ZelTest/PrivateDisplay.h"

// After our headers: X11 defines None.
#include <X11/Xlib.h>

namespace ZelTest {

// An X server resets when its last client leaves and refuses connections
// meanwhile: one connection held over a whole suite keeps it up between tests.
class ServerKeeper {
public:
    // A null name means the display in the DISPLAY variable, so the server has to be up before
    // this runs. On failure the pointer is null and the destructor has nothing to close.
    ServerKeeper() : display_(XOpenDisplay(nullptr)) {}
    ~ServerKeeper()
    {
        if (display_ != nullptr) {
            XCloseDisplay(display_);
        }
    }
    // A copy would close the same connection a second time.
    ServerKeeper(const ServerKeeper&) = delete;
    ServerKeeper& operator=(const ServerKeeper&) = delete;

private:
    ::Display* display_;
};

} // namespace ZelTest

namespace GPU2Test {

// For the video-mapping GPU library's tests. An X server of the suite's own, the service's EGL display on it, and a
// small context made current on Mesa for each test.
class MesaTest : public ::testing::Test {
public:
    static void SetUpTestSuite()
    {
        // Does something only in AddressSanitizer builds, and has to come before the first context
        // loads the driver.
        ZelTest::KeepGLDriverLoaded();
        display_ = std::make_unique<ZelTest::PrivateDisplay>();
        keeper_ = std::make_unique<ZelTest::ServerKeeper>();
    }
    static void TearDownTestSuite()
    {
        // The connection is closed while its server still runs, hence before the display goes.
        keeper_.reset();
        display_.reset();
    }

protected:
    void SetUp() override
    {
        // A failed ASSERT leaves SetUp at once. googletest then skips the test body but still runs
        // TearDown, so context_ may be null there.
        ASSERT_TRUE(display_->IsRunning());
        bool a = true;
        bool b = true;
        bool c = true;
        ASSERT_EQ(service_.Init(a, b, c), 0);
        // Built on the service's EGL display, so Init has to succeed first.
        context_ = std::make_unique<GPU::EGLProbeContext>(service_.GetEGLDisplay());
        ASSERT_TRUE(context_->IsCurrent());
    }
    void TearDown() override
    {
        // The context goes first, because it was made on the display that the service holds.
        context_.reset();
        service_.Destroy();
    }

    // Static, because googletest makes a new fixture object for each test. Derived fixtures use
    // the same two pointers, and each of their suites fills and empties them again.
    static inline std::unique_ptr<ZelTest::PrivateDisplay> display_;
    static inline std::unique_ptr<ZelTest::ServerKeeper> keeper_;
    GPU::GPUService service_;
    std::unique_ptr<GPU::EGLProbeContext> context_;
};

// A second service whose displays a test scripts, initialised on the suite's X server.
class ScriptedDisplaysTest : public MesaTest {
protected:
    ScriptedDisplaysTest()
    {
        auto provider = std::make_unique<GPU::ScriptedDisplayProvider>();
        // Taken before the move, which leaves provider empty. The test scripts the displays
        // through this pointer, but does not own what it points to.
        provider_ = provider.get();
        scripted_ = std::make_unique<GPU::GPUService>(std::move(provider));
    }
    void SetUp() override
    {
        // The base comes first, as it checks that the X server runs; TearDown goes in the opposite
        // order.
        MesaTest::SetUp();
        bool a = true;
        bool b = true;
        bool c = true;
        ASSERT_EQ(scripted_->Init(a, b, c), 0);
    }
    void TearDown() override
    {
        scripted_->Destroy();
        MesaTest::TearDown();
    }

    GPU::ScriptedDisplayProvider* provider_;
    std::unique_ptr<GPU::GPUService> scripted_;
};

// A concrete renderer that draws nothing and writes down, in order, every
// virtual operation the base class calls; with a context current its
// capabilities are read from the driver.
class RecordingRenderer : public GPU::Renderer {
public:
    // With readCapabilities true, an OpenGL context must be current on the calling thread.
    // Otherwise nothing is asked of the driver, and a test can choose the limits with
    // SetCapabilities.
    explicit RecordingRenderer(GPU::GPUService* service = nullptr, bool readCapabilities = false)
        : Renderer(GPU::kApiOpenGL, service)
    {
        auto capabilities = std::make_unique<GPU::OGLGPUAdapterCapabilities>();
        if (readCapabilities) {
            capabilities->fillCapabilitiesSpecific();
        }
        capabilities_ = std::move(capabilities);
    }

    void SetCapabilities(int32_t maxSize, int32_t samples)
    {
        // One value serves as both width and height limit; the other capabilities keep what they
        // had.
        capabilities_->maxTextureWidth = maxSize;
        capabilities_->maxTextureHeight = maxSize;
        capabilities_->maxMultisampleCount = samples;
    }
    void SetCreateResult(int32_t result, std::string error)
    {
        // Takes effect at the next Create. A renderer from MakeRecordingRenderer has been through
        // Create once already, so a test has to call it again to see the result.
        createResult_ = result;
        createError_ = std::move(error);
    }

    int32_t Create(const GPU::ZEL_GPU_DESC_RENDERER& desc, const GPU::GPULayoutPtr& layout,
                   const GPU::DisplaySettingsPtr& settings) override
    {
        // The base still does its own setup, but its result is dropped for the scripted one. The
        // error text is set afterwards, so that it replaces whatever the base left there. After
        // SetCreateResult(-5, "no device"), Create returns -5 with that text in creationError_.
        Renderer::Create(desc, layout, settings);
        creationError_ = createError_;
        return createResult_;
    }

    void BeginFrame() override { calls.push_back("BeginFrame"); }
    void EndFrame() override { calls.push_back("EndFrame"); }
    // Leaves no entry in calls, and neither do Clear, ResolveResource, UnBindResources, the swap
    // chain lookups or the creation of buffers and meshes.
    int32_t Present() override { return 0; }
    void Clear(uint64_t, const Zel::Vector4D<float>&, float) override {}
    void SetShaderProgram(const std::shared_ptr<GPU::ShaderProgram>& program) override
    {
        calls.push_back(program ? "SetShaderProgram" : "SetShaderProgram(none)");
        // The state is kept up to date as well as the log, so code that reads the current program
        // from it sees the one just set. Without a current state, only the log entry is made.
        if (currentRenderState_) {
            currentRenderState_->shaderProgram = program;
        }
    }
    int32_t SetRenderTarget(gsl::span<GPU::RenderTarget2D* const> targets,
                            const std::shared_ptr<GPU::DepthBuffer>&) override
    {
        // Two targets give "SetRenderTarget(2)" and a renderTargetCount of 2. Which targets they
        // are, and the depth buffer, are not recorded.
        calls.push_back("SetRenderTarget(" + std::to_string(targets.size()) + ")");
        if (currentRenderState_) {
            currentRenderState_->renderTargetCount = static_cast<uint32_t>(targets.size());
        }
        return 0;
    }
    int32_t SetRenderTarget(const std::shared_ptr<GPU::SwapChain>&) override
    {
        // Unlike the overload above, this one leaves renderTargetCount as it was.
        calls.push_back("SetRenderTarget(swap chain)");
        return 0;
    }
    void UnBindRenderTargets() override { calls.push_back("UnBindRenderTargets"); }
    std::shared_ptr<GPU::SwapChain> GetSwapChain(const GPU::DispSet_UniqueIdentifier&) override { return nullptr; }
    std::shared_ptr<GPU::SwapChain> GetFirstActiveSwapChain() override { return nullptr; }
    int32_t SetResource(int slot, GPU::Texture* texture) override
    {
        // Slot 3 gives "SetResource(3)" with a texture and "SetResource(3,none)" with null.
        calls.push_back("SetResource(" + std::to_string(slot) + (texture ? ")" : ",none)"));
        return 0;
    }
    int32_t ResolveResource(GPU::Texture*, GPU::Texture*) override { return 0; }
    int32_t UnBindResources() override { return 0; }
    int32_t SetSamplerState(int slot, GPU::SamplerState state) override
    {
        // States are logged by their packed value, so a test can compare an entry with the value
        // of the state it expects.
        calls.push_back("SetSamplerState(" + std::to_string(slot) + "," + std::to_string(state.value) + ")");
        return 0;
    }
    void SetDepthStencilState(GPU::DepthStencilState state) override
    {
        calls.push_back("SetDepthStencilState(" + std::to_string(state.value) + ")");
    }
    void SetBlendState(GPU::BlendState state) override
    {
        calls.push_back("SetBlendState(" + std::to_string(state.value) + ")");
    }
    void SetRasterizerState(GPU::RasterizerState state) override
    {
        calls.push_back("SetRasterizerState(" + std::to_string(state.value) + ")");
    }
    int32_t SetViewport(const GPU::GPURect& rect) override
    {
        // Only the width is written down, so rectangles that differ in anything else give the same
        // entry.
        calls.push_back("SetViewport(" + std::to_string(rect.width) + ")");
        return 0;
    }
    void internalEraseRenderTarget(GPU::RenderTarget2D*) override { calls.push_back("internalEraseRenderTarget"); }
    void internalEraseDepthBuffer(GPU::DepthBuffer*) override { calls.push_back("internalEraseDepthBuffer"); }
    void ResetDepthStencilState() override { calls.push_back("ResetDepthStencilState"); }
    void ResetBlendState() override { calls.push_back("ResetBlendState"); }
    void ResetRasterizerState() override { calls.push_back("ResetRasterizerState"); }
    void destroyPools() override { calls.push_back("destroyPools"); }
    // Buffers and meshes are the OpenGL ones.
    int32_t CreateVertexBuffer(GPU::InputLayout layout, GPU::ZEL_GPU_DESC_VERTEXBUFFER desc,
                               std::shared_ptr<GPU::VertexBuffer>& out) override
    {
        return GPU::CreateOGLVertexBuffer(this, layout, desc, out);
    }
    int32_t CreateIndexBuffer(GPU::ZEL_GPU_DESC_INDEXBUFFER desc, std::shared_ptr<GPU::IndexBuffer>& out) override
    {
        return GPU::CreateOGLIndexBuffer(this, desc, out);
    }
    int32_t CreateMesh(GPU::InputLayout layout, GPU::ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                       std::shared_ptr<GPU::GPUMesh>& out) override
    {
        // The null index description is what sets this overload apart from the next, which passes
        // one.
        return GPU::CreateOGLMesh(this, layout, vertexDesc, nullptr, out);
    }
    int32_t CreateMesh(GPU::InputLayout layout, GPU::ZEL_GPU_DESC_VERTEXBUFFER vertexDesc,
                       GPU::ZEL_GPU_DESC_INDEXBUFFER indexDesc, std::shared_ptr<GPU::GPUMesh>& out) override
    {
        // indexDesc is this call's own copy, so its address is good only until the call returns.
        return GPU::CreateOGLMesh(this, layout, vertexDesc, &indexDesc, out);
    }

    // Nothing in this class empties the list; clear it before the step under test to see that
    // step's calls alone.
    std::vector<std::string> calls;

private:
    int32_t createResult_ = 0;
    std::string createError_;
};

// Made with Renderer::Create, as the service makes every renderer.
inline boost::intrusive_ptr<RecordingRenderer> MakeRecordingRenderer(bool readCapabilities = false)
{
    // Construction and Create are separate steps: a virtual call made inside the base constructor
    // would not reach the overrides above.
    boost::intrusive_ptr<RecordingRenderer> renderer(new RecordingRenderer(nullptr, readCapabilities));
    // The result is not looked at; a new recorder answers 0 until SetCreateResult changes that.
    renderer->Create(GPU::ZEL_GPU_DESC_RENDERER{}, nullptr, nullptr);
    return renderer;
}

} // namespace GPU2Test
