#pragma once

#include <atomic>
#include <cstdint>

// Every allocation of the C++ heap in the benchmark program, counted by the
// replacement operator new (HeapAllocations.cpp).
namespace BenchmarkHeap {

int64_t Total() noexcept;
// Allocations made so far on the calling thread.
int64_t OnThisThread() noexcept;

} // namespace BenchmarkHeap
