/*
 * Relays calls to a player it does not own, locking a weak pointer for each call so that the
 * player cannot vanish halfway through. Stop, next and previous presses also leave a flag that the
 * take methods read and clear. A cue-list switch travels in steps: SetSwitchToCueList writes the
 * player's variable, SyncCueList copies a changed value into the local one, and Update, once
 * ObserveSwitchVariable has registered it, passes that on to this object's observers.
 */
#include "Model/CuePlayerController.h"

#include <mutex>

#include "Model/CueAction.h"

CuePlayerController::CuePlayerController()
    : switchVariable_(L"SWITCHTOCUELIST", MakeFourCharCode("CPST"))
{
}

CuePlayerController::CuePlayerController(const std::shared_ptr<CuePlayer>& player)
    : CuePlayerController()
{
    player_ = player;
}

// Unregisters while switchViable_ still exists; members are destroyed after this body.
CuePlayerController::~CuePlayerController()
{
    StopObservingSwitchVariable();
}

void CuePlayerController::Queue(uint8_t code, uint8_t argument)
{
    if (const std::shared_ptr<CuePlayer> player = player_.lock()) {
        player->QueueCommand(code, argument);
    }
}

// Command and flag change under one lock, so the engine cannot take the queue between them.
// QueueCommand locks the same recursive mutex again. The flag is only ever raised here, so a later
// call with user false does not erase a press.
void CuePlayerController::QueueRequest(uint8_t code, bool& requested, bool user)
{
    if (const std::shared_ptr<CuePlayer> player = player_.lock()) {
        const std::lock_guard<std::recursive_mutex> lock(player->GetMutex());
        player->QueueCommand(code);
        requested = requested || user;
    }
}

void CuePlayerController::LoadCueList(const CueList& list)
{
    if (const std::shared_ptr<CuePlayer> player = player_.lock()) {
        player->QueueLoadCueList(list);
    }
}

void CuePlayerController::LoadCueListStopped(const CueList& list)
{
    if (const std::shared_ptr<CuePlayer> player = player_.lock()) {
        // Held across all three commands so that they stay adjacent and run in the same frame.
        const std::lock_guard<std::recursive_mutex> lock(player->GetMutex());
        // Stopping first switches off the cells of the list being replaced;
        // once it is no longer loaded the player could not reach them.
        player->QueueCommand(CuePlayerCommand::kStop);
        player->QueueLoadCueList(list);
        // Leaves the player stopped with the new list's cells dark and their movies not paused.
        player->QueueCommand(CuePlayerCommand::kStop);
    }
}

void CuePlayerController::Play()
{
    Queue(CuePlayerCommand::kPlay);
}

void CuePlayerController::Stop(bool user)
{
    QueueRequest(CuePlayerCommand::kStop, stopRequested_, user);
}

void CuePlayerController::Pause()
{
    Queue(CuePlayerCommand::kPause);
}

void CuePlayerController::NextCue(bool user)
{
    QueueRequest(CuePlayerCommand::kNext, nextRequested_, user);
}

void CuePlayerController::PreviousCue(bool user)
{
    QueueRequest(CuePlayerCommand::kPrevious, previousRequested_, user);
}

// Positions 0 to 255 arrive unchanged; beyond that just the low byte is sent, so 260 arrives as 4.
void CuePlayerController::JumpToCue(int32_t position)
{
    Queue(CuePlayerCommand::kJumpToCueIndex, static_cast<uint8_t>(position & 0xFF));
}

void CuePlayerController::StartCueAtIndex(int32_t position)
{
    Queue(CuePlayerCommand::kStartCueAtIndex, static_cast<uint8_t>(position & 0xFF));
}

bool CuePlayerController::IsPlaying() const
{
    const std::shared_ptr<CuePlayer> player = player_.lock();
    return player && player->GetState() == CuePlayerState::kPlaying;
}

bool CuePlayerController::IsPaused() const
{
    const std::shared_ptr<CuePlayer> player = player_.lock();
    return player && player->GetState() == CuePlayerState::kPaused;
}

// -1 stands both for no pending cue and for no player.
int32_t CuePlayerController::GetPendingCue() const
{
    const std::shared_ptr<CuePlayer> player = player_.lock();
    return player ? player->GetPendingCue() : -1;
}

float CuePlayerController::GetCueProgress(int32_t position) const
{
    const std::shared_ptr<CuePlayer> player = player_.lock();
    return player ? player->GetProgress(position) : 0.0f;
}

// The player counts milliseconds: 1500 becomes 1.5 seconds.
double CuePlayerController::GetPlayTime() const
{
    const std::shared_ptr<CuePlayer> player = player_.lock();
    return player ? static_cast<double>(player->GetPlayTime()) * 0.001 : 0.0;
}

// Changes the player's variable, not the local one, which follows at the next SyncCueList.
void CuePlayerController::SetSwitchToCueList(int32_t value)
{
    if (const std::shared_ptr<CuePlayer> player = player_.lock()) {
        const std::lock_guard<std::recursive_mutex> lock(player->GetMutex());
        player->GetSwitchVariable().SetIntegerValue(value);
    }
}

void CuePlayerController::SyncCueList()
{
    if (const std::shared_ptr<CuePlayer> player = player_.lock()) {
        const std::lock_guard<std::recursive_mutex> lock(player->GetMutex());
        const auto wanted = static_cast<int32_t>(player->GetSwitchVariable().GetValue());
        // Compared as integers, so an unchanged request does not set the local variable again on
        // every heartbeat.
        if (wanted != static_cast<int32_t>(switchVariable_.GetValue())) {
            switchVariable_.SetIntegerValue(wanted);
        }
    }
}

void CuePlayerController::Update(Observable* /*source*/, ObservableData* /*data*/)
{
    if (player_.expired()) {
        return;
    }
    // Lives on the stack, so an observer must copy what it needs before returning.
    CueAction action;
    action.code = CueAction::kSwitchToCueList;
    action.value = static_cast<int32_t>(switchVariable_.GetValue());
    SetChanged();
    NotifyObservers(&action);
}

// Several presses between two calls merge into one, as the flag holds no count.
bool CuePlayerController::TakeFlag(bool& flag)
{
    const bool value = flag;
    flag = false;
    return value;
}

bool CuePlayerController::TakeNextRequested()
{
    return TakeFlag(nextRequested_);
}

bool CuePlayerController::TakePreviousRequested()
{
    return TakeFlag(previousRequested_);
}

bool CuePlayerController::TakeStopRequested()
{
    return TakeFlag(stopRequested_);
}

// The observing_ flag makes repeated calls harmless: the observer is added once and removed once.
void CuePlayerController::ObserveSwitchVariable()
{
    if (!observing_) {
        switchVariable_.AddObserver(this);
        observing_ = true;
    }
}

void CuePlayerController::StopObservingSwitchVariable()
{
    if (observing_) {
        switchVariable_.RemoveObserver(this);
        observing_ = false;
    }
}
