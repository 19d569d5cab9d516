#pragma once

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "GPU/Renderer/Mesh.h"
#include "GPU/Renderer/OGL/OGLRenderer.h"
#include "GPU/Renderer/ShaderProgram.h"
#include "ZelTest/GPU2Mesa.h"

namespace GPU2Test {

// The position through the current world, view and projection matrices.
inline constexpr const char* kTransformedPositionShader = R"(
attribute vec3 POSITION;
uniform mat4 g_mWorldViewProjection;
void main() { gl_Position = g_mWorldViewProjection * vec4(POSITION, 1.0); }
)";

// The OpenGL renderer on the test's context; it has no swap chains of its own.
class ContextRenderer final : public GPU::OGLRenderer {
public:
    ContextRenderer() : OGLRenderer(GPU::kApiOpenGL, nullptr) {}
    std::shared_ptr<GPU::SwapChain> GetFirstActiveSwapChain() override { return nullptr; }
};

// Created in two steps as the service creates renderers: the base's part
// makes the render state that the OpenGL part binds into.
inline int32_t CreateContextRenderer(boost::intrusive_ptr<ContextRenderer>& out)
{
    out.reset(new ContextRenderer());
    out->Renderer::Create({}, nullptr, nullptr);
    return out->Create({}, nullptr, nullptr);
}

// Position, first and second texture coordinates: 28 bytes.
using DoubleTexCoordVertex = std::array<float, 7>;

// A small render target bound for drawing, read back after the draw.
class MesaDrawTest : public MesaTest {
protected:
    static constexpr int kSize = 8;

    void SetUp() override
    {
        MesaTest::SetUp();
        renderer_ = MakeRecordingRenderer(true);
        GPU::ZEL_GPU_DESC_TEXTURE desc;
        desc.width = kSize;
        desc.height = kSize;
        ASSERT_EQ(renderer_->CreateRenderTarget(desc, &target_), 0);
        fbo_ = std::make_unique<GPU::OGLFBO>();
        fbo_->colorTargetCount = 1;
        fbo_->colorTargets[0] = target_;
        ASSERT_EQ(fbo_->Create(), 0);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_->glFramebuffer);
        glViewport(0, 0, kSize, kSize);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    void TearDown() override
    {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        fbo_.reset();
        if (target_ != nullptr) {
            target_->Release();
        }
        renderer_.reset();
        MesaTest::TearDown();
    }

    std::vector<uint8_t> ReadPixels() const
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
    // Bottom-left origin, as the driver reads.
    static const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return pixels.data() + (static_cast<size_t>(y) * kSize + x) * 4;
    }

    // Two triangles over the whole target, uploaded; second texture coordinates (1, 0).
    std::shared_ptr<GPU::GPUMesh> FullQuad(const std::shared_ptr<GPU::ShaderProgram>& /*program*/)
    {
        std::shared_ptr<GPU::GPUMesh> mesh;
        EXPECT_EQ(renderer_->CreateMesh(GPU::layoutDoubleTexCoord, {6, 0}, mesh), 0);
        const std::array<DoubleTexCoordVertex, 6> vertices = {{
            {-1, -1, 0, 0, 1, 1, 0},
            {1, -1, 0, 0, 1, 1, 0},
            {1, 1, 0, 0, 1, 1, 0},
            {-1, -1, 0, 0, 1, 1, 0},
            {1, 1, 0, 0, 1, 1, 0},
            {-1, 1, 0, 0, 1, 1, 0},
        }};
        std::memcpy(mesh->GetVertexBuffer()->GetData(), vertices.data(), sizeof(vertices));
        mesh->GetVertexBuffer()->UpdateBuffer();
        return mesh;
    }

    boost::intrusive_ptr<RecordingRenderer> renderer_;
    GPU::RenderTarget2D* target_ = nullptr;
    std::unique_ptr<GPU::OGLFBO> fbo_;
};

} // namespace GPU2Test
