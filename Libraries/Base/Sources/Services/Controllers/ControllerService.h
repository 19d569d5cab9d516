#pragma once

#include <string_view>
#include <vector>

#include "System/T_Singleton.h"

class Channel;
class ControllerSource;

// Knows every controller source; resolves channel addresses
// ("kind:device:rest") and polls the open sources once per engine frame.
// Owns neither the sources nor their channels.
//
// The source set has no lock: sources are made and destroyed on the thread
// that wires the inputs, never while the engine polls.
class ControllerService : public T_Singleton<ControllerService> {
public:
    ~ControllerService() override;

    // Null when the address has fewer than two colons or no open source
    // answers for it. The caller does not own the channel.
    Channel* GetChannel(std::wstring_view address) const;

    // Polls every open source in set order on the calling thread.
    void Update(double time);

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

    // Sorted by pointer value, without duplicates.
    std::vector<ControllerSource*> sources_;

    static inline ControllerService* existing_ = nullptr;
};
