#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Services/VisualSources/MoviePlayers/FlashMoviePlayer.h"
#include "Services/VisualSources/MoviePlayers/FlashPlayerNetworkManager.h"
#include "Services/VisualSources/MoviePlayers/NetscapeBrowser.h"
#include "Services/VisualSources/MoviePlayers/NetscapePluginAPI.h"
#include "Services/VisualSources/MoviePlayers/SwfHeader.h"

class FlashPluginLibrary;
class PixelBuffer;

namespace MozillaHost {

// The frame the plug-in draws into: a bitmap context of the host's own whose
// memory the frame's bitmap describes.
class FlashFrame final : public VisualSourceFrame {
public:
    // Rows are padded to 64 bytes; null when the memory cannot be had.
    static std::unique_ptr<FlashFrame> Create(int32_t width, int32_t height);
    ~FlashFrame() override;

    FlashBitmapContext* GetContext() noexcept { return &context_; }

private:
    FlashFrame() = default;

    std::unique_ptr<uint8_t[]> memory_;
    FlashBitmapContext context_{};
};

// A Flash movie played through the plug-in, every call into which is made
// on the plug-in thread: the public operations send a message there and the
// message's work calls the *Movie operations below.
class LinuxFlashMoviePlayer final : public FlashMoviePlayer, public NetscapeInstanceOwner {
public:
    static constexpr int32_t kDefaultWidth = 1920;
    static constexpr int32_t kDefaultHeight = 1080;
    // Larger movie files are refused rather than read whole.
    static constexpr long kMaxMovieBytes = 256L * 1024 * 1024;
    static constexpr size_t kValueBufferSize = 32768;

    LinuxFlashMoviePlayer(const Path& path, const FileDigest& digest);
    ~LinuxFlashMoviePlayer() override;

    int GetWidth() override { return width_; }
    int GetHeight() override { return height_; }
    bool HasAlpha() override { return luminanceAlpha_; }
    PixelBuffer* GetBitmap() override { return nullptr; }
    VisualSourceFrame* AcquireFrame() override;
    void ReleaseFrame(VisualSourceFrame* frame) override;
    int GetKind() override { return kFlashMovie; }
    bool UsesWorkerThread() override { return true; }
    PixelBuffer* GetSnapshot(float position) override;
    const wchar_t* GetInfoText() override { return infoText_.c_str(); }
    const wchar_t* GetTypeName() override;
    bool Init() override;
    void Uninit() override;
    bool DoStart() override;
    void DoStop() override;
    void Lock() override { frameLock_.lock(); }
    void Unlock() override { frameLock_.unlock(); }
    double GetFrameDuration() override { return 1.0 / frameRate_; }
    double GetDecodedTime() override { return drawnTime_; }
    void SeekTo(double seconds) override;

    bool HasVariable(const std::wstring& name) override;
    bool GetVariable(const std::wstring& name, std::wstring& value) override;
    bool SetVariable(const std::wstring& name, const std::wstring& value) override;
    bool QueryMovie(const std::wstring& name) override;

    // NetscapeInstanceOwner.
    NPObject*& WindowObject() noexcept override { return windowObject_; }
    void SetTimerFunction(TimerFunction function) noexcept override { timer_ = function; }
    const NPPluginFuncs& PluginFunctions() const noexcept override;
    NPError RequestFile(NPP instance, const char* url, void* notifyData) override;
    bool RequestNetwork(NPP instance, const char* url, void* notifyData) override;

    FlashPlayerNetworkManager& GetNetworkManager() noexcept { return network_; }

    // The work of the messages, on the plug-in thread.
    bool OpenMovie();
    void CloseMovie();
    bool StartMovie();
    void StopPlayMovie();
    void SeekMovie(double seconds);
    bool ReadVariable(const std::wstring& name, std::wstring& value);
    bool WriteVariable(const std::wstring& name, const std::wstring& value);

    int32_t GetFrameCount() const noexcept { return frameCount_; }
    int32_t GetFrameRate() const noexcept { return frameRate_; }
    const SwfHeader& GetHeader() const noexcept { return header_; }
    bool HasInstance() const noexcept { return instance_.pdata != nullptr; }
    bool IsPlayingMovie() const noexcept { return playing_; }

    // The process's plug-in version text; starts as "Netscape Flash Player".
    static const std::wstring& GetPluginVersionText();

private:
    // Sends a message without arguments; its result.
    bool Send(int32_t type);
    void AddParameter(const char* name, const char* value);
    void ClearParameters();
    // A method of the movie's scripting object; the name is its identifier.
    bool InvokeMovie(const char* method, const NPVariant* args, uint32_t count, NPVariant& result);
    void AskPluginVersion();
    bool StreamMovieFile();
    void LuminanceToAlpha(PixelBuffer& bitmap);
    bool MovieHasMethod(const char* method);
    // A String answer's bytes, at most the value buffer's.
    static std::string StringOf(const NPVariant& variant);

    FlashPluginLibrary* library_ = nullptr;
    NPP_t instance_{};
    std::vector<std::string> parameterNames_;
    std::vector<std::string> parameterValues_;
    std::vector<char*> nameArray_;
    std::vector<char*> valueArray_;
    NPObject* scriptable_ = nullptr;
    NPObject* windowObject_ = nullptr;
    NPSavedData* savedData_ = nullptr;
    NPWindow window_{};
    double drawnTime_ = 0.0;
    std::string movieURL_;
    TimerFunction timer_ = nullptr;
    NPCocoaEvent drawEvent_{};
    NP_CGContext contextRecord_{};
    SwfHeader header_;
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t depth_ = 32;
    int32_t frameCount_ = 0;
    bool luminanceAlpha_ = false;
    std::wstring infoText_ = L"Flash";
    std::recursive_mutex frameLock_;
    bool playing_ = false;
    int32_t frameRate_ = 1;
    std::wstring path_;
    PixelBuffer* snapshot_ = nullptr;
    float snapshotPosition_ = -1.0f;
    FlashPlayerNetworkManager network_;
};

} // namespace MozillaHost
