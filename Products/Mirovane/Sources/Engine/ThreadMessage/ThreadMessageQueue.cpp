/*
 * Moves messages from a ring of slots to the receivers registered for their category. A message's
 * reference travels with it: PushMessage takes it over, PopMessage hands it on, and
 * DispatchMessages releases it after delivery. Nothing here locks, so the calls belong on one
 * thread.
 */
#include "Engine/ThreadMessage/ThreadMessageQueue.h"

#include "Log/ZelLog.h"

// make_unique clears the array, and a null slot is what marks a free position.
ThreadMessageQueue::ThreadMessageQueue(uint16_t capacity)
    : slots_(std::make_unique<ThreadMessage*[]>(capacity)), capacity_(capacity)
{
}

ThreadMessageQueue::~ThreadMessageQueue()
{
    for (uint16_t i = 0; i < capacity_; ++i) {
        if (slots_[i])
            slots_[i]->Release();
    }
    for (auto& [key, message] : coalesced_) {
        if (message)
            message->Release();
    }
}

bool ThreadMessageQueue::PushMessage(ThreadMessage*& message)
{
    // A message still under the write position means the ring is full: with capacity 4, a fifth
    // push without a pop comes back to slot 0 and is refused. Testing for zero capacity first also
    // keeps the modulo below from dividing by zero.
    if (capacity_ == 0 || slots_[write_]) {
        message->Release();
        message = nullptr;
        return false;
    }
    slots_[write_] = message;
    message = nullptr;
    write_ = (write_ + 1) % capacity_;
    return true;
}

ThreadMessage* ThreadMessageQueue::PopMessage()
{
    if (capacity_ == 0 || !slots_[read_])
        return nullptr;
    ThreadMessage* message = slots_[read_];
    slots_[read_] = nullptr;
    read_ = (read_ + 1) % capacity_;
    return message;
}

uint32_t ThreadMessageQueue::DispatchMessages()
{
    uint32_t delivered = 0;
    while (ThreadMessage* message = PopMessage()) {
        if (!message->IsCoalescing()) {
            dispatchMessage(message);
            message->Release();
            ++delivered;
            continue;
        }
        uint32_t key = (static_cast<uint32_t>(message->GetCategory()) << 16) | message->GetType();
        ThreadMessage*& entry = coalesced_[key];
        // The older message of the same key is dropped undelivered and is not counted.
        if (entry)
            entry->Release();
        entry = message;
    }
    for (auto& [key, message] : coalesced_) {
        if (!message)
            continue;
        // Emptied before delivery, so a receiver that drains again cannot
        // see it twice.
        ThreadMessage* taken = message;
        message = nullptr;
        dispatchMessage(taken);
        taken->Release();
        ++delivered;
    }
    return delivered;
}

void ThreadMessageQueue::DiscardAllMessages()
{
    while (ThreadMessage* message = PopMessage())
        message->Release();
}

void ThreadMessageQueue::AddMessageDispatcher(uint32_t category, ThreadMessageDispatcher& dispatcher)
{
    auto key = static_cast<uint16_t>(category);
    auto [begin, end] = dispatchers_.equal_range(key);
    for (auto it = begin; it != end; ++it) {
        if (it->second == &dispatcher) {
            ZEL_LOG_INFO("Thread Message Dispatcher with Id: %u already in the list", unsigned(key));
            return;
        }
    }
    // The hint at the end of the range keeps a category's receivers in the order they registered.
    dispatchers_.emplace_hint(end, key, &dispatcher);
}

void ThreadMessageQueue::RemoveMessageDispatcher(ThreadMessageDispatcher& dispatcher)
{
    bool found = false;
    for (auto it = dispatchers_.begin(); it != dispatchers_.end();) {
        if (it->second == &dispatcher) {
            // erase returns the next entry, so this branch must not advance the iterator again.
            it = dispatchers_.erase(it);
            found = true;
        } else {
            ++it;
        }
    }
    if (!found)
        ZEL_LOG_INFO("Thread Message Dispatcher not found in the list! Unable to remove");
}

void ThreadMessageQueue::dispatchMessage(ThreadMessage* message)
{
    auto key = static_cast<uint16_t>(message->GetCategory());
    auto [begin, end] = dispatchers_.equal_range(key);
    for (auto it = begin; it != end; ++it)
        it->second->DispatchMessage(message);
}
