#pragma once

#include <functional>
#include <vector>

#include "Engine/ThreadMessage/ThreadMessage.h"


// A message that tells when it dies, and carries a number to tell it apart.
class CountedMessage : public ThreadMessage {
public:
    CountedMessage(int tag, int& destroyed, ETHM_CATEGORY category = ETHM_CATEGORY_GENERAL, uint32_t type = 0,
                   bool coalesce = false)
        : ThreadMessage(category, type, coalesce), tag(tag), destroyed_(destroyed)
    {
    }
    void Destroy() override { ++destroyed_; }

    int tag;

private:
    int& destroyed_;
};

inline int TagOf(ThreadMessage* message) { return static_cast<CountedMessage*>(message)->tag; }

// A receiver that notes the tag of each counted message it is handed (the
// message itself is gone after the drain) and may act on it.
class RecordingDispatcher : public ThreadMessageDispatcher {
public:
    void DispatchMessage(ThreadMessage* message) override
    {
        if (auto* counted = dynamic_cast<CountedMessage*>(message))
            tags.push_back(counted->tag);
        ++count;
        if (onMessage)
            onMessage(message);
    }

    std::vector<int> tags;
    int count = 0;
    std::function<void(ThreadMessage*)> onMessage;
};
