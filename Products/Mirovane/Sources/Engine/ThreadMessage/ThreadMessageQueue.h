#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "Engine/ThreadMessage/ThreadMessage.h"

// A bounded ring of messages with their receivers. Full and empty are told
// apart by the slot under each position, so every slot is usable.
class ThreadMessageQueue {
public:
    explicit ThreadMessageQueue(uint16_t capacity);
    ~ThreadMessageQueue();
    ThreadMessageQueue(const ThreadMessageQueue&) = delete;
    ThreadMessageQueue& operator=(const ThreadMessageQueue&) = delete;

    // Takes over the caller's reference; false when the ring was full, and
    // the message has then been released.
    bool PushMessage(ThreadMessage*& message);
    // The oldest message with its reference, or null.
    ThreadMessage* PopMessage();
    // Drains the ring: plain messages in push order, then the newest
    // coalescing message of each (category, type) in ascending key order.
    // The number of messages delivered.
    uint32_t DispatchMessages();
    void DiscardAllMessages();

    void AddMessageDispatcher(uint32_t category, ThreadMessageDispatcher& dispatcher);
    // Removes every registration of the dispatcher.
    void RemoveMessageDispatcher(ThreadMessageDispatcher& dispatcher);

    uint16_t GetCapacity() const { return capacity_; }

private:
    void dispatchMessage(ThreadMessage* message);

    std::unique_ptr<ThreadMessage*[]> slots_;
    int32_t write_ = 0;
    int32_t read_ = 0;
    uint16_t capacity_;
    std::multimap<uint16_t, ThreadMessageDispatcher*> dispatchers_;
    // Entries stay once made (emptied after delivery), so a drain allocates
    // only for keys it has never seen.
    std::map<uint32_t, ThreadMessage*> coalesced_;
};
