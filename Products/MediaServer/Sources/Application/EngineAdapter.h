#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Model/CuePlayer.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/T_Singleton.h"

class wxWindow;

// The render engine as the user interface drives it: started and stopped on
// the user-interface thread, its state an atomic word. The engine thread and
// its frame loop join this class with the render engine; so far starting it
// runs nothing.
class EngineAdapter : public T_Singleton<EngineAdapter>, public ObservableBase<ObserverSmallVector<4>> {
public:
    enum State : int32_t {
        kStopped = 0,
        kStarting = 1,
        kRunning = 2,
        kStopping = 3,
        kSetupFailed = 4,
    };

    ~EngineAdapter() override;

    bool StartEngine();
    void StopEngine();
    int32_t GetState() const noexcept { return state_.load(); }
    // Whether the engine renders, or renders from its next start, into its
    // own full-screen window.
    bool IsFullscreen() const noexcept { return fullscreen_; }
    // The engine runs it every frame; the user interface holds it weakly.
    const std::shared_ptr<CuePlayer>& GetCuePlayer() const noexcept { return cuePlayer_; }
    // Read at the next start; the host window, when given, takes the
    // windowed renderer (not owned).
    void SetFullscreen(bool fullscreen, wxWindow* host) noexcept
    {
        fullscreen_ = fullscreen;
        if (host != nullptr) {
            host_ = host;
        }
    }
    // Whether the running engine was started with a display output mode
    // other than 0 or in exclusive mode.
    bool UsesExclusiveOutput() const noexcept { return exclusiveOutput_; }

private:
    friend class T_Singleton<EngineAdapter>;
    EngineAdapter() = default;

    std::shared_ptr<CuePlayer> cuePlayer_ = std::make_shared<CuePlayer>();
    std::atomic<int32_t> state_{kStopped};
    bool fullscreen_ = false;
    bool exclusiveOutput_ = false;
    wxWindow* host_ = nullptr;
};
