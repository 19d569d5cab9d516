#pragma once

#include <QImage>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

class CBitMap;
class QSettings;
class DeviceManager;

// What drives the editor's own LED output.
enum EOUTPUT_MODE { kOutputNone = 0, kOutputTestPattern = 1, kOutputScreenGrabber = 2, kOutputPlayer = 3 };

// Drives the devices from the editor: the test pattern every 60 ms (mode 1),
// the X screen's rectangle at the grabber position every 60 ms (mode 2), or
// nothing (modes 0 and 3, the player program streams then).
class OutputManager {
public:
    static constexpr std::chrono::milliseconds kTick{60};

    OutputManager(DeviceManager& devices, bool ownTicks = true);
    ~OutputManager();
    OutputManager(const OutputManager&) = delete;
    OutputManager& operator=(const OutputManager&) = delete;

    EOUTPUT_MODE GetOutputMode() const noexcept { return mode_.load(); }
    void SetOutputMode(EOUTPUT_MODE mode);
    // The caller keeps the picture; a copy is sent.
    void SetTestPattern(const QImage* picture);
    void SetGrabberPosition(int x, int y);
    void SetCanvasSize(int width, int height);
    // One output tick: what the mode sends. The output thread calls it
    // every 60 ms; tests may drive it themselves.
    void Tick();
    // Asks for a frame at once in mode 1.
    void RequestFrame();
    // The grabber position ("scrgr_x", "scrgr_y", 0 by default); the mode
    // is written ("outputmode") but never read back: the editor starts with
    // no output. The application's default store without one.
    void ReadSettings(QSettings* settings = nullptr);
    void WriteSettings(QSettings* settings = nullptr) const;

private:
    void Run();
    bool GrabScreen();

    DeviceManager& devices_;
    std::atomic<EOUTPUT_MODE> mode_{kOutputNone};
    bool ownTicks_;
    mutable std::mutex mutex_;
    QImage pattern_;
    std::unique_ptr<CBitMap> patternBitmap_;
    QImage grabbed_;
    int grabX_ = 0;
    int grabY_ = 0;
    int width_ = 1;
    int height_ = 1;
    std::condition_variable wake_;
    bool frameRequested_ = false;
    bool running_ = false;
    std::thread thread_;
};
