#pragma once

#include <cstdint>

#include "Pointers/T_Installable.h"

// The control link of the maker's media-server hardware. The platform
// start-up installs the one implementation; the main frame polls it until
// the server is ready.
class K70ServerControlService : public T_Installable<K70ServerControlService> {
public:
    ~K70ServerControlService() override = default;

    // Non-zero once the server hardware is ready.
    virtual int32_t IsServerReady() = 0;
    virtual void Reset() = 0;
    virtual int32_t GetStatus() = 0;
};
