#include "Engine/ThreadMessage/ThreadMessageInbox.h"

#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Log/ZelLog.h"

bool ThreadMessageInbox::Push(ThreadMessage*& message)
{
    if (queue_.PushMessage(message))
        return true;
    if (!resyncPending_) {
        // Once per burst: the flag stays up until the next drain.
        ZEL_LOG_INFO("Thread message ring full: an edit was lost, the engine resynchronises at the next frame");
        resyncPending_ = true;
    }
    return false;
}

bool ThreadMessageInbox::Drain()
{
    const bool delivered = queue_.DispatchMessages() > 0;
    if (!resyncPending_)
        return delivered;
    resyncPending_ = false;
    // The ring is empty after a drain, so this push cannot fail.
    auto* resync = new ThreadMessage_General_Options();
    resync->option = ETHM_OPTION_RESYNC;
    resync->enabled = true;
    resync->value = 1.0f;
    ThreadMessage* message = resync;
    queue_.PushMessage(message);
    queue_.DispatchMessages();
    return true;
}

void ThreadMessageInbox::Discard()
{
    queue_.DiscardAllMessages();
    resyncPending_ = false;
}
