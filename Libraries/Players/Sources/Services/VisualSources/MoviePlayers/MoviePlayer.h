#pragma once

#include <atomic>
#include <memory>
#include <string>

#include "Services/VisualSources/VisualSource.h"

// The base of time-based players: the movie clock the source controller
// drives, the asynchronous frame request and the shared snapshot logic.
class MoviePlayer : public VisualSource {
public:
    MoviePlayer(const wchar_t* fileName, const FileDigest& digest);
    ~MoviePlayer() override;

    void SetRequestedPosition(double position) noexcept { requestedPosition_ = position; }
    double GetRequestedPosition() const noexcept { return requestedPosition_; }
    // Makes the frame the decode destination and triggers the worker, whose
    // wake-up the waker delivers when one is given.
    void RequestFrame(VisualSourceFrame* frame, VisualSourceWaker* waker = nullptr);
    void SetPlaybackSpeed(float speed) noexcept { playbackSpeed_ = speed; }
    float GetPlaybackSpeed() const noexcept { return playbackSpeed_; }
    void SetPosition(double position) noexcept { position_ = position; }
    double GetPosition() const noexcept { return position_; }
    bool IsPlaying() const noexcept { return playing_; }

    bool IsMemoryManaged() override { return true; }
    int GetKind() override { return kMovie; }
    PixelBuffer* GetSnapshot(float position) override;
    const wchar_t* GetInfoText() override { return info_.c_str(); }
    std::wstring GetDescription() override;
    bool GetThumbnail(wxImage& image) override;
    bool CanCacheThumbnail() override { return true; }
    void DoTrigger(const double& time, bool flag) override;
    bool Init() override { return true; }
    void Uninit() override {}
    bool DoStart() override;
    void DoStop() override { playing_ = false; }

    virtual bool SupportsFrameQueue() { return true; }
    virtual double GetDuration() { return duration_; }
    virtual double GetFrameDuration() { return 0.0; }
    virtual double GetShownPosition() { return shownPosition_.load(); }
    virtual double GetDecodedTime() { return 0.0; }
    virtual void ReleaseFrameHold(VisualSourceFrame*) {}
    virtual void SetAudioClock(bool) {}
    // Decodes the frame at the position into the destination frame.
    virtual void SeekTo(double seconds) = 0;

protected:
    VisualSourceFrame* GetDestinationFrame() const noexcept { return destination_; }
    // For players whose frame is released while it is still the destination.
    void ForgetDestinationFrame(const VisualSourceFrame* frame) noexcept
    {
        if (destination_ == frame) {
            destination_ = nullptr;
        }
    }
    void SetDuration(double seconds) noexcept { duration_ = seconds; }
    void SetInfoText(std::wstring text) { info_ = std::move(text); }

private:
    // Replaces the cached snapshot with a scaled copy of the picture (black
    // and transparent, 16 x 16, without pixels).
    PixelBuffer* SnapshotOf(const PixelBuffer* picture);

    std::wstring filePath_;
    double duration_ = 0.0;
    float snapshotPosition_ = 0.5f;
    std::wstring info_ = L"Unknown";
    VisualSourceFrame* destination_ = nullptr;
    std::unique_ptr<PixelBuffer> snapshot_;
    float playbackSpeed_ = 1.0f;
    std::atomic<double> shownPosition_{-1.0};
    double position_ = 0.0;
    double requestedPosition_ = -1.0;
    bool playing_ = false;
};
