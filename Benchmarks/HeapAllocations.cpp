#include "HeapAllocations.h"

#include <cstdlib>
#include <new>

namespace {
std::atomic<int64_t> heapAllocations{0};
thread_local int64_t threadAllocations = 0;
} // namespace

namespace BenchmarkHeap {

int64_t Total() noexcept
{
    return heapAllocations.load(std::memory_order_relaxed);
}

int64_t OnThisThread() noexcept
{
    return threadAllocations;
}

} // namespace BenchmarkHeap

// The replacements pair malloc with free; GCC cannot see that they are the pair.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size)
{
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    if (void* memory = std::malloc(size != 0 ? size : 1)) {
        return memory;
    }
    throw std::bad_alloc();
}

// The sanitizer's own would hand out memory that the delete above frees
// with free (the GL driver's compiler allocates this way).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    ++threadAllocations;
    return std::malloc(size != 0 ? size : 1);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop
