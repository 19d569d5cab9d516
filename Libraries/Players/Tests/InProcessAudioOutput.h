/*
 * Mixes sound on demand for the player tests. Pull sets a count and blocks; Run wakes on its own
 * thread, sends the observers one output event per buffer, collects what they wrote and wakes Pull
 * when the count reaches zero. The count, quit flag, format and collected samples are shared under
 * one mutex, and one condition variable signals both ways. Install puts the output in place before
 * the mixer subscribes, and Uninstall undoes this in reverse.
 */
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Services/Audio/AudioMixer.h"
#include "System/AudioService.h"

namespace PlayersTest {

// An installed audio service without a sound card: a thread of its own plays
// the output thread and asks the observers (the audio mixer) for each
// buffer when the test pulls it, so the test decides when sound is mixed.
class InProcessAudioOutput final : public AudioService {
public:
    InProcessAudioOutput(int sampleRate, int channels, int framesPerBuffer)
        : sampleRate_(sampleRate)
        , channels_(channels)
        , frames_(framesPerBuffer)
        , thread_([this] { Run(); })
    {
    }
    ~InProcessAudioOutput() override
    {
        {
            // Setting the flag under the mutex keeps Run from missing it between testing its
            // condition and going to sleep. The join then keeps the members alive until the thread
            // has ended.
            std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

    // Buffers of interleaved samples as the mixer filled them, mixed on the
    // output thread.
    std::vector<int16_t> Pull(int buffers = 1)
    {
        // Must not be called from an observer on the output thread, which would then wait for
        // itself. Each call resets the count and the samples, so there is one caller at a time.
        // Zero buffers give an empty vector at once; a negative count would wait forever.
        std::unique_lock lock(mutex_);
        pulled_.clear();
        requested_ = buffers;
        changed_.notify_all();
        changed_.wait(lock, [&] { return requested_ == 0; });
        return pulled_;
    }

    void SetFormat(int sampleRate, int channels)
    {
        std::lock_guard lock(mutex_);
        sampleRate_ = sampleRate;
        channels_ = channels;
    }

    bool Open(const std::wstring&, const std::wstring&, const std::wstring&, int) override { return true; }
    void Close() override { running_ = false; }
    bool Start() override
    {
        running_ = true;
        return true;
    }
    void Stop() override { running_ = false; }
    int GetDriverCount() const override { return 1; }
    std::wstring GetDriverName(int) const override { return L"In process"; }
    bool SelectDriver(const std::wstring&) override { return true; }
    std::wstring GetCurrentDriverName() const override { return L"In process"; }
    bool IsInputActive() const override { return false; }
    int GetInputDeviceCount() const override { return 1; }
    std::wstring GetInputDeviceName(int) const override { return L"No Audio"; }
    void SelectInputDevice(const std::wstring&) override {}
    std::wstring GetCurrentInputDeviceName() const override { return L"No Audio"; }
    bool IsOutputActive() const override { return running_; }
    int GetOutputDeviceCount() const override { return 2; }
    std::wstring GetOutputDeviceName(int index) const override { return index == 1 ? L"Test Output" : L"No Audio"; }
    void SelectOutputDevice(const std::wstring&) override {}
    std::wstring GetCurrentOutputDeviceName() const override { return L"Test Output"; }
    void SetBufferFrames(int frames) override { frames_ = frames; }
    int GetBufferFrames() const override { return frames_; }
    int GetChannelCount() const override
    {
        std::lock_guard lock(mutex_);
        return channels_;
    }
    int GetSampleRate() const override
    {
        std::lock_guard lock(mutex_);
        return sampleRate_;
    }
    int GetBytesPerSample() const override { return 2; }
    bool OutputFollowsInput() const override { return false; }

private:
    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return quit_ || requested_ > 0; });
            if (quit_) {
                return;
            }
            // A new format counts from the next buffer on: 480 frames of 2 channels give 960
            // samples, announced as 1920 bytes. The fill is not zero, so samples that no observer
            // writes do not pass for silence.
            std::vector<int16_t> buffer(static_cast<std::size_t>(frames_) * static_cast<std::size_t>(channels_),
                                        int16_t{0x2222});
            AudioServiceEvent event(AudioServiceEvent::kOutputBuffer, static_cast<int>(buffer.size() * 2),
                                    buffer.data());
            // The mutex is not recursive: an observer asking for the sample rate or channel count
            // during the event would deadlock if it were still held.
            lock.unlock();
            SetChanged();
            NotifyIfChanged(&event);
            lock.lock();
            pulled_.insert(pulled_.end(), buffer.begin(), buffer.end());
            if (--requested_ == 0) {
                changed_.notify_all();
            }
        }
    }

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    int sampleRate_;
    int channels_;
    int frames_;
    // Only reported by IsOutputActive; Run does not look at it, so Pull still gets buffers after
    // Stop.
    std::atomic<bool> running_{true};
    bool quit_ = false;
    int requested_ = 0;
    std::vector<int16_t> pulled_;
    // Declared last because members are initialized in declaration order: the thread starts at
    // once and uses the ones above.
    std::thread thread_;
};

// The audio service over an in-process output and the audio mixer on it, at
// full volume, as the players with sound find them; Uninstall after the
// players are gone.
class InProcessMixer {
public:
    void Install(int sampleRate, int channels, int framesPerBuffer)
    {
        output_ = std::make_shared<InProcessAudioOutput>(sampleRate, channels, framesPerBuffer);
        AudioService::Install(output_);
        mixer_ = AudioMixer::Instance();
        mixer_->Subscribe();
        mixer_->SetVolume(1.0f);
    }
    void Uninstall()
    {
        // The mixer leaves the service and is deleted while the service is still installed; the
        // output goes last.
        mixer_->Unsubscribe();
        delete AudioMixer::Instance();
        AudioService::Release();
        output_.reset();
    }
    InProcessAudioOutput& Output() const { return *output_; }
    AudioMixer* Mixer() const noexcept { return mixer_; }

private:
    std::shared_ptr<InProcessAudioOutput> output_;
    AudioMixer* mixer_ = nullptr;
};

} // namespace PlayersTest
