#pragma once

#include <cstddef>
#include <memory>

// Storage aligned for vector loads: the audio rings use 16 bytes.

// size bytes aligned to alignment (a power of two), or null on failure or
// for a size of 0. Freed with AlignedFree.
void* AlignedAlloc(std::size_t size, std::size_t alignment) noexcept;
// Null is allowed.
void AlignedFree(void* block) noexcept;

struct AlignedFreeDeleter {
    void operator()(void* block) const noexcept { AlignedFree(block); }
};

template <typename T>
using AlignedPtr = std::unique_ptr<T[], AlignedFreeDeleter>;
