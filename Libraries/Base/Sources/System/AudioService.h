#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

#include "Pointers/T_Installable.h"
#include "System/Observer.h"
#include "System/ObserverStorage.h"
#include "System/ThreadSafeObservableBase.h"

// One notification of the audio service, sent on the audio thread. The data
// belongs to the service and is valid only during the call.
class AudioServiceEvent : public ObservableData {
public:
    // An input buffer was filled and filtered: observers may read the samples.
    static constexpr int kInputBuffer = 0;
    // An output buffer needs samples: observers write all size bytes of it.
    static constexpr int kOutputBuffer = 1;
    // The buffer size changed: no data.
    static constexpr int kBufferFramesChanged = 2;

    AudioServiceEvent(int code, int size, void* data) noexcept
        : code(code)
        , size(size)
        , data(data)
    {
    }

    int code;
    // In bytes.
    int size;
    // Interleaved signed 16-bit samples, or null.
    void* data;
};

// Audio input and output of the media server: buffers of interleaved 16-bit
// samples announced to the observers, which read the input and mix the output.
// The operations run on the user-interface thread; observers are called on the
// audio thread and must be quick.
class AudioService : public T_Installable<AudioService>, public ThreadSafeObservableBase<ObserverSmallVector<16>> {
public:
    AudioService() = default;
    ~AudioService() override = default;

    // Reads the devices, selects the driver, buffer size and devices, and
    // prepares the streams without starting them. False when a selected device
    // could not be prepared; the other side is prepared all the same.
    virtual bool Open(const std::wstring& driver, const std::wstring& inputDevice, const std::wstring& outputDevice,
                      int framesPerBuffer) = 0;
    // Stops and releases the streams.
    virtual void Close() = 0;
    // False when already running, or when a selected device has no working stream.
    virtual bool Start() = 0;
    virtual void Stop() = 0;

    virtual int GetDriverCount() const = 0;
    virtual std::wstring GetDriverName(int index) const = 0;
    virtual bool SelectDriver(const std::wstring& name) = 0;
    virtual std::wstring GetCurrentDriverName() const = 0;

    // Device lists start with "No Audio" at index 0; a name outside the list
    // reads as "No Audio".
    virtual bool IsInputActive() const = 0;
    virtual int GetInputDeviceCount() const = 0;
    virtual std::wstring GetInputDeviceName(int index) const = 0;
    // A name that is not listed keeps the selection.
    virtual void SelectInputDevice(const std::wstring& name) = 0;
    virtual std::wstring GetCurrentInputDeviceName() const = 0;

    virtual bool IsOutputActive() const = 0;
    virtual int GetOutputDeviceCount() const = 0;
    virtual std::wstring GetOutputDeviceName(int index) const = 0;
    virtual void SelectOutputDevice(const std::wstring& name) = 0;
    virtual std::wstring GetCurrentOutputDeviceName() const = 0;

    // A new size rebuilds running streams and is announced to the observers.
    virtual void SetBufferFrames(int frames) = 0;
    virtual int GetBufferFrames() const = 0;
    virtual int GetChannelCount() const = 0;
    virtual int GetSampleRate() const = 0;
    virtual int GetBytesPerSample() const = 0;
    // When true there is no separate output device to choose.
    virtual bool OutputFollowsInput() const = 0;

    // Any thread; the next input buffer uses it.
    void SetInputGain(float gain) noexcept { inputGain_.store(gain); }
    float GetInputGain() const noexcept { return inputGain_.load(); }

protected:
    // Removes the DC level from the samples and applies the input gain, in
    // place, clipping to +-32767. The level is shared by all channels and kept
    // from buffer to buffer. Only the input thread calls this.
    void FilterInput(int16_t* samples, std::size_t count) noexcept;

private:
    float inputDcLevel_ = 0.0f;
    std::atomic<float> inputGain_{1.0f};
};
