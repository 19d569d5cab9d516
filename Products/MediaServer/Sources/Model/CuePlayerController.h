#pragma once

#include <cstdint>
#include <memory>

#include "Model/ControlVariable.h"
#include "Model/CuePlayer.h"
#include "System/ObservableBase.h"
#include "System/Observer.h"
#include "System/ObserverStorage.h"

// The user-interface thread's handle on the engine's cue player: queues
// commands for the engine's next frame, answers the panels' status queries,
// and carries a cue-list switch requested through the player's switch
// variable back to the panels as a CueAction of code 5. Without a player (or
// once the engine destroyed it) every operation does nothing.
class CuePlayerController : public ObservableBase<ObserverSmallVector<16>>, public Observer {
public:
    CuePlayerController();
    explicit CuePlayerController(const std::shared_ptr<CuePlayer>& player);
    ~CuePlayerController() override;

    void LoadCueList(const CueList& list);
    // Stop, load, stop: the list replaces the active one and the old list's
    // cells go dark.
    void LoadCueListStopped(const CueList& list);
    void Play();
    void Stop(bool user);
    void Pause();
    void NextCue(bool user);
    void PreviousCue(bool user);
    // Positions are sent as one byte.
    void JumpToCue(int32_t position);
    void StartCueAtIndex(int32_t position);

    bool IsPlaying() const;
    bool IsPaused() const;
    int32_t GetPendingCue() const;
    float GetCueProgress(int32_t position) const;
    double GetPlayTime() const;

    void SetSwitchToCueList(int32_t value);
    // Heartbeat: takes the player's switch value when it differs.
    void SyncCueList();

    bool TakeNextRequested();
    bool TakePreviousRequested();
    bool TakeStopRequested();
    void SetRequestedCueList(int32_t index) noexcept { requestedCueList_ = index; }
    int32_t GetRequestedCueList() const noexcept { return requestedCueList_; }
    void SetRequestedCueIndex(int32_t index) noexcept { requestedCueIndex_ = index; }
    int32_t GetRequestedCueIndex() const noexcept { return requestedCueIndex_; }

    void ObserveSwitchVariable();
    void StopObservingSwitchVariable();

protected:
    // The switch variable changed.
    void Update(Observable* source, ObservableData* data) override;

private:
    void Queue(uint8_t code, uint8_t argument = 0);
    // Queues the command and, for a user's press, raises the flag.
    void QueueRequest(uint8_t code, bool& requested, bool user);
    static bool TakeFlag(bool& flag);

    std::weak_ptr<CuePlayer> player_;
    ControlVariable switchVariable_;
    int32_t requestedCueList_ = 0;
    int32_t requestedCueIndex_ = 0;
    bool nextRequested_ = false;
    bool previousRequested_ = false;
    bool stopRequested_ = false;
    bool observing_ = false;
};
