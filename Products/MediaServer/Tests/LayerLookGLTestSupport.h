/*
 * Runs a single layer element on a small GL target and hands its output back as pixels that tests
 * can compare. A derived fixture owns the element and implements UninitElement; it calls Wire
 * once, then Frame for each picture, and passes the result to ReadAll. The renderer comes from the
 * base fixture, and the pool and context here hold plain pointers to it, which dictates the order
 * of set-up and release.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <vector>

#include "EffectGLTestSupport.h"
#include "EngineTestSupport.h"
#include "Model/RenderLayers/GraphRenderLayers.h"
#include "GPU/RenderTargetPool.h"
#include "Graph/Base/TexturePins.h"
#include "Model/Layer.h"

// One pixel read back, 0..255 per channel.
struct Pixel {
    int r = 0;
    int g = 0;
    int b = 0;
    int a = 0;
};

// Allows 3 steps of difference per channel, so 252 equals 255 but 251 does not. Two pixels that
// both match a third may therefore still differ from each other.
inline bool operator==(const Pixel& x, const Pixel& y)
{
    return std::abs(x.r - y.r) <= 3 && std::abs(x.g - y.g) <= 3 && std::abs(x.b - y.b) <= 3 &&
           std::abs(x.a - y.a) <= 3;
}

inline std::ostream& operator<<(std::ostream& out, const Pixel& p)
{
    return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
}

constexpr Pixel kRed{255, 0, 0, 255};
constexpr Pixel kGreen{0, 255, 0, 255};
constexpr Pixel kBlue{0, 0, 255, 255};
constexpr Pixel kWhite{255, 255, 255, 255};
constexpr Pixel kClear{0, 0, 0, 0};

// A layer element of the chain on the 16 x 16 llvmpipe renderer, fed with a
// picture through a pin and read back from the pin it draws into; the
// layer starts in its neutral look, opaque.
class LayerLookGLTest : public EffectGLTest {
protected:
    void SetUp() override
    {
        // The base goes first because the pool and the context below take its renderer.
        EffectGLTest::SetUp();
        EngineTest::SetNeutralLook(layer_);
        layer_.SetTransparency(1.0F);
        record_.size = {kSide, kSide};
        pool_ = std::make_unique<RenderTargetPool>(renderer_.get(), GPU_OLD::Int2{kSide, kSide});
        context_ = EngineContext{renderer_.get(), pool_.get(), nullptr, 0};
    }

    void ReleaseGPUObjects() override
    {
        // The element lets go while pool and renderer still exist; the pool goes last.
        UninitElement();
        sink_->Disconnect();
        pool_.reset();
    }

    // Uninit of the element under test, before its renderer goes.
    virtual void UninitElement() = 0;

    template <typename Element>
    void Wire(Element& element)
    {
        // The receiving pin is the first argument: the element reads from feed_, and sink_ reads
        // from the element.
        ConnectPins(element.GetInputPin(), feed_);
        ConnectPins(sink_, element.GetOutputPin());
    }

    // One frame of the element at the time: what it hands on.
    template <typename Element>
    GPU_OLD::Texture2D* Frame(Element& element, GPU_OLD::Texture2D* picture, double time = 0.0)
    {
        // The picture must be on the feed before the three frame calls, and the sink is read after
        // them.
        element.ResetState();
        feed_->SetTexture(picture);
        double elapsed = time;
        element.BeforeFrame(elapsed);
        element.ProcessElement();
        element.AfterFrame();
        return sink_->GetTexture();
    }

    // Red, green, blue and white quarters: top-left, top-right, bottom-left,
    // bottom-right.
    GPU_OLD::Texture2D* Quarters()
    {
        auto bitmap = PixelBuffer::Create(kSide, kSide, 3, true);
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                const bool right = x >= kSide / 2;
                const bool bottom = y >= kSide / 2;
                const Pixel p = bottom ? (right ? kWhite : kBlue) : (right ? kGreen : kRed);
                // Rows are stepped by the pitch, which may exceed four bytes times the width.
                uint8_t* q = bitmap->GetData() + y * bitmap->GetPitch() + 4 * x;
                q[0] = static_cast<uint8_t>(p.b);
                q[1] = static_cast<uint8_t>(p.g);
                q[2] = static_cast<uint8_t>(p.r);
                q[3] = static_cast<uint8_t>(p.a);
            }
        }
        auto texture = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer_.get(), bitmap.get(), 0);
        // Taken before the move empties the pointer; the fixture's lists then keep bitmap and
        // texture alive for the caller.
        GPU_OLD::Texture2D* made = texture.get();
        bitmaps_.push_back(std::move(bitmap));
        pictures_.push_back(std::move(texture));
        return made;
    }

    // The target's pixels, row 0 at the top.
    std::vector<Pixel> ReadAll(GPU_OLD::Texture2D* target)
    {
        std::vector<uint8_t> bgra(static_cast<size_t>(kSide * kSide * 4));
        EXPECT_EQ(renderer_->BeginRenderToTexture(target), 0);
        // Reads the target bound by BeginRenderToTexture, so it has to stay ahead of EndRender.
        glReadPixels(0, 0, kSide, kSide, GL_BGRA, GL_UNSIGNED_BYTE, bgra.data());
        renderer_->EndRender();
        std::vector<Pixel> pixels(static_cast<size_t>(kSide * kSide));
        for (int y = 0; y < kSide; ++y) {
            for (int x = 0; x < kSide; ++x) {
                // GL delivers the bottom row first. With a side of 16, y = 0 reads from row 15, at
                // byte 960 + 4 * x, and BGRA is reordered to RGBA.
                const uint8_t* q = bgra.data() + 4 * ((kSide - 1 - y) * kSide + x);
                pixels[static_cast<size_t>(y * kSide + x)] = {q[2], q[1], q[0], q[3]};
            }
        }
        return pixels;
    }

    // Does no range check: x and y must lie in 0..kSide - 1.
    static Pixel At(const std::vector<Pixel>& pixels, int x, int y)
    {
        return pixels[static_cast<size_t>(y * kSide + x)];
    }

    void Set(Layer::Parameter row, float value) { layer_.GetVariable(row).SetValue(value); }

    Layer layer_{false};
    GraphOutputRecord record_;
    GraphOutputRecord* recordPointer_ = &record_;
    std::unique_ptr<RenderTargetPool> pool_;
    EngineContext context_;
    std::shared_ptr<OutputTexturePin> feed_ = std::make_shared<OutputTexturePin>(nullptr);
    std::shared_ptr<InputTexturePin> sink_ = std::make_shared<InputTexturePin>(nullptr);
};
