/*
 * Drives the intensity of simple-mode cells from a loaded cue list, frame by frame. Process swaps
 * out the queued commands, runs them in order, then rebuilds the running set: every cue's local
 * time moves on, its output is written, and followers that are due start recursively into the new
 * set. LoadCueList builds the follower graph those starts walk, rooted at an entry with id -1. The
 * running set, the loaded entries and the halt marker are used without the mutex and belong to the
 * thread calling Process; the mutex covers the queue and the progress, and atomics publish state,
 * pending cue and play time.
 */
#include "Model/CuePlayer.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "Model/SimpleModeCell.h"

namespace {

// Root of the follower graph. The same value means "no cue" in halted_, pending_ and the result of
// FindIdAtPosition, so a real cue needs another id.
constexpr int32_t kOriginId = -1;

// Truncates toward zero: 0.0169 s gives 16. Values too large for the cast, which would be
// undefined, saturate instead.
int64_t ToMilliseconds(double seconds)
{
    const double milliseconds = seconds * 1000.0;
    // Written as a negated range test so that NaN also lands here; it then yields the minimum.
    if (!(milliseconds > -9.2e18 && milliseconds < 9.2e18)) {
        return milliseconds > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(milliseconds);
}

bool Contains(const std::vector<int32_t>& sorted, int32_t id)
{
    return std::binary_search(sorted.begin(), sorted.end(), id);
}

// Keeps the vector ascending and free of duplicates, which the binary search in Contains relies
// on.
void InsertSorted(std::vector<int32_t>& sorted, int32_t id)
{
    const auto at = std::lower_bound(sorted.begin(), sorted.end(), id);
    if (at == sorted.end() || *at != id) {
        sorted.insert(at, id);
    }
}

// A cell's priority as an index of the reference tables; 1 without a cell
// (and for values outside 0..2, which no table has).
int32_t CuePriority(const Cue& cue)
{
    const SimpleModeCell* cell = cue.GetCell();
    const int32_t priority = cell != nullptr ? cell->GetPriority() : 1;
    return priority >= 0 && priority <= 2 ? priority : 1;
}

} // namespace

CuePlayer::CuePlayer()
    : switchVariable_(L"SWITCHTOCUELIST", MakeFourCharCode("CPST"))
{
}

CuePlayer::~CuePlayer() = default;

// Safe to call with the mutex already held, because it is recursive; the controller does so to
// queue several commands as one unit.
void CuePlayer::QueueCommand(uint8_t code, uint8_t argument)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    CuePlayerCommand command;
    // Code 6 with argument 3 becomes 0x0306; Run takes the two bytes apart again.
    command.word = static_cast<uint16_t>(code | argument << 8);
    queue_.push_back(std::move(command));
}

std::vector<uint16_t> CuePlayer::GetQueuedCommandWords()
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    std::vector<uint16_t> words;
    words.reserve(queue_.size());
    for (const CuePlayerCommand& command : queue_) {
        words.push_back(command.word);
    }
    return words;
}

void CuePlayer::QueueLoadCueList(const CueList& list)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    queue_.push_back(CuePlayerCommand{list, CuePlayerCommand::kLoadCueList});
}

// The vector is empty after a stop or a jump until the next UpdateProgress, so a valid list
// position can still be out of range here.
float CuePlayer::GetProgress(int32_t position)
{
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    if (position < 0 || position >= static_cast<int32_t>(progress_.size())) {
        return 0.0f;
    }
    return progress_[static_cast<std::size_t>(position)];
}

void CuePlayer::Process(double frameSeconds, double timecodeSeconds)
{
    std::vector<CuePlayerCommand> commands;
    int64_t now = 0;
    int64_t timecode = 0;
    {
        // The lock is held just long enough to take the queue, so callers do not wait while cells
        // are driven. Commands queued from now on run in the next frame.
        const std::lock_guard<std::recursive_mutex> lock(mutex_);
        now = ToMilliseconds(frameSeconds);
        // Without timecode the minimum is used unshifted, since adding a negative offset would
        // overflow. The offset is read before the commands run, so a list loaded in this frame
        // applies its own from the next frame.
        timecode = timecodeSeconds <= kNoTimecode ? std::numeric_limits<int64_t>::min()
                                                  : timecodeOffset_ + ToMilliseconds(timecodeSeconds);
        commands.swap(queue_);
    }
    for (const CuePlayerCommand& command : commands) {
        Run(command, now, timecode);
    }

    bool restart = false;
    const CuePlayerState state = state_.load();
    // A pause at a halt cue has a pending cue and keeps advancing, so free-running cues play on
    // while the sequence waits. A pause by command without a pending cue freezes everything.
    if (state == CuePlayerState::kPlaying || (state == CuePlayerState::kPaused && pending_.load() != -1)) {
        Advance(now, timecode);
        // The halt takes effect once no sequence cue is still busy, not when the first branch
        // reaches it.
        if (!IsSequenceBusy() && halted_ != -1) {
            state_.exchange(CuePlayerState::kPaused);
            pending_.exchange(halted_);
        }
        if (running_.empty() && halted_ == -1) {
            restart = looping_;
            state_.exchange(CuePlayerState::kStopped);
        }
    }
    // Stop leaves the halt and the pending cue alone; they are cleared here, after all commands of
    // the frame.
    if (state_.load() == CuePlayerState::kStopped) {
        halted_ = -1;
        pending_.exchange(-1);
    }
    // Updated in every state, so time spent stopped or paused is not added to the cues on
    // resuming.
    lastFrameTime_ = now;
    // The loop restarts through the queue, so Play runs in the next frame and finds the stopped
    // state and cleared halt it needs.
    if (restart) {
        QueueCommand(CuePlayerCommand::kPlay);
    }
}

void CuePlayer::Run(const CuePlayerCommand& command, int64_t now, int64_t timecode)
{
    const auto code = static_cast<uint8_t>(command.word & 0xFF);
    const auto argument = static_cast<int32_t>(command.word >> 8);
    switch (code) {
    case CuePlayerCommand::kPlay: Play(now, timecode); break;
    case CuePlayerCommand::kStop: Stop(); break;
    case CuePlayerCommand::kPause: Pause(); break;
    case CuePlayerCommand::kNext:
        // With nothing running there is no position to move on from, so Next acts as Play.
        if (!running_.empty()) {
            Next();
        } else {
            Play(now, timecode);
        }
        break;
    case CuePlayerCommand::kPrevious: Previous(); break;
    case CuePlayerCommand::kLoadCueList: LoadCueList(command.list); break;
    case CuePlayerCommand::kJumpToCueIndex: JumpToCueIndex(argument); break;
    case CuePlayerCommand::kStartCueAtIndex: StartCueAtIndex(argument); break;
    default: break;
    }
}

// The pointer leads into loaded_ and is valid until the next LoadCueList.
const CuePlayer::Entry* CuePlayer::FindEntry(int32_t id) const
{
    const auto at = std::lower_bound(loaded_.begin(), loaded_.end(), id,
                                     [](const std::pair<int32_t, Entry>& item, int32_t key) { return item.first < key; });
    return at != loaded_.end() && at->first == id ? &at->second : nullptr;
}

const CuePlayer::RunningCue* CuePlayer::Find(const RunningMap& map, int32_t id)
{
    const auto at = std::lower_bound(map.begin(), map.end(), id,
                                     [](const RunningCue& item, int32_t key) { return item.id < key; });
    return at != map.end() && at->id == id ? &*at : nullptr;
}

// The first insertion wins: a cue already in the map keeps its local time and triggered list.
void CuePlayer::InsertIfAbsent(RunningMap& map, RunningCue cue)
{
    const auto at = std::lower_bound(map.begin(), map.end(), cue.id,
                                     [](const RunningCue& item, int32_t key) { return item.id < key; });
    if (at == map.end() || at->id != cue.id) {
        map.insert(at, std::move(cue));
    }
}

// Play time counts even when no list is loaded.
void CuePlayer::Advance(int64_t now, int64_t timecode)
{
    const int64_t delta = now - lastFrameTime_;
    playTime_.fetch_add(delta);
    if (loaded_.empty()) {
        return;
    }
    // Built apart from running_, because RunCue still looks up the old triggered lists there while
    // it inserts.
    RunningMap next;
    for (const RunningCue& cue : running_) {
        RunCue(next, cue.localTime + delta, cue.id, timecode);
    }
    running_ = std::move(next);
    UpdateProgress();
}

// Runs one cue at local time t and everything it starts. A cue stays in the set while it is
// unfinished, held, or still has followers to start.
void CuePlayer::RunCue(RunningMap& next, int64_t t, int32_t id, int64_t timecode)
{
    const Entry* entry = FindEntry(id);
    if (entry == nullptr) {
        return;
    }
    const Cue& cue = entry->cue;
    if (t >= 0) {
        ApplyCueOutput(cue, t);
    }
    // A cue that was not running starts with an empty list, so all its followers can trigger
    // afresh.
    const RunningCue* current = Find(running_, id);
    std::vector<int32_t> triggered = current != nullptr ? current->triggered : std::vector<int32_t>();
    bool allStarted = true;
    // Each follower is tried until it is dealt with, then remembered so that it does not start
    // again in later frames.
    for (const int32_t follower : entry->followers) {
        if (Contains(triggered, follower)) {
            continue;
        }
        const bool dealtWith = TryStartFollower(next, t, cue.GetDuration(), follower, timecode);
        if (dealtWith) {
            InsertSorted(triggered, follower);
        }
        allStarted = allStarted && dealtWith;
    }
    // A finished cue goes dark but may stay as a clock. With a duration of 1000 and a kDelay
    // follower at offset 1500, it is dark from 1000 and leaves at 1500, when the follower starts.
    if (t >= cue.GetDuration() && !cue.GetHold()) {
        SetCueOutput(cue, 0.0f);
        if (allStarted) {
            return;
        }
    }
    InsertIfAbsent(next, RunningCue{id, t, std::move(triggered)});
}

// Returns true when the follower needs no further attempt: it was started, is not loaded, or is a
// halt now recorded. The time by which a frame overshot the start is handed on, so frame length
// does not delay the chain.
bool CuePlayer::TryStartFollower(RunningMap& next, int64_t t, int64_t parentDuration, int32_t follower,
                                 int64_t timecode)
{
    const Entry* entry = FindEntry(follower);
    if (entry == nullptr) {
        return true;
    }
    const Cue& cue = entry->cue;
    const int64_t b = t - cue.GetTimeOffset();
    switch (cue.GetSyncMode()) {
    // A halt cue is not run here. Process turns it into the pending cue, and the following Play
    // starts it.
    case CueSyncMode::kHalt:
        if (t < parentDuration) {
            return false;
        }
        halted_ = follower;
        return true;
    // With a parent of 1000 and an offset of 200, a frame at t = 1216 starts the follower at local
    // time 16.
    case CueSyncMode::kFollow:
        if (b - parentDuration < 0) {
            return false;
        }
        RunCue(next, b - parentDuration, follower, timecode);
        return true;
    case CueSyncMode::kDelay:
        if (b < 0) {
            return false;
        }
        RunCue(next, b, follower, timecode);
        return true;
    // Needs both the parent's end and the timecode. It starts at 0, because the overshoot against
    // the timecode is not passed on.
    case CueSyncMode::kTimecode:
        if (b < parentDuration || cue.GetTimeCode() > timecode) {
            return false;
        }
        RunCue(next, 0, follower, timecode);
        return true;
    case CueSyncMode::kCrossfade: {
        // The follower starts early by its fade-in. With a parent of 5000, a fade-in of 1000 and
        // no offset, s reaches 0 at t = 4000. The cap keeps a fade longer than the parent from
        // starting before the parent does.
        const int64_t s = b - parentDuration + std::min(cue.GetFadeInDuration(), parentDuration);
        if (s < 0) {
            return false;
        }
        RunCue(next, s, follower, timecode);
        return true;
    }
    }
    // An unknown sync mode counts as dealt with, so it cannot keep the parent in the running set.
    return true;
}

// Scales the intensity by both ramps, which multiply where they overlap. Intensity 80 with a
// fade-in of 1000 gives 0.8 * 0.25 = 0.2 at t = 250. The tests for positive durations also prevent
// a division by zero.
void CuePlayer::ApplyCueOutput(const Cue& cue, int64_t t)
{
    float value = static_cast<float>(cue.GetIntensity()) * 0.01f;
    const double time = static_cast<double>(t);
    if (cue.GetFadeInDuration() > 0 && (cue.GetFadeIn() || cue.GetSyncMode() == CueSyncMode::kCrossfade)) {
        value = static_cast<float>(value * std::clamp(time / static_cast<double>(cue.GetFadeInDuration()), 0.0, 1.0));
    }
    // A held cue has no end to fade towards, so it keeps its level.
    if (cue.GetFadeOutDuration() > 0 && cue.GetFadeOut() && !cue.GetHold()) {
        const double remaining = static_cast<double>(cue.GetDuration()) - time;
        value = static_cast<float>(value *
                                   std::clamp(remaining / static_cast<double>(cue.GetFadeOutDuration()), 0.0, 1.0));
    }
    SetCueOutput(cue, value);
}

void CuePlayer::SetCueOutput(const Cue& cue, float value)
{
    if (SimpleModeCell* cell = cue.GetCell()) {
        cell->SetIntensity(false, value);
    }
}

void CuePlayer::SetCueMoviePaused(const Cue& cue, bool paused)
{
    if (SimpleModeCell* cell = cue.GetCell()) {
        cell->SetParameterByCode(MakeFourCharCode("MPPE"), paused ? 1.0f : 0.0f);
    }
}

// Leaves running_ as it is; the caller must replace it, or the next frame lights the cells again.
void CuePlayer::SwitchAllOff(bool moviesPaused)
{
    for (const auto& [id, entry] : loaded_) {
        SetCueMoviePaused(entry.cue, moviesPaused);
        SetCueOutput(entry.cue, 0.0f);
    }
}

void CuePlayer::Play(int64_t now, int64_t timecode)
{
    switch (state_.load()) {
    // Stop resets play time, progress and cells first; running the origin at 0 then starts the
    // cues that refer to it.
    case CuePlayerState::kStopped: {
        Stop();
        RunningMap next;
        RunCue(next, 0, kOriginId, timecode);
        running_ = std::move(next);
        state_.exchange(CuePlayerState::kPlaying);
        // Makes the Advance later in this same frame see a delta of 0, so the first cues do not
        // skip ahead.
        lastFrameTime_ = now;
        break;
    }
    case CuePlayerState::kPaused: {
        for (const auto& [id, entry] : loaded_) {
            SetCueMoviePaused(entry.cue, false);
        }
        const int32_t pending = pending_.load();
        if (pending != -1) {
            // Cleared before RunCue, which can already meet the next halt and set it again.
            halted_ = -1;
            RunningMap next;
            // Free-running cues survive the halt and the rest go dark. Going through running_ in
            // order keeps next sorted despite push_back.
            for (const RunningCue& cue : running_) {
                const Entry* entry = FindEntry(cue.id);
                if (entry != nullptr && entry->cue.IsFreeRunning()) {
                    next.push_back(cue);
                } else if (entry != nullptr) {
                    SetCueOutput(entry->cue, 0.0f);
                }
            }
            RunCue(next, 0, pending, timecode);
            running_ = std::move(next);
            pending_.exchange(-1);
        }
        state_.exchange(CuePlayerState::kPlaying);
        break;
    }
    case CuePlayerState::kPlaying:
        break;
    }
}

// Keeps the list loaded, so Play can start it again. The lock is needed just for progress_, which
// other threads read.
void CuePlayer::Stop()
{
    playTime_.exchange(0);
    state_.exchange(CuePlayerState::kStopped);
    for (const auto& [id, entry] : loaded_) {
        SetCueMoviePaused(entry.cue, false);
        SetCueOutput(entry.cue, 0.0f);
    }
    running_.clear();
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    progress_.clear();
}

// Running cues keep their local times and cells their last intensity, so Play can resume without a
// restart.
void CuePlayer::Pause()
{
    state_.exchange(CuePlayerState::kPaused);
    for (const auto& [id, entry] : loaded_) {
        SetCueMoviePaused(entry.cue, true);
    }
}

bool CuePlayer::RunningPositions(int32_t& lowest, int32_t& highest) const
{
    if (running_.empty()) {
        return false;
    }
    lowest = std::numeric_limits<int32_t>::max();
    highest = std::numeric_limits<int32_t>::min();
    for (const RunningCue& cue : running_) {
        const Entry* entry = FindEntry(cue.id);
        const int32_t position = entry != nullptr ? entry->index : -1;
        lowest = std::min(lowest, position);
        highest = std::max(highest, position);
    }
    return true;
}

// With positions 2 and 4 running this jumps to 5. Past the last cue, or at a position skipped on
// loading, nothing happens and the current cues run on.
void CuePlayer::Next()
{
    int32_t lowest = 0;
    int32_t highest = 0;
    if (RunningPositions(lowest, highest)) {
        JumpToCueIndex(highest + 1);
    }
}

void CuePlayer::Previous()
{
    int32_t lowest = 0;
    int32_t highest = 0;
    if (RunningPositions(lowest, highest)) {
        JumpToCueIndex(lowest - 1);
    }
}

// Scans linearly, because loaded_ is ordered by id and not by list position.
int32_t CuePlayer::FindIdAtPosition(int32_t position) const
{
    if (position < 0 || position >= static_cast<int32_t>(loaded_.size())) {
        return kOriginId;
    }
    for (const auto& [id, entry] : loaded_) {
        if (entry.index == position) {
            return id;
        }
    }
    return kOriginId;
}

void CuePlayer::JumpToCueIndex(int32_t position)
{
    const int32_t id = FindIdAtPosition(position);
    if (id != kOriginId) {
        JumpToCue(id);
    }
}

void CuePlayer::StartCueAtIndex(int32_t position)
{
    const int32_t id = FindIdAtPosition(position);
    if (id != kOriginId) {
        StartCue(id);
    }
}

// Replaces the whole running set, free-running cues included, and plays from any state.
void CuePlayer::JumpToCue(int32_t id)
{
    SwitchAllOff(false);
    {
        const std::lock_guard<std::recursive_mutex> lock(mutex_);
        progress_.clear();
    }
    RunningMap next;
    RunCue(next, 0, id, 0);
    running_ = std::move(next);
    state_.exchange(CuePlayerState::kPlaying);
}

// Adds the cue to those already running. If it is running itself, its existing entry and local
// time stay.
void CuePlayer::StartCue(int32_t id)
{
    RunningMap next = running_;
    RunCue(next, 0, id, 0);
    running_ = std::move(next);
    state_.exchange(CuePlayerState::kPlaying);
}

// True while a cue of the main sequence is unfinished or has such a follower left to start.
// Free-running cues do not count, nor does a held cue past its duration once its followers are
// dealt with.
bool CuePlayer::IsSequenceBusy() const
{
    for (const RunningCue& running : running_) {
        const Entry* entry = FindEntry(running.id);
        if (entry == nullptr || entry->cue.IsFreeRunning()) {
            continue;
        }
        if (running.localTime < entry->cue.GetDuration()) {
            return true;
        }
        for (const int32_t follower : entry->followers) {
            const Entry* followed = FindEntry(follower);
            if (!Contains(running.triggered, follower) && followed != nullptr && !followed->cue.IsFreeRunning()) {
                return true;
            }
        }
    }
    return false;
}

// Resolves each cue's reference and links it as a follower. A reference is looked up before the
// cue itself is stored, so just earlier cues can be parents; without a match the cue is loaded but
// has no parent. running_ is not cleared: ids missing from the new list drop out in RunCue.
void CuePlayer::LoadCueList(const CueList& list)
{
    // Includes cues skipped below, because progress is indexed by list position.
    cueCount_ = list.GetCueCount();
    std::map<int32_t, Entry> loaded;
    loaded.emplace(kOriginId, Entry{Cue(), {}, -1});
    looping_ = list.IsLooping();

    // The latest cue per priority, kept apart for free-running and main cues. A default reference
    // takes its parent from here, and -1 makes it the origin.
    std::array<int32_t, 3> lastFree = {-1, -1, -1};
    std::array<int32_t, 3> lastMain = {-1, -1, -1};
    std::map<int32_t, int32_t> halts;
    for (int32_t i = 0; i < list.GetCueCount(); ++i) {
        const Cue& c = list.GetCue(i);
        if (c.GetCell() == nullptr) {
            continue;
        }
        Entry entry{c, {}, i};
        // With no offset, TryStartFollower compares the plain local time with the parent's end.
        if (c.GetSyncMode() == CueSyncMode::kTimecode) {
            entry.cue.SetTimeOffset(0);
        }
        const auto p = static_cast<std::size_t>(CuePriority(c));
        int32_t reference = c.GetReferenceCueId();
        if (reference == Cue::kDefaultReference) {
            reference = c.IsFreeRunning() ? lastFree[p] : lastMain[p];
        } else if (reference == Cue::kOriginReference) {
            reference = kOriginId;
        }
        entry.cue.SetReferenceCueId(reference);
        if (c.GetSyncMode() != CueSyncMode::kHalt) {
            (c.IsFreeRunning() ? lastFree : lastMain)[p] = c.GetId();
        } else {
            // Keyed one position early so that the search below cannot link a halt to itself.
            // Later main cues of all priorities then follow the halt.
            halts.emplace(i - 1, c.GetId());
            lastMain.fill(c.GetId());
        }
        if (const auto found = loaded.find(reference); found != loaded.end()) {
            found->second.followers.push_back(c.GetId());
        }
        loaded.emplace(c.GetId(), std::move(entry));
    }
    // Main cues without followers lead to the next halt, so each such branch can reach it. A halt
    // at index 4 has key 3: the end of a branch at index 2 finds it, while the halt itself
    // searches from 4.
    for (auto& [id, entry] : loaded) {
        if (!entry.followers.empty() || entry.cue.IsFreeRunning()) {
            continue;
        }
        const auto halt = halts.lower_bound(entry.index);
        if (halt != halts.end()) {
            entry.followers.push_back(halt->second);
        }
    }
    // The map hands over its entries in id order, which the binary search in FindEntry requires.
    loaded_.assign(std::make_move_iterator(loaded.begin()), std::make_move_iterator(loaded.end()));
    timecodeOffset_ = list.GetTimecodeOffset();
}

// Fills a local vector and swaps it in under the lock, so readers see a whole frame's values. 250
// of 1000 ms gives 0.25; a held cue stays at 1, and the origin is skipped for its index of -1.
void CuePlayer::UpdateProgress()
{
    std::vector<float> progress(static_cast<std::size_t>(std::max(cueCount_, 0)), 0.0f);
    for (const RunningCue& running : running_) {
        const Entry* entry = FindEntry(running.id);
        if (entry == nullptr || entry->index < 0 || entry->index >= static_cast<int32_t>(progress.size()) ||
            entry->cue.GetDuration() <= 0 || running.localTime <= 0) {
            continue;
        }
        progress[static_cast<std::size_t>(entry->index)] = static_cast<float>(
            std::min(1.0, static_cast<double>(running.localTime) / static_cast<double>(entry->cue.GetDuration())));
    }
    const std::lock_guard<std::recursive_mutex> lock(mutex_);
    progress_.swap(progress);
}
