/*
 * Runs the life of a visual source: opening, counted starts and stops, triggers for new frames,
 * and the texture made from its current bitmap. The source work runs on the calling thread or, for
 * sources that ask for it, on a worker thread owned by the source. A worker has a single command
 * slot guarded by its wake-up's lock; posting waits for the slot to be free, and the slot returns
 * to idle only after the work is done. A separate waker thread can take over notifying workers, so
 * that a poster need not do it for each command.
 */
#include "Services/VisualSources/VisualSource.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <system_error>

#include <pthread.h>

#include <wx/image.h>

#include "Log/ZelLog.h"
#include "Pointers/ZelSingleton.h"
#include "Renderer/Texture.h"
#include "System/BlitterService.h"
#include "System/PixelBuffer.h"
#include "System/SetupData.h"
#include "System/TimeService.h"
#include "System/WideText.h"
#include "Tracing/ZelTraceScope.h"
#include "Tracing/ZelTraceText.h"
#include "Tracing/ZelTracingManager.h"

namespace {

double ElapsedSeconds()
{
    return TimeService::Instance()->GetElapsedSeconds();
}

// The kernel keeps 15 bytes of a thread's name.
constexpr size_t kKernelThreadNameSize = 15;

// The name fills its array without a terminator when it is long enough, hence the bounded length.
// The view points into the source and is good only while the source lives and keeps its path.
std::string_view NameOf(const VisualSource& source)
{
    const std::array<char, VisualSource::kNameSize>& name = source.GetName();
    return {name.data(), strnlen(name.data(), name.size())};
}

// A scope of the "Source" category labelled with the source's name; the
// name's buffer and the scope's literal outlive it.
struct SourceTraceScope {
    SourceTraceScope(std::string_view scope, std::string_view name) noexcept
        : trace(scope.data(), scope.size(), "file", 4, Zel::kTraceSource, name.data(), name.size())
    {
    }
    Zel::BorrowedTraceScope trace;
};

std::string_view CommandTraceName(uint32_t command)
{
    switch (command) {
    case VisualSourceWorker::kStart:
        return "start";
    case VisualSourceWorker::kStop:
        return "stop";
    case VisualSourceWorker::kTrigger:
        return "trigger";
    case VisualSourceWorker::kTriggerAudio:
        return "trigger audio";
    default:
        return "command";
    }
}

} // namespace

VisualSourceWaker::~VisualSourceWaker()
{
    Shutdown();
}

// May be called again while running, and again after Shutdown, as stop_ is reset here. The new
// thread first needs mutex_, so it cannot get going before running_ is set.
bool VisualSourceWaker::Init()
{
    std::lock_guard lock(mutex_);
    if (running_) {
        return true;
    }
    try {
        stop_ = false;
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error& e) {
        ZEL_LOG_ERROR("The workers' waker cannot start: %s", e.what());
        return false;
    }
    running_ = true;
    return true;
}

// Clearing running_ under the lock makes Add refuse new wake-ups and lets a second call return at
// once. Run delivers what was accepted earlier before it ends.
void VisualSourceWaker::Shutdown()
{
    {
        std::lock_guard lock(mutex_);
        if (!running_) {
            return;
        }
        running_ = false;
        stop_ = true;
    }
    added_.notify_one();
    // Joined without holding mutex_, which Run has to take to see the stop and finish.
    thread_.join();
}

// On false the wake-up was not taken and the caller has to notify the worker itself, as Post does.
bool VisualSourceWaker::Add(const std::shared_ptr<VisualSourceWakeup>& wakeup) noexcept
{
    bool wake = false;
    {
        std::lock_guard lock(mutex_);
        if (!running_ || count_ == pending_.size()) {
            return false;
        }
        // The shared pointer keeps the wake-up alive even if its worker is destroyed before the
        // waker gets to it.
        pending_[count_++] = wakeup;
        // Only the first post to a sleeping waker pays for a notification. Of three posts in a
        // row, the first finds asleep_ true and clears it; the other two just leave their entries.
        wake = asleep_;
        asleep_ = false;
    }
    if (wake) {
        added_.notify_one();
    }
    return true;
}

void VisualSourceWaker::Run()
{
    std::array<std::shared_ptr<VisualSourceWakeup>, kCapacity> taken;
    std::unique_lock lock(mutex_);
    for (;;) {
        asleep_ = true;
        added_.wait(lock, [this] { return count_ > 0 || stop_; });
        asleep_ = false;
        // Counts empty polls in a row; a batch of wake-ups sets the count back to 0. After
        // kLingerPolls empty ones the thread goes back to the condition variable.
        for (int idle = 0; idle < kLingerPolls;) {
            if (count_ == 0) {
                if (stop_) {
                    return;
                }
                // Polled: posts in the meantime need not wake this thread.
                lock.unlock();
                std::this_thread::sleep_for(kPollInterval);
                lock.lock();
                ++idle;
                continue;
            }
            idle = 0;
            const size_t count = count_;
            // The batch is moved out so that the workers are notified without mutex_. Add stays
            // quick meanwhile, and mutex_ is never held together with a wake-up's lock.
            for (size_t i = 0; i < count; ++i) {
                taken[i] = std::move(pending_[i]);
            }
            count_ = 0;
            lock.unlock();
            for (size_t i = 0; i < count; ++i) {
                VisualSourceWakeup& wakeup = *taken[i];
                bool wake = false;
                {
                    std::lock_guard wakeupLock(wakeup.lock);
                    // A cleared flag means the worker was already woken by a waiter or found the
                    // command by itself, so no notification is needed.
                    wake = wakeup.deferred;
                    wakeup.deferred = false;
                }
                if (wake) {
                    wakeup.posted.notify_all();
                }
                // Drops the reference now, rather than keeping the wake-up alive until this slot
                // is used again.
                taken[i].reset();
            }
            lock.lock();
        }
        if (stop_ && count_ == 0) {
            return;
        }
    }
}

// The thread starts inside the initialiser list. Members are initialised in the order of their
// declaration, so whatever Run uses must be declared before thread_.
VisualSourceWorker::VisualSourceWorker(VisualSource* owner)
    : owner_(owner)
    , wakeup_(std::make_shared<VisualSourceWakeup>())
    , thread_([this] { Run(); })
{
}

VisualSourceWorker::~VisualSourceWorker()
{
    if (thread_.joinable()) {
        // After a stop that already ran, as in Stop and EndWorker, only the join is left.
        // Otherwise a stop is posted here, and it runs the owner's stop work unless Detach came
        // first.
        if (!ended_.load()) {
            Post(kStop, true, 0.0);
        }
        thread_.join();
    }
}

// The caller must hold the wake-up's lock. Clearing the flag takes the notification over from the
// waker, which then skips this entry.
void VisualSourceWorker::WakeIfDeferred()
{
    if (wakeup_->deferred) {
        wakeup_->deferred = false;
        wakeup_->posted.notify_all();
    }
}

// Blocks until the previous command has finished, so commands run one at a time in the order they
// got the slot. With wait set it also blocks until this command is done, and the waker is not
// used.
void VisualSourceWorker::Post(uint32_t command, bool wait, double time, VisualSourceWaker* waker)
{
    const bool deferred = waker != nullptr && !wait;
    {
        std::unique_lock lock(wakeup_->lock);
        // A command whose wake-up still lies with the waker is woken now; otherwise this thread
        // would wait for the waker's next round first.
        WakeIfDeferred();
        done_.wait(lock, [this] { return command_.load() == kIdle; });
        if (ended_.load()) {
            // Nothing runs commands after the stop.
            return;
        }
        command_.store(command);
        time_ = time;
        wakeup_->deferred = deferred;
    }
    if (deferred && waker->Add(wakeup_)) {
        return;
    }
    // The waker was full or not running. The flag is taken back and the worker notified directly,
    // or the command would lie there unseen.
    if (deferred) {
        std::lock_guard lock(wakeup_->lock);
        wakeup_->deferred = false;
    }
    wakeup_->posted.notify_all();
    if (wait) {
        WaitUntilIdle();
    }
}

// Call it only when the worker is idle: Run fetches the owner after giving up the lock, so a
// command under way would go on using the old pointer.
void VisualSourceWorker::Detach()
{
    std::lock_guard lock(wakeup_->lock);
    owner_.store(nullptr);
}

void VisualSourceWorker::WaitUntilIdle()
{
    // The engine asks every layer's movie a frame, mostly of an idle worker:
    // the worker leaves kIdle behind its work, so seeing it is enough, and a
    // command is only posted with its wake-up, so none is deferred then.
    if (command_.load() == kIdle) {
        return;
    }
    std::unique_lock lock(wakeup_->lock);
    // Without this, waiting for a deferred command would last until the waker came round.
    WakeIfDeferred();
    done_.wait(lock, [this] { return command_.load() == kIdle; });
}

void VisualSourceWorker::NameThread()
{
    // Otherwise the thread keeps the name of the one that started it (the engine's).
    const VisualSource* owner = owner_.load();
    const std::string name = owner != nullptr ? std::string(NameOf(*owner)) : std::string("<null>");
    if (Zel::TracingManager* tracing = Zel::Singleton<Zel::TracingManager>::instance_.get()) {
        tracing->SetThreadName(name.data(), name.size());
    }
    if (!name.empty()) {
        // Linux refuses a name of more than 15 bytes and leaves the old one in place, so it is
        // shortened first.
        const size_t cut = Zel::TraceText::Utf8Prefix(name.data(), name.size(), kKernelThreadNameSize);
        pthread_setname_np(pthread_self(), name.substr(0, cut).c_str());
    }
}

void VisualSourceWorker::Run()
{
    NameThread();
    for (;;) {
        uint32_t command = kIdle;
        double time = 0.0;
        {
            std::unique_lock lock(wakeup_->lock);
            wakeup_->posted.wait(lock, [this] { return command_.load() != kIdle; });
            // Found before the waker came: its wake-up is not needed any more.
            wakeup_->deferred = false;
            // The command is copied but stays in the slot while it runs. That is what keeps
            // WaitUntilIdle waiting and IsTriggerPending true until the work is over.
            command = command_.load();
            time = time_;
        }
        const double t0 = ElapsedSeconds();
        VisualSource* owner = owner_.load();
        if (owner != nullptr) {
            const SourceTraceScope scope(CommandTraceName(command), NameOf(*owner));
            // An exception leaving the thread's function would end the process. Catching it here
            // also makes sure the slot returns to idle, so nobody waits for ever.
            try {
                switch (command) {
                case kStart:
                    owner->DoStart();
                    break;
                case kStop:
                    owner->DoStop();
                    break;
                case kTrigger:
                    owner->DoTrigger(time, false);
                    break;
                case kTriggerAudio:
                    owner->DoTriggerAudio(time);
                    break;
                default:
                    break;
                }
            } catch (const std::exception& e) {
                ZEL_LOG_ERROR("Exception [%s] for %s", e.what(), owner->GetNameText().c_str());
            } catch (...) {
                ZEL_LOG_ERROR("Unknown exception for %s", owner->GetNameText().c_str());
            }
        }
        const double t1 = ElapsedSeconds();
        {
            std::lock_guard lock(wakeup_->lock);
            if (command == kStop) {
                // Set before the slot turns idle and under the same lock: a poster that was
                // waiting for the slot then sees that the worker has ended and does not store a
                // command nobody would run.
                ended_.store(true);
            }
            command_.store(kIdle);
            lastDuration_.store(t1 - t0);
        }
        // Posters waiting for a free slot and callers waiting for the end of the work share this
        // condition, so all are woken.
        done_.notify_all();
        if (command == kStop) {
            return;
        }
    }
}

VisualSource::VisualSource(const FileDigest& digest)
    : digest_(digest)
{
    idleSince_.store(ElapsedSeconds());
    bool force = true;
    if (SetupData* setup = SetupData::GetInstance()) {
        if (setup->GetBool(L"FORCERGBA", force)) {
            forceRGBA_ = force;
        }
    }
}

VisualSource::~VisualSource()
{
    // The derived part is gone by now: the thread is only ended, without
    // source work. Sources with workers call EndWorker in their own
    // destructor so that their stop work still runs.
    if (worker_) {
        // The order counts: first let a running command finish, then take the owner away, then end
        // the thread. The stop posted by the worker's destructor then finds no owner and does no
        // source work.
        worker_->WaitUntilIdle();
        worker_->Detach();
        worker_.reset();
    }
}

// For destructors of derived classes, while their overrides can still be called. The blocking stop
// stands between giving up the GL context and taking it back, since a context can be current on
// only one thread at a time.
void VisualSource::EndWorker()
{
    if (worker_) {
        ReleaseGLContext();
        worker_->Post(VisualSourceWorker::kStop, true, 0.0);
        AcquireGLContext();
        worker_.reset();
        useCount_.store(0);
        idleSince_.store(ElapsedSeconds());
    }
}

std::string VisualSource::GetNameText() const
{
    return std::string(name_.data(), strnlen(name_.data(), name_.size()));
}

// Does nothing when already open. The source counts as opened only after Init succeeded, so a
// failed call can be repeated.
bool VisualSource::Open()
{
    const SourceTraceScope scope("Init", NameOf(*this));
    if (IsOpened()) {
        return true;
    }
    useCount_.store(0);
    if (!Init()) {
        return false;
    }
    opened_.store(1);
    return true;
}

void VisualSource::Close()
{
    const SourceTraceScope scope("Close", NameOf(*this));
    if (IsOpened()) {
        triggerTime_ = 0.0;
        Uninit();
    }
    opened_.store(0);
    // The pointer is only for comparison and must not outlast the bitmap: a later one at the same
    // address would pass for the old one.
    lastBitmap_ = nullptr;
}

bool VisualSource::Start(bool synchronous)
{
    startedAt_ = ElapsedSeconds();
    // Only the first start does work; later ones just raise the count, and each needs its own
    // Stop.
    if (useCount_.load() != 0) {
        ++useCount_;
        return true;
    }
    if (!IsOpened()) {
        Open();
    }
    ++useCount_;
    if (UsesWorkerThread() && !worker_) {
        worker_ = std::make_unique<VisualSourceWorker>(this);
    }
    if (worker_) {
        if (synchronous) {
            ReleaseGLContext();
            worker_->Post(VisualSourceWorker::kStart, true, 0.0);
            AcquireGLContext();
        } else {
            // Returns before the start work has run. With a worker the result is true in both
            // modes and tells nothing about DoStart; without one it is DoStart's own result.
            worker_->Post(VisualSourceWorker::kStart, false, 0.0);
        }
        return true;
    }
    return DoStart();
}

void VisualSource::Stop()
{
    // A stop without a start leaves the count at 0.
    int32_t count = useCount_.load();
    // A failed exchange loads the present value into count and tries again, so parallel stops each
    // take exactly one. From 2 the count goes to 1 and the call returns; from 1 it goes to 0 and
    // the source is really stopped.
    do {
        if (count <= 0) {
            return;
        }
    } while (!useCount_.compare_exchange_weak(count, count - 1));
    if (count != 1) {
        return;
    }
    // The texture goes before the stop work, which may give up the bitmap it was made from.
    texture_.reset();
    lastBitmap_ = nullptr;
    if (worker_) {
        ReleaseGLContext();
        worker_->Post(VisualSourceWorker::kStop, true, 0.0);
        AcquireGLContext();
        // The stop has already run at this point, so destroying the worker only joins its thread.
        worker_.reset();
    } else {
        DoStop();
    }
    idleSince_.store(ElapsedSeconds());
}

void VisualSource::Trigger(const double& time, bool flag)
{
    Trigger(time, flag, nullptr);
}

void VisualSource::Trigger(const double& time, bool flag, VisualSourceWaker* waker)
{
    // Cleared before the command is posted; done afterwards, it could wipe out a frame the worker
    // has just announced.
    newFrame_.store(false);
    triggerTime_ = time;
    if (worker_) {
        worker_->Post(VisualSourceWorker::kTrigger, false, time, waker);
        return;
    }
    DoTrigger(time, flag);
}

void VisualSource::TriggerAudio(const double& time)
{
    if (worker_) {
        worker_->Post(VisualSourceWorker::kTriggerAudio, false, time);
        return;
    }
    DoTriggerAudio(time);
}

// True from the post until the trigger's work is finished, not merely until the worker picks it
// up.
bool VisualSource::IsTriggerPending() const
{
    return worker_ && worker_->GetCommand() == VisualSourceWorker::kTrigger;
}

void VisualSource::WaitForWorker()
{
    if (worker_) {
        worker_->WaitUntilIdle();
    }
}

void VisualSource::SetPath(const Path& path)
{
    path_ = path;
    name_.fill('\0');
    const std::wstring resolved = path.GetPath();
    const size_t slash = resolved.find_last_of(L'/');
    const std::string name = WideToUtf8(slash == std::wstring::npos ? resolved : resolved.substr(slash + 1));
    // The array was zeroed above and the copy is cut to its size. "/media/clip.mp4" leaves
    // "clip.mp4" followed by zeros; a name that fills the array has no terminator.
    std::memcpy(name_.data(), name.data(), std::min(name.size(), name_.size()));
}

void VisualSource::MarkIdle()
{
    idleSince_.store(ElapsedSeconds());
}

// Another bitmap pointer drops the texture, since it was built from the old one. The same bitmap
// with a new frame is uploaded again into the existing texture, and without a new frame that
// texture is returned as it is. Only when no texture is left does the code below create one.
GPU_OLD::Texture2D* VisualSource::GetTexture(GPU_OLD::Renderer* renderer)
{
    PixelBuffer* bitmap = GetBitmap();
    if (bitmap != lastBitmap_) {
        texture_.reset();
    }
    if (bitmap == nullptr) {
        // With no bitmap there is nothing to build from; the texture is already gone if there was
        // a bitmap before.
        return texture_.get();
    }
    if (HasNewFrame()) {
        lastBitmap_ = bitmap;
        if (texture_) {
            texture_->Upload();
            return texture_.get();
        }
    } else if (texture_) {
        return texture_.get();
    } else {
        lastBitmap_ = bitmap;
    }
    const int32_t format = bitmap->GetFormat();
    if (format == 4 || format == 5) {
        texture_ = GPU_OLD::BitmapTexture2D::CreateFromBitmap(renderer, bitmap, 0);
    } else {
        texture_ = GPU_OLD::BitmapTexture2D::Create(renderer, bitmap, HasAlpha() ? 2 : 1, 0);
    }
    if (texture_) {
        texture_->Upload();
    }
    return texture_.get();
}

void VisualSource::ReleaseTexture()
{
    texture_.reset();
}

bool VisualSource::SnapshotToImage(PixelBuffer* snapshot, wxImage& image, bool logFailures)
{
    if (snapshot == nullptr) {
        if (logFailures) {
            ZEL_LOG_ERROR("Failed to get snapshot");
        }
        return false;
    }
    // Created cleared to black, so the pixels are defined even when no blitter fills them. The
    // caller's image is replaced only at the end and stays as it was on failure.
    wxImage made(snapshot->GetWidth(), snapshot->GetHeight(), true);
    if (!made.IsOk()) {
        if (logFailures) {
            ZEL_LOG_ERROR("Failed to create image");
        }
        return false;
    }
    if (BlitterService* blitter = BlitterService::Get()) {
        blitter->ToImage(*snapshot, made);
    }
    image = made;
    return true;
}

// Failures are not logged on this path; the caller learns of them only from the result.
bool VisualSource::GetThumbnail(wxImage& image)
{
    return SnapshotToImage(GetSnapshot(0.5f), image, false);
}
