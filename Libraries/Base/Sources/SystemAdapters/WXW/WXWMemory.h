/*
 * Implements the Memory interface on malloc and free, with null for negative sizes.
 */
#pragma once

#include "System/Memory.h"

// The system's allocator.
class WXWMemory final : public Memory {
public:
    void* Allocate(int32_t size) override;
    void Free(void* block) override;
};
