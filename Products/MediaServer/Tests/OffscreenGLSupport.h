#pragma once

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "GPU/RenderTargetPool.h"
#include "ProjectTestFixture.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/GPUService.h"
#include "System/PixelBuffer.h"
#include "System/SingletonRegistry.h"
#include "System/SysTime.h"
#include "ZelTest/BgraPixels.h"
#include "ZelTest/OffscreenGPU.h"

namespace OffscreenGL {

// A render target's pixels, top row first; empty when it cannot be bound.
// Inside a frame, outside any pass.
inline std::vector<ZelTest::Bgra> ReadTopFirst(GPU_OLD::Renderer& renderer, GPU_OLD::Texture2D* target)
{
    std::vector<ZelTest::Bgra> pixels;
    if (target == nullptr || renderer.BeginRenderToTexture(target) != 0) {
        return pixels;
    }
    const int width = target->GetWidth();
    const int height = target->GetHeight();
    std::vector<ZelTest::Bgra> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());
    renderer.EndRender();
    // The target's top row is the last one read.
    for (int y = height - 1; y >= 0; --y) {
        pixels.insert(pixels.end(), rows.begin() + y * width, rows.begin() + (y + 1) * width);
    }
    return pixels;
}

// A picture whose red channel rises with u (255 u at each pixel's centre)
// over full green, so a pixel shown tells what part of it lies there.
inline std::unique_ptr<PixelBuffer> RisingRedPicture(int width, int height)
{
    auto bitmap = PixelBuffer::Create(width, height, 3, true);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->GetData() + y * bitmap->GetPitch() + 4 * x;
            p[0] = 0;
            p[1] = 255;
            p[2] = static_cast<uint8_t>(std::lround(255.0 * (x + 0.5) / width));
            p[3] = 255;
        }
    }
    return bitmap;
}

// A clock that stands still.
class FixedClock final : public SysTime {
public:
    int64_t GetMilliseconds() override { return 5000; }
};

} // namespace OffscreenGL

// The project over an off-screen renderer of Width x Height and a
// render-target pool of that size, for a graph element on its own. The
// test's GPU objects go in ReleaseGPUObjects, inside the last frame, before
// the pool.
template <int Width, int Height>
class OffscreenElementTest : public ProjectTestBase {
protected:
    static constexpr int kWidth = Width;
    static constexpr int kHeight = Height;

    void SetUp() override
    {
        ProjectTestBase::SetUp();
        renderer_ = ZelTest::MakeOffscreenRenderer({kWidth, kHeight});
        ASSERT_NE(renderer_, nullptr);
        renderer_->BeginFrame();
        pool_ = std::make_unique<RenderTargetPool>(renderer_.get(), GPU_OLD::Int2{kWidth, kHeight});
        renderer_->EndFrame();
    }

    void TearDown() override
    {
        if (renderer_) {
            renderer_->BeginFrame();
            ReleaseGPUObjects();
            pool_.reset();
            renderer_->EndFrame();
        }
        renderer_.reset();
        GPU_OLD::Service::Release();
        ProjectTestBase::TearDown();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    virtual void ReleaseGPUObjects() {}

    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    std::unique_ptr<RenderTargetPool> pool_;
};
