#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "Model/ControlVariable.h"
#include "Model/CueList.h"

enum class CuePlayerState : int32_t { kStopped = 0, kPlaying = 1, kPaused = 2 };

// A queued command: the list (for LoadCueList) and a word whose low byte is
// the command code and whose high byte its argument.
struct CuePlayerCommand {
    enum Code : uint8_t {
        kPlay = 0,
        kStop = 1,
        kPause = 2,
        kNext = 3,
        kPrevious = 4,
        kLoadCueList = 5,
        kJumpToCueIndex = 6,
        kStartCueAtIndex = 7,
    };
    CueList list;
    uint16_t word = 0;
};

// Plays one cue list in time on the engine thread: each running cue sets its
// simple-mode cell's intensity every frame, with fades; followers start by
// their sync mode. The user-interface side only queues commands and reads the
// state, the pending cue, the play time, the progress and the switch
// variable, all under the player's recursive mutex. Times are milliseconds.
class CuePlayer {
public:
    // The timecode argument of Process when no timecode arrived lately.
    static constexpr double kNoTimecode = -9223372036854775808.0;

    struct Entry {
        Cue cue;
        std::vector<int32_t> followers;
        int32_t index = -1;
    };
    struct RunningCue {
        int32_t id = -1;
        int64_t localTime = 0;
        std::vector<int32_t> triggered; // sorted
    };

    CuePlayer();
    ~CuePlayer();
    CuePlayer(const CuePlayer&) = delete;
    CuePlayer& operator=(const CuePlayer&) = delete;

    // Once per engine frame: the frame time and the timecode in seconds.
    void Process(double frameSeconds, double timecodeSeconds);

    // User-interface side; each takes the mutex.
    void QueueCommand(uint8_t code, uint8_t argument = 0);
    void QueueLoadCueList(const CueList& list);
    CuePlayerState GetState() const noexcept { return state_.load(); }
    int32_t GetPendingCue() const noexcept { return pending_.load(); }
    int64_t GetPlayTime() const noexcept { return playTime_.load(); }
    // 0..1; 0 outside the loaded list.
    float GetProgress(int32_t position);
    ControlVariable& GetSwitchVariable() noexcept { return switchVariable_; }
    // The command words waiting for the next frame, oldest first.
    std::vector<uint16_t> GetQueuedCommandWords();
    std::recursive_mutex& GetMutex() noexcept { return mutex_; }

private:
    using RunningMap = std::vector<RunningCue>; // sorted by id

    void Run(const CuePlayerCommand& command, int64_t now, int64_t timecode);
    void Advance(int64_t now, int64_t timecode);
    void RunCue(RunningMap& next, int64_t t, int32_t id, int64_t timecode);
    bool TryStartFollower(RunningMap& next, int64_t t, int64_t parentDuration, int32_t follower, int64_t timecode);
    void ApplyCueOutput(const Cue& cue, int64_t t);
    static void SetCueOutput(const Cue& cue, float value);
    static void SetCueMoviePaused(const Cue& cue, bool paused);
    void Play(int64_t now, int64_t timecode);
    void Stop();
    void Pause();
    void Next();
    void Previous();
    void JumpToCueIndex(int32_t position);
    void StartCueAtIndex(int32_t position);
    void JumpToCue(int32_t id);
    void StartCue(int32_t id);
    bool IsSequenceBusy() const;
    void LoadCueList(const CueList& list);
    void UpdateProgress();
    void SwitchAllOff(bool moviesPaused);
    int32_t FindIdAtPosition(int32_t position) const;
    // The lowest and highest list position of the running cues (-1 for one
    // that is not loaded); false when nothing runs.
    bool RunningPositions(int32_t& lowest, int32_t& highest) const;

    const Entry* FindEntry(int32_t id) const;
    static const RunningCue* Find(const RunningMap& map, int32_t id);
    static void InsertIfAbsent(RunningMap& map, RunningCue cue);

    RunningMap running_;
    std::vector<float> progress_;
    int64_t timecodeOffset_ = 0;
    int64_t lastFrameTime_ = 0;
    std::atomic<int64_t> playTime_{0};
    int32_t halted_ = -1;
    std::atomic<int32_t> pending_{-1};
    std::atomic<CuePlayerState> state_{CuePlayerState::kStopped};
    std::vector<std::pair<int32_t, Entry>> loaded_; // sorted by id; the origin under -1
    bool looping_ = false;
    int32_t cueCount_ = 0;
    std::recursive_mutex mutex_;
    std::vector<CuePlayerCommand> queue_;
    ControlVariable switchVariable_;
};
