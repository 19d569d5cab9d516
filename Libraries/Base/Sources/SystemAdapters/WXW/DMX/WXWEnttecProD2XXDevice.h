#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "Services/DMX/DMXEnttecProDevice.h"
#include "SystemAdapters/WXW/DMX/D2XX.h"

// The pauses of the start-up and closing exchanges with the widget.
struct EnttecPauses {
    std::chrono::milliseconds afterOpen{750};
    std::chrono::milliseconds step{50};
    std::chrono::milliseconds reply{200};
    std::chrono::milliseconds resend{1000};
    std::chrono::milliseconds afterClose{1000};
    // After a read that failed at once (an unplugged widget).
    std::chrono::milliseconds afterReadError{20};
};

// One Enttec DMX USB Pro widget reached through the driver-kit layer. Init
// queries the widget and closes it again; while running, a reader thread
// opens it, asks it to report changes only and decodes its change-of-state
// messages into a 512-byte buffer, which each poll passes to universe 0.
class WXWEnttecProD2XXDevice final : public DMXEnttecProDevice {
public:
    using Pauses = EnttecPauses;

    static constexpr std::size_t kReaderBufferSize = 48;

    WXWEnttecProD2XXDevice(std::wstring_view name, std::shared_ptr<D2XX> driver, Pauses pauses = {});
    ~WXWEnttecProD2XXDevice() override;

    void SetDeviceIndex(int32_t index) noexcept { deviceIndex_ = index; }
    int32_t GetDeviceIndex() const noexcept { return deviceIndex_; }

    void Poll(double time) override;
    bool Init() override;
    void Uninit() override;
    bool Start() override;
    void Stop() override;

private:
    uint32_t OpenDevice();
    void ConfigureDevice(bool full);
    bool SendRequest(const uint8_t* bytes, uint32_t length, const char* failure);
    bool SendGetWidgetParams();
    bool SendGetWidgetSerialNumber();
    bool SendReceiveDmxOnChange(uint8_t mode);
    bool ReceiveData(uint8_t label, uint8_t* destination, uint32_t count);
    bool ReadDmxData(uint8_t label, uint8_t* buffer, uint32_t capacity, uint32_t& length);
    // Reads and notes whether the driver failed at once.
    uint32_t ReadBytes(void* bytes, uint32_t length, uint32_t& read);
    void DecodeChangeOfState(const uint8_t* data, uint32_t length);
    void ReaderMain();
    // Sleeps the pause unless a stop is asked for first.
    void PauseUnlessStopped(std::chrono::milliseconds pause);

    const std::shared_ptr<D2XX> driver_;
    const Pauses pauses_;
    int32_t deviceIndex_ = -1;
    D2XXHandle handle_ = 0;
    bool initialised_ = false;
    bool lastReadFailed_ = false;

    // Written a whole message at a time by the reader, so a poll never sees half of one.
    std::mutex bufferMutex_;
    std::array<uint8_t, kChannelsPerUniverse> buffer_{};
    std::atomic<bool> readerStarted_{false};
    std::thread reader_;
    std::mutex stopMutex_;
    std::condition_variable stopSignal_;
    bool stopRequest_ = false;
};
