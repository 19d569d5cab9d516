/*
 * Hands out aligned heap blocks through posix_memalign and gives them back with free.
 */
#include "Services/Audio/AlignedAlloc.h"

#include <cstdlib>

void* AlignedAlloc(std::size_t size, std::size_t alignment) noexcept
{
    if (size == 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) {
        return nullptr;
    }
    // posix_memalign refuses alignments smaller than a pointer, so 4 becomes 8 on 64-bit.
    if (alignment < sizeof(void*)) {
        alignment = sizeof(void*);
    }
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size) != 0) {
        return nullptr;
    }
    return block;
}

void AlignedFree(void* block) noexcept
{
    std::free(block);
}
