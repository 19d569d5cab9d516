#pragma once

#include <mutex>
#include <string_view>
#include <vector>

#include "System/T_Singleton.h"

class Channel;
class ControllerSource;

// Knows every controller source; resolves channel addresses
// ("kind:device:rest") and polls the open sources once per engine frame.
// Owns neither the sources nor their channels.
//
// The source set is guarded by one recursive mutex, held for a whole poll:
// sources that are made, destroyed, opened or closed on other threads wait
// for the poll to end, and observers called from the poll may look channels
// up again.
class ControllerService : public T_Singleton<ControllerService> {
public:
    ~ControllerService() override;

    // Null when the address has fewer than two colons or no open source
    // answers for it. The caller does not own the channel.
    Channel* GetChannel(std::wstring_view address) const;

    // Polls every open source in set order on the calling thread.
    void Update(double time);

    // Waits for a poll running on another thread and keeps the next one
    // from starting while held: an observer that leaves a channel under it
    // is not called by that channel again and may be freed.
    std::unique_lock<std::recursive_mutex> HoldPolls() const { return std::unique_lock<std::recursive_mutex>(mutex_); }

    // The service when it exists, without creating it (for sources that go
    // after the singletons have been freed).
    static ControllerService* Existing() noexcept { return existing_; }

protected:
    friend class T_Singleton<ControllerService>;
    ControllerService();

private:
    friend class ControllerSource;

    void Register(ControllerSource* source);
    void Unregister(ControllerSource* source);
    std::recursive_mutex& SourcesMutex() noexcept { return mutex_; }

    mutable std::recursive_mutex mutex_;

    // In the order they were made, without duplicates: a device number counts
    // them so, not by where the allocator happened to put them.
    std::vector<ControllerSource*> sources_;

    static inline ControllerService* existing_ = nullptr;
};
