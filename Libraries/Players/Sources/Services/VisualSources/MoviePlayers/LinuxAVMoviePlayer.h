#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "Services/VisualSources/MoviePlayers/MoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/ZEL_AV_Player.h"
#include "Services/VisualSources/VisualSourceService.h"

namespace GPU_OLD {
class GLContext;
class Renderer;
class Texture2DOGL;
} // namespace GPU_OLD

// The user frame of the movie player: a view of a ring slot's pixels
// (bitmap delivery) or the player's delivery texture.
class LinuxAVFrame final : public VisualSourceFrame {
public:
    LinuxAVFrame() = default;
    ~LinuxAVFrame() override;

    AVFrameDescriptor bitmapDescriptor;
    AVFrameDescriptor textureDescriptor;
    bool holdsPixelBufferSlot = false;
    bool holdsTextureSlot = false;
};

// The second movie player: reads the file sequentially, keeps two pictures
// ahead at most, and delivers each picture either uploaded into a texture of
// its own in the context the composition service shares with the engine's
// renderer, or as a view of the ring slot's pixels (snapshots, or without a
// renderer).
class LinuxAVMoviePlayer : public MoviePlayer, public VisualSourceFrameObserver {
public:
    explicit LinuxAVMoviePlayer(const wchar_t* fileName = L"", const FileDigest& digest = {});
    LinuxAVMoviePlayer(const LinuxAVMoviePlayer&) = delete;
    LinuxAVMoviePlayer& operator=(const LinuxAVMoviePlayer&) = delete;
    ~LinuxAVMoviePlayer() override;

    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    bool HasAlpha() override { return alpha_; }
    PixelBuffer* GetBitmap() override { return nullptr; }
    VisualSourceFrame* AcquireFrame() override;
    void ReleaseFrame(VisualSourceFrame* frame) override;
    bool UsesWorkerThread() override { return true; }
    PixelBuffer* GetSnapshot(float position) override;
    const wchar_t* GetTypeName() override { return L"AV Fondation Player"; }
    bool UsesClientStorage() override { return false; }
    void UseFrameBitmaps() override { textureMode_ = false; }
    bool HasFrameTextures() override { return textureMode_; }
    bool Init() override;
    void Uninit() override;
    bool DoStart() override;
    void DoStop() override;
    void Lock() override { frameLock_.lock(); }
    void Unlock() override { frameLock_.unlock(); }
    double GetFrameDuration() override { return frameDuration_; }
    double GetDecodedTime() override { return frameTime_; }
    void ReleaseFrameHold(VisualSourceFrame* frame) override;
    void SeekTo(double seconds) override { DeliverAt(seconds); }

    virtual void OnClock() { SyncAudioClock(); }
    virtual bool InitBody();
    virtual bool StartBody();
    virtual void StopBody();
    virtual void UninitBody();
    virtual void DeliverAt(double seconds);
    virtual void SyncAudioClock() {}

    void FrameDone() override { SyncAudioClock(); }

    // Called by the composition service only, from any thread.
    bool SetRenderer(GPU_OLD::Renderer* renderer);
    void SetSharedContext(GPU_OLD::GLContext* context);
    void ClearRenderer();

    GPU_OLD::Renderer* GetRenderer() const;
    GPU_OLD::GLContext* GetSharedContext() const;

    // What tests and the benchmark read.
    const ZEL_AV_Player* GetWrapper() const noexcept { return player_.get(); }
    // The GL name of the delivery texture, 0 before the first texture delivery.
    unsigned GetDeliveryTextureName() const noexcept { return textureName_; }

protected:
    ZEL_AV_Player* Wrapper() const noexcept { return player_.get(); }

    AVAudioSetUp audioSetUp_;

private:
    void DeliverTexture(LinuxAVFrame* frame, double seconds);
    void DeliverBitmap(LinuxAVFrame* frame, double seconds);
    bool EnsureTexture(GPU_OLD::Renderer* renderer, GPU_OLD::GLContext* context);
    void DeleteTextures();
    void ReleaseHeldSlots(LinuxAVFrame* frame);

    std::wstring fileName_;
    std::unique_ptr<ZEL_AV_Player> player_;
    int width_ = 0;
    int height_ = 0;
    bool alpha_ = false;
    double frameDuration_ = 0.0;
    double frameTime_ = 0.0;
    bool textureMode_ = true;
    unsigned textureName_ = 0;
    GPU_OLD::GLContext* textureContext_ = nullptr;
    std::unique_ptr<GPU_OLD::Texture2DOGL> texture_;
    LinuxAVFrame* userFrame_ = nullptr;
    bool registered_ = false;
    mutable std::mutex rendererLock_;
    GPU_OLD::Renderer* renderer_ = nullptr;
    GPU_OLD::GLContext* sharedContext_ = nullptr;
    std::mutex frameLock_;
    std::unique_ptr<PixelBuffer> snapshot_;
    float snapshotPosition_ = -1.0f;
};
