/*
 * Drives the two LED output plug-ins through an engine run: loads and starts them, stops them
 * again, and answers status, size and merger queries in between. Two kinds of lock work together.
 * A plug-in's own lock is taken by a load and given back by the matching release, so a load spans
 * several calls; loaders_ is held briefly, around the pointers and around queries into a library.
 * Failure marks stop a failed load from being repeated within a run, while the load states outlive
 * the run and decide whether a size query may load at all.
 */
#include "LED/LEDOutputDLLService.h"

#include <array>
#include <chrono>
#include <cmath>
#include <utility>

#include "Log/ZelLog.h"

namespace {

// The value sent back for each merger mode, in DMX steps.
constexpr std::array<int, 10> kModeSteps = {7, 23, 39, 55, 71, 87, 103, 119, 183, 247};
// Indexed by merger mode in the same order as kModeSteps, so both tables must change together.
constexpr std::array<const char*, 10> kModeNames = {
    "Replace Mode",     "Maximum Mode or HTP", "Minimum Mode or LoTP",      "LTP",          "Multiply Mode",
    "Addition Mode",    "Subtraction Mode",    "Reversed Subtraction Mode", "Output black", "Strandel Muted",
};
// Attempts of a load while another thread holds the plug-in's lock, and of
// a size poll.
constexpr int kLoadRetries = 11;
constexpr int kSizePolls = 5;
// Slept after a busy attempt: an engine start can wait up to 11 x 50 = 550 ms for each plug-in, a
// size poll 5 x 50 = 250 ms.
constexpr std::chrono::milliseconds kRetryPause(50);

} // namespace

// Never blocks. The mutex is recursive, so the thread that holds it succeeds again and only goes
// one level deeper; each success needs its own Unlock. depth_ can be a plain int because it is
// touched only with the mutex held.
bool LEDOutputDLLService::PluginLock::TryLock()
{
    if (!mutex_.try_lock()) {
        return false;
    }
    owner_.store(std::this_thread::get_id());
    ++depth_;
    return true;
}

void LEDOutputDLLService::PluginLock::Unlock()
{
    // Unlocking a recursive mutex from a thread that does not own it is undefined behaviour; this
    // check turns such a call into a no-op.
    if (!IsHeldHere()) {
        return;
    }
    // The owner is cleared only at the outermost level, and before the mutex is let go: afterwards
    // the store could wipe out the id of the next holder.
    if (--depth_ == 0) {
        owner_.store(std::thread::id());
    }
    mutex_.unlock();
}

LEDOutputDLLService::LEDOutputDLLService() = default;

LEDOutputDLLService::~LEDOutputDLLService()
{
    // Only the service's own references go here; a loader that a caller still holds lives on until
    // that caller drops it.
    std::lock_guard lock(loaders_);
    secondary_.reset();
    primary_.reset();
}

// A loader set here is reused by LoadPrimary, which then makes none itself.
void LEDOutputDLLService::SetPrimaryLoader(std::shared_ptr<LEDOutputDLLLoader> loader)
{
    std::lock_guard lock(loaders_);
    primary_ = std::move(loader);
}

std::shared_ptr<LEDOutputDLLLoader> LEDOutputDLLService::GetPrimaryLoader() const
{
    std::lock_guard lock(loaders_);
    return primary_;
}

// The returned pointer keeps the loader object alive, not its library: ReleaseSecondary unloads
// that even while callers hold the loader.
std::shared_ptr<LEDOutputDLLLoader> LEDOutputDLLService::GetSecondaryLoader() const
{
    std::lock_guard lock(loaders_);
    return secondary_;
}

// A null from CreateLoader stays null, which the load methods take as a library failure.
std::shared_ptr<LEDOutputDLLLoader> LEDOutputDLLService::MakeLoader(const wchar_t* plugin)
{
    return std::shared_ptr<LEDOutputDLLLoader>(CreateLoader(Path(plugin)));
}

// kBusy is the one answer that leaves the lock untaken; after any other, this thread holds one
// more level of it. Marks from an earlier failure are answered at once, without touching the
// plug-in.
int LEDOutputDLLService::LoadPrimary()
{
    if (!primaryLock_.TryLock()) {
        return kBusy;
    }
    // The lock stays taken whatever the answer; ReleasePrimary lets it go.
    if (primaryMappingFailed_.load()) {
        primaryLoadState_.store(kMappingFailed);
        return kMappingFailed;
    }
    if (primaryLibraryFailed_.load()) {
        primaryLoadState_.store(kLibraryFailed);
        return kLibraryFailed;
    }
    std::shared_ptr<LEDOutputDLLLoader> loader = GetPrimaryLoader();
    if (!loader) {
        loader = MakeLoader(kPrimaryPlugin);
        if (!loader) {
            ZEL_LOG_INFO("Strandel output dll error: failed to load DLL");
            primaryLibraryFailed_.store(true);
            primaryLoadState_.store(kLibraryFailed);
            return kLibraryFailed;
        }
        SetPrimaryLoader(loader);
    }
    // The loader is kept from one run to the next, so a mapping it may still have is closed before
    // the file is loaded anew.
    loader->CloseMapping();
    if (loader->LoadMapping(Path(GetPrimaryMappingFile()))) {
        primaryLoadState_.store(kLoaded);
        return kLoaded;
    }
    ZEL_LOG_INFO("Strandel output dll error: failed to load mapping");
    primaryMappingFailed_.store(true);
    primaryLoadState_.store(kMappingFailed);
    return kMappingFailed;
}

// Stops the plug-in before its mapping is closed, then gives back one lock level. The loader stays
// in primary_ with its library open, so the next load only has to read the mapping.
void LEDOutputDLLService::ReleasePrimary()
{
    if (!primaryLock_.IsHeldHere()) {
        return;
    }
    if (std::shared_ptr<LEDOutputDLLLoader> loader = GetPrimaryLoader()) {
        if (loader->IsStarted()) {
            loader->Stop();
        }
        loader->CloseMapping();
    }
    primaryLock_.Unlock();
}

// Unlike LoadPrimary, makes a new loader for each load that gets past the failure marks. As there,
// the lock stays taken on every answer but kBusy.
int LEDOutputDLLService::LoadSecondary()
{
    if (!secondaryLock_.TryLock()) {
        return kBusy;
    }
    if (secondaryLibraryFailed_.load()) {
        secondaryLoadState_.store(kLibraryFailed);
        return kLibraryFailed;
    }
    if (secondaryMappingFailed_.load()) {
        // Told as it was found: taken ports are no failed mapping.
        const int failed = secondaryLoadState_.load() == kPortsTaken ? kPortsTaken : kMappingFailed;
        secondaryLoadState_.store(failed);
        return failed;
    }
    std::shared_ptr<LEDOutputDLLLoader> loader = MakeLoader(kSecondaryPlugin);
    if (!loader) {
        ZEL_LOG_INFO("Quorl-Net output dll error: failed to load DLL");
        secondaryLibraryFailed_.store(true);
        secondaryLoadState_.store(kLibraryFailed);
        return kLibraryFailed;
    }
    std::shared_ptr<LEDOutputDLLLoader> previous;
    {
        // The swap and the unload share one hold of loaders_, so a query sees either the old
        // loader with its library open or the new one. previous is declared outside the block, so
        // its reference is dropped after the mutex is free.
        std::lock_guard lock(loaders_);
        previous = std::exchange(secondary_, loader);
        if (previous) {
            previous->Unload();
        }
    }
    if (loader->LoadMapping(Path(GetSecondaryMappingFile()))) {
        secondaryLoadState_.store(kLoaded);
        return kLoaded;
    }
    // Set for taken ports as well; only the load state written below tells the two cases apart
    // when a later call meets this mark.
    secondaryMappingFailed_.store(true);
    if (loader->GetMappingResult() == kPluginPortsTaken) {
        ZEL_LOG_INFO("Quorl-Net output dll error: its network ports are taken");
        secondaryLoadState_.store(kPortsTaken);
        return kPortsTaken;
    }
    ZEL_LOG_INFO("Quorl-Net output dll error: failed to load mapping");
    secondaryLoadState_.store(kMappingFailed);
    return kMappingFailed;
}

void LEDOutputDLLService::ReleaseSecondary()
{
    if (!secondaryLock_.IsHeldHere()) {
        return;
    }
    std::shared_ptr<LEDOutputDLLLoader> loader;
    {
        // A query holds this lock while it calls into the library.
        std::lock_guard lock(loaders_);
        // Emptying secondary_ under the lock makes later queries find no plug-in. The mapping is
        // closed first, while the library that does it is still open.
        loader = std::move(secondary_);
        if (loader) {
            loader->CloseMapping();
            loader->Unload();
        }
    }
    secondaryLock_.Unlock();
}

// Loads the plug-ins whose output is active, then starts those this thread holds. An output that
// is switched off reports kLoaded, and a failure shows only in the results and the log.
bool LEDOutputDLLService::OnEngineStart(GPU_OLD::Renderer* renderer, int* primaryResult, int* secondaryResult)
{
    *primaryResult = kLoaded;
    *secondaryResult = kLoaded;
    ZEL_LOG_INFO("OnEngineStart called");
    const bool primaryActive = IsPrimaryOutputActive();
    if (primaryActive) {
        // Gives the mapping file a new chance at each start, and again before each retry, since a
        // size query on another thread may have set the mark meanwhile. The library mark is left
        // alone and lasts until OnEngineStop.
        primaryMappingFailed_.store(false);
        int result = LoadPrimary();
        for (int retry = 0; result == kBusy && retry < kLoadRetries; ++retry) {
            primaryMappingFailed_.store(false);
            result = LoadPrimary();
            if (result == kBusy) {
                std::this_thread::sleep_for(kRetryPause);
            }
        }
        if (result != kLoaded) {
            ZEL_LOG_INFO("Led output dll error: Engine failed to init strandel dll");
            // The lock is kept in this case, so the IsHeldHere test further down still lets the
            // plug-in start.
            if (result == kMappingFailed) {
                ZEL_LOG_INFO("Led output dll error: Only mapping file could not be loaded, not releasing Strandel DLL");
            } else if (result == kLibraryFailed) {
                ReleasePrimary();
            }
        }
        *primaryResult = result;
    }
    if (IsSecondaryOutputActive()) {
        int result = LoadSecondary();
        // One first attempt plus up to 11 retries; the pass with retry 11 loads nothing and only
        // releases a failure of the last retry. Failures are released before the loop ends, so no
        // loader is left for the start below.
        for (int retry = 0; retry <= kLoadRetries; ++retry) {
            if (result == kLibraryFailed || result == kMappingFailed || result == kPortsTaken) {
                ReleaseSecondary();
            }
            if (result != kBusy || retry == kLoadRetries) {
                break;
            }
            result = LoadSecondary();
            if (result == kBusy) {
                std::this_thread::sleep_for(kRetryPause);
            }
        }
        if (result != kLoaded) {
            ZEL_LOG_INFO("Quorl output dll error: Engine failed to init QuorlNet dll");
        }
        *secondaryResult = result;
    }
    if (std::shared_ptr<LEDOutputDLLLoader> primary = GetPrimaryLoader()) {
        // Runs before Start, and also when the primary output is switched off but a loader exists.
        primary->ApplyInputSettings();
        // Only a plug-in this thread holds is started: another thread's size
        // poll releases what it loaded, and would stop it.
        if (primaryActive && primaryLock_.IsHeldHere() && !primary->Start(renderer)) {
            ZEL_LOG_INFO("Strandel output dll error: failed to start");
        }
    }
    std::shared_ptr<LEDOutputDLLLoader> secondary = GetSecondaryLoader();
    if (secondary && secondary->IsMappingLoaded() && secondaryLock_.IsHeldHere() && !secondary->Start(renderer)) {
        ZEL_LOG_INFO("Quorl-Net output dll error: failed to start");
    }
    return true;
}

// Must run on the thread that started the engine, because the releases do nothing on a thread that
// does not hold the locks.
void LEDOutputDLLService::OnEngineStop()
{
    std::shared_ptr<LEDOutputDLLLoader> primary = GetPrimaryLoader();
    if (primary && primary->IsStarted()) {
        ReleasePrimary();
    }
    std::shared_ptr<LEDOutputDLLLoader> secondary = GetSecondaryLoader();
    if (secondary && secondaryLock_.IsHeldHere()) {
        // ReleaseSecondary does not stop the plug-in, as ReleasePrimary does, so it is stopped
        // here while its mapping is still loaded.
        if (secondary->IsStarted()) {
            secondary->Stop();
        }
        ReleaseSecondary();
    }
    // Lets the next run try again after a failure. The load states are not reset, so size queries
    // keep giving the default until a load succeeds.
    primaryLibraryFailed_.store(false);
    primaryMappingFailed_.store(false);
    secondaryLibraryFailed_.store(false);
    secondaryMappingFailed_.store(false);
}

bool LEDOutputDLLService::IsStrandelOutputEnabled() const
{
    std::lock_guard lock(loaders_);
    return primary_ && primary_->IsStarted();
}

// Counts from the loaded mapping on, whereas the primary output counts only once started.
bool LEDOutputDLLService::IsQuorlNetOutputEnabled() const
{
    std::lock_guard lock(loaders_);
    return secondary_ && secondary_->IsMappingLoaded();
}

// Takes the first loader it finds, whatever size that reports at the moment; the size passed in
// comes back only when no loader turned up in any poll.
LEDOutputDLLService::OutputSize LEDOutputDLLService::PollSize(Which which, OutputSize size) const
{
    for (int poll = 0; poll < kSizePolls; ++poll) {
        {
            std::lock_guard lock(loaders_);
            const std::shared_ptr<LEDOutputDLLLoader>& loader = which == Which::kPrimary ? primary_ : secondary_;
            if (loader) {
                return {loader->GetOutputWidth(), loader->GetOutputHeight()};
            }
        }
        // Sleeps with loaders_ free, so the thread that is loading can publish its loader.
        std::this_thread::sleep_for(kRetryPause);
    }
    return size;
}

LEDOutputDLLService::OutputSize LEDOutputDLLService::GetStrandelOutputSize()
{
    return SizeOf(Which::kPrimary);
}

LEDOutputDLLService::OutputSize LEDOutputDLLService::GetQuorlNetOutputSize()
{
    return SizeOf(Which::kSecondary);
}

// Reads the size from a plug-in in use, or else loads it just for the question and releases it
// again.
LEDOutputDLLService::OutputSize LEDOutputDLLService::SizeOf(Which which)
{
    const bool primary = which == Which::kPrimary;
    OutputSize size{defaultOutputWidth_, defaultOutputHeight_};
    if (!(primary ? IsPrimaryOutputActive() : IsSecondaryOutputActive())) {
        return size;
    }
    // The LED-mapping plug-in while it runs, the LED-protocol one while it
    // has its mapping.
    if (const std::shared_ptr<LEDOutputDLLLoader> loader = primary ? GetPrimaryLoader() : GetSecondaryLoader();
        loader && (primary ? loader->IsStarted() : loader->IsMappingLoaded())) {
        return {loader->GetOutputWidth(), loader->GetOutputHeight()};
    }
    // Starts out as kLoaded, so the first query may try a load. After a failure this returns the
    // default at once instead of opening the plug-in on every query.
    if ((primary ? primaryLoadState_ : secondaryLoadState_).load() != kLoaded) {
        return size;
    }
    const int result = primary ? LoadPrimary() : LoadSecondary();
    // Nothing was locked in this case, so it must return before the release below; a failed load
    // does hold the lock and has to reach it.
    if (result == kBusy) {
        return PollSize(which, size);
    }
    if (result == kLoaded) {
        const std::shared_ptr<LEDOutputDLLLoader> loader = primary ? GetPrimaryLoader() : GetSecondaryLoader();
        size = {loader->GetOutputWidth(), loader->GetOutputHeight()};
    }
    if (primary) {
        ReleasePrimary();
    } else {
        ReleaseSecondary();
    }
    return size;
}

// Translates the loader's answer into the service's own numbers: its 0 becomes 1, which frees 0 to
// mean that there is no loader.
int LEDOutputDLLService::GetStrandelStatus()
{
    int answer = 0;
    {
        std::lock_guard lock(loaders_);
        if (!primary_) {
            return 0;
        }
        answer = primary_->GetStatus();
    }
    switch (answer) {
    case 0:
        return 1;
    case -3:
        return 2;
    case -2:
        return 3;
    case 1:
        // Stays raised until ClearRestartRequest, even if the next status is a different one.
        restartRequested_.store(true);
        return 4;
    case 2:
        return 5;
    case -1:
        return 6;
    default:
        ZEL_LOG_INFO("Unknown Strandel status received %d", answer);
        return 6;
    }
}

// The secondary status is a set of bits, not a code as for the primary: bit 0 asks for a restart,
// bit 1 means not streaming. A status of 3 gives true here and false from IsQuorlNetStreaming.
bool LEDOutputDLLService::IsQuorlNetRestartRequested()
{
    std::lock_guard lock(loaders_);
    return secondary_ && (secondary_->GetStatus() & 1) != 0;
}

bool LEDOutputDLLService::IsQuorlNetStreaming()
{
    std::lock_guard lock(loaders_);
    return secondary_ && (secondary_->GetStatus() & 2) == 0;
}

void LEDOutputDLLService::SetStrandelMode(int mode)
{
    std::lock_guard lock(loaders_);
    if (primary_) {
        primary_->SetStrandelMode(mode);
    }
}

void LEDOutputDLLService::SetMergerIntensity(uint8_t intensity)
{
    std::lock_guard lock(loaders_);
    if (primary_) {
        primary_->SetMergerIntensity(intensity);
    }
}

bool LEDOutputDLLService::GetMergerStatus(int* mode)
{
    std::lock_guard lock(loaders_);
    return primary_ && primary_->GetMergerStatus(mode);
}

int LEDOutputDLLService::GetUsedUniverses(uint16_t* buffer, int capacity)
{
    std::lock_guard lock(loaders_);
    return primary_ ? primary_->GetUsedUniverses(buffer, capacity) : -1;
}

int LEDOutputDLLService::GetUsedUniversesCount()
{
    std::lock_guard lock(loaders_);
    return primary_ ? primary_->GetUsedUniversesCount() : -1;
}

// Valid modes are 0 to 9; any other is logged and gives an empty string, never null.
const char* LEDOutputDLLService::GetMergerModeName(int mode)
{
    if (mode < 0 || mode >= static_cast<int>(kModeNames.size())) {
        ZEL_LOG_ERROR("Unknown Strandel merger mode");
        return "";
    }
    return kModeNames[static_cast<size_t>(mode)];
}

int LEDOutputDLLService::MergerModeFromValue(float value) noexcept
{
    // Halves round away from zero: 0.5 gives 127.5, then 128, the first step of mode 8. A value
    // just below zero, such as -0.001, rounds to zero and counts as mode 0.
    const float rounded = std::round(value * 255.0F);
    // Negative, not a number or above the bands (before the conversion, which
    // a huge value would overflow).
    if (!(rounded >= 0.0F) || rounded >= 240.0F) {
        return 9;
    }
    const int step = static_cast<int>(rounded);
    if (step <= 15) {
        return 0;
    }
    // Steps 16 to 127 form seven bands of 16: 0.25 gives 63.75, then 64, and 64 / 16 is mode 4;
    // step 100 is masked to 96 and gives mode 6. Steps 128 to 239 are one wide band, mode 8.
    if (step < 128) {
        return (step & ~0x0F) / 16;
    }
    if (step < 240) {
        return 8;
    }
    return 9;
}

// Answers with a step near the middle of the mode's band, so MergerModeFromValue leads back to the
// same mode: mode 3 gives 55 / 255, and step 55 is masked to 48, which is 3 x 16. An invalid mode
// gets the value of mode 9.
float LEDOutputDLLService::MergerModeToValue(int mode)
{
    if (mode < 0 || mode >= static_cast<int>(kModeSteps.size())) {
        ZEL_LOG_ERROR("Invalid Strandel merger mode");
        return static_cast<float>(kModeSteps.back()) / 255.0F;
    }
    return static_cast<float>(kModeSteps[static_cast<size_t>(mode)]) / 255.0F;
}
