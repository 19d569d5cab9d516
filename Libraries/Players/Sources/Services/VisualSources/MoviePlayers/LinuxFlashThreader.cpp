/*
 * Runs a dedicated thread that carries out the plug-in work, fed in two ways. Send puts one
 * message in a slot, wakes the thread and blocks until it is answered; RunPosted queues a function
 * and waits for it, or gives up when a stop is requested before it begins. One semaphore wakes the
 * thread for both, so Run first drains the queue and then looks in the slot. Calls made on the
 * thread itself run in place, since waiting there would block forever. After a quit, messages are
 * dropped and queued work is cancelled.
 */
#include "Services/VisualSources/MoviePlayers/LinuxFlashThreader.h"

#include <mutex>
#include <utility>

#include "Breakpad/ReportingGuard.h"
#include "Services/VisualSources/MoviePlayers/LinuxFlashMoviePlayer.h"

namespace {

// Shared by every messenger and player: one message in flight at a time.
std::recursive_mutex& SendLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::mutex& CreationLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

LinuxFlashThreadMessenger::LinuxFlashThreadMessenger()
    : thread_([this] { Run(); })
{
}

LinuxFlashThreadMessenger::~LinuxFlashThreadMessenger()
{
    Send(this, QuitMessage());
    if (thread_.joinable()) {
        thread_.join();
    }
}

FlashThreadMessage& LinuxFlashThreadMessenger::QuitMessage()
{
    // Static because Send does not wait for a quit: the thread may still be reading the message
    // after Send has returned.
    static FlashThreadMessage quit(FlashThreadMessage::kQuit, nullptr);
    return quit;
}

void LinuxFlashThreadMessenger::Run()
{
    while (!stop_.load()) {
        request_.acquire();
        RunPostedWork();
        // A wake for posted work finds no message; a message is answered once.
        FlashThreadMessage* message = nullptr;
        {
            std::lock_guard lock(postLock_);
            message = std::exchange(current_, nullptr);
        }
        if (message != nullptr) {
            Execute(this, *message);
            // Nobody waits for a quit, so releasing done_ would leave a count too many.
            if (message->type != FlashThreadMessage::kQuit) {
                done_.release();
            }
        }
    }
    // Nobody runs posted work after the end: its posters give up.
    std::lock_guard lock(postLock_);
    for (const std::shared_ptr<Posted>& posted : posted_) {
        posted->state = Posted::kCancelled;
    }
    posted_.clear();
    postDone_.notify_all();
}

void LinuxFlashThreadMessenger::RunPostedWork()
{
    std::unique_lock lock(postLock_);
    while (!posted_.empty()) {
        std::shared_ptr<Posted> posted = std::move(posted_.front());
        posted_.pop_front();
        // Its poster gave up while it was still queued.
        if (posted->state != Posted::kWaiting) {
            continue;
        }
        posted->state = Posted::kRunning;
        // Unlocked while the work runs, so others can queue more or cancel meanwhile.
        lock.unlock();
        RunReportingExceptions([&] { posted->work(); });
        lock.lock();
        posted->state = Posted::kDone;
        postDone_.notify_all();
    }
}

bool LinuxFlashThreadMessenger::RunPosted(const std::function<void()>& work, const std::stop_token& stop)
{
    if (std::this_thread::get_id() == thread_.get_id()) {
        work();
        return true;
    }
    auto posted = std::make_shared<Posted>();
    posted->work = work;
    // Registered before the lock is taken: it runs at once when the stop
    // was already requested.
    std::stop_callback onStop(stop, [this] {
        std::lock_guard inner(postLock_);
        postDone_.notify_all();
    });
    // Declared after onStop and so unlocked first on return. The destructor of onStop waits for a
    // callback running on another thread, and that callback needs this lock.
    std::unique_lock lock(postLock_);
    // Run sets stop_ before it takes the lock for its final clean-up. Work is therefore either
    // queued in time to be cancelled there or turned away here.
    if (stop_.load() || stop.stop_requested()) {
        return false;
    }
    posted_.push_back(posted);
    request_.release();
    // Woken by the work's end, or by the stop request.
    postDone_.wait(lock, [&] {
        // A stop request counts only while the work is waiting. Once it runs, the caller stays
        // until the end, as the work may use the caller's locals.
        return posted->state == Posted::kDone || posted->state == Posted::kCancelled ||
               (stop.stop_requested() && posted->state == Posted::kWaiting);
    });
    if (posted->state == Posted::kWaiting) {
        posted->state = Posted::kCancelled;
    }
    return posted->state == Posted::kDone;
}

void LinuxFlashThreadMessenger::Send(LinuxFlashThreadMessenger* messenger, FlashThreadMessage& message)
{
    if (messenger == nullptr) {
        return;
    }
    if (std::this_thread::get_id() == messenger->thread_.get_id()) {
        Execute(messenger, message);
        return;
    }
    // Held until the answer arrives, so a single slot and a single done_ count are enough for all
    // senders.
    std::lock_guard lock(SendLock());
    // A messenger that has quit carries nothing out, so nobody waits for it.
    if (messenger->quitSent_) {
        return;
    }
    if (message.type == FlashThreadMessage::kQuit) {
        messenger->quitSent_ = true;
    }
    {
        std::lock_guard posting(messenger->postLock_);
        messenger->current_ = &message;
    }
    messenger->request_.release();
    if (message.type != FlashThreadMessage::kQuit) {
        messenger->done_.acquire();
    }
}

void LinuxFlashThreadMessenger::Execute(LinuxFlashThreadMessenger* messenger, FlashThreadMessage& message)
{
    // Null for a quit, so it may be used only inside the cases that need a player.
    MozillaHost::LinuxFlashMoviePlayer* player = message.player;
    RunReportingExceptions([&] {
        switch (message.type) {
        case FlashThreadMessage::kOpen:
            message.result = player->OpenMovie();
            break;
        case FlashThreadMessage::kClose:
            player->CloseMovie();
            break;
        case FlashThreadMessage::kStart:
            message.result = player->StartMovie();
            break;
        case FlashThreadMessage::kStopPlay:
            player->StopPlayMovie();
            break;
        case FlashThreadMessage::kSeek:
            player->SeekMovie(message.number);
            break;
        case FlashThreadMessage::kHasVariable: {
            std::wstring value;
            message.result = player->ReadVariable(message.name, value);
            break;
        }
        case FlashThreadMessage::kGetVariable:
            // The answer travels in resultText alone; result is left as it was.
            player->ReadVariable(message.name, message.resultText);
            break;
        case FlashThreadMessage::kSetVariable:
            message.result = player->WriteVariable(message.setName, message.setValue);
            break;
        case FlashThreadMessage::kReserved:
            message.result = false;
            break;
        case FlashThreadMessage::kQuit:
            if (messenger != nullptr) {
                messenger->stop_.store(true);
            }
            break;
        default:
            break;
        }
    });
}

LinuxFlashThreader* LinuxFlashThreader::Instance()
{
    // Takes callers one at a time, so two first calls cannot both create the singleton.
    std::lock_guard lock(CreationLock());
    return T_Singleton<LinuxFlashThreader>::Instance();
}

LinuxFlashThreader::~LinuxFlashThreader() = default;
