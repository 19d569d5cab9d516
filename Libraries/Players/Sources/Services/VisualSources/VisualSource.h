#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "System/Path.h"

class PixelBuffer;
class VisualSource;
class wxImage;

namespace GPU_OLD {
class BitmapTexture2D;
class Renderer;
class Texture;
class Texture2D;
} // namespace GPU_OLD

// One decoded picture that an asynchronous player hands out, with the
// player's own ready-made texture when it has one.
class VisualSourceFrame {
public:
    VisualSourceFrame() = default;
    virtual ~VisualSourceFrame() = default;

    VisualSourceFrame(const VisualSourceFrame&) = delete;
    VisualSourceFrame& operator=(const VisualSourceFrame&) = delete;

    virtual GPU_OLD::Texture* GetTexture() { return texture; }

    PixelBuffer* bitmap = nullptr;
    GPU_OLD::Texture* texture = nullptr;
};

// What a worker thread sleeps on between commands; shared with the waker
// that may still hold it when the worker is gone.
struct VisualSourceWakeup {
    std::mutex lock;
    std::condition_variable posted;
    // A command is posted and its wake-up left to a waker.
    bool deferred = false;
};

// Wakes the workers of posted commands from a thread of its own, so that a
// thread posting to many workers in a row (the engine asking every layer's
// movie for its next frame) pays for about one wake-up, not one per worker:
// on a loaded machine waking a sleeping thread costs tens of microseconds.
// Its thread polls for some frames' time after its last wake-up, so while
// movies play the poster never wakes it; when nothing is asked for it sleeps.
class VisualSourceWaker {
public:
    static constexpr size_t kCapacity = 256;
    static constexpr std::chrono::microseconds kPollInterval{1000};
    static constexpr int kLingerPolls = 40;

    VisualSourceWaker() = default;
    // Shuts down when that has not been done.
    ~VisualSourceWaker();

    VisualSourceWaker(const VisualSourceWaker&) = delete;
    VisualSourceWaker& operator=(const VisualSourceWaker&) = delete;

    // Starts the thread; false when it cannot.
    bool Init();
    // Wakes every worker still waiting for it and joins the thread.
    void Shutdown();

    // Takes a wake-up to deliver; false (the caller wakes the worker) when
    // the waker does not run or holds kCapacity already. Allocates nothing.
    bool Add(const std::shared_ptr<VisualSourceWakeup>& wakeup) noexcept;

private:
    void Run();

    std::mutex mutex_;
    std::condition_variable added_;
    std::array<std::shared_ptr<VisualSourceWakeup>, kCapacity> pending_;
    size_t count_ = 0;
    bool asleep_ = false;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// The thread that runs a started source's start, stop and trigger work, one
// command at a time.
class VisualSourceWorker {
public:
    enum Command : uint32_t {
        kIdle = 0,
        kStart = 1,
        kStop = 2,
        kTrigger = 3,
        kTriggerAudio = 4,
    };

    // The thread starts at once.
    explicit VisualSourceWorker(VisualSource* owner);
    // Posts the stop command when the thread still runs, then joins it.
    ~VisualSourceWorker();

    VisualSourceWorker(const VisualSourceWorker&) = delete;
    VisualSourceWorker& operator=(const VisualSourceWorker&) = delete;

    // Waits until the previous command finished, posts this one and, with
    // wait, waits until it finished too. Without wait, a waker (when given)
    // wakes the thread in the poster's stead.
    void Post(uint32_t command, bool wait, double time, VisualSourceWaker* waker = nullptr);
    // Blocks until no command is pending.
    void WaitUntilIdle();
    uint32_t GetCommand() const noexcept { return command_.load(); }
    double GetLastDuration() const noexcept { return lastDuration_.load(); }
    bool HasEnded() const noexcept { return ended_.load(); }
    // Later commands run no work of the owner.
    void Detach();

private:
    // In the trace recorder and the kernel, after the owner's name.
    void NameThread();
    void Run();
    // Under the lock: wakes the thread itself when a waker has not yet, so
    // whoever waits for the command does not wait for the waker.
    void WakeIfDeferred();

    std::atomic<VisualSource*> owner_;
    std::shared_ptr<VisualSourceWakeup> wakeup_;
    std::condition_variable done_;
    double time_ = 0.0;
    std::atomic<double> lastDuration_{0.0};
    std::atomic<uint32_t> command_{kIdle};
    std::atomic<bool> ended_{false};
    std::thread thread_;
};

// Everything that feeds pictures into a layer: still images, movie players,
// cameras, generators. Counts its users, runs its work on its own worker
// thread when it asks for one, and turns its bitmap into a texture.
class VisualSource {
public:
    using FileDigest = std::array<uint8_t, 16>;
    static constexpr size_t kNameSize = 64;

    enum Kind : int {
        kStillImage = 0,
        kMovie = 1,
        kLive = 2,
        kFlashMovie = 3,
    };

    explicit VisualSource(const FileDigest& digest = {});
    // A started source is stopped on its worker, so destroying it never hangs.
    virtual ~VisualSource();

    VisualSource(const VisualSource&) = delete;
    VisualSource& operator=(const VisualSource&) = delete;

    bool Open();
    void Close();
    // The first user opens and starts the source.
    bool Start(bool synchronous);
    // The last user releases the texture and stops the source.
    void Stop();
    void Trigger(const double& time, bool flag);
    // The same, a worker's wake-up left to the waker when one is given.
    void Trigger(const double& time, bool flag, VisualSourceWaker* waker);
    void TriggerAudio(const double& time);
    bool IsTriggerPending() const;
    void WaitForWorker();
    void SetPath(const Path& path);
    void MarkIdle();
    void LockFrame() { Lock(); }
    void UnlockFrame() { Unlock(); }
    void SetNewFrame(bool value) noexcept { newFrame_.store(value); }

    bool IsOpened() const noexcept { return opened_.load() != 0; }
    int GetUseCount() const noexcept { return useCount_.load(); }
    double GetIdleSince() const noexcept { return idleSince_.load(); }
    double GetStartedAt() const noexcept { return startedAt_; }
    double GetTriggerTime() const noexcept { return triggerTime_; }
    // At most 64 bytes, not terminated when it fills them.
    const std::array<char, kNameSize>& GetName() const noexcept { return name_; }
    std::string GetNameText() const;
    const Path& GetPath() const noexcept { return path_; }
    const FileDigest& GetFileDigest() const noexcept { return digest_; }
    void SetIgnoreAlpha(bool value) noexcept { ignoreAlpha_ = value; }
    bool GetIgnoreAlpha() const noexcept { return ignoreAlpha_; }
    bool HasWorker() const noexcept { return worker_ != nullptr; }
    double GetLastWorkerDuration() const noexcept { return worker_ ? worker_->GetLastDuration() : 0.0; }

    virtual void SetSuspended(bool) {}
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    virtual bool HasAlpha() { return false; }
    virtual bool IsMemoryManaged() = 0;
    virtual PixelBuffer* GetBitmap() = 0;
    virtual bool HasAudio() { return false; }
    virtual VisualSourceFrame* AcquireFrame() { return nullptr; }
    virtual void ReleaseFrame(VisualSourceFrame*) {}
    virtual GPU_OLD::Texture2D* GetTexture(GPU_OLD::Renderer* renderer);
    virtual void ReleaseTexture();
    virtual int GetKind() = 0;
    virtual bool UsesWorkerThread() { return false; }
    virtual PixelBuffer* GetSnapshot(float position) = 0;
    virtual const wchar_t* GetInfoText() { return L"NO INFORMATION"; }
    virtual const wchar_t* GetTypeName() { return L"NOT A FILE"; }
    virtual std::wstring GetDescription() { return {}; }
    virtual int GetParameterCount() { return 0; }
    virtual void SetParameter(int, double) {}
    virtual bool SetText(const wchar_t*) { return false; }
    virtual bool AcceptsText() { return false; }
    virtual bool TakeNewFrame() { return HasNewFrame(); }
    virtual void SetAudioVolume(double) {}
    virtual void SetAudioPan(double) {}
    virtual double GetAudioOffset() { return 0.0; }
    virtual void AdjustAudio(double) {}
    virtual void SetStatisticsEnabled(bool) {}
    virtual bool GetStatisticsText(char*, int) { return false; }
    virtual bool GetThumbnail(wxImage& image);
    virtual bool CanCacheThumbnail() { return false; }
    virtual bool UsesClientStorage() { return true; }
    virtual void UseFrameBitmaps() {}
    virtual bool HasFrameTextures() { return false; }
    virtual bool IsForceRGBA() { return forceRGBA_; }
    virtual void SetAdjustSize(bool) {}
    virtual void SetRenderer(GPU_OLD::Renderer* const&) {}
    // The source's own work behind Trigger, TriggerAudio, Start and Stop;
    // run on the worker thread for sources that use one.
    virtual void DoTrigger(const double& time, bool flag) = 0;
    virtual void DoTriggerAudio(const double&) {}
    virtual bool Init() = 0;
    virtual void Uninit() = 0;
    virtual bool DoStart() = 0;
    virtual void DoStop() = 0;
    virtual void Lock() {}
    virtual void Unlock() {}
    virtual void ReleaseGLContext() {}
    virtual void AcquireGLContext() {}
    virtual bool HasNewFrame() { return newFrame_.load(); }

protected:
    // Posts the stop command (running DoStop) and ends the worker; for the
    // destructors of sources that use one.
    void EndWorker();
    // Makes a thumbnail image from a snapshot bitmap; logs and answers false
    // when there is none or the image cannot be made.
    static bool SnapshotToImage(PixelBuffer* snapshot, wxImage& image, bool logFailures);

private:
    std::atomic<int32_t> useCount_{0};
    PixelBuffer* lastBitmap_ = nullptr;
    std::unique_ptr<GPU_OLD::BitmapTexture2D> texture_;
    std::unique_ptr<VisualSourceWorker> worker_;
    std::array<char, kNameSize> name_{};
    FileDigest digest_{};
    Path path_;
    double triggerTime_ = 0.0;
    std::atomic<int32_t> opened_{0};
    std::atomic<double> idleSince_{0.0};
    double startedAt_ = 0.0;
    std::atomic<bool> newFrame_{false};
    bool forceRGBA_ = true;
    bool ignoreAlpha_ = false;
};
