#pragma once

#include <cstdint>

// Receiver families of the engine's messages; dispatch goes by this value.
enum ETHM_CATEGORY : int32_t {
    ETHM_CATEGORY_GENERAL = 1,
    ETHM_CATEGORY_VIRTUALSCREEN = 2,
    ETHM_CATEGORY_OUTPUTEDITOR = 3,
    ETHM_CATEGORY_SAMPLINGEDITOR = 4,
    ETHM_CATEGORY_SOURCE = 5,
    ETHM_CATEGORY_CANVAS = 6,
    ETHM_CATEGORY_GEOMCORRECTION = 7,
};

// A model change on its way to the engine. Counted by hand (not atomic):
// every push, drain and dispatch runs on the user-interface thread.
class ThreadMessage {
public:
    ThreadMessage(ETHM_CATEGORY category, uint32_t type, bool coalesce)
        : category_(category), type_(static_cast<uint16_t>(type)), coalesce_(coalesce)
    {
    }
    ThreadMessage(const ThreadMessage&) = delete;
    ThreadMessage& operator=(const ThreadMessage&) = delete;
    virtual ~ThreadMessage() = default;

    // Drops what the payload holds, once, just before deletion.
    virtual void Destroy() {}
    virtual void Print() {}

    void AddRef() { ++refCount_; }
    int32_t Release()
    {
        if (--refCount_ > 0)
            return refCount_;
        Destroy();
        delete this;
        return 0;
    }

    ETHM_CATEGORY GetCategory() const { return category_; }
    uint16_t GetType() const { return type_; }
    bool IsCoalescing() const { return coalesce_; }
    int32_t GetRefCount() const { return refCount_; }

private:
    ETHM_CATEGORY category_;
    uint16_t type_;
    bool coalesce_;
    int32_t refCount_ = 1;
};

// A receiver of one or more categories. The message stays the ring's during
// the call; a receiver that keeps it takes its own reference.
class ThreadMessageDispatcher {
public:
    virtual ~ThreadMessageDispatcher() = default;
    virtual void DispatchMessage(ThreadMessage* message) = 0;
};
