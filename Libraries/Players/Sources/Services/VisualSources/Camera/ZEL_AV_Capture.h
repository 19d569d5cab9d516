#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// One video capture device (name and unique identifier, the device node for
// cameras) as the device table lists it: 256 bytes, the name in the first
// 128, the identifier in the last 128, each UTF-8 and zero-terminated.
struct CaptureDeviceEntry {
    std::array<char, 256> bytes{};
    // The FFmpeg input the device opens through.
    std::string input = "video4linux2";

    static CaptureDeviceEntry Make(const std::string& name, const std::string& id, const std::string& input);
    const char* Name() const noexcept { return bytes.data(); }
    const char* UniqueId() const noexcept { return bytes.data() + 128; }
};

// Lists the video capture devices present.
class ZEL_AV_List {
public:
    virtual ~ZEL_AV_List() = default;
    virtual std::vector<CaptureDeviceEntry> CreateDevicesList() = 0;
};

// The system's cameras: the devices of /sys/class/video4linux, by their
// device nodes.
class V4L2DeviceList final : public ZEL_AV_List {
public:
    std::vector<CaptureDeviceEntry> CreateDevicesList() override;
};

// A picture handed to a reader: the slot stays the reader's until released.
struct CaptureFrame {
    const uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    int bytesPerRow = 0;
    // 'BGRA', least significant byte first.
    uint32_t pixelFormat = 0;
    int slot = -1;
};

// Runs one device through FFmpeg's capture input on a capture thread of its
// own, converts each frame to BGRA and keeps the newest three in a ring. A
// slot a reader holds is never written; the writer then skips the frame.
class ZEL_AV_Capture {
public:
    static constexpr int kSlots = 3;

    explicit ZEL_AV_Capture(CaptureDeviceEntry device);
    ~ZEL_AV_Capture();
    ZEL_AV_Capture(const ZEL_AV_Capture&) = delete;
    ZEL_AV_Capture& operator=(const ZEL_AV_Capture&) = delete;

    // Opens the device and waits for two frames, at most about 10 s (true
    // then as well); false when the device does not open.
    bool SetupCaptureSession();
    void Stop();
    // The newest frame, held until Release; false before the first frame.
    bool GetLatestCaptureBitmap(CaptureFrame& frame);
    void Release(int slot);

    int GetWidth() const noexcept { return width_.load(); }
    int GetHeight() const noexcept { return height_.load(); }
    int GetWriteIndex() const noexcept { return writeIndex_.load(); }
    int GetSkippedFrames() const noexcept { return skipped_.load(); }
    // Steady-clock nanoseconds at which the newest frame's data arrived.
    int64_t GetNewestArrival() const noexcept { return newestArrival_.load(); }

private:
    struct Slot {
        std::vector<uint8_t> pixels;
        int width = 0;
        int height = 0;
        int pitch = 0;
        int frame = -1;
        int users = 0;
    };

    void Run();

    CaptureDeviceEntry device_;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::array<Slot, kSlots> slots_{};
    std::atomic<int> writeIndex_{0};
    int readIndex_ = -1;
    std::atomic<int> width_{0};
    std::atomic<int> height_{0};
    std::atomic<int> skipped_{0};
    std::atomic<int64_t> newestArrival_{0};
    std::atomic<bool> running_{false};
    std::atomic<bool> quit_{false};
    std::thread thread_;
    // Opened on the starting thread, read on the capture thread.
    struct Input;
    std::unique_ptr<Input> input_;
};

// Whether FFmpeg offers the camera input here.
bool IsCaptureAvailable();
