#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/AudioService.h"
#include "SystemAdapters/Linux/LinuxAudioBackend.h"
#include "SystemAdapters/Linux/LinuxAudioQueue.h"

// The audio service on Linux: one stream per direction, opened on the devices
// selected by name, each served by a worker thread of its queue that calls
// the observers once per buffer.
class LinuxAlsaAudioService final : public AudioService, private LinuxAudioQueue::Client {
public:
    // On the system's ALSA devices.
    LinuxAlsaAudioService();
    explicit LinuxAlsaAudioService(std::unique_ptr<LinuxAudioBackend> backend);
    // Closes first, so no worker outlives the service.
    ~LinuxAlsaAudioService() override;

    bool Open(const std::wstring& driver, const std::wstring& inputDevice, const std::wstring& outputDevice,
              int framesPerBuffer) override;
    void Close() override;
    bool Start() override;
    void Stop() override;

    int GetDriverCount() const override { return 1; }
    std::wstring GetDriverName(int index) const override;
    bool SelectDriver(const std::wstring& name) override;
    std::wstring GetCurrentDriverName() const override;

    bool IsInputActive() const override;
    int GetInputDeviceCount() const override { return static_cast<int>(inputDevices_.size()); }
    std::wstring GetInputDeviceName(int index) const override;
    void SelectInputDevice(const std::wstring& name) override;
    std::wstring GetCurrentInputDeviceName() const override { return GetInputDeviceName(selectedInput_); }

    bool IsOutputActive() const override;
    int GetOutputDeviceCount() const override { return static_cast<int>(outputDevices_.size()); }
    std::wstring GetOutputDeviceName(int index) const override;
    void SelectOutputDevice(const std::wstring& name) override;
    std::wstring GetCurrentOutputDeviceName() const override { return GetOutputDeviceName(selectedOutput_); }

    void SetBufferFrames(int frames) override;
    int GetBufferFrames() const override { return framesPerBuffer_; }
    int GetChannelCount() const override { return channels_; }
    int GetSampleRate() const override { return sampleRate_; }
    int GetBytesPerSample() const override { return bytesPerSample_; }
    bool OutputFollowsInput() const override { return false; }

private:
    // One selectable device; index -1 and no UID for "No Audio".
    struct DeviceEntry {
        int index;
        std::string name;
        std::optional<std::string> uid;
    };
    using DeviceList = std::vector<DeviceEntry>;

    void readHardwareInfos();
    // Opens the streams of the selected devices; true when every selected
    // device has one.
    bool Init();
    std::unique_ptr<LinuxAudioQueue> openQueue(LinuxAudioDirection direction, const DeviceEntry& device,
                                               int channels);
    void reopen();
    void selectDevice(const DeviceList& devices, int& selected, const std::wstring& name);

    bool OnAudioBuffer(LinuxAudioDirection direction, int16_t* samples, int frames) override;
    void notify(AudioServiceEvent& event);

    std::unique_ptr<LinuxAudioBackend> backend_;
    std::unique_ptr<LinuxAudioQueue> outputQueue_;
    std::unique_ptr<LinuxAudioQueue> inputQueue_;
    // Written on the owner thread, read by the workers without a lock.
    std::atomic<bool> running_{false};
    int sampleRate_ = 44100;
    int framesPerBuffer_ = 512;
    int channels_ = 2;
    int bytesPerSample_ = 2;
    DeviceList inputDevices_;
    int selectedInput_ = 0;
    DeviceList outputDevices_;
    int selectedOutput_ = 0;
    // Both workers notify: marking and notifying one buffer must not mix
    // with the other's, or a mark would be taken by the wrong notification.
    std::mutex notifyMutex_;
};
