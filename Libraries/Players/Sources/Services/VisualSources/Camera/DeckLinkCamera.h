#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Services/VisualSources/Camera/Camera.h"
#include "Services/VisualSources/Camera/DeckLinkAPI.h"

class PixelBuffer;

// One capture card with a video input: lists the card's display modes,
// chooses and remembers one, captures in 8-bit YUV 4:2:2 or BGRA, follows the
// card's format detection, deinterlaces on request and hands frames from the
// driver's thread to the engine through three buffers. The card's calls for
// Init, Uninit, Start and Stop run as requests on the user-interface thread.
class DeckLinkCamera final : public Camera {
public:
    // Pixel kinds, and a mode's colour support (kBoth: either).
    static constexpr int kBgra = 1;
    static constexpr int kYuv = 2;
    static constexpr int kBoth = 3;

    struct Mode {
        uint32_t id = 0;
        std::wstring name;
        double frameDuration = 0.0;
        int width = 0;
        int height = 0;
        // 0 lower field first or unknown, 1 upper field first, 2 progressive.
        int fieldDominance = 0;
        int colourSupport = 0;
    };

    // Takes the reference to the device.
    DeckLinkCamera(const wchar_t* name, DeckLinkAPI::IDeckLink* device);
    ~DeckLinkCamera() override;

    int GetWidth() override;
    int GetHeight() override;
    PixelBuffer* GetBitmap() override;
    bool UsesWorkerThread() override { return true; }
    int GetCameraType() override { return 0; }
    bool RunMenuCommand(int) override { return true; }
    void SetDeinterlace(bool on) override;
    void DoTrigger(const double& time, bool flag) override;
    bool Init() override;
    void Uninit() override;
    bool DoStart() override;
    void DoStop() override;
    void Lock() override { sourceLock_.lock(); }
    void Unlock() override { sourceLock_.unlock(); }
    bool HasNewFrame() override;

    bool HasInput() const noexcept { return static_cast<bool>(input_); }
    // The media library's camera menu.
    const std::vector<Mode>& GetModes() const noexcept { return modes_; }
    // kModeUnknown without a selected mode.
    uint32_t GetCurrentModeId();
    void SetDisplayMode(uint32_t id);
    int64_t GetConnections() const noexcept { return connections_; }
    bool SupportsFormatDetection() const noexcept { return formatDetection_; }
    // 0 without a configuration or when the card does not tell.
    int64_t GetConnection();
    void SetConnection(int64_t connection);
    static std::wstring ConnectionName(int64_t connection);
    int GetPixelKind();

    // Runs the request waiting in the single slot, when one waits; the
    // user-interface thread's periodic work and the requesting thread both call it.
    static void PumpMainThreadRequest();

    // The driver's thread.
    DeckLinkAPI::HRESULT FormatChanged(uint32_t events, DeckLinkAPI::IDeckLinkDisplayMode* mode, uint32_t flags);

    // What the user-interface thread is asked to do for a camera.
    enum class Command { Init = 1, Uninit = 2, Start = 3, Stop = 4 };
    struct Request;

private:
    class CVideoDelegate;
    friend class CVideoDelegate;

    bool RunOnMainThread(Command command);
    static void Execute(Request& request);
    void ListModes();
    void SelectMode(int index);
    void SelectModeById(uint32_t id);
    std::wstring SettingsKey() const;
    bool StartCapture();
    void StopCapture();
    void ChangeModeAndKind(int mode, int kind);
    void CopyFrontToConsumer();

    std::atomic<uint64_t> framesTaken_{0};
    std::atomic<uint64_t> framesReported_{0};
    std::atomic<uint64_t> framesCaptured_{0};
    std::atomic<bool> capturing_{false};
    std::recursive_mutex frameLock_;
    std::recursive_mutex startLock_;
    std::recursive_mutex sourceLock_;
    DeckLinkAPI::Ref<DeckLinkAPI::IDeckLink> device_;
    CVideoDelegate* delegate_ = nullptr;
    DeckLinkAPI::Ref<DeckLinkAPI::IDeckLinkInput> input_;
    DeckLinkAPI::Ref<DeckLinkAPI::IDeckLinkConfiguration> configuration_;
    int currentMode_ = -1;
    int detectedMode_ = -1;
    int pixelKind_ = kYuv;
    int requestedKind_ = kYuv;
    std::vector<Mode> modes_;
    int64_t connections_ = 0;
    bool formatDetection_ = false;
    bool lowerFieldFirst_ = false;
};
