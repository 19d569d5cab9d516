#pragma once

#include <cstdint>

#include "Pointers/T_Installable.h"

// Raw memory blocks. Safe to call from any thread.
class Memory : public T_Installable<Memory> {
public:
    ~Memory() override = default;

    // A block of size bytes, or null when none can be had (or size is negative).
    virtual void* Allocate(int32_t size) = 0;
    // Null is allowed.
    virtual void Free(void* block) = 0;
};
