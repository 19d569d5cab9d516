#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "LED/LEDOutputPlugin.h"
#include "System/Path.h"

class PixelBuffer;
namespace GPU_OLD {
class Renderer;
class Texture2D;
} // namespace GPU_OLD

// The host side of one LED output plug-in library: opens and binds it, loads
// its mapping, starts and stops it, and every frame turns the output texture
// into the RGB frame of the plug-in's size. Its parameters are restored from
// and saved to the setup data under "<library file name>:<parameter name>".
//
// Engine thread, under the service's lock of the plug-in; the status, merger
// and universe queries and the size and flag reads also come from the
// user-interface thread (the flags and the size are atomic).
class LEDOutputDLLLoader {
public:
    LEDOutputDLLLoader();
    // Unloads the library.
    virtual ~LEDOutputDLLLoader();
    LEDOutputDLLLoader(const LEDOutputDLLLoader&) = delete;
    LEDOutputDLLLoader& operator=(const LEDOutputDLLLoader&) = delete;

    // Keeps the renderer, sizes the RGB frame, starts the plug-in and
    // restores its parameters.
    virtual bool Start(GPU_OLD::Renderer* renderer);
    // Frees the frame buffers and stops the plug-in when it was started.
    virtual void Stop();
    // Where the concrete loader hands the plug-in its DMX input settings.
    virtual void ApplyInputSettings() {}
    // The texture as 4-byte blue, green, red, alpha pixels, row 0 at the top,
    // owned by the concrete loader; null when it cannot be read back.
    virtual const PixelBuffer* GetFrameBitmap(GPU_OLD::Texture2D* texture) = 0;

    // Opens the library at the path (which must resolve to an absolute path
    // of a file that only its owner, root or this user, may write), binds
    // its entry points and runs its Init. False when the file is refused,
    // does not open or lacks a required entry point.
    bool Load(const Path& plugin, const std::wstring& hostTitle);
    bool LoadMapping(const Path& mappingFile);
    void CloseMapping();
    // Reads the texture back, rescales it to the output size when it has
    // another and packs it into the RGB frame. False when the read-back failed.
    bool ReadBackFrame(GPU_OLD::Texture2D* texture);
    // Hands the RGB frame to the plug-in (nothing for an empty size).
    bool SendFrame();
    void Unload();

    int GetStatus();
    void SetStrandelMode(int mode);
    void SetMergerIntensity(uint8_t intensity);
    void SetArtNetDMXInputSettings(bool isArtNet, const wchar_t* text, const uint16_t* universes, int count);
    void ProcessArtNetTrigger();
    // False when the plug-in lacks the entry point (mode then unchanged).
    bool GetMergerStatus(int* mode);
    // -1 when the plug-in lacks the entry point.
    int GetUsedUniverses(uint16_t* buffer, int capacity);
    int GetUsedUniversesCount();

    // Applies a parameter value and stores it.
    void SetParameter(int index, float value);
    const std::vector<float>& GetParameterValues() const noexcept { return parameterValues_; }

    int32_t GetOutputWidth() const noexcept { return outputWidth_.load(); }
    int32_t GetOutputHeight() const noexcept { return outputHeight_.load(); }
    bool IsMappingLoaded() const noexcept { return mappingLoaded_.load(); }
    // What the plug-in's last InitMapping answered (0 loaded).
    int GetMappingResult() const noexcept { return mappingResult_.load(); }
    bool IsStarted() const noexcept { return started_.load(); }
    bool IsLoaded() const noexcept { return library_ != nullptr; }
    const std::wstring& GetPluginName() const noexcept { return pluginName_; }
    GPU_OLD::Renderer* GetRenderer() const noexcept { return renderer_; }
    // The frame the next SendFrame hands over.
    const std::vector<uint8_t>& GetRGBFrame() const noexcept { return rgbFrame_; }
    // How often the rescale buffer was made since the loader was built.
    int GetRescaleBufferCount() const noexcept { return rescaleBufferCount_; }

    // Packs 4-byte pixels (blue, green, red, alpha) into 3-byte red, green,
    // blue: width x height x 3 bytes at rgb, rows of the source pitch apart.
    static void PackRGB(const uint8_t* source, int32_t pitch, int32_t width, int32_t height, uint8_t* rgb) noexcept;

private:
    struct EntryPoints {
        LEDPluginInitMapping initMapping = nullptr;
        LEDPluginCloseMapping closeMapping = nullptr;
        LEDPluginStart start = nullptr;
        LEDPluginStop stop = nullptr;
        LEDPluginGetOutputWidth getOutputWidth = nullptr;
        LEDPluginGetOutputHeight getOutputHeight = nullptr;
        LEDPluginSendPixelsToPanels sendPixelsToPanels = nullptr;
        LEDPluginGetParameterCount getParameterCount = nullptr;
        LEDPluginGetParameterName getParameterName = nullptr;
        LEDPluginGetParameterDefaultValue getParameterDefaultValue = nullptr;
        LEDPluginSetParameterValue setParameterValue = nullptr;
        LEDPluginGetStatus getStatus = nullptr;
        LEDPluginGetUsedUniverses getUsedUniverses = nullptr;
        LEDPluginGetUsedUniversesCount getUsedUniversesCount = nullptr;
        LEDPluginSetArtNetDMXInputSettings setArtNetDMXInputSettings = nullptr;
        LEDPluginIsStrandelRunning isStrandelRunning = nullptr;
        LEDPluginSetStrandelMode setStrandelMode = nullptr;
        LEDPluginSetMergerIntensity setMergerIntensity = nullptr;
        LEDPluginGetMergerStatus getMergerStatus = nullptr;
        LEDPluginProcessArtNetTrigger processArtNetTrigger = nullptr;
        LEDPluginInit init = nullptr;
        LEDPluginShutdown shutdown = nullptr;
    };

    // Null (after the load line) for a refused or unloadable file.
    void* OpenLibrary(const Path& plugin) const;
    bool BindEntryPoints();
    void LoadParameters();
    std::wstring ParameterKey(int index) const;
    // Sizes the RGB frame to the output size (only when it differs).
    void SizeFrame();
    // A side the plug-in reports, 0 when it is negative or larger than the
    // GPU's largest texture.
    static int32_t BoundedSide(int32_t side, const wchar_t* plugin, const char* which);

    std::wstring pluginName_;
    std::atomic<bool> mappingLoaded_{false};
    std::atomic<int> mappingResult_{0};
    std::atomic<bool> started_{false};
    Path mappingFile_;
    std::atomic<int32_t> outputWidth_{0};
    std::atomic<int32_t> outputHeight_{0};
    std::unique_ptr<PixelBuffer> rescaleBuffer_;
    int rescaleBufferCount_ = 0;
    GPU_OLD::Renderer* renderer_ = nullptr;
    std::vector<uint8_t> rgbFrame_;
    std::vector<float> parameterValues_;
    EntryPoints entries_;
    void* library_ = nullptr;
};
