/*
 * Sets up a renderer for effect tests and carries colours to the GPU and back. A test's colours
 * become bytes in a bitmap, the bitmap a texture, a processor draws that into a render target, and
 * the target is read back as Rgba values. The fixture owns the pictures and targets; the raw
 * pointers it hands out hold until TearDown, which releases GPU objects before the renderer and
 * the renderer before its service.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "EffectFakes.h"
#include "GPU/GPUResourceService.h"
#include "Renderer/Renderer.h"
#include "Renderer/Texture.h"
#include "Renderer/platform_specific/OGL/GLHeaders.h"
#include "Service/GPULevelService.h"
#include "Service/platform_specific/OGL/ServiceOGL.h"
#include "System/Path.h"
#include "System/PixelBuffer.h"
#include "System/WideText.h"
#include "System/ZelResourcesService.h"
#include "ZelTest/GLDriver.h"

// The engine's shared GPU resources on a renderer, for the test's scope.
class GPUResourceServiceScope {
public:
    // The renderer must outlive this scope, whose destructor releases the resources created on it.
    explicit GPUResourceServiceScope(GPU_OLD::Renderer* renderer)
    {
        GPUResourceService::Install(std::make_shared<GPUResourceService>());
        GPUResourceService::Get()->CreateResources(renderer);
    }
    ~GPUResourceServiceScope()
    {
        // The resources go first, while Get still reaches the installed service.
        GPUResourceService::Get()->ReleaseResources();
        GPUResourceService::Release();
    }
    // A copy would release the one shared service a second time.
    GPUResourceServiceScope(const GPUResourceServiceScope&) = delete;
    GPUResourceServiceScope& operator=(const GPUResourceServiceScope&) = delete;
};

// One colour, 0..1 per channel.
struct Rgba {
    float r = 0.0F;
    float g = 0.0F;
    float b = 0.0F;
    // Opaque unless given, so a colour written with three values has alpha 1.
    float a = 1.0F;
};

// A 16 x 16 renderer on llvmpipe with the shaders' folder as "shaders:", the
// machine's GPU level forced, and helpers to make pictures and read targets,
// over a fixture of singletons (EffectsTest or one that extends it).
template <typename Base>
class EffectGLTestOf : public Base {
protected:
    static constexpr int kSide = 16;

    void SetUp() override
    {
        // The base comes first because it installs the singletons that the rest builds on.
        Base::SetUp();
        ZelTest::KeepGLDriverLoaded();
        Path::SetAlias(L"shaders", Utf8ToWide(std::string(ZEL_SHADERS_DIR)));
        ZelResourcesService::Install(std::make_shared<ZelResourcesService>());
        service_.emplace();
        renderer_ = service_->CreateRenderer(nullptr, {kSide, kSide}, GPU_OLD::RendererOptions{});
        // A failed assertion here leaves only this function: the test body is skipped, but
        // TearDown still runs, which is why it checks renderer_ for null.
        ASSERT_NE(renderer_, nullptr);
        ASSERT_TRUE(renderer_->IsValid());
        renderer_->BeginFrame();
    }

    void TearDown() override
    {
        if (renderer_ != nullptr) {
            renderer_->EndFrame();
        }
        // Processors and other objects of the derived test go first, then pictures and targets,
        // while the renderer they were made on still exists.
        ReleaseGPUObjects();
        pictures_.clear();
        targets_.clear();
        renderer_.reset();
        service_.reset();
        // Keeps a level forced by this test from staying in force for the next.
        GPULevelService::Instance()->ForceLevel(GPULevelService::kNotSupported);
        ZelResourcesService::Release();
        Base::TearDown();
        SingletonRegistry::GetInstance()->RemoveAll(true);
    }

    // For GPU objects of the test that must go before the renderer.
    virtual void ReleaseGPUObjects() {}

    static void SetLevel(uint8_t level) { GPULevelService::Instance()->ForceLevel(level); }

    // Rounds to the nearest byte: 0.2 gives 51 and 0.5 gives 128. The value must lie in 0..1, as
    // converting a float that does not fit the byte is undefined.
    static uint8_t Byte(float value) { return static_cast<uint8_t>(value * 255.0F + 0.5F); }

    GPU_OLD::Texture2D* Picture(const Rgba& colour)
    {
        return PictureOf([&](int, int) { return colour; });
    }

    // A picture of kSide x kSide whose pixel at column x and row y (0 at the
    // top) has the colour given.
    template <typename ColourAt>
    GPU_OLD::Texture2D* PictureOf(ColourAt&& colourAt)
    {
        auto bitmap = PixelBuffer::Create(kSide, kSide, 3, true);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const Rgba colour = colourAt(x, y);
                // Rows are stepped by the pitch, which need not equal 4 x kSide. The bytes are in
                // the order blue, green, red, alpha.
                uint8_t* p = bitmap->GetData() + y * bitmap->GetPitch() + 4 * x;
                p[0] = Byte(colour.b);
                p[1] = Byte(colour.g);
                p[2] = Byte(colour.r);
                p[3] = Byte(colour.a);
            }
        }
        auto texture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), 0);
        GPU_OLD::Texture2D* made = texture.get();
        // Moving the owners leaves the objects where they are, so the pointer taken above stays
        // valid as the vectors grow. TearDown does not clear bitmaps_, so a bitmap outlives its
        // texture.
        bitmaps_.push_back(std::move(bitmap));
        pictures_.push_back(std::move(texture));
        return made;
    }

    // Without an argument the target starts opaque black. A test that expects nothing to be drawn
    // should pass a colour it can recognise.
    GPU_OLD::RenderTarget2D* Target(const Rgba& clear = {})
    {
        targets_.push_back(
            GPU_OLD::RenderTarget2D::Create(renderer_.get(), {kSide, kSide}, GPU_OLD::TEXTURE_BGRA8, "test"));
        GPU_OLD::RenderTarget2D* target = targets_.back().get();
        renderer_->BeginRenderToTexture(target);
        renderer_->Clear({clear.r, clear.g, clear.b, clear.a});
        renderer_->EndRender();
        return target;
    }

    // The centre pixel of a target, 0..1 per channel.
    Rgba Read(GPU_OLD::RenderTarget2D* target)
    {
        uint8_t bgra[4] = {};
        renderer_->BeginRenderToTexture(target);
        // GL counts rows from the bottom, so its row 8 is row 7 of ReadAll, one above the row 8
        // that counts from the top. On a flat picture the two agree.
        glReadPixels(kSide / 2, kSide / 2, 1, 1, GL_BGRA, GL_UNSIGNED_BYTE, bgra);
        renderer_->EndRender();
        return {bgra[2] / 255.0F, bgra[1] / 255.0F, bgra[0] / 255.0F, bgra[3] / 255.0F};
    }

    // The whole target, its top row first.
    std::vector<Rgba> ReadAll(GPU_OLD::RenderTarget2D* target)
    {
        // Rows of 4-byte pixels take 64 bytes, a multiple of every pack alignment GL allows, so no
        // padding is added.
        std::vector<uint8_t> bgra(static_cast<size_t>(4 * kSide * kSide));
        renderer_->BeginRenderToTexture(target);
        glReadPixels(0, 0, kSide, kSide, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
        renderer_->EndRender();
        std::vector<Rgba> pixels(static_cast<size_t>(kSide * kSide));
        for (int row = 0; row < kSide; ++row) {
            for (int x = 0; x < kSide; ++x) {
                // Turns the rows over: row 0 comes from GL's row 15, which starts at byte 960.
                const uint8_t* p = bgra.data() + 4 * ((kSide - 1 - row) * kSide + x);
                pixels[static_cast<size_t>(row * kSide + x)] = {p[2] / 255.0F, p[1] / 255.0F, p[0] / 255.0F,
                                                                p[3] / 255.0F};
            }
        }
        return pixels;
    }

    static Rgba At(const std::vector<Rgba>& pixels, int x, int y)
    {
        // There is no range check, so x and y must lie in 0..kSide - 1.
        return pixels[static_cast<size_t>(y * kSide + x)];
    }

    // What a picture of these bytes holds, as the GPU reads it.
    static Rgba Quantised(const Rgba& colour)
    {
        // An expected 0.5 becomes 128 / 255, about 0.502, which keeps the rounding of the input
        // out of a test's tolerance.
        return {Byte(colour.r) / 255.0F, Byte(colour.g) / 255.0F, Byte(colour.b) / 255.0F, Byte(colour.a) / 255.0F};
    }

    // Members are destroyed in reverse order, so textures and targets go before the renderer, and
    // the renderer before the service, even without TearDown.
    std::optional<GPU_OLD::ServiceOGL> service_;
    std::unique_ptr<GPU_OLD::Renderer> renderer_;
    std::vector<std::unique_ptr<PixelBuffer>> bitmaps_;
    std::vector<std::unique_ptr<GPU_OLD::BitmapTexture2D>> pictures_;
    std::vector<std::unique_ptr<GPU_OLD::RenderTarget2D>> targets_;
};

// Alpha is not compared and needs its own check. Both colours are evaluated once into locals, and
// a braced colour must be put in parentheses, or its commas would split it into several macro
// arguments.
#define EXPECT_RGB_NEAR(actual, expected, tolerance)                                                                   \
    do {                                                                                                               \
        const Rgba actual_ = (actual);                                                                                 \
        const Rgba expected_ = (expected);                                                                             \
        EXPECT_NEAR(actual_.r, expected_.r, tolerance);                                                                \
        EXPECT_NEAR(actual_.g, expected_.g, tolerance);                                                                \
        EXPECT_NEAR(actual_.b, expected_.b, tolerance);                                                                \
    } while (false)
