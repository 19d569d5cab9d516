#pragma once

#include <cstdint>

#include "Renderer/GPUTypes.h"
#include "Renderer/Texture.h"

class RenderTargetPool;
class VisualSource;
namespace GPU_OLD {
class Renderer;
}

// Drives one visual's playback for the layers that show it: its position in
// seconds, the range rules of its play mode and its frame texture.
class SourceController {
public:
    enum PlayMode : int32_t { kOnce = 0, kLoop = 1, kBackAndForth = 2 };

    SourceController(GPU_OLD::Renderer* renderer, RenderTargetPool* pool) noexcept;

    SourceController(const SourceController&) = delete;
    SourceController& operator=(const SourceController&) = delete;

    void SetPlayer(VisualSource* visual);
    VisualSource* GetPlayer() const noexcept { return visual_; }
    // The length of the bound visual in seconds.
    double GetPosition() const noexcept { return length_; }
    double GetTime() const noexcept { return position_; }
    void SetTimeRange(double start, double loopBegin, double loopEnd) noexcept;
    bool HasEnded() const noexcept { return ended_; }
    bool IsPastRange() const noexcept { return pastRange_; }
    void Restart(double time) noexcept;
    void SetSpeed(float speed) noexcept { speed_ = speed; }
    float GetSpeed() const noexcept { return speed_; }
    void SetPlayMode(int32_t mode) noexcept { playMode_ = mode; }
    int32_t GetPlayMode() const noexcept { return playMode_; }
    void SetTransportMode(int32_t flag) noexcept { transportMode_ = flag; }
    int32_t GetTransportMode() const noexcept { return transportMode_; }
    void SetAccuracyFlag(int32_t flag) noexcept { accuracyFlag_ = flag; }
    void SetAccuracy(int32_t accuracy) noexcept { accuracy_ = accuracy; }
    int32_t GetAccuracy() const noexcept { return accuracy_; }
    void SetTimingSource(int32_t source) noexcept { timingSource_ = source; }
    void SetAudioVolume(float volume) noexcept { volume_ = volume; }
    float GetAudioVolume() const noexcept { return volume_; }
    void SetAudioPan(float pan) noexcept { pan_ = pan; }

    // Moves the position on by the time passed since the last update, times
    // the speed, and applies the play mode's range rules.
    void UpdateTime(double time, int32_t flag);
    // Makes the frame texture of the current position.
    void Update(GPU_OLD::Int2 size);
    GPU_OLD::Texture2D* GetTexture() const noexcept { return static_cast<GPU_OLD::Texture2D*>(texture_.Get()); }
    void ReleaseTexture() noexcept { texture_.Reset(); }
    // Prepares the next frame; nothing once ended.
    void Seek(GPU_OLD::Int2 size, double time);

private:
    void ApplyRange() noexcept;

    GPU_OLD::Renderer* renderer_;
    RenderTargetPool* pool_;
    VisualSource* visual_ = nullptr;
    double length_ = 0.0;
    double start_ = 0.0;
    double loopBegin_ = 0.0;
    double loopEnd_ = 0.0;
    double position_ = 0.0;
    double lastUpdate_ = -1.0;
    float speed_ = 1.0F;
    float direction_ = 1.0F;
    int32_t playMode_ = kLoop;
    int32_t transportMode_ = 0;
    int32_t accuracyFlag_ = 0;
    int32_t accuracy_ = 1;
    int32_t timingSource_ = 0;
    float volume_ = 0.0F;
    float pan_ = 0.5F;
    bool ended_ = false;
    bool pastRange_ = false;
    GPU_OLD::TextureRef texture_;
};
