#include "Services/VisualSources/MoviePlayers/LinuxFlashThreader.h"

#include <mutex>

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
    static FlashThreadMessage quit(FlashThreadMessage::kQuit, nullptr);
    return quit;
}

void LinuxFlashThreadMessenger::Run()
{
    while (!stop_.load()) {
        request_.acquire();
        if (current_ != nullptr) {
            Execute(this, *current_);
        }
        done_.release();
    }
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
    std::lock_guard lock(SendLock());
    // A messenger that has quit carries nothing out, so nobody waits for it.
    if (messenger->quitSent_) {
        return;
    }
    if (message.type == FlashThreadMessage::kQuit) {
        messenger->quitSent_ = true;
    }
    messenger->current_ = &message;
    messenger->request_.release();
    if (message.type != FlashThreadMessage::kQuit) {
        messenger->done_.acquire();
    }
}

void LinuxFlashThreadMessenger::Execute(LinuxFlashThreadMessenger* messenger, FlashThreadMessage& message)
{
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
    std::lock_guard lock(CreationLock());
    return T_Singleton<LinuxFlashThreader>::Instance();
}

LinuxFlashThreader::~LinuxFlashThreader() = default;
