#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <stop_token>
#include <string>
#include <thread>

#include "Services/VisualSources/MoviePlayers/FlashPluginLibrary.h"
#include "System/T_Singleton.h"

namespace MozillaHost {
class LinuxFlashMoviePlayer;
}

// One piece of work for the plug-in thread; the sender owns it and keeps it
// alive until the send returns.
struct FlashThreadMessage {
    enum Type : int32_t {
        kOpen = 1,
        kClose = 2,
        kStart = 3,
        kStopPlay = 4,
        kSeek = 5,
        kHasVariable = 7,
        kGetVariable = 8,
        kSetVariable = 9,
        kReserved = 10,
        kQuit = 11,
    };

    FlashThreadMessage(int32_t messageType, MozillaHost::LinuxFlashMoviePlayer* target)
        : type(messageType)
        , player(target)
    {
    }

    double number = 0.0;
    std::wstring name;
    std::wstring setName;
    std::wstring setValue;
    bool result = false;
    std::wstring resultText;
    int32_t type;
    MozillaHost::LinuxFlashMoviePlayer* player;
};

// The thread on which every call into the plug-in is made. One message is
// in flight at a time in the whole process; its sender waits until it has
// been carried out.
class LinuxFlashThreadMessenger {
public:
    // The thread starts at once.
    LinuxFlashThreadMessenger();
    // Sends Quit when that has not been done and joins the thread.
    ~LinuxFlashThreadMessenger();

    LinuxFlashThreadMessenger(const LinuxFlashThreadMessenger&) = delete;
    LinuxFlashThreadMessenger& operator=(const LinuxFlashThreadMessenger&) = delete;

    // Carries the message out on the plug-in thread and returns when it is
    // done; at once, on the plug-in thread itself. Quit is not waited for;
    // after Quit nothing is carried out and the result stays as it was.
    static void Send(LinuxFlashThreadMessenger* messenger, FlashThreadMessage& message);
    // The work of the message; runs on the plug-in thread.
    static void Execute(LinuxFlashThreadMessenger* messenger, FlashThreadMessage& message);

    // Runs the work on the plug-in thread between two messages and waits for
    // it; gives up, and the work never runs, once the stop is requested
    // before it started. Whether it ran. For threads other than the plug-in
    // thread that must not block on it (the plug-in thread may be waiting
    // for them); on the plug-in thread itself the work runs at once.
    bool RunPosted(const std::function<void()>& work, const std::stop_token& stop);

    std::thread::id GetThreadId() const noexcept { return thread_.get_id(); }
    bool IsStopped() const noexcept { return stop_.load(); }

    // The one Quit message of the process.
    static FlashThreadMessage& QuitMessage();

private:
    // Work handed over by RunPosted.
    struct Posted {
        std::function<void()> work;
        enum State { kWaiting, kRunning, kDone, kCancelled } state = kWaiting;
    };

    void Run();
    void RunPostedWork();

    std::mutex postLock_;
    std::condition_variable postDone_;
    std::deque<std::shared_ptr<Posted>> posted_;
    // Set by a sender (under postLock_) before it wakes the thread.
    FlashThreadMessage* current_ = nullptr;
    std::counting_semaphore<> request_{0};
    std::counting_semaphore<> done_{0};
    std::atomic<bool> stop_{false};
    // Set by the sender of Quit, under the send lock: later senders return.
    bool quitSent_ = false;
    std::thread thread_;
};

// Owns the plug-in thread and the plug-in it links; destroyed with the
// singletons, and made again by a later use.
class LinuxFlashThreader : public T_Singleton<LinuxFlashThreader> {
public:
    // Guarded: concurrent first uses share one threader.
    static LinuxFlashThreader* Instance();
    ~LinuxFlashThreader() override;

    LinuxFlashThreadMessenger* GetThread() noexcept { return &messenger_; }
    FlashPluginLibrary& Library() noexcept { return library_; }

private:
    friend class T_Singleton<LinuxFlashThreader>;
    LinuxFlashThreader() = default;

    // Declared before the thread, so it goes after the thread has ended.
    FlashPluginLibrary library_;
    LinuxFlashThreadMessenger messenger_;
};
