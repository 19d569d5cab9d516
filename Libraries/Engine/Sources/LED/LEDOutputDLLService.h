#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "LED/LEDOutputDLLLoader.h"
#include "Pointers/T_Installable.h"

namespace GPU_OLD {
class Renderer;
}

// The two LED output plug-ins of the media server: the primary one, the
// LED-mapping plug-in "StrandelOutput.so", kept loaded across engine runs,
// and the secondary one, the LED-protocol plug-in "QuorlNetOutput.so",
// loaded for each engine run. Both lie in the "frameworks:" folder.
//
// The engine thread takes a plug-in's lock with a successful load and keeps
// it until the engine stops, so only it changes the plug-in's mapping and
// start state; other threads asking for a size only try the lock and poll
// the loader's fields when it is taken. The loaders themselves are reached
// under a short lock of their own that deleting the secondary loader takes
// too: a query of the user-interface thread never meets a closed library.
//
// Abstract: the program's service says which outputs the preferences switch
// on, where the mapping files are, and makes the loaders. The installed
// service is the one the engine drives.
class LEDOutputDLLService : public T_Installable<LEDOutputDLLService> {
public:
    static constexpr const wchar_t* kPrimaryPlugin = L"frameworks:StrandelOutput.so";
    static constexpr const wchar_t* kSecondaryPlugin = L"frameworks:QuorlNetOutput.so";
    // Load results.
    enum LoadResult : int {
        kLoaded = 0,
        kLibraryFailed = 1,
        kMappingFailed = 2,
        kBusy = 3,
        // The plug-in's network ports cannot be had (its log says by what).
        kPortsTaken = 4,
    };
    struct OutputSize {
        int32_t width = 0;
        int32_t height = 0;
    };

    LEDOutputDLLService();
    ~LEDOutputDLLService() override;
    LEDOutputDLLService(const LEDOutputDLLService&) = delete;
    LEDOutputDLLService& operator=(const LEDOutputDLLService&) = delete;

    virtual bool IsPrimaryOutputActive() { return true; }
    virtual bool IsSecondaryOutputActive() { return true; }
    virtual std::wstring GetPrimaryMappingFile() { return {}; }
    virtual std::wstring GetSecondaryMappingFile() { return {}; }
    // A loaded loader of the plug-in, or null.
    virtual std::unique_ptr<LEDOutputDLLLoader> CreateLoader(const Path& plugin) = 0;

    // Engine thread. The results are load results (never kBusy after the
    // retries succeeded); always true.
    bool OnEngineStart(GPU_OLD::Renderer* renderer, int* primaryResult, int* secondaryResult);
    void OnEngineStop();

    int LoadPrimary();
    void ReleasePrimary();
    int LoadSecondary();
    void ReleaseSecondary();

    // The loaders, held for the caller (each may be null).
    std::shared_ptr<LEDOutputDLLLoader> GetPrimaryLoader() const;
    std::shared_ptr<LEDOutputDLLLoader> GetSecondaryLoader() const;

    bool IsStrandelOutputEnabled() const;
    bool IsQuorlNetOutputEnabled() const;
    bool IsAnyOutputEnabled() const { return IsStrandelOutputEnabled() || IsQuorlNetOutputEnabled(); }

    // 100 x 100 when the plug-in cannot tell.
    OutputSize GetStrandelOutputSize();
    OutputSize GetQuorlNetOutputSize();

    // 0 no output, 1 running, 2 blocked by the LED-mapping application,
    // 3 mapping not loaded, 4 canvas size changed (raises the restart
    // request), 5 mapping reloaded, 6 network error or unknown.
    int GetStrandelStatus();
    bool IsRestartRequested() const noexcept { return restartRequested_.load(); }
    void ClearRestartRequest() noexcept { restartRequested_.store(false); }
    bool IsQuorlNetRestartRequested();
    bool IsQuorlNetStreaming();

    void SetStrandelMode(int mode);
    void SetMergerIntensity(uint8_t intensity);
    bool GetMergerStatus(int* mode);
    // The used Art-Net universes of the primary plug-in; -1 without it or
    // without the entry point.
    int GetUsedUniverses(uint16_t* buffer, int capacity);
    int GetUsedUniversesCount();

    static const char* GetMergerModeName(int mode);
    static int MergerModeFromValue(float value) noexcept;
    static float MergerModeToValue(int mode);

protected:
    // For the program's service, which loads the primary plug-in when built.
    void SetPrimaryLoader(std::shared_ptr<LEDOutputDLLLoader> loader);

private:
    // A plug-in's recursive lock that knows its holder: only the thread that
    // took it lets it go.
    class PluginLock {
    public:
        bool TryLock();
        bool IsHeldHere() const noexcept { return owner_.load() == std::this_thread::get_id(); }
        void Unlock();

    private:
        std::recursive_mutex mutex_;
        std::atomic<std::thread::id> owner_{};
        int depth_ = 0;
    };

    // Polls the loader's size up to 5 times, 50 ms apart, while another
    // thread holds the plug-in's lock.
    enum class Which { kPrimary, kSecondary };
    OutputSize PollSize(Which which, OutputSize size) const;
    OutputSize SizeOf(Which which);
    std::shared_ptr<LEDOutputDLLLoader> MakeLoader(const wchar_t* plugin);

    // Guards the two pointers and every query that calls into a loader from
    // another thread than the engine's.
    mutable std::mutex loaders_;
    std::shared_ptr<LEDOutputDLLLoader> primary_;
    std::shared_ptr<LEDOutputDLLLoader> secondary_;
    // Failure marks of the current engine run.
    std::atomic<bool> primaryLibraryFailed_{false};
    std::atomic<bool> primaryMappingFailed_{false};
    std::atomic<bool> secondaryLibraryFailed_{false};
    std::atomic<bool> secondaryMappingFailed_{false};
    PluginLock primaryLock_;
    PluginLock secondaryLock_;
    std::atomic<int> primaryLoadState_{kLoaded};
    std::atomic<int> secondaryLoadState_{kLoaded};
    const int32_t defaultOutputHeight_ = 100;
    const int32_t defaultOutputWidth_ = 100;
    std::atomic<bool> restartRequested_{false};
};
