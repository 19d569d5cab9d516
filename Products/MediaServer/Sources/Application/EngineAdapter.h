#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Model/CuePlayer.h"
#include "System/ObservableBase.h"
#include "System/ObserverStorage.h"
#include "System/T_Singleton.h"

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
    bool IsFullscreen() const noexcept { return fullscreen_; }
    // The engine runs it every frame; the user interface holds it weakly.
    const std::shared_ptr<CuePlayer>& GetCuePlayer() const noexcept { return cuePlayer_; }

private:
    friend class T_Singleton<EngineAdapter>;
    EngineAdapter() = default;

    std::shared_ptr<CuePlayer> cuePlayer_ = std::make_shared<CuePlayer>();
    std::atomic<int32_t> state_{kStopped};
    bool fullscreen_ = false;
};
