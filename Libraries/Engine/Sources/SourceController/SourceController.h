#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Renderer/GPUTypes.h"
#include "Renderer/Texture.h"

class MoviePlayer;
class PixelBuffer;
class RenderTargetPool;
class VisualSource;
class VisualSourceFrame;
class VisualSourceWaker;

namespace GPU_OLD {
class BitmapTexture2D;
class Mapping;
class Quad;
class Renderer;
} // namespace GPU_OLD

// Drives one visual source for one layer: the layer's clock for it (position,
// speed, direction, play mode, range, end), frames asked ahead from movie
// players and kept in a short queue with their textures, and the texture to
// show each engine frame, blending two neighbouring movie frames when asked.
// Engine thread only.
class SourceController {
public:
    enum PlayMode : int32_t { kOnce = 0, kLoop = 1, kBounce = 2 };
    static constexpr int32_t kMaxQueueDepth = 3;

    // What the range rule makes of a position.
    struct RangeResult {
        double position = 0.0;
        bool wrapped = false;
        bool ended = false;
        bool bounced = false;
        bool pastRange = false;
        bool reached = false;
    };

    SourceController();
    ~SourceController();

    SourceController(const SourceController&) = delete;
    SourceController& operator=(const SourceController&) = delete;

    bool Init(GPU_OLD::Renderer* renderer, RenderTargetPool* pool);
    // Who wakes the movie's worker for a frame request; null: the request itself.
    void SetWaker(VisualSourceWaker* waker) noexcept { waker_ = waker; }
    // Ends the controller: flushes, frees the frames and stops its source.
    void End();

    void SetPlayer(VisualSource* source);
    VisualSource* GetPlayer() const noexcept { return player_; }
    void SetTimeRange(double start, double in, double out);
    double GetDuration() const noexcept { return duration_; }
    void SetSpeed(float speed);
    float GetSpeed() const noexcept { return speed_; }
    void SetPlayMode(int32_t mode);
    int32_t GetPlayMode() const noexcept { return playMode_; }
    void SetTransportMode(int32_t mode) noexcept { transportMode_ = mode; }
    int32_t GetTransportMode() const noexcept { return transportMode_; }
    void Restart(double position);
    void UpdateTime(const double& now);
    void Update(GPU_OLD::Int2 targetSize);
    void Seek(bool flag, double time);
    GPU_OLD::Texture* GetTexture() const noexcept { return currentTexture_; }
    PixelBuffer* GetBitmap() const noexcept { return currentBitmap_; }
    bool HasEnded() const noexcept { return ended_; }
    bool IsPastRange() const noexcept { return pastRange_; }
    // Frames kept queued ahead, 1 to kMaxQueueDepth; the frame pool grows to it here.
    void SetAccuracy(int32_t depth);
    void SetAccuracyFlag(bool blending) noexcept { blending_ = blending; }
    void SetTimingSource(int32_t source) noexcept { timingSource_ = source; }
    void SetAudioVolume(double volume);
    void SetAudioPan(double pan);
    void ReleaseTexture() { blendTexture_.Reset(); }

    double GetPosition() const noexcept { return position_; }
    int32_t GetDirection() const noexcept { return direction_; }
    double GetFramePeriod() const noexcept { return framePeriod_; }
    size_t GetQueueSize() const noexcept { return queue_.size(); }
    size_t GetFramePoolSize() const noexcept { return framePool_.size(); }
    // Presentation times of the queued frames, oldest first.
    std::vector<double> GetQueuedTimes() const;
    RangeResult ComputeRange(double p) const;

private:
    struct FrameSlot {
        double time = 0.0;
        VisualSourceFrame* frame = nullptr;
        std::unique_ptr<GPU_OLD::BitmapTexture2D> texture;
        bool inUse = false;
    };
    struct FrameRequest {
        bool active = false;
        bool ready = false;
        MoviePlayer* player = nullptr;
        FrameSlot* slot = nullptr;
    };

    bool IsFrameQueued() const;
    MoviePlayer* Movie() const;
    double WrapPosition(double position, double lo, double hi) const;
    void QueueFrames(bool seeking, double time);
    FrameSlot* Allocate();
    // A new free slot in the pool with the player's frame and its texture.
    FrameSlot* AddSlot();
    void FillFramePool();
    void RequestFrame(FrameSlot* slot, double t);
    void ClearRequest();
    void TakeRequest();
    void FlushQueue();
    void DestroyFramePool();
    void Blend(FrameSlot& f0, FrameSlot& f1, double factor, GPU_OLD::Int2 targetSize);
    void StartSource(VisualSource* source);
    void StopSource(VisualSource* source);

    GPU_OLD::Renderer* renderer_ = nullptr;
    RenderTargetPool* pool_ = nullptr;
    VisualSourceWaker* waker_ = nullptr;
    VisualSource* player_ = nullptr;
    // The player as a movie, found once when it is set (null for others).
    MoviePlayer* movie_ = nullptr;
    double duration_ = 0.0;
    double start_ = 0.0;
    double in_ = 0.0;
    double out_ = 0.0;
    float speed_ = 1.0f;
    int32_t playMode_ = kLoop;
    FrameRequest request_;
    double position_ = 0.0;
    double framePeriod_ = 0.0;
    bool ended_ = false;
    bool pastRange_ = false;
    int32_t transportMode_ = 0;
    int32_t direction_ = 0;
    bool blending_ = false;
    bool rangeReached_ = false;
    GPU_OLD::Texture* currentTexture_ = nullptr;
    GPU_OLD::TextureRef blendTexture_;
    PixelBuffer* currentBitmap_ = nullptr;
    std::unique_ptr<GPU_OLD::Mapping> mappingOne_;
    std::unique_ptr<GPU_OLD::Mapping> mappingTwo_;
    std::unique_ptr<GPU_OLD::Quad> surfaceOne_;
    std::unique_ptr<GPU_OLD::Quad> surfaceTwo_;
    int32_t queueDepth_ = 2;
    std::vector<FrameSlot*> queue_;
    std::vector<std::unique_ptr<FrameSlot>> framePool_;
    double lastTime_ = -1.0;
    double lastAudioTrigger_ = -1.0;
    int32_t timingSource_ = 2;
};

// The controllers of the engine's layers, one per source, counted by use.
class SourceControllerService {
public:
    SourceControllerService(GPU_OLD::Renderer* renderer, RenderTargetPool* pool);
    ~SourceControllerService();

    SourceControllerService(const SourceControllerService&) = delete;
    SourceControllerService& operator=(const SourceControllerService&) = delete;

    SourceController* GetController(VisualSource* source, bool* existed);
    SourceController* FindController(VisualSource* source) const;
    void ReleaseController(SourceController* controller);
    void PurgeUnused();
    // The layers that hold the controller; 0 for one the service does not know.
    int32_t GetUseCount(const SourceController* controller) const;
    size_t GetCount() const noexcept { return entries_.size(); }

private:
    struct Entry {
        std::unique_ptr<SourceController> controller;
        int32_t useCount = 0;
    };

    std::map<VisualSource*, Entry> entries_;
    // Set when a use ends: the purge, run every frame, walks the map only then.
    bool released_ = false;
    GPU_OLD::Renderer* renderer_;
    RenderTargetPool* pool_;
    // Wakes the movies' workers for the frame requests of all controllers,
    // so the engine thread pays for one wake-up a frame, not one a layer.
    // Declared last: it goes first, waking what it still holds.
    std::unique_ptr<VisualSourceWaker> waker_;
};
