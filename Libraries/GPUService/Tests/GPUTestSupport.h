#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "Renderer/Renderer.h"
#include "Renderer/platform_specific/OGL/GLContext.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Renderer/platform_specific/OGL/RendererOGL.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "System/PixelBuffer.h"
#include "ZelTest/BgraPixels.h"
#include "System/SingletonRegistry.h"

namespace GPUTest {

using ZelTest::Bgra;
using ZelTest::PixelOf;

// A BGRA bitmap whose four quadrants have distinct colours and whose top-left
// pixel is marked, so a flip or a mirror shows.
inline std::unique_ptr<PixelBuffer> QuadrantBitmap(int width, int height)
{
    auto bitmap = PixelBuffer::Create(width, height, 3, true);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint8_t* p = bitmap->GetData() + y * bitmap->GetPitch() + x * 4;
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            p[0] = bottom ? 200 : 10;
            p[1] = right ? 180 : 20;
            p[2] = (right != bottom) ? 160 : 30;
            p[3] = 255;
        }
    }
    uint8_t* first = bitmap->GetData();
    first[0] = 1;
    first[1] = 2;
    first[2] = 3;
    return bitmap;
}

// Expects the read-back pixels (bottom row first) to show the bitmap upright:
// its row 0 in the last row read.
inline void ExpectUpright(const std::vector<Bgra>& pixels, const PixelBuffer& bitmap)
{
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    ASSERT_EQ(pixels.size(), static_cast<size_t>(width * height));
    auto at = [&](int x, int row) { return pixels[static_cast<size_t>(row * width + x)]; };
    // The corners one by one, then every pixel.
    EXPECT_EQ(at(0, height - 1), PixelOf(bitmap, 0, 0));
    EXPECT_EQ(at(width - 1, height - 1), PixelOf(bitmap, width - 1, 0));
    EXPECT_EQ(at(0, 0), PixelOf(bitmap, 0, height - 1));
    EXPECT_EQ(at(width - 1, 0), PixelOf(bitmap, width - 1, height - 1));
    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            wrong += at(x, height - 1 - y) == PixelOf(bitmap, x, y) ? 0 : 1;
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The bound frame buffer's pixels as glReadPixels gives them: bottom row first.
inline std::vector<Bgra> ReadPixels(int width, int height)
{
    std::vector<Bgra> pixels(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

// Level 0 of a 2D texture, bottom row first.
inline std::vector<Bgra> ReadTexture(uint32_t name, int width, int height)
{
    std::vector<Bgra> pixels(static_cast<size_t>(width) * height);
    glBindTexture(GL_TEXTURE_2D, name);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return pixels;
}

// A GPU service and an off-screen renderer of the size; the registry of
// singletons is emptied afterwards.
class OffscreenRendererTest : public testing::Test {
protected:
    static constexpr int kWidth = 64;
    static constexpr int kHeight = 32;

    void SetUp() override
    {
        bool a = true;
        bool b = true;
        bool c = true;
        ASSERT_EQ(CreateGPUService(a, b, c), 0);
        service_ = GPU_OLD::Service::Get();
        renderer_ = service_->CreateRenderer(nullptr, {kWidth, kHeight}, GPU_OLD::RendererOptions{});
        ASSERT_NE(renderer_, nullptr);
    }

    void TearDown() override
    {
        renderer_.reset();
        GPU_OLD::Service::Release();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    GPU_OLD::Service* service_ = nullptr;
    std::unique_ptr<GPU_OLD::Renderer> renderer_;
};

// Holds the renderer's context current for checks made outside its frames.
class RendererContext {
public:
    explicit RendererContext(GPU_OLD::Renderer& renderer)
        : current_(static_cast<GPU_OLD::RendererOGL&>(renderer).GetMainContext())
    {
    }

private:
    GPU_OLD::ScopedCurrentContext current_;
};

} // namespace GPUTest
