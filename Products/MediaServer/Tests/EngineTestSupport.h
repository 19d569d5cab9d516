#pragma once

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Model/Layer.h"
#include "Model/MediaLibrary.h"
#include "Model/MediaLibraryFolder.h"
#include "Model/QoxPreferencesAdapter.h"
#include "Model/RenderLayers/RenderLayerManager.h"
#include "Pointers/ZelSingleton.h"
#include "Renderer/Texture.h"
#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "System/PixelBuffer.h"
#include "ZelTest/BgraPixels.h"
#include "ZelTest/LayerLook.h"
#include "ZelTest/TestMoviePlayer.h"
#include "ZoneSourceStandIn.h"

namespace EngineTest {

// One pixel in memory order.
using Colour = ZelTest::Bgra;

// A deterministic visual: one colour over its whole picture. A still image
// keeps its colour and makes its own texture; a movie (kind 1) is played
// through the controller's frame queue, a frame every tenth of a second, and
// shows the time it was decoded at in tenths of a second in the red channel,
// so the picture tells the position it was asked for. A still image may have
// a size of its own, claim an alpha channel and paint its top half in a
// second colour, which shows which way up it lands.
class TestVisual : public MoviePlayer {
public:
    static constexpr double kFrameDuration = 0.1;

    TestVisual(int kind, double duration, Colour colour, int width = kSide, int height = kSide)
        : MoviePlayer(L"", {})
        , kind_(kind)
        , colour_(colour)
        , width_(width)
        , height_(height)
    {
        SetDuration(duration);
    }

    int GetKind() override { return kind_; }
    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    bool HasAlpha() override { return hasAlpha; }
    PixelBuffer* GetBitmap() override { return bitmap_.get(); }
    double GetFrameDuration() override { return kFrameDuration; }
    double GetDecodedTime() override { return decodedTime_; }
    VisualSourceFrame* AcquireFrame() override { return ZelTest::MakeBitmapFrame(kSide, kSide); }
    void ReleaseFrame(VisualSourceFrame* frame) override { ZelTest::ReleaseBitmapFrame(frame); }
    void SeekTo(double seconds) override
    {
        ++frameRequests;
        decodedTime_ = seconds;
        if (VisualSourceFrame* frame = GetDestinationFrame(); frame != nullptr && frame->bitmap != nullptr) {
            Colour colour = colour_;
            colour.r = static_cast<uint8_t>(std::lround(std::fmin(std::fmax(seconds * 10.0, 0.0), 255.0)));
            Fill(*frame->bitmap, colour, kSide, kSide);
        }
    }
    GPU_OLD::BitmapTexture2D* GetTexture(GPU_OLD::Renderer* renderer) override
    {
        ++textureRequests;
        if (onTexture) {
            onTexture();
        }
        if (renderer == nullptr) {
            return nullptr;
        }
        if (!texture_) {
            bitmap_ = PixelBuffer::Create(width_, height_, 3, true);
            Fill(*bitmap_, colour_, width_, height_);
            if (top.has_value()) {
                Fill(*bitmap_, *top, width_, height_ / 2);
            }
            if (quarters.has_value()) {
                for (int y = 0; y < height_; ++y) {
                    for (int x = 0; x < width_; ++x) {
                        const Colour& c = (*quarters)[(y < height_ / 2 ? 0 : 2) + (x < width_ / 2 ? 0 : 1)];
                        std::memcpy(bitmap_->GetData() + y * bitmap_->GetPitch() + x * 4, &c, 4);
                    }
                }
            }
            texture_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer, bitmap_.get(), 0);
        }
        return texture_.get();
    }
    // The GPU side goes with the renderer's context current.
    void DropTexture() { texture_.reset(); }
    // The position the controller last asked the movie for.
    double GetTime() { return GetPosition(); }

    // Still images: textures asked for; movies: frames decoded.
    std::atomic<int> textureRequests{0};
    std::atomic<int> frameRequests{0};
    std::function<void()> onTexture;
    bool hasAlpha = false;
    std::optional<Colour> top;
    // Top left, top right, bottom left, bottom right: which way round it lands.
    std::optional<std::array<Colour, 4>> quarters;

private:
    static constexpr int kSide = 8;

    static void Fill(PixelBuffer& bitmap, Colour colour, int width, int height)
    {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = bitmap.GetData() + y * bitmap.GetPitch();
            for (int x = 0; x < width; ++x) {
                row[x * 4 + 0] = colour.b;
                row[x * 4 + 1] = colour.g;
                row[x * 4 + 2] = colour.r;
                row[x * 4 + 3] = colour.a;
            }
        }
    }

    int kind_;
    Colour colour_;
    int width_;
    int height_;
    double decodedTime_ = 0.0;
    std::unique_ptr<PixelBuffer> bitmap_;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> texture_;
};

// A media-library folder whose slots the test fills.
class TestFolder : public MediaLibraryFolder {
public:
    TestFolder()
        : MediaLibraryFolder(L"Test", 0, false)
    {
    }
    bool Load() override { return true; }
    bool ReleaseSources() override { return true; }
    void Put(int32_t slot, VisualSource* source) { ASSERT_TRUE(SetSlot(slot, source)); }
};

// Installs a media library with folder 1 holding the given visuals in slots
// 1, 2, ...; removes it again.
class ScopedMediaLibrary {
public:
    explicit ScopedMediaLibrary(const std::vector<VisualSource*>& visuals)
    {
        auto library = std::make_shared<MediaLibrary>(nullptr);
        auto folder = std::make_unique<TestFolder>();
        for (size_t i = 0; i < visuals.size(); ++i) {
            folder->Put(static_cast<int32_t>(i + 1), visuals[i]);
        }
        library->InstallFolder(1, std::move(folder));
        Zel::Singleton<MediaLibrary>::instance_ = library;
    }
    ~ScopedMediaLibrary() { Zel::Singleton<MediaLibrary>::instance_.reset(); }
};

using ZelTest::SetNeutralLook;

// Makes the layer show slot `slot` of folder 1 (0: nothing), fully opaque,
// in its neutral look.
inline void Show(Layer& layer, int slot)
{
    SetNeutralLook(layer);
    layer.GetVariable(Layer::kVisualLibrary).SetValue(1.0F / 255.0F);
    layer.GetVariable(Layer::kVisualFile).SetValue(static_cast<float>(slot) / 255.0F);
    layer.SetTransparency(slot > 0 ? 1.0F : 0.0F);
}

// Plays the integration client for a render-layer manager: the zones it
// publishes reach the manager through the client's zone notices, as the
// mapping's zones do in the program.
class ZoneFeed {
public:
    explicit ZoneFeed(RenderLayerManager& manager)
    {
        preferences_.Init();
        manager.Attach(&source_, nullptr, &preferences_);
    }

    // A zone of that size joins the mapping.
    void Add(uint32_t id, const wchar_t* name, int32_t width, int32_t height)
    {
        std::vector<QOX_IPC_DATA::RenderZoneInfo> zones = source_.zones;
        zones.push_back(ZoneSourceStandIn::Zone(id, name, width, height));
        source_.Publish(std::move(zones));
    }

    // The zone leaves the mapping.
    void Remove(uint32_t id)
    {
        std::vector<QOX_IPC_DATA::RenderZoneInfo> zones = source_.zones;
        std::erase_if(zones, [id](const QOX_IPC_DATA::RenderZoneInfo& zone) { return zone.zoneId == id; });
        source_.Publish(std::move(zones));
    }

    ZoneSourceStandIn& Source() noexcept { return source_; }

private:
    QoxPreferencesAdapter preferences_;
    ZoneSourceStandIn source_;
};

} // namespace EngineTest
