#include "SystemAdapters/WXW/WXWMemory.h"

#include <cstdlib>

void* WXWMemory::Allocate(int32_t size)
{
    // A negative size would reach malloc as a huge one.
    if (size < 0) {
        return nullptr;
    }
    return std::malloc(static_cast<size_t>(size));
}

void WXWMemory::Free(void* block)
{
    std::free(block);
}
