#pragma once

#include <cstdint>

#include "Engine/ThreadMessage/ThreadMessageQueue.h"

// The engine's end of the ring. A push into a full ring loses an edit, and
// the engine's copy of the mapping would drift from the model (a deleted
// surface still drawn, a stale selection); so a loss asks for one full
// resynchronisation, which the next drain delivers after the messages that
// did fit.
class ThreadMessageInbox {
public:
    explicit ThreadMessageInbox(uint16_t capacity = 256) : queue_(capacity) {}

    // Takes over the caller's reference; false when the ring was full.
    bool Push(ThreadMessage*& message);
    // Whether any message was delivered.
    bool Drain();
    // Drops what is queued (the engine stops); a pending resynchronisation
    // goes too, as the next start rebuilds from the model anyway.
    void Discard();

    bool IsResyncPending() const { return resyncPending_; }
    ThreadMessageQueue& GetQueue() { return queue_; }

private:
    ThreadMessageQueue queue_;
    bool resyncPending_ = false;
};
