// What an Enttec USB Pro widget sends: served by a driver layer that reads
// the input, to the device's start-up exchange (parameters, serial number)
// and then to its reader thread until every byte is read.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

#include "SystemAdapters/WXW/DMX/WXWEnttecProD2XXDevice.h"
#include "ZelTest/OpenD2XX.h"

namespace {

// One widget whose every read gets the input's next bytes. After the last
// byte, reads get nothing, as a quiet widget's do.
class InputDriver final : public ZelTest::OpenD2XX {
public:
    InputDriver(const std::uint8_t* data, std::size_t size)
        : data_(data)
        , size_(size)
    {
    }

    // Until every byte was read.
    void WaitUntilRead()
    {
        std::unique_lock lock(mutex_);
        read_.wait(lock, [this] { return at_ == size_; });
    }

    uint32_t Read(D2XXHandle, void* bytes, uint32_t length, uint32_t& read) override
    {
        std::lock_guard lock(mutex_);
        const std::size_t count = std::min<std::size_t>(length, size_ - at_);
        if (count > 0) {
            std::memcpy(bytes, data_ + at_, count);
        }
        at_ += count;
        read = static_cast<uint32_t>(count);
        if (at_ == size_) {
            read_.notify_all();
        }
        return D2XXStatus::kOk;
    }

private:
    const std::uint8_t* const data_;
    const std::size_t size_;
    std::size_t at_ = 0;
    std::mutex mutex_;
    std::condition_variable read_;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using std::chrono::milliseconds;
    const EnttecPauses none{milliseconds(0), milliseconds(0), milliseconds(0),
                            milliseconds(0), milliseconds(0), milliseconds(0)};
    auto driver = std::make_shared<InputDriver>(data, size);
    WXWEnttecProD2XXDevice device(L"Enttec Pro USB-DMX (D2XX)", driver, none);
    device.SetDeviceIndex(0);
    if (device.Init() && device.Start()) {
        driver->WaitUntilRead();
        device.Stop();
    }
    return 0;
}
